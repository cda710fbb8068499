// "MP KZ BCH4 32B Spare": builds "Qualcomm Multiple Partition style" under a name of its own.
#include "BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME("MP KZ BCH4 32B Spare", 0x14c, "..\\BBMgr_BBM_MP_KZ_BCH4_32B_Spare", &BBMgr_QualcommMPF::Construct)
