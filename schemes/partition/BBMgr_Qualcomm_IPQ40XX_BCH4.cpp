// "Qualcomm IPQ40XX BCH4": builds "Qualcomm Multiple Partition style" under a name of its own.
#include "BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME("Qualcomm IPQ40XX BCH4", 0x14b, "..\\BBMgr_Qualcomm_IPQ40XX_BCH4", &BBMgr_QualcommMPF::Construct)
