#include "BBMgr_MPF_MECC.h"

#include <cstring>

#include "LM_Phapi.h"
#include "MtdBbtPage.h"
#include "ReedSolomonECC.h"
#include "Rs9Ecc519.h"

namespace mecc {

const Variant& MeccVariant() {
    static const Variant v{"BBMgr_MPF_MECC", "..\\BBMgr_MPF_MECC", TablePage::Interleaved, mpf::FrameRule{}};
    return v;
}

Variant GmpfVariant(const char* className, const char* file, TablePage page, bool traceNeedsDebug) {
    Variant v{className, file, page, mpf::FrameRule{}};
    v.frame.notUsed = true;
    v.frame.traceNeedsDebug = traceNeedsDebug;
    return v;
}

}  // namespace mecc

namespace {
constexpr UL kDescriptorAt = 512;  // the interleaved page's descriptor
constexpr UL kSectorBytes = 528;
constexpr UL kInterleavedBlocks = 4096;  // sectors 0 and 1 hold the table
constexpr UL kNfcDescriptorAt = 2059;
constexpr UL kDaVinciCheckAt = 2054;

u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
}  // namespace

BBMgr_MPF_MECC::BBMgr_MPF_MECC(BBM_CTOR_PARAMS) : BBMgr_MPF_MECC(BBM_CTOR_ARGS, mecc::MeccVariant()) {}

BBMgr_MPF_MECC::BBMgr_MPF_MECC(BBM_CTOR_PARAMS, const mecc::Variant& variant)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_variant(variant),
      m_frame(*this, variant.file, 16, variant.frame),
      m_pages(*this, variant.file),
      m_readback(*this, variant.file, m_pages) {
    auto before = std::move(m_frame.m_rule.afterPartitions);
    m_frame.m_rule.afterPartitions = [this, before = std::move(before)](int s, UL* map) {
        if (before) before(s, map);
        WithholdMirror(s, map);
    };
}

// No reader takes the mirror: where its block is bad or holds the main table
// (the last block bad), the socket goes without it rather than failing.
void BBMgr_MPF_MECC::WithholdMirror(int s, UL* map) {
    const UL dev = m_dev_blocks;
    if (m_frame.m_BbtEnabled != 0 || !m_frame.HasTablePartition() || dev < 2) return;
    const UL q = map[dev - 2];
    if (q == PartitionEngine::kAllOnes || (!m_frame.Listed(s, q) && q != map[dev - 1])) return;
    map[dev - 2] = PartitionEngine::kAllOnes;
    Postf("Mirror table block %d is bad or holds the main table on DUT%d: no mirror there", int(dev - 2),
          int(SocketNumChange(UL(s) + 1)));
}

BadBlockMgr* BBMgr_MPF_MECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MPF_MECC>(p); }

bool BBMgr_MPF_MECC::OnePageGeometry() const { return m_mainarea_sz_bytes == 2048 && m_spare_sz_bytes == 64; }

void BBMgr_MPF_MECC::Initialize() {
    m_frame.ReadBbtEnabled();
    m_frame.ReadDebugLevel();
    Postf("%s was built on %s %s    Bbt-P?:%d dbg:%d", m_variant.className, __DATE__, __TIME__,
          int(m_frame.m_BbtEnabled), int(m_frame.m_DebugLevel));
    BadBlockMgr::Initialize();
    if (m_variant.page == mecc::TablePage::Interleaved) {
        // Sectors 0 and 1 take the map of 4096 blocks (written and read back);
        // a table page must hold both sectors.
        if (m_dev_blocks > kInterleavedBlocks)
            Raise(553, __LINE__, m_variant.file, "The bad block table page holds at most 4096 blocks.");
        if (m_frame.m_BbtEnabled == 0 && m_page_sz_bytes < 2 * kSectorBytes)
            Raise(553, __LINE__, m_variant.file, "The bad block table needs pages of 1056 bytes or more.");
    } else if (m_frame.m_BbtEnabled == 0) {
        // The descriptor and check-byte places are those of a 2048 + 64-byte page.
        if (!OnePageGeometry())
            Raise(553, __LINE__, m_variant.file, "The bad block table is written on 2048 + 64-byte pages only.");
        if (m_dev_blocks / 4 > m_mainarea_sz_bytes)
            Raise(553, __LINE__, m_variant.file,
                  "Bad block manager does not support creating tables larger than 1 page.");
    }
    m_readback.Allocate(__LINE__);
    m_frame.Initialize();
}

void BBMgr_MPF_MECC::BlockNumTranslate(UL block, UL* phys) { m_frame.BlockNumTranslate(block, phys); }

UL BBMgr_MPF_MECC::NumBlocksProgGet() { return m_dev_blocks; }

UL BBMgr_MPF_MECC::NumBlocksReadGet() { return m_dev_blocks; }

void BBMgr_MPF_MECC::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_frame.PageDataGet(block, page, mode, buf, impi);
    if (block + 2 < m_dev_blocks || page != 0) return;
    if (m_variant.page == mecc::TablePage::Interleaved && m_frame.m_BbtEnabled != 0) return;
    Postf("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", int(block), int(page), int(m_page_sz_bytes),
          unsigned(m_frame.m_BbtEnabled));
    if (m_frame.m_BbtEnabled != 0) return;

    // Sockets in the job that the maps give a block; the image page they share.
    u16 handed = ActiveSockets();
    const UC* image = nullptr;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (mode == DATA_MODE_PER_SOCKET && !buf[s]) handed = u16(handed & ~(1u << s));
        if (!image) image = buf[mode == DATA_MODE_PER_SOCKET ? s : 0];
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* p = m_variant.page == mecc::TablePage::DaVinci && image ? m_pages.CopyOf(s, image, m_page_sz_bytes)
                                                                    : m_pages.Erased(s, m_page_sz_bytes);
        if (!p || !(handed & (1u << s))) continue;
        switch (m_variant.page) {
            case mecc::TablePage::Interleaved: BuildInterleaved(s, block, p); break;
            case mecc::TablePage::Nfc: BuildNfc(s, block, p); break;
            case mecc::TablePage::DaVinci: BuildDaVinci(s, block, p); break;
        }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (!(handed & (1u << s))) buf[s] = nullptr;
    m_pages.HandOutTo(mode, buf, handed, __LINE__, "Malloc is not successful.");
    if (m_frame.m_DebugLevel >= 1 && m_pages[0])
        Postf("Added BB-TABLE in image.bin %d %d %x %x", int(block), int(page), unsigned(m_pages[0][512]),
              unsigned(m_pages[0][513]));
}

void BBMgr_MPF_MECC::ClearPairs(int s, UL block, UC* p, const MtdBbtPage::Layout& layout, UL level) {
    const std::span<UC> bytes(p, m_page_sz_bytes);
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL listed = list ? m_BadBlkListed[s] : 0;
    for (UL i = 0; i < listed; ++i) {
        const UL b = list[i].block;
        if (b >= m_dev_blocks || !MtdBbtPage::MarkBad(bytes, b, layout)) continue;
        if (m_frame.m_DebugLevel >= level) {
            const UL loc = layout(b / 4);
            Postf("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", unsigned(4 - s),
                  unsigned(m_dev_blocks - block), int(b), unsigned(loc), unsigned(p[loc]), unsigned(b % 4));
        }
    }
}

void BBMgr_MPF_MECC::BuildInterleaved(int s, UL block, UC* p) {
    const std::span<UC> bytes(p, m_page_sz_bytes);
    const bool main = block == m_dev_blocks - 1;
    MtdBbtPage::PutDescriptor(bytes, kDescriptorAt, main ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR, 2);
    std::memcpy(p + Rs9Ecc519::kEccOffset, main ? Rs9Ecc519::kBbt0Check : Rs9Ecc519::k1tbBCheck, 9);

    // Known answer: the signature sector, its table area still erased.
    UC spare[16];
    Rs9Ecc519::calc_ecc(p, spare);
    if (m_frame.m_DebugLevel >= 1)
        Postf("ecc-SanityChk %X %X %X %X %X %X %X %X %X", spare[7], spare[8], spare[9], spare[10], spare[11], spare[12],
              spare[13], spare[14], spare[15]);
    for (int i = 0; i < 9; ++i) {
        if (spare[7 + i] == p[Rs9Ecc519::kEccOffset + i]) continue;
        Postf("BB-TABLE ECC Calculation Error! %X %X %X ", unsigned(i), unsigned(p[Rs9Ecc519::kEccOffset + i]),
              unsigned(spare[7 + i]));
        Raise(552, __LINE__, m_variant.file, "Bbt0 Signature has wrong ECC value.");
        return;
    }

    ClearPairs(s, block, p, MtdBbtPage::Units(512, 16), 2);
    BBMgr_SwapEndian(p, 0, nullptr, 0);  // 16-bit parts: the bytes of every word swapped
    for (UL sector = 0; sector < 2; ++sector) {
        UC* at = p + sector * kSectorBytes;
        Rs9Ecc519::calc_ecc(at, spare);
        std::memcpy(at + Rs9Ecc519::kEccOffset, spare + 7, 9);
        if (m_frame.m_DebugLevel >= 2 - sector)
            Postf(sector == 0 ? "ecc-tbl0Check %X %X %X %X %X %X %X %X %X" : "ecc-tbl1Check %X %X %X %X %X %X %X %X %X",
                  spare[7], spare[8], spare[9], spare[10], spare[11], spare[12], spare[13], spare[14], spare[15]);
    }
}

void BBMgr_MPF_MECC::BuildNfc(int s, UL block, UC* p) {
    const std::span<UC> bytes(p, m_page_sz_bytes);
    const bool main = block == m_dev_blocks - 1;
    MtdBbtPage::PutDescriptor(bytes, kNfcDescriptorAt, main ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR);
    ClearPairs(s, block, p, MtdBbtPage::Plain(), 2);
    if (m_bytes_per_word == 2 && m_flashapi_p->JobOptionGet(8) == 0) SwapEndianBuff(p, m_page_sz_bytes);
}

void BBMgr_MPF_MECC::BuildDaVinci(int s, UL block, UC* p) {
    ClearPairs(s, block, p, MtdBbtPage::Plain(), 1);
    BBMgr_SwapEndian(p, 0, nullptr, 0);
    for (UL r = 0; r < m_page_sz_bytes / 512; ++r) {
        UC* check = p + kDaVinciCheckAt + 16 * r;
        Compute512_ReedSolomon(p + 512 * r, check);
        if (m_frame.m_DebugLevel >= 1)
            Postf("ecc-tbl0 Check Dut: %x Row: %x  %X %X %X %X %X %X %X %X %X %X", unsigned(s), unsigned(r), check[0],
                  check[1], check[2], check[3], check[4], check[5], check[6], check[7], check[8], check[9]);
    }
}

int BBMgr_MPF_MECC::BadBlocksReadNotify() { return m_frame.BadBlocksReadNotify(); }

int BBMgr_MPF_MECC::HasSpecialBBmark() { return 1; }

US* BBMgr_MPF_MECC::GetSpecialBBmark() { return m_frame.m_SpecialBBMark_p; }

// Only a table block goes first: with "BBT Enabled" 1 the last block is an
// image block like any other (and may lie past the image or on a bad block).
UL BBMgr_MPF_MECC::GetNumBlocksPreProg() {
    return m_variant.page == mecc::TablePage::Interleaved && m_frame.m_BbtEnabled == 0 ? 1 : 0;
}

int BBMgr_MPF_MECC::GetPreProgBlock(UL /*index*/, UL* phys) {
    const UL last = m_dev_blocks - 1;
    BlockNumTranslate(last, phys);
    Postf("PreProgram (BB-table) Block # %d ", int(last));
    return int(last);
}

int BBMgr_MPF_MECC::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgr_MPF_MECC::BB_InitialHandleBBMark() {
    m_readback.Begin();
    return 1;
}

int BBMgr_MPF_MECC::BB_TableQueryPage(int index, int& block, int& page) {
    if (index < 0 || index > 3) return 0;
    block = int(m_dev_blocks) - 4 + index;
    page = 0;
    return 1;
}

int BBMgr_MPF_MECC::BB_TableAnalyzeResult(int index, US** data) {
    if (m_variant.page != mecc::TablePage::Interleaved || index < 0 || index > 3) return 0;
    const UL block = m_dev_blocks - 4 + UL(index);
    const UL level = m_frame.m_DebugLevel;
    if (index == 0 && level >= 1)
        Postf("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index, unsigned(block),
              unsigned(m_mainarea_sz_words));
    if (index < 10 && level >= 3)
        Postf("BBMgr_MPF_MECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index, unsigned(block),
              unsigned(m_mainarea_sz_words));
    const u16 active = ActiveSockets();
    TableReadback::Rule rule;
    rule.reader.layout = MtdBbtPage::Units(512, 16);
    rule.reader.tableBytes = m_mainarea_sz_bytes;
    rule.reader.blocks = m_dev_blocks;
    rule.accept = [&](int s, std::span<const UC> page) {
        if (level >= 2)
            Postf("BBMgr_MPF_MECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", s, unsigned(block),
                  index, unsigned(m_mainarea_sz_words), unsigned(active), unsigned(s), unsigned(page[512]),
                  unsigned(page[513]));
        // "Bbt0", version 1, then 0xFF: the mirror is not taken.
        if (MtdBbtPage::DescriptorAt(page, kDescriptorAt, 1) != MtdBbtPage::COPY_MAIN) return false;
        if (level >= 1) Postf("BB-Signature found in device: %d  block: %d  index: %d", 4 - s, int(block), index);
        return true;
    };
    rule.onOwn = [&](int s, UL own) {
        if (level < 1) return;
        Postf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", 4 - s, int(own), index);
        const UL last = m_dev_blocks - 1;
        m_flashapi_p->BlockEnableSet(0, last, 1);
        m_flashapi_p->BlockEnableSet(1, last, 1);
        m_flashapi_p->BlockEnableCommit();
    };
    m_readback.Analyze(index, data, block, rule);
    return 1;
}

int BBMgr_MPF_MECC::BB_TableGetNumPages() { return 4; }

int BBMgr_MPF_MECC::BB_GetBadBlockInfo(UC* info) { return m_readback.GetBadBlockInfo(info); }

BBMgr_MPF_MECC::~BBMgr_MPF_MECC() = default;

void BBMgr_MPF_MECC::SwapEndianBuff(UC* page, UL length) {
    for (UL i = 0; i + 1 < length; i += 2) {
        const UC a = page[i];
        page[i] = page[i + 1];
        page[i + 1] = a;
    }
}

void BBMgr_MPF_MECC::Flexmemcpy(UC* dst, UC* src, UL words, UC width) {
    const UC bits = width ? width : UC(m_bytes_per_word * 8);
    if (bits != 8 && bits != 16) Raise(553, __LINE__, m_variant.file, "Flexmemcpy Error\n");
    BBTable_Flexmemcpy(dst, src, words, bits);
}

BBM_REGISTER_SCHEME("MPF MECC", 0xEA, "..\\BBMgr_MPF_MECC", &BBMgr_MPF_MECC::Construct)
