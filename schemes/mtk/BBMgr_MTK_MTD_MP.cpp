#include "mtk/BBMgr_MTK_MTD_MP.h"

#include <cstdio>

#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Partition %d Data Size", "Partition %d Physical Start"};

static const char* const kFile = "..\\BBMgr_MTK_MTD_MP";

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS) {
    for (int i = 0; i < kParts; ++i) m_PhyStartBlk[i] = 0xFFFFFFFF, m_DataStartBlk[i] = 0, m_DataBlks[i] = 0;
    dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
}

BadBlockMgr* BBMgr_MTK_MTD_MP::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MTK_MTD_MP>(p, 0); }

void BBMgr_MTK_MTD_MP::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
    const UL B = m_mainarea_sz_bytes * m_pages_per_blk;
    char name[64], line[160];
    for (int i = 0; i < kParts; ++i) {
        UL v = 0;
        m_PhyStartBlk[i] = 0xFFFFFFFF;
        std::snprintf(name, sizeof name, "Partition %d Physical Start", i);
        if (m_flashapi_p->SFValueGet(name, &v)) m_PhyStartBlk[i] = v / B;
        m_DataBlks[i] = 0;
        std::snprintf(name, sizeof name, "Partition %d Data Size", i);
        if (m_flashapi_p->SFValueGet(name, &v)) m_DataBlks[i] = v / B;
        m_DataStartBlk[i] = i == 0 ? 0 : m_DataStartBlk[i - 1] + m_DataBlks[i - 1];
        if (!IsPartitionUsed(i)) continue;
        std::snprintf(line, sizeof line, "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n", i,
                      int(m_PhyStartBlk[i]), int(m_DataStartBlk[i]), int(m_DataBlks[i]));
        m_flashapi_p->EvtLogPost(line);
    }
    // Two used partitions whose blocks overlap on the part would put two
    // image blocks on one block.
    for (int i = 0; i < kParts; ++i) {
        if (!IsPartitionUsed(i) || !m_DataBlks[i]) continue;
        for (int j = i + 1; j < kParts; ++j) {
            if (!IsPartitionUsed(j) || !m_DataBlks[j]) continue;
            const unsigned long long si = m_PhyStartBlk[i], sj = m_PhyStartBlk[j];
            if (si < sj + m_DataBlks[j] && sj < si + m_DataBlks[i]) {
                std::snprintf(line, sizeof line, "Partition #%d and partition #%d overlap on the device\n", i, j);
                Raise(553, __LINE__, kFile, line);
                return;
            }
        }
    }
    const UL n = NumBlocksProgGet();
    for (UL b = 0; b < n; ++b)
        if (m_flashapi_p->BlockEnableGet(1, b) && PartitionOf(b) < 0) m_flashapi_p->BlockEnableSet(1, b, 0);
    m_flashapi_p->BlockEnableCommit();
    m_flashapi_p->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
    m_flashapi_p->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
}

int BBMgr_MTK_MTD_MP::PartitionOf(UL block) const {
    for (int i = 0; i < kParts; ++i)
        if (IsPartitionUsed(i) && m_DataStartBlk[i] <= block && block - m_DataStartBlk[i] < m_DataBlks[i]) return i;
    return -1;
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(UL block, UL* phys) {
    const int j = PartitionOf(block);
    if (j < 0) {
        // Deselected at Initialize, so never programmed: no block of the part
        // holds it, and a read of the image passes it over.
        dbgprintf("blk = #%d, doesn't belongs to any partition!\n", int(block));
        for (int k = 0; k < MAX_SOCKET_NUM; ++k) phys[k] = 0xFFFFFFFF;
        return;
    }
    BlockNumTranslate_Skip(m_PhyStartBlk[j] + (block - m_DataStartBlk[j]), phys, 0);
    for (int k = 0; k < MAX_SOCKET_NUM; ++k) {
        if (phys[k] < m_dev_blocks) continue;
        dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n", int(block), k,
                  int(phys[k]), int(m_dev_blocks));
        Raise(40, __LINE__, kFile, nullptr);
        return;
    }
}

UL BBMgr_MTK_MTD_MP::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
UL BBMgr_MTK_MTD_MP::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP() { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

BBM_REGISTER_SCHEME("MTK_MTD_MP", 0xD5, kFile, &BBMgr_MTK_MTD_MP::Construct)
