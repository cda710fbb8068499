/*
 * Supplies the layout values for a second instance of the BBMgr_Quillomar template and registers
 * it under number 0x41.
 */
#include "BBMgr_Quillomar2_1_27.h"

static const char* const kFile = "..\\BBMgr_Quillomar2_1_27";

// The values match the fields of quillomar::Rules by position, so keep their order when changing
// one.
const quillomar::Rules quillomar::kQuillomar2_1 = {
    kFile,
    "BBMgr_Quillomar2_1: dtor\n",
    0,  // groups: the language count
    0,  // no tail
    10,
    {{1, 0, 1, {0}},
     {2, 1, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {4, 2, 2, {0, 4}},
     {4, 4, 3, {0, 4, 4}}},
    128,
    4,
    {{1, 65}, {129, 385}, {385, 449}, {449, 0}},
    3,
    {{0, 1}, {23, 129}, {25, 385}},
    4,
    {{1, 65, false}, {22, 129, false}, {24, 385, false}, {26, 449, false}},
    2,
    {{80, 8, 2, 0}, {84, 9, 2, 10}},
    20,  // groups from work-space block 20
    20,
    449,
    true,
};

BBM_REGISTER_SCHEME("Quillomar2", 0x41, "..\\BBMgr_Quillomar2_1_27", &BBMgr_Quillomar2_1::Construct)
