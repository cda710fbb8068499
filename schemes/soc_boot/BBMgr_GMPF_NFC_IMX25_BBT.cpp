#include "BBMgr_GMPF_NFC_IMX25_BBT.h"

#include <cstdio>
#include <cstring>

#include "ImxNfcRsEcc.h"
#include "LM_Phapi.h"
#include "TableBlocks.h"
#include "dbg.h"

namespace {
const char* const kFile = "..\\BBMgr_GMPF_NFC_IMX25_BBT";
const char* const kNoMemory = "Malloc is not successful.";

u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
}  // namespace

const soc::Rule& BBMgr_GMPF_NFC_IMX25_BBT::TableRule() {
    static const soc::Rule rule = [] {
        mpf::FrameRule f = soc::FrameRule();
        f.checks.lengthAboveSize = "Partition length exceeds part size.";
        f.noPartition = nullptr;  // no partition used: no table partition
        f.budgetMessage = "Not enough blocks in part %d on DUT%d \n";
        f.trace = false;
        f.tableSelected = 4;  // End .. End - 3, whatever the Length
        return soc::Rule{kFile, "", f, {}, {}};
    }();
    return rule;
}

BBMgr_GMPF_NFC_IMX25_BBT::BBMgr_GMPF_NFC_IMX25_BBT(BBM_CTOR_PARAMS)
    : QmpTableFrame(BBM_CTOR_ARGS, TableRule()), m_SectorCode(&ImxNfcRsEcc::ComputeNFC_ECC_IMX25) {
    // The last used partition is always the table partition.
    m_frame.m_BbtEnabled = 0;
    m_frame.m_rule.placeTable = [this](int s, UL p, UL* map) { MapTableBlocks(s, p, map); };
}

BadBlockMgr* BBMgr_GMPF_NFC_IMX25_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_GMPF_NFC_IMX25_BBT>(p);
}

void BBMgr_GMPF_NFC_IMX25_BBT::Initialize() {
    BadBlockMgr::Initialize();
    if (m_dev_blocks > kMaxBlocks) {
        Raise(553, __LINE__, kFile, "The bad block table holds at most 4096 blocks in two 528-byte sectors.");
        return;
    }
    const UL sectors = TableBytes() > 512 ? 2 : 1;
    if (m_page_sz_bytes < sectors * kSector) {
        char msg[100];
        std::snprintf(msg, sizeof msg, "The bad block table of %u blocks needs pages of at least %u bytes.",
                      unsigned(m_dev_blocks), unsigned(sectors * kSector));
        Raise(553, __LINE__, kFile, msg);
        return;
    }
    m_readback.Allocate(__LINE__, kNoMemory);
    m_frame.ReadSettings();
    m_frame.SelectBlocks();
    m_frame.AllocMaps(kNoMemory);
    m_frame.PlaceV21Marks(false, "Bad Block Marker Offset", kNoMemory);
}

void BBMgr_GMPF_NFC_IMX25_BBT::MapTableBlocks(int s, UL p, UL* map) {
    const UL d = m_dev_blocks, start = m_frame.m_PartStart[p], bad = m_frame.m_PartBadBlks[s][p];
    const int shown = int(SocketNumChange(UL(s) + 1));
    auto tooMany = [&] {
        Postf("Too many bad (%d) blocks in part %d on DUT%d", int(bad), int(p), shown);
        m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, bad, 0x4444);
    };
    UL placed = 0;
    for (UL n = 0; n < 4 && n < d; ++n) {
        const UL t = d - 1 - n;
        if (t < start) break;
        // Top down over the socket's good blocks, never below Start.
        const UL phys = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(*this), s, n, d - 1, start);
        if (phys == tableblocks::kNone) {
            FailSocketf(s, "No good block left in part %d for BB-table block %d on DUT%d", int(p), int(t), shown);
            return;
        }
        map[t] = phys;
        ++placed;
        if (t != phys) dbgprintf("Mapped socket: %d  BB/PP-table %d blocks to: %d \n", 4 - s, int(t), int(phys));
        if (t - phys > 4) tooMany();
    }
    if (placed < 4) tooMany();
}

int BBMgr_GMPF_NFC_IMX25_BBT::GetPreProgBlock(UL /*index*/, UL* phys) {
    const UL table = m_dev_blocks - 1;
    m_frame.Translate(table, phys);
    dbgprintf("PreProgram (BB-table) Block # %d \n", int(table));
    return int(table);
}

bool BBMgr_GMPF_NFC_IMX25_BBT::BuildSocketPage(int s, int copy, UL block, UC* buf) {
    const std::span<UC> page(buf, m_page_sz_bytes);
    MtdBbtPage::PutDescriptor(page, kSignatureAt, copy, 2);
    std::memcpy(buf + kEccAt, copy == MtdBbtPage::COPY_MAIN ? kMainEcc : kMirrorEcc, kEccBytes);
    UC ecc[kEccBytes];
    const UC kept = buf[kEccAt];
    buf[kEccAt] = 0xFF;
    m_SectorCode(buf, ecc, 0);
    buf[kEccAt] = kept;
    for (UL j = 0; j < kEccBytes; ++j) {
        if (ecc[j] == buf[kEccAt + j]) continue;
        Postf("BB-TABLE ECC Calculation Error! %X %X %X ", unsigned(j), unsigned(buf[kEccAt + j]), unsigned(ecc[j]));
        Raise(552, __LINE__, kFile, "Bbt0 Signature has wrong ECC value.");
        return false;
    }
    const UL tableBytes = TableBytes();
    const MtdBbtPage::Layout sectors = MtdBbtPage::Units(512, 16);
    const MtdBbtPage::Layout at = [&](UL n) { return n < tableBytes ? sectors(n) : MtdBbtPage::kNone; };
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL listed = list ? m_BadBlkListed[s] : 0;
    for (UL i = 0; i < listed; ++i) {
        const UL b = list[i].block;
        if (!MtdBbtPage::MarkBad(page, b, at)) continue;
        const UL loc = at(b / 4);
        dbgprintf("skt: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x\n", unsigned(4 - s),
                  unsigned(m_dev_blocks - block), int(b), unsigned(loc), unsigned(buf[loc]), unsigned(b & 3));
    }
    if (m_bytes_per_word == 2) SwapEndianBuff(buf, m_page_sz_bytes);
    // Sector 1 holds table bytes from 512 on.
    for (UL k = 0; k < (tableBytes > 512 ? 2u : 1u); ++k) {
        m_SectorCode(buf, ecc, int(k * kSector));
        std::memcpy(buf + k * kSector + kEccAt, ecc, kEccBytes);
    }
    return true;
}

void BBMgr_GMPF_NFC_IMX25_BBT::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_frame.PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    const UL d = m_dev_blocks;
    if (block + 2 < d || block >= d) return;
    if (page != 0) {
        // The table blocks' other pages are written erased, on every socket.
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_pages.Erased(s, m_page_sz_bytes);
        m_pages.HandOut(mode, buf, false);
        return;
    }
    dbgprintf("PageDataGet Blk:%d P:%d S:%d\n", int(block), int(page), int(m_page_sz_bytes));
    const u16 active = ActiveSockets();
    const int copy = block == d - 1 ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* b = m_pages.Erased(s, m_page_sz_bytes);
        if (b && (active & (1u << s)) && !BuildSocketPage(s, copy, block, b)) return;
    }
    m_pages.HandOutTo(mode, buf, 0xF, __LINE__, kNoMemory);
    if (buf[0])
        dbgprintf("Added BB-TABLE in image.bin %d %d %x %x\n", int(block), int(page), unsigned(buf[0][512]),
                  unsigned(buf[0][513]));
}

int BBMgr_GMPF_NFC_IMX25_BBT::AnalyzeTablePage(int index, US** data) {
    if (index < 0 || index >= 4 || m_dev_blocks < 4) return 0;
    const UL block = m_dev_blocks - 4 + UL(index);
    const u16 active = ActiveSockets();
    TableReadback::Rule r;
    r.reader.layout = MtdBbtPage::Units(512, 16);
    r.reader.tableBytes = m_mainarea_sz_bytes;
    r.reader.blocks = m_dev_blocks;
    r.reader.rule = MtdBbtPage::PAIR_00;
    r.accept = [&](int s, std::span<const UC> page) {
        dbgprintf("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x\n", s,
                  unsigned(block), index, unsigned(m_mainarea_sz_words), unsigned(active), unsigned(s),
                  unsigned(page[kSignatureAt]), unsigned(page[kSignatureAt + 1]));
        // "Bbt0", version 1, 0xFF: the mirror is not taken.
        if (MtdBbtPage::DescriptorAt(page, kSignatureAt, 1) != MtdBbtPage::COPY_MAIN) return false;
        dbgprintf("BB-Signature found in device: %d  block: %d  index: %d\n", 4 - s, int(block), index);
        return true;
    };
    // A table listing its own block: the main table's logical block erased and programmed again.
    r.onOwn = [&](int s, UL own) {
        const UL table = m_dev_blocks - 1;
        m_flashapi_p->BlockEnableSet(0, table, 1);
        m_flashapi_p->BlockEnableSet(1, table, 1);
        m_flashapi_p->BlockEnableCommit();
        dbgprintf("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.\n", 4 - s, int(own),
                  index);
    };
    m_readback.Analyze(index, data, block, r);
    return 1;
}

BBM_REGISTER_SCHEME("Generic MPF NFC IMX25 BBT", 0xfc, kFile, &BBMgr_GMPF_NFC_IMX25_BBT::Construct)
