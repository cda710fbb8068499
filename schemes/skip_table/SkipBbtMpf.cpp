#include "SkipBbtMpf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "MtdBbtPage.h"
#include "TableBlocks.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QMP Partition %d Attribute", "QMP Partition %d End",
                                                  "QMP Partition %d Length", "QMP Partition %d Start"};

void skipbbt::PutHeaderPage(UC* page, UL bytes, int copy, const char* tool) {
    std::memset(page, 0xFF, bytes);
    std::memset(page, 0x00, 84);
    std::memcpy(page, MtdBbtPage::Signature(copy), 4);
    page[4] = MtdBbtPage::kVersion;
    std::memset(page + 8, 0x10, 8);
    std::memset(page + 16, 0x20, 4);
    std::memcpy(page + 20, tool, std::min<std::size_t>(std::strlen(tool), 84 - 20));
}

SkipBbtMpf::SkipBbtMpf(BBM_CTOR_PARAMS, const skipbbt::Rule& rule)
    : BBMgr_Skip(BBM_CTOR_ARGS),
      m_MainBytes(m_bytes_per_word * mainWords),
      m_SpareBytes(m_bytes_per_word * spareWords),
      m_PageBytes(m_bytes_per_word * (mainWords + spareWords)),
      m_BlockBytes(m_bytes_per_word * pagesPerBlk * (mainWords + spareWords)),
      m_MainSigFound{},
      m_MirrorSigFound{},
      m_MsgBuf{},
      m_engine(*this, rule.file, rule.partitions),
      m_copies(*this, rule.file),
      m_readback(*this, rule.file, m_copies),
      m_WorkSpace(nullptr),
      m_WorkSpaceUsed(0),
      m_rule(rule) {}

SkipBbtMpf::~SkipBbtMpf() { dbgprintf("%s", m_rule.dtorTrace); }

u16 SkipBbtMpf::Active() const {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}

u64 SkipBbtMpf::WorkSpaceNeed() const { return tableblocks::GeometryBytes(*this, 8); }

bool SkipBbtMpf::ImageBlock(UL) const { return true; }

void SkipBbtMpf::Initialize() {
    BadBlockMgr::Initialize();
    AfterBaseInitialize();
    m_readback.Allocate(__LINE__);
    if (u64(m_dev_blocks) * 2 / 8 > m_MainBytes) {
        std::snprintf(m_MsgBuf, sizeof m_MsgBuf, skipbbt::kOnePage, int(m_dev_blocks), int(m_MainBytes));
        m_flashapi_p->EvtLogPost(m_MsgBuf);
        return Raise(553, __LINE__, m_rule.file, m_MsgBuf);
    }
    // Coded table pages are two 1056-byte sectors from the page's start; the
    // uncoded ones carry the signature and the tag in spare bytes 12 to 19.
    if (m_rule.coded && m_PageBytes < 2 * 1056)
        return Raise(553, __LINE__, m_rule.file, "Pages of fewer than 2112 bytes are not supported by this BBM");
    if (!m_rule.coded && m_SpareBytes < 20)
        return Raise(553, __LINE__, m_rule.file, "Spare areas of fewer than 20 bytes are not supported by this BBM");
    // The job's windows end with the image: table blocks beyond it would never be written.
    if (m_img_blocks < m_dev_blocks) return Raise(553, __LINE__, m_rule.file, "Image blks end before the BBT blocks.");
    m_engine.ReadPartitions(
        {"QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length", "QMP Partition %d Attribute", 1});
    MoreSettings();
    for (auto& map : m_engine.m_dwBlockMap) {
        if (map) continue;
        map = static_cast<UL*>(m_flashapi_p->MemAlloc(m_dev_blocks * 4));
        if (!map) return Raise(545, __LINE__, m_rule.file, "No engoht memory for m_dwBlockMap\n");
        for (UL b = 0; b < m_dev_blocks; ++b) map[b] = PartitionEngine::kAllOnes;
    }
    mpf::GapRule gaps;
    gaps.commitEach = !m_rule.commitOnce;
    m_engine.DeselectGaps(gaps);
    m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 2, 1);
    if (m_rule.commitOnce)
        dbgprintf("Last Two Blocks Program FLAGs are Enabled %d %d \n", int(m_dev_blocks - 1), int(m_dev_blocks - 2));
    m_flashapi_p->BlockEnableCommit();
    AfterTableSelect();
    m_WorkSpaceUsed = WorkSpaceNeed();
    m_WorkSpace = tableblocks::WorkSpace(*this, m_WorkSpaceUsed, __LINE__, m_rule.file, m_MsgBuf).data();
    std::memset(m_MainSigFound, 0, sizeof m_MainSigFound);
    std::memset(m_MirrorSigFound, 0, sizeof m_MirrorSigFound);
}

void SkipBbtMpf::ClearWorkSpace() {
    if (m_WorkSpace) std::memset(m_WorkSpace, 0xFF, m_WorkSpaceUsed);
}

void SkipBbtMpf::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (auto& b : m_readback.m_TableFoundBlock) b = 0;
    m_readback.m_FoundMask = 0;
    ClearWorkSpace();
}

void SkipBbtMpf::HandOutTableImages(UL block, UL page, DATA_MODE_E& mode, UC** buf) const {
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* image = block == m_dev_blocks - 1 ? MainImage(s) : MirrorImage(s);
        buf[s] = m_WorkSpace && Map(s, block) != PartitionEngine::kAllOnes ? image + page * m_PageBytes : nullptr;
    }
}

void SkipBbtMpf::PutMap(int s, UC* page) const {
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    if (!list || !page) return;
    MtdBbtPage::MarkList(std::span<UC>(page, m_PageBytes), list, m_BadBlkListed[s], MtdBbtPage::Plain());
}

void SkipBbtMpf::DecodeMap(int s, const US* words) {
    for (UL j = 0; j < m_MainBytes && j < m_page_sz_words && u64(8) * j < u64(2) * m_dev_blocks; ++j) {
        if (words[j] == 0xFF) continue;
        for (UL k = 0; k < 4; ++k) {
            if ((words[j] >> (2 * k)) & 3) continue;
            TraceBad(s, j, k, words[j]);
            m_readback.MarkBad(s, 4 * j + k);
        }
    }
}

void SkipBbtMpf::TraceBad(int s, UL j, UL k, US) { dbgprintf("dut#%d found bb at block = #%d\n", s, int(4 * j + k)); }

int SkipBbtMpf::BB_InitialHandleBBMark() {
    m_readback.Begin();
    std::memset(m_MainSigFound, 0, sizeof m_MainSigFound);
    std::memset(m_MirrorSigFound, 0, sizeof m_MirrorSigFound);
    return 1;
}

int SkipBbtMpf::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    const UL dev = m_dev_blocks;
    mpf::MapRule rule;
    rule.budgetMessage = skipbbt::kBudget;
    if (m_rule.overflowAddress != 0) rule.compare = mpf::BUDGET_NONE;
    rule.afterBudget = [this](int s, UL p) {
        const UL bad = m_engine.m_PartBadBlks[s][p], reserve = m_engine.m_PartSize[p] - m_engine.m_PartLength[p];
        if (m_rule.overflowAddress != 0 && bad > reserve) {
            Postf(skipbbt::kBudget, int(p), int(SocketNumChange(UL(s) + 1)));
            m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, m_rule.overflowAddress, 1);
        }
        if (!m_rule.bootRun || p != 0 || bad == 0) return;
        // Partition 0 (the boot loader) needs a run of six good blocks.
        const UL start = m_engine.m_PartStart[0], end = m_engine.m_PartEnd[0];
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        bool run = false, first = true;
        UL last = 0;
        for (UL i = 0; list && i < m_BadBlkListed[s]; ++i) {
            const UL b = list[i].block;
            if (b < start || b > end) continue;
            if (first ? b - start >= 6 : b - last >= 7) run = true;
            first = false;
            last = b;
        }
        if (!first && end - last >= 6) run = true;
        if (!run) FailSocketf(s, "%s", "Bootloader partition don't have six contiguous good blocks!");
    };
    m_engine.MapBlocks(rule);
    for (int s = 0; s < MAX_SOCKET_NUM && m_rule.lastFour; ++s)
        if (dev >= 4 && m_engine.CountBad(s, dev - 4, dev - 1) > 2) FailSocketf(s, "%s", m_rule.lastFour);
    // The table blocks: the highest good block, then the next good one below it.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_engine.m_dwBlockMap[s];
        if (!map) continue;
        map[dev - 1] = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(*this), s, 0, dev - 1);
        map[dev - 2] = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(*this), s, 1, dev - 1);
    }
    MoreMaps();
    BuildImages();
    tableblocks::GuardTableBlocks(*this, dev,
                                  [this](int s, UL b) { return ImageBlock(b) ? Map(s, b) : tableblocks::kNone; },
                                  {dev - 1, dev - 2});
    return result;
}

void SkipBbtMpf::BuildImages() {}
