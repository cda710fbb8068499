// "Skip BB With Hamming Ecc": builds "Skip Bad Blocks" under a name of its own.
#include "BBMgr_Skip.h"

BBM_REGISTER_SCHEME("Skip BB With Hamming Ecc", 0x13b, "..\\BBMgr_Skip_BB_With_Hamming_Ecc", &BBMgr_Skip::Construct)
