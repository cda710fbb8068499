#include "BBMgr_Block0Only.h"

#include "dbg.h"

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(BBM_CTOR_PARAMS) : BBMgr_Skip(BBM_CTOR_ARGS) {
    dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

BadBlockMgr* BBMgr_Block0OnlyType::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Block0OnlyType>(p); }

void BBMgr_Block0OnlyType::Initialize() {
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    BBMgr_Skip::Initialize();
    m_flashapi_p->BlockEnableSet(1, 0, 1);
    // Blocks 1 to the last but one; the last block keeps the host's selection.
    for (UL i = 1; i + 1 < m_dev_blocks; ++i) m_flashapi_p->BlockEnableSet(1, i, 0);
    m_flashapi_p->BlockEnableCommit();
}

int BBMgr_Block0OnlyType::BadBlocksReadNotify() { return BBMgr_Skip::BadBlocksReadNotify(); }

UL BBMgr_Block0OnlyType::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
UL BBMgr_Block0OnlyType::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

BBM_REGISTER_SCHEME("Block 0 Only", 0xd1, "..\\BBMgr_Block0Only", &BBMgr_Block0OnlyType::Construct)
