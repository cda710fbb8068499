#include "BBMgr_Quillomar2_1_27.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Quillomar2_1_27";

const quillomar::Rules BBMgr_Quillomar2_1::kRules = {
    kFile,
    "BBMgr_Quillomar2_1: dtor\n",
    0,  // groups: the language count
    0,  // no tail
    10,
    {{1, 0, 1, {0}}, {2, 1, 2, {0, 2}}, {2, 2, 2, {0, 2}}, {2, 2, 2, {0, 2}}, {2, 2, 2, {0, 2}}, {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}}, {2, 2, 2, {0, 2}}, {4, 2, 2, {0, 4}}, {4, 4, 3, {0, 4, 4}}},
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

BBMgr_Quillomar2_1::BBMgr_Quillomar2_1(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS), m_Layout(*this, kRules) {}

BadBlockMgr* BBMgr_Quillomar2_1::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Quillomar2_1>(p); }

void BBMgr_Quillomar2_1::Initialize() { m_Layout.Initialize(); }
void BBMgr_Quillomar2_1::BlockNumTranslate(UL block, UL* phys) { m_Layout.BlockNumTranslate(block, phys); }
UL BBMgr_Quillomar2_1::NumBlocksProgGet() { return m_dev_blocks; }
UL BBMgr_Quillomar2_1::NumBlocksReadGet() { return NumBlocksProgGet(); }
void BBMgr_Quillomar2_1::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_Layout.PageDataGet(block, page, mode, buf, impi);
}
void BBMgr_Quillomar2_1::NewDevicesNotify() { m_Layout.NewDevicesNotify(); }
int BBMgr_Quillomar2_1::BadBlocksReadNotify() { return m_Layout.BadBlocksReadNotify(); }

BBMgr_Quillomar2_1::~BBMgr_Quillomar2_1() {
    dbgprintf("%s", kRules.trace);
    m_Layout.Release();
}

BBM_REGISTER_SCHEME("Quillomar2", 0x41, "..\\BBMgr_Quillomar2_1_27", &BBMgr_Quillomar2_1::Construct)
