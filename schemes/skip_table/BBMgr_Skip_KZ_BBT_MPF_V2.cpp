// "Skip KZ BBT MPF V2": sixteen partitions between deselected gaps, the table coded with Bch18Ecc1k in pages 0-3 and read back.
#include "skip_table/KzBbtFamily.h"

BBM_REGISTER_SCHEME("Skip KZ BBT MPF V2", 0x110, "..\\BBMgr_Skip_KZ_BBT_MPF_V2", &BBMgr_Skip_KZ_BBT_MPF_V2::Construct)
