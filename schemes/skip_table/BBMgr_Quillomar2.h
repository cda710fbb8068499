// "Quillomar2" (0x33): the management-page layout of one handheld product:
// block 0 and 1-64, eight runs of good blocks from 65, the shared block 192,
// regions from 193, 449 and 513, three groups of 398 blocks and a tail of 330
// at the device's end (see QuillomarLayout.h).
#pragma once
#include "BBMgr_Quillomar.h"

using BBMgr_Quillomar2 = BBMgr_Quillomar<quillomar::kQuillomar2>;
