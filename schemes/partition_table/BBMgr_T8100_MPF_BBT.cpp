#include "BBMgr_T8100_MPF_BBT.h"

#include <cstring>
#include <new>
#include <utility>

#include "BchCodes.h"
#include "TableBlocks.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"SMP Partition %d End", "SMP Partition %d Length",
                                                  "SMP Partition %d Start"};

namespace {
const char* const kFile = "..\\BBMgr_T8100_MPF_BBT";
constexpr UC kSignature[] = {0xBB, 0xBB, 0xAC, 0xAC};
constexpr UL kSigAt = 28, kSpareSigAt = 2084;

const mpf::Names kNames{"SMP Partition %d Start", "SMP Partition %d End", "SMP Partition %d Length", nullptr, 1};
}  // namespace

BBMgr_T8100_MPF_BBT::BBMgr_T8100_MPF_BBT(BBM_CTOR_PARAMS) : BBMgr_Qualcomm(BBM_CTOR_ARGS), m_mpf(*this, kFile, 16) {
    dbgprintf("BBMgr_T8100_MPF_BBT: ctor\n");
}

BadBlockMgr* BBMgr_T8100_MPF_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_T8100_MPF_BBT>(p); }

void BBMgr_T8100_MPF_BBT::SwapIfWide(UC* page) const {
    if (m_bytes_per_word != 2) return;
    for (UL i = 0; i + 1 < m_page_sz_bytes; i += 2) std::swap(page[i], page[i + 1]);
}

void BBMgr_T8100_MPF_BBT::MakeSpare(UC* page) const {
    for (UL k = 0; k < 4; ++k)
        Bch4Ecc7::CalculateECC(page + kSector * k + kSectorData, page + kSector * k, kSectorData);
    Bch4Ecc7::CalculateECC(page + kSpareAt + kSpareBytes, page + kSpareAt, kSpareBytes);
    dbgprintf("BBMgr_T8100_MPF_BBT: PageDataGet : MakeSpare\n");
}

void BBMgr_T8100_MPF_BBT::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_T8100_MPF_BBT: Initialize\n");
    // The bad-block page holds 1024 entries and both pages are 2048 + 64 bytes.
    if (m_dev_blocks > kMaxBlocks || m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64) {
        Raise(553, __LINE__, kFile,
              "T8100 Multiple Partition style supports only parts of at most 1024 blocks of 2048 + 64-byte pages.");
        return;
    }
    if (!m_SigPage_p) {
        dbgprintf("Write the signature in the 1st page of the last block.\n");
        m_SigPage_p.reset(new (std::nothrow) UC[m_page_sz_bytes]);
        for (auto& p : m_BbPage_p) p.reset(new (std::nothrow) UC[m_page_sz_bytes]);
        bool ok = bool(m_SigPage_p);
        for (auto& p : m_BbPage_p) ok = ok && p;
        if (!ok) {
            Raise(553, __LINE__, kFile, "Malloc is not successful.");
            return;
        }
        UC* sig = m_SigPage_p.get();
        std::memset(sig, 0xFF, m_page_sz_bytes);
        sig[3] = 0x00;
        std::memcpy(sig + kSigAt, kSignature, sizeof kSignature);
        MakeSpare(sig);
        // Swapped once, with the build: the page is kept for later calls.
        SwapIfWide(sig);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildBbPage(s);
        dbgprintf("Write the signature in the 2nd page of the last block.\n");
    }
    m_mpf.ReadPartitions(kNames);
    m_mpf.DeselectGaps();
    m_flashapi_p->BlockEnableSet(1, m_dev_blocks - 1, 1);
    m_flashapi_p->BlockEnableCommit();
    m_mpf.AllocMaps();
    if (m_mpf.NewMarkDesc(m_spare_sz_bytes)) m_mpf.PlaceStandardMarks();
}

void BBMgr_T8100_MPF_BBT::BuildBbPage(int s) {
    UC* p = m_BbPage_p[s].get();
    if (!p) return;
    std::memset(p, 0xFF, m_page_sz_bytes);
    std::memcpy(p + kSpareSigAt, kSignature, sizeof kSignature);
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    for (UL i = 0; list && i < m_BadBlkListed[s]; ++i) {
        const UL o = list[i].block;
        if (o >= kMaxBlocks) continue;
        const UL k = o / kEntriesPerSector;
        p[kSector * k + 2 * (o - kEntriesPerSector * k) + 1] = 0x3F;
    }
    MakeSpare(p);
    SwapIfWide(p);
}

void BBMgr_T8100_MPF_BBT::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_T8100_MPF_BBT::NumBlocksProgGet() { return m_dev_blocks; }

int BBMgr_T8100_MPF_BBT::BadBlocksReadNotify() {
    dbgprintf("BBMgr_T8100_MPF_BBT: BadBlocksReadNotify\n");
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL listed = list ? m_BadBlkListed[s] : 0;
        UL run = 0;
        for (UL i = 1; i < listed; ++i) {
            run = list[i].block - list[i - 1].block == 1 ? run + 1 : 0;
            if (run < 3) continue;
            if (!FailSocketf(s, "There are 4 bad blocks straight on SKT %d \n", int(SocketNumChange(UL(s) + 1))))
                result = 1;
            break;
        }
    }
    if (result == 0) MapBlocks();
    return result;
}

void BBMgr_T8100_MPF_BBT::MapBlocks() {
    dbgprintf("BBMgr_T8100_MPF_BBT: MapBlocks\n");
    mpf::MapRule rule;
    rule.beforePartitions = [this](int s, UL*) { BuildBbPage(s); };
    m_mpf.MapBlocks(rule);
    const UL dev = m_dev_blocks, last = dev - 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_mpf.m_dwBlockMap[s];
        if (!map) continue;
        // The highest good block; each one below the last four costs a line and a verdict.
        const UL c = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(*this), s, UL(0), last, UL(0));
        map[last] = c;
        const UL below = c == tableblocks::kNone ? dev : last - c;
        for (UL n = 4; n <= below; ++n)
            FailSocketf(s, "There is no block for the bad block table on SKT %d. \n", int(SocketNumChange(UL(s) + 1)));
    }
    // Image blocks the partitions push onto the table block would be overwritten there.
    tableblocks::GuardTableBlocks(*this, dev,
                                  [this](int s, UL b) {
                                      return m_mpf.m_dwBlockMap[s] ? m_mpf.m_dwBlockMap[s][b] : tableblocks::kNone;
                                  },
                                  {last});
}

void BBMgr_T8100_MPF_BBT::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block + 1 != m_dev_blocks || page > 1) {
        m_mpf.PageDataGet(block, page, mode, buf, impi);
        return;
    }
    if (page == 0) {
        dbgprintf("BBMgr_T8100_MPF_BBT: PageDataGet : 1st page\n");
        mode = DATA_MODE_GANG;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_SigPage_p.get();
        return;
    }
    dbgprintf("BBMgr_T8100_MPF_BBT: PageDataGet : 2nd page\n");
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_BbPage_p[s].get();
}

BBMgr_T8100_MPF_BBT::~BBMgr_T8100_MPF_BBT() { dbgprintf("BBMgr_T8100_MPF_BBT: dtor\n"); }

BBM_REGISTER_SCHEME("T8100 Multiple Partition style", 0x75, "..\\BBMgr_T8100_MPF_BBT", &BBMgr_T8100_MPF_BBT::Construct)
