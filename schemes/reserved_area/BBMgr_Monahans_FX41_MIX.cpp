#include "BBMgr_Monahans_FX41_MIX.h"

#include <algorithm>
#include <cstdio>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"MON: Number of Reserved blocks", "MONFX41_MIX: Monahans blocks"};

BBMgr_Monahans_FX41_MIX::BBMgr_Monahans_FX41_MIX(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Monahans_FX41_MIX>(p); }

void BBMgr_Monahans_FX41_MIX::Initialize() {
    dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", int(m_bytes_per_word));
    BadBlockMgr::Initialize();
    if (!composite::Only2048(*this, __LINE__, kFile)) return;
    FlashProgAPI* api = m_flashapi_p;
    if (!api->SFValueGet("MONFX41_MIX: Monahans blocks", &m_MonahansBlkNum)) m_MonahansBlkNum = 6;
    if (!api->SFValueGet("MON: Number of Reserved blocks", &m_ReservedBlkNum)) m_ReservedBlkNum = m_MonahansBlkNum - 1;
    char line[192];
    std::snprintf(line, sizeof line,
                  "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for "
                  "BB(at the end of the chip)\n",
                  int(m_MonahansBlkNum), int(m_ReservedBlkNum));
    api->EvtLogPost(line);
    // Both areas need blocks: the FlashFX view's block counts would wrap.
    if (m_MonahansBlkNum == 0 || u64(m_MonahansBlkNum) + m_ReservedBlkNum >= m_dev_blocks)
        return Raise(553, __LINE__, kFile, "Monahans blocks and reserved blocks leave no FlashFX area");

    m_inner.BuildMissing(*this, 0, composite::OwnParams(*this, 0, m_flashapi_p), kMonahansId, kFile);
    m_fxHost.Attach(m_flashapi_p, m_MonahansBlkNum);
    m_inner.BuildMissing(*this, 1, composite::OwnParams(*this, m_ReservedBlkNum + m_MonahansBlkNum, &m_fxHost), kFxId,
                         kFile);
    m_inner.Start(*this, 0, __LINE__, kFile, "Monahans not contructed");
    // Its own selection of its map blocks reaches the host as the outer map blocks.
    m_inner.Start(*this, 1, __LINE__, kFile, "FX41 not contructed");
    composite::SelectMapBlocks(m_flashapi_p, MapBlock());
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = block;
    if (block < m_MonahansBlkNum) {
        if (MonahansBBM()) MonahansBBM()->BlockNumTranslate(block, phys);
        return;
    }
    if (block >= m_dev_blocks - m_ReservedBlkNum)
        return Raise(553, __LINE__, kFile, "BlockNumTranslate() blk over range!");
    if (!FX41BBM()) return;
    composite::TranslateShifted(*FX41BBM(), block - m_MonahansBlkNum, m_MonahansBlkNum, phys);
    if (block >= MapBlock())
        dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", int(block), int(phys[0]));
}

UL BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
    if (!FX41BBM()) return 0;
    return std::min({FX41BBM()->NumBlocksProgGet() + m_MonahansBlkNum, m_dev_blocks, m_img_blocks});
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) return Raise(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block < MapBlock() || page != 0) {
        MonahansBBM()->PageDataGet(block, page, mode, buf, impi);
        return;
    }
    if (block >= m_dev_blocks - m_ReservedBlkNum)
        return Raise(553, __LINE__, kFile, "PageDataGet() block_num over range!");
    composite::MapPageGet(*this, *FX41BBM(), block - m_MonahansBlkNum, mode, buf, impi);
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(US socketMask, UL block) {
    const int r = BadBlockMgr::ReportBadBlock(socketMask, block);
    if (r) return r;
    const int mon = MonahansBBM() ? MonahansBBM()->ReportBadBlock(socketMask, block) : 0;
    if (block >= m_MonahansBlkNum && block < m_dev_blocks - m_ReservedBlkNum && FX41BBM())
        return FX41BBM()->ReportBadBlock(socketMask, block - m_MonahansBlkNum);
    return mon;
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_inner.NewDevicesNotify();
}

int BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
    return m_inner.BadBlocksReadNotify(BadBlockMgr::BadBlocksReadNotify());
}

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() {
    dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
    m_inner.Clear();  // newest first: 0xD2, then 0x6C
}

BBM_REGISTER_SCHEME("Monahans_FX41_MIX", 0xEC, "..\\BBMgr_Monahans_FX41_MIX", &BBMgr_Monahans_FX41_MIX::Construct)
