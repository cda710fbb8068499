#include "BBMgr_Quillomar2.h"

#include "dbg.h"

static const char* const kFile = "..\\BBMgr_Quillomar2";

const quillomar::Rules BBMgr_Quillomar2::kRules = {
    kFile,
    "BBMgr_Quillomar2: dtor\n",
    3,    // groups
    330,  // the tail from T = N - 330
    8,
    {{2, 0, 2, {0, 2}}, {2, 2, 2, {0, 2}}, {2, 2, 2, {0, 2}}, {2, 2, 2, {0, 2}}, {2, 2, 2, {0, 2}}, {2, 2, 2, {0, 2}},
     {2, 2, 2, {0, 2}}, {3, 2, 3, {0, 3, 3}}},
    192,
    4,
    {{1, 65}, {193, 449}, {449, 513}, {513, 0}},
    3,
    {{0, 1}, {20, 193}, {22, 449}},
    6,
    {{1, 65, false}, {19, 193, false}, {21, 449, false}, {23, 513, false}, {24, 330, true}, {25, 0, true}},
    1,
    {{79, 7, 2, 90}},
    0,    // groups from work-space block 0
    10,   // blocks 90-99
    513,
    false,
};

BBMgr_Quillomar2::BBMgr_Quillomar2(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS), m_Layout(*this, kRules) {}

BadBlockMgr* BBMgr_Quillomar2::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Quillomar2>(p); }

void BBMgr_Quillomar2::Initialize() { m_Layout.Initialize(); }
void BBMgr_Quillomar2::BlockNumTranslate(UL block, UL* phys) { m_Layout.BlockNumTranslate(block, phys); }
UL BBMgr_Quillomar2::NumBlocksProgGet() { return m_dev_blocks; }
UL BBMgr_Quillomar2::NumBlocksReadGet() { return NumBlocksProgGet(); }
void BBMgr_Quillomar2::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_Layout.PageDataGet(block, page, mode, buf, impi);
}
void BBMgr_Quillomar2::NewDevicesNotify() { m_Layout.NewDevicesNotify(); }
int BBMgr_Quillomar2::BadBlocksReadNotify() { return m_Layout.BadBlocksReadNotify(); }

BBMgr_Quillomar2::~BBMgr_Quillomar2() {
    dbgprintf("%s", kRules.trace);
    m_Layout.Release();
}

BBM_REGISTER_SCHEME("Quillomar2", 0x33, "..\\BBMgr_Quillomar2", &BBMgr_Quillomar2::Construct)
