/*
 * Fills in the constant layout table that turns the BBMgr_Quillomar template into one concrete
 * scheme and registers that scheme.
 */
#include "BBMgr_Quillomar2.h"

static const char* const kFile = "..\\BBMgr_Quillomar2";

const quillomar::Rules quillomar::kQuillomar2 = {
    kFile,
    "BBMgr_Quillomar2: dtor\n",
    3,    // groups
    330,  // the tail from T = N - 330
    8,
    {{2, 0, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}},
     {3, 2, 3, {0, 3, 3}}},
    192,
    4,
    {{1, 65}, {193, 449}, {449, 513}, {513, 0}},
    3,
    {{0, 1}, {20, 193}, {22, 449}},
    6,
    {{1, 65, false}, {19, 193, false}, {21, 449, false}, {23, 513, false}, {24, 330, true}, {25, 0, true}},
    1,
    {{79, 7, 2, 90}},
    0,   // groups from work-space block 0
    10,  // blocks 90-99
    513,
    false,
};

// Another scheme registers the same name with 0x41, so the number 0x33 is what tells the two
// layouts apart.
BBM_REGISTER_SCHEME("Quillomar2", 0x33, "..\\BBMgr_Quillomar2", &BBMgr_Quillomar2::Construct)
