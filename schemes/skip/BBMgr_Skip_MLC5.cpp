// "Skip bad blocks MLC5": "Skip bad blocks MLC2" under a name of its own.
#include "BBMgr_Skip_MLC.h"

template class BBMgr_SkipReservedPages<BBMgr_Skip_MLC5_Rule>;

BBM_REGISTER_SCHEME("Skip bad blocks MLC5", 0xba, "..\\BBMgr_Skip_MLC5", &BBMgr_Skip_MLC5::Construct)
