// "Skip With 3 ByteECC": builds "Skip Bad Blocks" under a name of its own.
#include "BBMgr_Skip.h"

BBM_REGISTER_SCHEME("Skip With 3 ByteECC", 0x116, "..\\BBMgr_Skip_With_3ByteECC", &BBMgr_Skip::Construct)
