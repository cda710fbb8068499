// "Skip KZ BBT MPF V2 2PBBT": as V2 with the table in pages 0-1 only.
#include "skip_table/KzBbtFamily.h"

BBM_REGISTER_SCHEME("Skip KZ BBT MPF V2 2PBBT", 0x12F, "..\\BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT",
                    &BBMgr_Skip_KZ_BBT_MPF_V2_2PBBT::Construct)
