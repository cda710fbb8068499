// "Skip bad blocks MLC2": logical block 0 keeps pages 4 to 9, 126 and 127 erased.
#include "BBMgr_Skip_MLC.h"

template class BBMgr_SkipReservedPages<BBMgr_Skip_MLC2_Rule>;

BBM_REGISTER_SCHEME("Skip bad blocks MLC2", 0x8a, "..\\BBMgr_Skip_MLC2", &BBMgr_Skip_MLC2::Construct)
