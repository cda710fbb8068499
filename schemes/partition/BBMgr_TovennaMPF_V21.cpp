// "Tovenna Multiple Partition V2.1": builds "Qualcomm Multiple Partition style" under a name of its own.
#include "BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME("Tovenna Multiple Partition V2.1", 0xa7, "..\\BBMgr_TovennaMPF_V21", &BBMgr_QualcommMPF::Construct)
