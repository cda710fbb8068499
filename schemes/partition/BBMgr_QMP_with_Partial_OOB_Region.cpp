// "QMP with Partial OOB Region": builds "Qualcomm Multiple Partition v2.1" under a name of its own.
#include "BBMgr_QualcommMPF_21.h"

BBM_REGISTER_SCHEME("QMP with Partial OOB Region", 0x125, "..\\BBMgr_QMP_with_Partial_OOB_Region",
                    &BBMgr_QualcommMPF_21::Construct)
