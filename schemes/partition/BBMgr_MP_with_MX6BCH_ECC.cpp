// "MP with MX6 BCH ECC": builds "Qualcomm Multiple Partition style" under a name of its own.
#include "BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME("MP with MX6 BCH ECC", 0x128, "..\\BBMgr_MP_with_MX6BCH_ECC", &BBMgr_QualcommMPF::Construct)
