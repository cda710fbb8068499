// "Skip_KZ_BBT_MPF": the two-copy table over sixteen partitions; Hamming256Ecc2 unless the hardware codes the pages.
#include "skip_table/KzBbtFamily.h"

BBM_REGISTER_SCHEME("Skip_KZ_BBT_MPF", 0xF4, "..\\BBMgr_Skip_KZ_BBT_MPF", &BBMgr_KZ_BBT_MPF::Construct)
