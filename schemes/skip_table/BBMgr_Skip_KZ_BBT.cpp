// "Skip_KZ_BBT": two-copy table over plain skipping; Hamming256Ecc2 unless the hardware codes the pages.
#include "skip_table/KzBbtFamily.h"

BBM_REGISTER_SCHEME("Skip_KZ_BBT", 0xE3, "..\\BBMgr_Skip_KZ_BBT", &BBMgr_KZ_BBT::Construct)
