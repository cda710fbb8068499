// "Skip KZ BBT MPF BCH4": as V2, the table built but never written: every page comes from the image.
#include "skip_table/KzBbtFamily.h"

BBM_REGISTER_SCHEME("Skip KZ BBT MPF BCH4", 0x135, "..\\BBMgr_Skip_KZ_BBT_MPF_BCH4",
                    &BBMgr_Skip_KZ_BBT_MPF_BCH4::Construct)
