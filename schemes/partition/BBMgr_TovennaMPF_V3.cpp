// "Tovenna Multiple Partition V3 Ulvane": builds "Qualcomm Multiple Partition style" under a name of its own.
#include "BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME("Tovenna Multiple Partition V3 Ulvane", 0x100, "..\\BBMgr_TovennaMPF_V3",
                    &BBMgr_QualcommMPF::Construct)
