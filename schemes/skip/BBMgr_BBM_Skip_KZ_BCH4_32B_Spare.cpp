// "Skip KZ BCH4 32B Spare": builds "Skip Bad Blocks" under a name of its own.
#include "BBMgr_Skip.h"

BBM_REGISTER_SCHEME("Skip KZ BCH4 32B Spare", 0x149, "..\\BBMgr_BBM_Skip_KZ_BCH4_32B_Spare", &BBMgr_Skip::Construct)
