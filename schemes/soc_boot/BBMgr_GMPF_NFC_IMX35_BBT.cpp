#include "BBMgr_GMPF_NFC_IMX35_BBT.h"

#include <cstring>

#include "ImxNfcRsEcc.h"
#include "LM_Phapi.h"
#include "MtdBbtPage.h"

namespace {
const char* const kFile = "..\\BBMgr_GMPF_NFC_IMX35_BBT";
using Scheme = BBMgr_GMPF_NFC_IMX35_BBT;

u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}

// Table byte i at page byte i + 16 x (i / 512).
MtdBbtPage::Layout Sectors() { return MtdBbtPage::Units(512, Scheme::kSectorBytes - 512); }

// The table (D / 4 bytes, at least the signature sector) in whole sectors of
// the page, all of them coded.
bool TableFits(const BadBlockMgr& m) {
    const UL tableBytes = (m.m_dev_blocks + 3) / 4;
    const UL sectors = tableBytes > 512 ? (tableBytes + 511) / 512 : 1;
    return m.m_dev_blocks <= Scheme::kMaxBlocks && u64(sectors) * Scheme::kSectorBytes <= m.m_page_sz_bytes;
}
}  // namespace

const soc::Rule& BBMgr_GMPF_NFC_IMX35_BBT::TableRule() {
    static const soc::Rule rule = [] {
        soc::Rule r{kFile, "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d", soc::FrameRule(), {}, {}};
        r.frame.tableMoved = nullptr;  // the table blocks move without a line
        r.geometry.refusal =
            "BBT Enabled 0 needs at most 8192 blocks and a table in whole 528-byte sectors of the page: the table "
            "page does not fit this part.";
        r.geometry.fits = &TableFits;
        r.minDebugLevel = 1;
        return r;
    }();
    return rule;
}

BBMgr_GMPF_NFC_IMX35_BBT::BBMgr_GMPF_NFC_IMX35_BBT(BBM_CTOR_PARAMS)
    : QmpTableFrame(BBM_CTOR_ARGS, TableRule()), m_SectorEcc(&ImxNfcRsEcc::ComputeNFC_ECC_IMX35) {}

BadBlockMgr* BBMgr_GMPF_NFC_IMX35_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_GMPF_NFC_IMX35_BBT>(p);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PostEcc(const char* format, UL block, const UC* e) {
    Postf(format, int(block), e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

void BBMgr_GMPF_NFC_IMX35_BBT::BuildImx35TablePage(int s, UL block, UC* buf) {
    const std::span<UC> page(buf, m_page_sz_bytes);
    const UL level = m_frame.m_DebugLevel;
    const bool main = block == m_dev_blocks - 1;
    MtdBbtPage::PutDescriptor(page, kSignatureAt, main ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR, 2);
    std::memcpy(buf + kEccAt, main ? kMainSignatureEcc : kMirrorSignatureEcc, 9);

    // The signature sector against its stored code, byte 519 erased while coded.
    UC ecc[9];
    const UC kept = buf[kEccAt];
    buf[kEccAt] = 0xFF;
    m_SectorEcc(buf, ecc, 0);
    buf[kEccAt] = kept;
    if (level != 0) PostEcc("ecc-SanityChk blk:%d  %X %X %X %X %X %X %X %X %X", block, ecc);
    for (UL j = 0; j < 9; ++j) {
        if (ecc[j] != buf[kEccAt + j]) {
            Postf("BB-TABLE ECC Calculation Error! %X %X %X ", unsigned(j), unsigned(buf[kEccAt + j]),
                  unsigned(ecc[j]));
            Raise(552, __LINE__, kFile, "Bbt0 Signature has wrong ECC value.");
            return;
        }
        buf[kEccAt + j] = 0xFF;
    }

    const MtdBbtPage::Layout layout = Sectors();
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL listed = list ? m_BadBlkListed[s] : 0;
    for (UL i = 0; i < listed; ++i) {
        const UL b = list[i].block;
        if (!MtdBbtPage::MarkBad(page, b, layout) || level <= 1) continue;
        const UL loc = layout(b / 4);
        Postf("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", unsigned(4 - s), unsigned(m_dev_blocks - block),
              int(b), unsigned(loc), unsigned(buf[loc]), unsigned(b % 4));
    }

    // The first four sectors that lie in the page, each coded with byte 519 erased.
    static const char* const kLines[kCodedSectors] = {"ecc-tbl0Check blk:%d  %X %X %X %X %X %X %X %X %X",
                                                      "ecc-tbl1Check blk:%d  %X %X %X %X %X %X %X %X %X",
                                                      "ecc-tbl2Check blk:%d  %X %X %X %X %X %X %X %X %X",
                                                      "ecc-tbl3Check blk:%d  %X %X %X %X %X %X %X %X %X"};
    static const UL kMinLevel[kCodedSectors] = {1, 2, 3, 3};
    for (UL k = 0; k < kCodedSectors && (k + 1) * kSectorBytes <= m_page_sz_bytes; ++k) {
        m_SectorEcc(buf, ecc, int(k * kSectorBytes));
        std::memcpy(buf + k * kSectorBytes + kEccAt, ecc, 9);
        if (level >= kMinLevel[k]) PostEcc(kLines[k], block, ecc);
    }
    if (m_bytes_per_word == 2 && m_flashapi_p->JobOptionGet(8) == 0) SwapEndianBuff(buf, m_page_sz_bytes);
}

void BBMgr_GMPF_NFC_IMX35_BBT::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_frame.PageDataGet(block, page, mode, buf, impi);
    if (block + 2 < m_dev_blocks || page != 0 || m_frame.m_BbtEnabled != 0) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_pages.Erased(s, m_page_sz_bytes);
    const u16 active = ActiveSockets();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if ((active & (1u << s)) && m_pages[s]) BuildImx35TablePage(s, block, m_pages[s]);
    m_pages.HandOutTo(mode, buf, active, __LINE__, "Malloc is not successful.");
    if (m_frame.m_DebugLevel != 0 && m_pages[0])
        Postf("Added BB-TABLE in image.bin %d %d %x %x", int(block), int(page), unsigned(m_pages[0][512]),
              unsigned(m_pages[0][513]));
}

void BBMgr_GMPF_NFC_IMX35_BBT::OwnEntry(int s, UL own, int index) {
    const UL level = m_frame.m_DebugLevel;
    if (level == 0) return;
    const UL flag = level >= 2 ? 1 : 0;
    Postf(flag ? "BBmark found: s:%d b:%d i:%d ofst:%x, Enabling Erase & Program for BBTABLE block."
               : "BBmark found: s:%d b:%d i:%d ofst:%x, Disabling Erase & Program for BBTABLE block.",
          4 - s, int(own), index, unsigned(16 * (own / 4 / 512)));
    const UL table = m_dev_blocks - 1;
    m_flashapi_p->BlockEnableSet(0, table, flag);
    m_flashapi_p->BlockEnableSet(1, table, flag);
    m_flashapi_p->BlockEnableCommit();
}

int BBMgr_GMPF_NFC_IMX35_BBT::AnalyzeTablePage(int index, US** data) {
    const UL level = m_frame.m_DebugLevel;
    const UL block = m_dev_blocks + UL(index) - 4;
    for (const bool line : {level != 0 && index == 0, level > 2 && index < 10})
        if (line)
            Postf("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index, unsigned(block),
                  unsigned(m_mainarea_sz_words));
    if (index < 0 || index >= 4 || m_dev_blocks < 4) return 0;
    const u16 active = ActiveSockets();
    TableReadback::Rule r;
    r.reader.layout = Sectors();
    r.reader.tableBytes = m_mainarea_sz_bytes;
    r.reader.blocks = m_dev_blocks;
    r.reader.rule = MtdBbtPage::PAIR_00;
    r.accept = [&](int s, std::span<const UC> page) {
        if (level > 1)
            Postf("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", s, unsigned(block),
                  index, unsigned(m_mainarea_sz_words), unsigned(active), unsigned(s), unsigned(page[512]),
                  unsigned(page[513]));
        // "Bbt0", version 1, 0xFF: the mirror is not taken.
        if (MtdBbtPage::DescriptorAt(page, kSignatureAt, 1) != MtdBbtPage::COPY_MAIN) return false;
        if (level != 0) Postf("BB-Signature found in device: %d  block: %d  index: %d", 4 - s, int(block), index);
        return true;
    };
    r.onOwn = [&](int s, UL own) { OwnEntry(s, own, index); };
    m_readback.Analyze(index, data, block, r);
    return 1;
}

BBM_REGISTER_SCHEME("Generic MPF NFC BBT ECC", 0xdc, kFile, &BBMgr_GMPF_NFC_IMX35_BBT::Construct)
