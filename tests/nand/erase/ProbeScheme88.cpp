// Identifier 88: a skip scheme whose bad blocks the system marks itself on the first program call.
#include "BBMgr_Skip.h"

BBM_REGISTER_SCHEME("Erase probe 88", 0x58, "..\\eraseprobe88", &BBMgr_Skip::Construct)
