#include "BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"

#include <algorithm>
#include <cstdio>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QMP Data Offset", "QMP Max Partitions", "QMP Partition %d Start"};

BBMgr_QualcommMPF_21_FX4::BBMgr_QualcommMPF_21_FX4(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {}

BadBlockMgr* BBMgr_QualcommMPF_21_FX4::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_QualcommMPF_21_FX4>(p);
}

void BBMgr_QualcommMPF_21_FX4::Initialize() {
    dbgprintf("BBMgr_QualcommMPF_21_FX4::Initialize () m_dev_word_size = #%dByte\n", int(m_bytes_per_word));
    BadBlockMgr::Initialize();
    if (!composite::Only2048(*this, __LINE__, kFile)) return;
    UL parts = 0;
    if (!SFValueGetPrivate("QMP Max Partitions", &parts, __LINE__, kFile)) return;
    char name[64];
    std::snprintf(name, sizeof name, "QMP Partition %d Start", int(parts) - 1);
    if (!SFValueGetPrivate(name, &m_FXstartBlock, __LINE__, kFile)) return;
    if (!SFValueGetPrivate("QMP Data Offset", &m_QmpDataOffset, __LINE__, kFile)) return;
    m_DataOffsetBlocks = m_QmpDataOffset / (m_pages_per_blk * (m_mainarea_sz_words + m_spare_sz_words));
    char line[64];
    std::snprintf(line, sizeof line, "m_FXstartBlock= #%d \n", int(m_FXstartBlock));
    m_flashapi_p->EvtLogPost(line);
    dbgprintf("m_dev_blocks= %d\n", int(m_dev_blocks));
    // The FlashFX area needs at least one block of the device (an unused last
    // partition has no start).
    if (m_FXstartBlock >= m_dev_blocks)
        return Raise(553, __LINE__, kFile, "Partition Start Address exceeds device size.");

    m_inner.BuildMissing(*this, 0, composite::OwnParams(*this, 0, m_flashapi_p), kQmpId, kFile);
    m_fxHost.Attach(m_flashapi_p, m_FXstartBlock);
    m_inner.BuildMissing(*this, 1, composite::OwnParams(*this, m_FXstartBlock, &m_fxHost), kFxId, kFile);
    m_inner.Start(*this, 0, __LINE__, kFile, "QualcommMPF V2.1 not contructed");
    // Its own selection of its map blocks reaches the host as the outer map blocks.
    m_inner.Start(*this, 1, __LINE__, kFile, "FX41 not contructed");
    composite::SelectMapBlocks(m_flashapi_p, MapBlock());
}

void BBMgr_QualcommMPF_21_FX4::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = block;
    const UL a = m_FXstartBlock;
    if (block < a + m_DataOffsetBlocks) {
        if (QmpMgr()) QmpMgr()->BlockNumTranslate(block, phys);
        return;
    }
    if (block >= m_dev_blocks) return Raise(553, __LINE__, kFile, "BlockNumTranslate() blk over range!");
    if (!FxMgr()) return;
    const UL x = MapBlock();
    const UL b = block < x ? block - m_DataOffsetBlocks : block;
    composite::TranslateShifted(*FxMgr(), b - a, a, phys);
    if (block >= x) dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", int(block), int(phys[0]));
}

UL BBMgr_QualcommMPF_21_FX4::NumBlocksProgGet() {
    if (!FxMgr()) return 0;
    return std::min({FxMgr()->NumBlocksProgGet() + m_FXstartBlock, m_dev_blocks, m_img_blocks});
}

void BBMgr_QualcommMPF_21_FX4::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) return Raise(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block < MapBlock() || page != 0) {
        QmpMgr()->PageDataGet(block, page, mode, buf, impi);
        return;
    }
    composite::MapPageGet(*this, *FxMgr(), block - m_FXstartBlock, mode, buf, impi);
}

int BBMgr_QualcommMPF_21_FX4::ReportBadBlock(US socketMask, UL block) {
    const int r = BadBlockMgr::ReportBadBlock(socketMask, block);
    if (r) return r;
    if (block < m_FXstartBlock) return QmpMgr() ? QmpMgr()->ReportBadBlock(socketMask, block) : 0;
    if (block < m_dev_blocks && FxMgr()) return FxMgr()->ReportBadBlock(socketMask, block - m_FXstartBlock);
    return 0;
}

void BBMgr_QualcommMPF_21_FX4::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    m_inner.NewDevicesNotify();
}

int BBMgr_QualcommMPF_21_FX4::BadBlocksReadNotify() {
    return m_inner.BadBlocksReadNotify(BadBlockMgr::BadBlocksReadNotify());
}

BBMgr_QualcommMPF_21_FX4::~BBMgr_QualcommMPF_21_FX4() {
    dbgprintf("BBMgr_QualcommMPF_21_FX4: dtor\n");
    m_inner.Clear();  // newest first: 0xD2, then 0x73
}

BBM_REGISTER_SCHEME("Qualcomm V2.1 FlashFXPro 4", 0x117, "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4",
                    &BBMgr_QualcommMPF_21_FX4::Construct)
