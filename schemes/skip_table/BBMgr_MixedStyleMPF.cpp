#include "BBMgr_MixedStyleMPF.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "MtdBbtPage.h"
#include "PartitionEngine.h"
#include "TableBlocks.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QMP Partition %d Attribute", "QMP Partition %d End",
                                                  "QMP Partition %d Length",    "QMP Partition %d Start",
                                                  "QMP Partition %d Style",     "QMP Partition %d maxBB"};

namespace {
const char* const kFile = "..\\BBMgr_MixedStyleMPF";
constexpr UL kAllOnes = 0xFFFFFFFFu;
constexpr UL kSignatureAt = 514;  // spare bytes 2 to 5 of sector 0
constexpr UL kCheckAt = 518;      // spare bytes 6 to 15 of every sector
constexpr u32 kStepProgram = 3, kStepSeparateVerify = 10;

u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}

bool Signed(const UC* sector) {
    return std::memcmp(sector + kSignatureAt, MtdBbtPage::kMainSignature, 4) == 0 ||
           std::memcmp(sector + kSignatureAt, MtdBbtPage::kMirrorSignature, 4) == 0;
}
}  // namespace

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_parts(*this, kFile, kPartitions),
      m_PartMaxBB{},
      m_TablePage_p(*this, kFile),
      m_BBTablepages(0),
      m_BBTablepagesPerBlock(1),
      m_SktLastTablePage{-1, -1, -1, -1},
      m_readback(*this, kFile, m_TablePage_p),
      m_BBMarkLocation(0),
      m_bbmarkmask(0),
      m_BBMapBlock(-1),
      m_ImagePage_p(nullptr),
      m_SwapData_p(nullptr),
      m_NoPadding{},
      m_DisturbAnswer(-1) {
    m_parts.m_SkipBack = [this](UL block, UL* phys, UL from) { Skip_Rev(block, phys, from); };
}

BadBlockMgr* BBMgr_MixedStyleMPF::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MixedStyleMPF>(p); }

UL BBMgr_MixedStyleMPF::FirstTablePartition() const {
    for (UL i = 0; i < kPartitions; ++i)
        if (IsTablePartition(i)) return i;
    return kNoPart;
}

void BBMgr_MixedStyleMPF::Initialize() {
    BadBlockMgr::Initialize();
    m_BBMapBlock = -1;
    m_TablePage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, "Malloc is not successful.");
    if (!m_ImagePage_p) {  // one page for the module's life
        m_ImagePage_p = static_cast<UC*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
        if (!m_ImagePage_p) return Raise(553, __LINE__, kFile, "Malloc is not successful.");
    }

    PartitionStyleTable& t = m_parts;
    for (UL i = 0; i < kPartitions; ++i) {
        auto get = [&](const char* fmt, UL& v) {
            char name[64];
            std::snprintf(name, sizeof name, fmt, int(i + 1));
            return m_flashapi_p->SFValueGet(name, &v) != 0;
        };
        UL v = 0;
        t.m_PartStart[i] = get("QMP Partition %d Start", v) ? v : kAllOnes;
        t.m_PartEnd[i] = get("QMP Partition %d End", v) ? v : kAllOnes;
        t.m_PartLength[i] = get("QMP Partition %d Length", v) ? v : 0;
        t.m_PartLogStart[i] = t.m_PartStart[i];
        UL attr = 0;
        const bool hasAttr = get("QMP Partition %d Attribute", attr);
        m_NoPadding[i] = false;
        if (get("QMP Partition %d Style", v) && v == kAllOnes) {
            t.m_PartStyle[i] = kAllOnes;
        } else if (hasAttr && (attr & 0xFF) != 0xFF) {
            t.m_PartStyle[i] = attr & 0x7F;
            m_NoPadding[i] = (attr & 0x80) != 0;
        } else {
            t.m_PartStyle[i] = PartitionStyleTable::STYLE_SKIP;
        }
        const UL start = t.m_PartStart[i], end = t.m_PartEnd[i];
        if (get("QMP Partition %d maxBB", v) && v == kAllOnes) m_PartMaxBB[i] = kAllOnes;
        else if (hasAttr && (attr >> 16) != 0xFFFF) m_PartMaxBB[i] = attr >> 16;
        else if (t.m_PartStyle[i] == PartitionStyleTable::STYLE_NONE) m_PartMaxBB[i] = end - start;
        else if (t.m_PartStyle[i] == PartitionStyleTable::STYLE_MAP_NONE)
            m_PartMaxBB[i] = end == start ? 0 : end - start - 1;
        else m_PartMaxBB[i] = end - start - t.m_PartLength[i] + 1;
    }
    // The spare blocks of a "NO PADDING" partition are not in the image; a
    // style-2 one has its data at its own image start then.
    for (UL j = 0; j < kPartitions; ++j) {
        t.m_PartPacked[j] = m_NoPadding[j] && t.m_PartStyle[j] == PartitionStyleTable::STYLE_MAP_SKIP;
        if (!IsPartitionUsed(j) || !m_NoPadding[j]) continue;
        for (UL k = 0; k < kPartitions; ++k)
            if (IsPartitionUsed(k) && t.m_PartStart[k] > t.m_PartStart[j])
                t.m_PartLogStart[k] -= t.m_PartEnd[j] - t.m_PartStart[j] - t.m_PartLength[j] + 1;
    }
    for (UL j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j)) continue;
        if (t.m_PartEnd[j] > m_dev_blocks && t.m_PartEnd[j] != kAllOnes)
            return Raise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
        char line[200];
        std::snprintf(line, sizeof line,
                      "Partition#%d: start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) %s"
                      "style = 0x%X, maxBB = #%d [IN BLOCK]\n",
                      int(j), unsigned(t.m_PartStart[j]), unsigned(t.m_PartEnd[j]), unsigned(t.m_PartLength[j]),
                      int(t.m_PartLogStart[j]), m_NoPadding[j] ? "NO PADDING " : "", unsigned(t.m_PartStyle[j]),
                      int(m_PartMaxBB[j]));
        m_flashapi_p->EvtLogPost(line);
    }
    m_flashapi_p->EvtLogPost(
        "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
    // The table page's signature lies in sector 0's spare bytes.
    if (FirstTablePartition() != kNoPart && m_page_sz_bytes < kSectorBytes)
        return Raise(553, __LINE__, kFile, "Mixed style table pages need pages of at least 528 bytes.");

    const UL blocks = NumBlocksProgGet();
    for (UL b = 0; b < blocks; ++b) {
        const UL i = FindPartition(int(b));
        if (i == kNoPart) {
            m_flashapi_p->BlockEnableSet(1, b, 0);
            m_flashapi_p->BlockEnableCommit();
        } else if (IsTablePartition(i)) {
            m_BBMapBlock = int(b);
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", int(b));
            m_flashapi_p->BlockEnableSet(1, b, 1);
            m_flashapi_p->BlockEnableCommit();
        }
    }

    if (!m_readback.m_BadBlockInfo_p) {
        m_readback.m_BadBlockInfo_p = static_cast<UC*>(m_flashapi_p->MemAlloc(m_dev_blocks));
        if (!m_readback.m_BadBlockInfo_p) return ExcErrorMsg(32, __LINE__, kFile, "assert failed: m_BadBlockInfo_p");
        std::memset(m_readback.m_BadBlockInfo_p, 0, m_dev_blocks);
    }

    m_bbmarkmask = 0xFF00;
    m_BBMarkLocation = (m_page_sz_bytes / kSectorBytes) * kSectorBytes - 15;
    if (m_bytes_per_word == 2) m_flashapi_p->EvtLogPost(kMixedStyle16BitWarning);
    const u64 perPage = u64(4) * m_mainarea_sz_bytes;
    m_BBTablepagesPerBlock = perPage ? UL((m_dev_blocks + perPage - 1) / perPage) : 1;
    if (const UL i = FirstTablePartition(); i != kNoPart) m_BBTablepages = m_BBTablepagesPerBlock * t.m_PartLength[i];
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", int(m_BBTablepagesPerBlock), int(m_BBTablepages));
    char line[80];
    std::snprintf(line, sizeof line, "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
                  int((m_BBMarkLocation - m_mainarea_sz_words) / m_bytes_per_word), unsigned(m_bbmarkmask));
    m_flashapi_p->EvtLogPost(line);
}

UL BBMgr_MixedStyleMPF::Swapped(UL block) const {
    if (m_BBMapBlock < 0) return block;
    const OP_INFO* op = m_flashapi_p->OpInfoGet();
    if (!op || (op->step != kStepProgram && op->step != kStepSeparateVerify)) return block;
    if (block == 0) return UL(m_BBMapBlock);
    if (block == UL(m_BBMapBlock)) return 0;
    return block;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(UL block, UL* phys) { m_parts.Translate(Swapped(block), phys); }

UL BBMgr_MixedStyleMPF::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

UL BBMgr_MixedStyleMPF::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MixedStyleMPF::Skip_Rev(UL block, UL* phys, UL from) {
    const u16 active = ActiveSockets();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        phys[s] = tableblocks::NthNotListed(*this, s, from - block, from, tableblocks::Toward::Down, 0);
        if (phys[s] >= m_dev_blocks && (active & (1u << s))) return Raise(40, __LINE__, kFile, nullptr);
    }
}

void BBMgr_MixedStyleMPF::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    const UL b = Swapped(block);
    if (b != block) {
        // The other block's page may lie outside the window: fetched into the
        // scheme's own page.
        mode = DATA_MODE_GANG;
        m_SwapData_p = m_ImagePage_p;
        const u64 at = (u64(page) + u64(b) * m_pages_per_blk) * m_page_sz_bytes;
        if (!m_SwapData_p || m_flashapi_p->ImageBufGet(at, &m_SwapData_p, m_page_sz_bytes) < m_page_sz_bytes ||
            !m_SwapData_p)
            return Raise(552, __LINE__, kFile, "ImageBufGet Failed");
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_SwapData_p;
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    }
    const UL i = FindPartition(int(b));
    if (i == kNoPart) return;
    m_parts.WithholdBad(b, mode, buf);
    if (!m_parts.IsTableStyle(m_parts.m_PartStyle[i]) || m_dev_blocks < u64(page) * 4 * m_mainarea_sz_bytes) return;
    mode = DATA_MODE_PER_SOCKET;
    const UL d = m_parts.DeviceBlock(i, b);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (buf[s]) buf[s] = TablePageBuild(s, d, page, buf[s]);
}

UC* BBMgr_MixedStyleMPF::TablePageBuild(int s, UL d, UL page, const UC* src) {
    UC* p = m_TablePage_p.CopyOf(s, src, m_page_sz_bytes);
    if (!p) {
        Raise(553, __LINE__, kFile, "Malloc is not successful.");
        return nullptr;
    }
    BBMgr_SwapEndian(p, 0, nullptr, 0);
    const int copy = d == m_dev_blocks - 1 ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR;
    std::memcpy(p + kSignatureAt, MtdBbtPage::Signature(copy), 4);
    const u64 first = u64(page) * 4 * m_mainarea_sz_bytes;
    for (UL j = 0; j < m_page_sz_bytes / kSectorBytes; ++j) {
        UC* sector = p + j * kSectorBytes;
        std::memset(sector, 0xFF, kSectorData);
        if (j == 1) sector[kSectorData] = MtdBbtPage::kVersion;
        const u64 f = first + u64(kSectorBlocks) * j;
        if (m_dev_blocks >= f)
            MtdBbtPage::MarkList({sector, kSectorData}, m_BadBlkList_p[s].get(), m_BadBlkListed[s], MtdBbtPage::Plain(),
                                 MtdBbtPage::BAD_00, UL(f), kSectorBlocks);
        m_rs.Encode(sector, sector + kCheckAt);
    }
    BBMgr_SwapEndian(p, 0, nullptr, 0);
    return p;
}

void BBMgr_MixedStyleMPF::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGetRead(block, page, buf, impi);
}

int BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    const PartitionStyleTable& t = m_parts;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL count[kPartitions] = {};
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL k = 0; list && k < m_BadBlkListed[s]; ++k)
            for (UL i = 0; i < kPartitions; ++i)
                if (IsPartitionUsed(i) && list[k].block >= t.m_PartStart[i] && list[k].block <= t.m_PartEnd[i]) {
                    ++count[i];
                    break;
                }
        for (UL j = 0; j < kPartitions; ++j) {
            if (!IsPartitionUsed(j) || count[j] <= m_PartMaxBB[j]) continue;
            Postf("There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n", int(count[j]),
                  int(j), s, int(m_PartMaxBB[j]));
            if (!m_flashapi_p->SocketFailSet(AlgorithmTypes::BB_SCAN, 1u << s, 0, 1)) return 1;
        }
    }
    return 0;
}

int BBMgr_MixedStyleMPF::BBMDisturbBlankCheck() {
    if (m_DisturbAnswer < 0) m_DisturbAnswer = m_parts.AnyStyleNone() ? 1 : 0;
    return m_DisturbAnswer;
}

int BBMgr_MixedStyleMPF::BB_QueryStyle() { return FirstTablePartition() != kNoPart ? BBMARK_TABLE : BBMARK_DEFAULT; }

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
    for (int& p : m_SktLastTablePage) p = -1;
    m_readback.Begin();
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page) {
    const UL i = FirstTablePartition();
    if (index < 0 || UL(index) >= m_BBTablepages || i == kNoPart) return 0;
    page = int(UL(index) % m_BBTablepagesPerBlock);
    const UL q = UL(index) / m_BBTablepagesPerBlock;
    const PartitionStyleTable& t = m_parts;
    const s64 b = t.m_PartStyle[i] == PartitionStyleTable::STYLE_MAP_NONE
                      ? s64(t.m_PartStart[i]) + q
                      : s64(t.m_PartEnd[i]) - s64(m_BBTablepages / m_BBTablepagesPerBlock) + q + 1;
    // No table block lies outside the part (a Length beyond the partition's blocks).
    if (b < 0 || b >= s64(m_dev_blocks)) return 0;
    block = int(b);
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, US** data) {
    if (index < 0 || UL(index) >= m_BBTablepages) return 0;
    const u16 active = ActiveSockets();
    const UL page = UL(index) % m_BBTablepagesPerBlock;
    const u64 first = u64(page) * 4 * m_mainarea_sz_bytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || !data) continue;
        UC* p = m_readback.CopyOut(s, data[s]);
        if (!p) continue;
        // The writer signs sector 0 only.
        if (!Signed(p)) {
            dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
            continue;
        }
        for (UL j = 0; j < m_page_sz_bytes / kSectorBytes; ++j) {
            const u64 f = first + u64(kSectorBlocks) * j;
            if (m_dev_blocks < f) break;
            const UC* sector = p + j * kSectorBytes;
            UC check[10];
            m_rs.Encode(sector, check);
            if (std::memcmp(check, sector + kCheckAt, sizeof check) != 0) {
                dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
                break;
            }
            MtdBbtPage::Reader r;
            r.layout = MtdBbtPage::Plain();
            r.tableBytes = kSectorData;
            r.blocks = UL(m_dev_blocks - f < kSectorBlocks ? m_dev_blocks - f : kSectorBlocks);
            r.first = UL(f);
            r.rule = MtdBbtPage::PAIR_NOT_11;
            MtdBbtPage::Read({sector, kSectorData}, r, [&](UL b) { m_readback.MarkBad(s, b); });
            if (int(page) > m_SktLastTablePage[s]) m_SktLastTablePage[s] = int(page);
        }
    }
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableGetNumPages() { return int(m_BBTablepages); }

int BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(UC* info) {
    if (!info || !m_readback.m_BadBlockInfo_p) return 0;
    const u16 active = ActiveSockets();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && m_SktLastTablePage[s] < int(m_BBTablepagesPerBlock) - 1) return 0;
    std::memcpy(info, m_readback.m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() {
    dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
    m_TablePage_p.Release();
    if (m_readback.m_BadBlockInfo_p) m_flashapi_p->MemFree(m_readback.m_BadBlockInfo_p);
    m_readback.m_BadBlockInfo_p = nullptr;
    if (m_ImagePage_p) m_flashapi_p->MemFree(m_ImagePage_p);
    m_ImagePage_p = nullptr;
}

BBM_REGISTER_SCHEME("Mixed style Multiple Partition", 0x9C, "..\\BBMgr_MixedStyleMPF", &BBMgr_MixedStyleMPF::Construct)
