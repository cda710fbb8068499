// "Quillomar2" (0x41): the same product's second layout: block 0 and 1-64, ten
// runs of good blocks from 65, the shared block 128, regions from 129, 385 and
// 449, and "Quillomar2 - language cnt" (4 or 5) groups of 398 blocks ending at
// the device's end (see QuillomarLayout.h).
#pragma once
#include "BBMgr_Quillomar.h"

using BBMgr_Quillomar2_1 = BBMgr_Quillomar<quillomar::kQuillomar2_1>;
