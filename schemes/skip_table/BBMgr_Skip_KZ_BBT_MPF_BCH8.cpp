// "Skip KZ BBT MPF BCH8": the V2 partitions on any geometry, without a table.
#include "skip_table/KzBbtFamily.h"

BBM_REGISTER_SCHEME("Skip KZ BBT MPF BCH8", 0x13A, "..\\BBMgr_Skip_KZ_BBT_MPF_BCH8",
                    &BBMgr_Skip_KZ_BBT_MPF_BCH8::Construct)
