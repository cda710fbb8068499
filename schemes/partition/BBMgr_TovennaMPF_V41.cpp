// "Tovenna Multiple Partition v4.1": builds "Qualcomm Multiple Partition style" under a name of its own.
#include "BBMgr_QualcommMPF.h"

BBM_REGISTER_SCHEME("Tovenna Multiple Partition v4.1", 0x126, "..\\BBMgr_TovennaMPF_V41", &BBMgr_QualcommMPF::Construct)
