// "Skip Bad Blocks with ECC": builds "Skip Bad Blocks" under a name of its own.
#include "BBMgr_Skip.h"

BBM_REGISTER_SCHEME("Skip Bad Blocks with ECC", 0x12b, "..\\BBMgr_SkipWithECC", &BBMgr_Skip::Construct)
