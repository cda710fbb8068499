// "Skip Bad Blocks for MLC": logical block 0 keeps pages 2 to 5, 126 and 127 erased.
#include "BBMgr_Skip_MLC.h"

template class BBMgr_SkipReservedPages<BBMgr_Skip_MLC_Rule>;

BBM_REGISTER_SCHEME("Skip Bad Blocks for MLC", 0x62, "..\\BBMgr_Skip_MLC", &BBMgr_Skip_MLC::Construct)
