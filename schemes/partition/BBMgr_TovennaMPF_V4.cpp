// "Tovenna Multiple Partition v4": builds "Qualcomm Multiple Partition style" under a name of its own.
#include "BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME("Tovenna Multiple Partition v4", 0x124, "..\\BBMgr_TovennaMPF_V4", &BBMgr_QualcommMPF::Construct)
