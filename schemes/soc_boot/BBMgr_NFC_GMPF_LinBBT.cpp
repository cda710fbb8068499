#include "BBMgr_NFC_GMPF_LinBBT.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "MtdBbtPage.h"
#include "Rs9Ecc519.h"
#include "dbg.h"

namespace {
const char* const kFile = "..\\BBMgr_NFC_GMPF_LinBBT";
const char* const kNoMemory = "No Enough memory allocated\n";
}  // namespace

BBMgr_NFC_GMPF_LinBBT::BBMgr_NFC_GMPF_LinBBT(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_engine(*this, kFile, 16), m_pages(*this, kFile), m_BbtStartBlk(m_dev_blocks) {
    using namespace SpecialBBMarkDesc;
    // 8-bit bus: spare bytes 0 and 53; 16-bit bus: spare words 0 and 5.
    const US code = m_engine.ByWidth(BBMARK_POS_HIGH, BBMARK_POS_WORD);
    if (code == 0) return;
    const UL second = code == BBMARK_POS_HIGH ? 53 : 5;
    if (!m_engine.NewMarkDesc(second + 2, 64)) return;
    m_engine.SetMark(0, code);
    m_engine.SetMark(second, code);
}

BadBlockMgr* BBMgr_NFC_GMPF_LinBBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_NFC_GMPF_LinBBT>(p); }

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() { dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n"); }

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
    BadBlockMgr::Initialize();
    // Two bits per block below the signature, in one 528-byte sector.
    if (m_dev_blocks > kMaxBlocks || m_page_sz_bytes < kTableBytes) {
        Raise(553, __LINE__, kFile, "The bad block table holds at most 2048 blocks in one 528-byte sector.");
        return;
    }
    m_engine.ReadPartitions({}, {true, nullptr, nullptr, nullptr});
    const UL dev = m_dev_blocks;
    m_BbtStartBlk = dev;
    m_engine.SelectImageAreas([this](UL p) {
        m_engine.RefuseImageBounds(p);
        m_BbtStartBlk = m_engine.m_PartStart[p];
    });
    if (m_BbtStartBlk == m_engine.m_PartStart[0]) m_BbtStartBlk = dev;
    m_engine.AllocMaps(kNoMemory);
    m_pages.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, kNoMemory);
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(UL block, UL* phys) { BlockNumTranslate(block, phys, 0); }

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(UL block, UL* phys, UL /*from*/) {
    m_engine.Translate(block, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (phys[s] >= m_dev_blocks) return Raise(40, __LINE__, kFile, nullptr);
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) return Raise(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    if (block >= m_BbtStartBlk && page == 0) {
        dbgprintf("\n Location of BBT is Block# %d; page %d\n", int(block), int(page));
        m_pages.HandOut(mode, buf, true);
    }
}

void BBMgr_NFC_GMPF_LinBBT::BuildTablePage(int s) {
    UC* page = m_pages.Erased(s, m_page_sz_bytes);
    if (!page) return;
    const std::span<UC> sector(page, kTableBytes);
    if (m_bytes_per_word == 1 || m_bytes_per_word == 2) {
        MtdBbtPage::PutDescriptor(sector, kSignatureAt, MtdBbtPage::COPY_MAIN, 2);
        if (m_bytes_per_word == 2)
            for (UL i = kSignatureAt; i < kEccAt; i += 2) std::swap(page[i], page[i + 1]);
    } else {
        dbgprintf("Not Supportted !!! \n");
    }
    MtdBbtPage::MarkList(sector, m_BadBlkList_p[s].get(), m_BadBlkList_p[s] ? m_BadBlkListed[s] : 0,
                         MtdBbtPage::Plain(), MtdBbtPage::BAD_00, 0, m_dev_blocks);
    // Byte 519 is 0xFF here: the code of bytes 0 .. 518.
    UC ecc[Rs9Ecc519::kEccBytes];
    Rs9Ecc519::sectorEcc(page, 8 * Rs9Ecc519::kProtectedBytes, ecc);
    std::memcpy(page + kEccAt, ecc, sizeof ecc);
    dbgprintf("\n ECC for Socket# %d: ", 4 - s);
    for (UC e : ecc) dbgprintf("%02X ", e);
    dbgprintf("\n");
}

void BBMgr_NFC_GMPF_LinBBT::MapBlocks() {
    dbgprintf("BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    mpf::MapRule rule;
    rule.budgetMessage = "Not enough blocks in partition %d on DUT%d \n";
    m_engine.MapBlocks(rule);
}

int BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildTablePage(s);
    dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    MapBlocks();
    return result;
}

BBM_REGISTER_SCHEME("Multi-Partition w NFC an BBT", 0xa0, kFile, &BBMgr_NFC_GMPF_LinBBT::Construct)
