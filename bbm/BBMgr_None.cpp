#include "BBMgr_None.h"

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Bad Block Marker Offset"};

static const char* const kFile = "..\\BBMgr_None";

void BBMgr_MarkerOffsetSettingApply(BadBlockMgr& mgr, const char* file, UL offset) {
    UL v = 0;
    if (!mgr.m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) || v != 1) return;
    if (mgr.m_mainarea_sz_words == 2048) mgr.m_BadBlkmarkOffset = offset;
    else mgr.m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Invalid setting for \"BB Marker Offset\"");
}

BBMgr_None::BBMgr_None(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) { BBMgr_MarkerOffsetSettingApply(*this, kFile); }

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_None>(p); }

void BBMgr_None::BlockNumTranslate(UL block, UL* phys) {
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) phys[n] = block;
}

UL BBMgr_None::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }
UL BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }
int BBMgr_None::BadBlocksReadNotify() { return 0; }

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

BBM_REGISTER_SCHEME("None", 0x0, "..\\BBMgr_None", &BBMgr_None::Construct)
