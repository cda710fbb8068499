// "QMP v2.1 Enhance": builds "Qualcomm Multiple Partition v2.1" under a name of its own.
#include "BBMgr_QualcommMPF_21.h"

BBM_REGISTER_SCHEME("QMP v2.1 Enhance", 0x10a, "..\\BBMgr_QualcommMPF_21_Enhance", &BBMgr_QualcommMPF_21::Construct)
