#include "BBMgr_NewPLV.h"

#include <cstring>

#include "LM_Phapi.h"
#include "MtdBbtPage.h"
#include "ParityCodes.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QMP Partition %d Attribute", "QMP Partition %d End",
                                                  "QMP Partition %d Length", "QMP Partition %d Start",
                                                  "Version Number"};

namespace {
const char* const kFile = "..\\BBMgr_NewPLV";
constexpr const char* kNoMemory = "No Enough memory allocated\n";
const mpf::Names kNames{"QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length",
                        "QMP Partition %d Attribute", 1};

u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
}  // namespace

BBMgr_NewPLV::BBMgr_NewPLV(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 16),
      m_TablePage_p(*this, kFile),
      m_ReadBackPage(*this, kFile),
      m_readback(*this, kFile, m_ReadBackPage) {}

BadBlockMgr* BBMgr_NewPLV::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_NewPLV>(p); }

void BBMgr_NewPLV::Initialize() {
    BadBlockMgr::Initialize();
    m_mpf.ReadPartitions(kNames, {}, [this](UL p) { m_mpf.RefuseUnsound(p); });
    SFValueGetPrivate("Version Number", &m_VersionNumber, __LINE__, kFile);
    // The two table blocks are mapped by a partition, or the pre-program step has nowhere to write them.
    for (UL t : {m_dev_blocks - 2, m_dev_blocks - 1}) {
        bool held = false;
        for (UL p = 0; p < m_mpf.Count(); ++p)
            held = held || (m_mpf.IsPartitionUsed(p) && m_mpf.m_PartStart[p] <= t && t <= m_mpf.m_PartEnd[p]);
        if (!held) {
            Raise(553, __LINE__, kFile, "No used partition holds the two bad block table blocks at the device end.");
            return;
        }
    }
    m_mpf.DeselectGaps({}, [this](UL p) {
        return Downward(p) ? m_mpf.m_PartEnd[p] - m_mpf.m_PartLength[p] + 1 : m_mpf.m_PartStart[p];
    });
    m_readback.Allocate(__LINE__, kNoMemory);
    m_mpf.AllocMaps(kNoMemory);
    if (!m_TablePage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, kNoMemory)) return;
    m_mpf.CheckMainAreaBytes({512, 2048, 4096, 8192});
    if (m_mpf.NewMarkDesc(m_spare_sz_bytes)) m_mpf.PlaceStandardMarks();
}

void BBMgr_NewPLV::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_NewPLV::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_NewPLV::RefuseWide() {
    dbgprintf("16 bit width is not supported in BBMgr_NewPLV at this version!!!");
    Raise(553, __LINE__, kFile, "16 bit width is not supported!");
}

void BBMgr_NewPLV::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
        Raise(40, __LINE__, kFile, "Block or page out of range.");
        return;
    }
    const bool table = block + 2 >= m_dev_blocks;
    mode = DATA_MODE_GANG;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
    // A table block past the image (the pre-program step writes it from an erased block) takes no image page.
    if (!table || block < m_img_blocks) m_mpf.PageDataGet(block, page, mode, buf, impi);
    if (!table) return;
    if (page != 0) {
        // Only page 0 of a table block is written.
        mode = DATA_MODE_GANG;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
        return;
    }
    if (m_bytes_per_word != 1) {
        RefuseWide();
        return;
    }
    const int copy = block == m_dev_blocks - 1 ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR;
    u16 handed = 0;
    UL phys[MAX_SOCKET_NUM];
    m_mpf.Translate(block, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_TablePage_p[s];
        if (!p || !(ActiveSockets() & (1u << s)) || phys[s] == PartitionEngine::kAllOnes) continue;
        UC* spare = p + m_mainarea_sz_bytes;
        std::memcpy(spare + kSigAt, MtdBbtPage::Signature(copy), 4);
        spare[kVersionAt] = UC(m_VersionNumber);
        for (UL j = 0; j < m_mainarea_sz_bytes / 512; ++j)
            newplv::ECC_Wexholm_3BYTE(p + 512 * j, 512, spare + 16 * j + 2);
        handed = u16(handed | (1u << s));
    }
    if (mode == DATA_MODE_GANG)
        for (int s = 1; s < MAX_SOCKET_NUM; ++s) buf[s] = buf[0];
    m_TablePage_p.HandOutTo(mode, buf, handed, __LINE__, kNoMemory);
}

void BBMgr_NewPLV::PageDataGetRead(UL block, UL page, UC*& dest, ImagePageInfo& impi) {
    if (block + 2 >= m_dev_blocks && block >= m_img_blocks) {
        dest = nullptr;
        return;
    }
    BadBlockMgr::PageDataGetRead(block, page, dest, impi);
}

int BBMgr_NewPLV::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    MapBlocks();
    CreateBBT();
    return result;
}

void BBMgr_NewPLV::MapDownward(UL* map, UL p, const BB_LIST_ENTRY* list, UL listed) {
    const UL start = m_mpf.m_PartStart[p], end = m_mpf.m_PartEnd[p];
    s64 phys = end;
    UL k = listed;  // entries below k are still to pass
    while (k > 0 && list[k - 1].block > end) --k;
    for (s64 l = end; l >= s64(start); --l) {
        while (k > 0 && phys >= 0 && list[k - 1].block == UL(phys)) --phys, --k;
        map[l] = phys >= 0 ? UL(phys) : PartitionEngine::kAllOnes;
        --phys;
    }
}

void BBMgr_NewPLV::MapBlocks() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_mpf.m_dwBlockMap[s];
        if (!map) continue;
        for (UL b = 0; b < m_dev_blocks; ++b) map[b] = PartitionEngine::kAllOnes;
        for (auto& c : m_mpf.m_PartBadBlks[s]) c = 0;
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL listed = list ? m_BadBlkListed[s] : 0;
        for (UL p = 0; p < m_mpf.Count(); ++p) {
            if (!m_mpf.IsPartitionUsed(p)) continue;
            const UL start = m_mpf.m_PartStart[p], end = m_mpf.m_PartEnd[p];
            const UL bad = m_mpf.m_PartBadBlks[s][p] = m_mpf.CountBad(s, start, end);
            if (bad > m_mpf.m_PartSize[p] - m_mpf.m_PartLength[p])
                m_mpf.FailSocket(s, "Not enough blocks in partition %d on SKT %d \n", p);
            if (!Downward(p)) {
                if (end >= m_dev_blocks)
                    return ExcErrorMsg(32, __LINE__, kFile, "assert failed: endBlock < m_dev_blocks");
                if (s32(start) < 0) return ExcErrorMsg(32, __LINE__, kFile, "assert failed: logBlock >= 0");
                m_mpf.SkipWalk(
                    map, start, end, start, [list](UL i) { return list[i].block; }, listed, false);
                continue;
            }
            if (s32(start) < 0) return ExcErrorMsg(32, __LINE__, kFile, "assert failed: startBlock >= 0");
            if (end >= m_dev_blocks) return ExcErrorMsg(32, __LINE__, kFile, "assert failed: logBlock < m_dev_blocks");
            MapDownward(map, p, list, listed);
        }
    }
}

void BBMgr_NewPLV::CreateBBT() {
    if (m_bytes_per_word != 1) return RefuseWide();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_TablePage_p.Erased(s, m_page_sz_bytes);
        if (!p) continue;
        MtdBbtPage::MarkList(std::span<UC>(p, m_mainarea_sz_bytes), m_BadBlkList_p[s].get(),
                             m_BadBlkList_p[s] ? m_BadBlkListed[s] : 0, MtdBbtPage::Plain(), MtdBbtPage::BAD_10);
    }
}

int BBMgr_NewPLV::GetPreProgBlock(UL index, UL* phys) {
    const UL logical = m_dev_blocks - 1 - index;
    BlockNumTranslate(logical, phys);
    Postf("PreProgram (BB-table) Block # %d ", int(logical));
    return int(logical);
}

int BBMgr_NewPLV::BB_InitialHandleBBMark() {
    m_readback.Begin();
    return 1;
}

int BBMgr_NewPLV::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || UL(index) >= m_BlkBadMax || UL(index) >= m_dev_blocks) return 0;
    block = int(m_dev_blocks - 1 - UL(index));
    page = 0;
    return 1;
}

int BBMgr_NewPLV::BB_TableAnalyzeResult(int index, US** data) {
    if (index < 0 || UL(index) >= m_BlkBadMax || UL(index) >= m_dev_blocks) return 0;
    TableReadback::Rule rule;
    rule.reader.layout = MtdBbtPage::Plain();
    rule.reader.tableBytes = m_mainarea_sz_bytes;
    rule.reader.blocks = m_dev_blocks;
    rule.reader.rule = MtdBbtPage::PAIR_10;
    rule.accept = [this](int, std::span<const UC> page) {
        const UC* sig = page.data() + m_mainarea_sz_bytes + kSigAt;
        return std::memcmp(sig, MtdBbtPage::kMainSignature, 4) == 0 ||
               std::memcmp(sig, MtdBbtPage::kMirrorSignature, 4) == 0;
    };
    // A table lists no block of its own; every pair it marks counts.
    rule.onOwn = [this](int s, UL own) { m_readback.MarkBad(s, own); };
    m_readback.Analyze(index, data, m_dev_blocks - 1 - UL(index), rule);
    return 1;
}

BBMgr_NewPLV::~BBMgr_NewPLV() = default;

BBM_REGISTER_SCHEME("NewPLV MP With BBT", 0x139, "..\\BBMgr_NewPLV", &BBMgr_NewPLV::Construct)
