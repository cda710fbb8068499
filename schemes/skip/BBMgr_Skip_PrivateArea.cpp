#include "BBMgr_Skip_PrivateArea.h"

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Blocks of Private Area"};

static const char* const kFile = "..\\BBMgr_Skip_PrivateArea";

BBMgr_Skip_PRA::BBMgr_Skip_PRA(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_PrivateAreaBlocks(0) {}

BadBlockMgr* BBMgr_Skip_PRA::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Skip_PRA>(p); }

void BBMgr_Skip_PRA::Initialize() {
    dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
    BadBlockMgr::Initialize();
    if (!LargePageOnly(__LINE__, kFile)) return;
    if (!m_flashapi_p->SFValueGet("Blocks of Private Area", &m_PrivateAreaBlocks)) {
        Raise(553, __LINE__, kFile, "Missed Special Feature 'Blocks of Private Area'");
        return;
    }
    if (m_PrivateAreaBlocks > m_dev_blocks - m_BlkBadMax) {
        Raise(553, __LINE__, kFile, "the value of 'Blocks of Private Area' is over range!");
        return;
    }
    dbgprintf("Blocks of Private Area=#%d\n", int(m_PrivateAreaBlocks));
}

void BBMgr_Skip_PRA::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }
void BBMgr_Skip_PRA::BlockNumTranslate(UL block, UL* phys, UL from) {
    SkipTranslateChecked(block, phys, from, __LINE__, kFile);
}

UL BBMgr_Skip_PRA::NumBlocksProgGet() {
    return m_img_blocks < m_PrivateAreaBlocks ? m_img_blocks : m_PrivateAreaBlocks;
}
UL BBMgr_Skip_PRA::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

BBM_REGISTER_SCHEME("Skip Bad Blocks within PrivateArea", 0x6b, "..\\BBMgr_Skip_PrivateArea",
                    &BBMgr_Skip_PRA::Construct)
