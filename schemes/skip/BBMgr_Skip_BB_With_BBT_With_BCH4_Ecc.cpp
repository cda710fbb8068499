// "Skip BB With BBT With BCH4 Ecc": builds "Skip Bad Blocks" under a name of its own.
#include "BBMgr_Skip.h"

BBM_REGISTER_SCHEME("Skip BB With BBT With BCH4 Ecc", 0x142, "..\\BBMgr_Skip_BB_With_BBT_With_BCH4_Ecc",
                    &BBMgr_Skip::Construct)
