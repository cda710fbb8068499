// "Skip bad blocks MLC4": "Skip bad blocks MLC2" under a name of its own.
#include "BBMgr_Skip_MLC.h"

template class BBMgr_SkipReservedPages<BBMgr_Skip_MLC4_Rule>;

BBM_REGISTER_SCHEME("Skip bad blocks MLC4", 0xb0, "..\\BBMgr_Skip_MLC4", &BBMgr_Skip_MLC4::Construct)
