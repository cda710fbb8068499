// "Skip with Atmel BBM Largepage": builds "Skip Bad Blocks" under a name of its own.
#include "BBMgr_Skip.h"

BBM_REGISTER_SCHEME("Skip with Atmel BBM Largepage", 0xb5, "..\\BBMgr_Skip_Atmel_Largepage", &BBMgr_Skip::Construct)
