#include "BBMgr_TAMSOR_MPF_BBT2.h"

#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "MtdBbtPage.h"
#include "Rs10Ecc512.h"
#include "TableBlocks.h"
#include "dbg.h"

namespace {
const char* const kFile = "..\\BBMgr_TAMSOR_MPF_BBT2";
constexpr UL kNone = 0xFFFFFFFFu;
}  // namespace

BBMgr_TAMSOR_MPF_BBT2::BBMgr_TAMSOR_MPF_BBT2(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 16),
      m_location_mirror{kNone, kNone, kNone, kNone},
      m_location_main{kNone, kNone, kNone, kNone},
      m_BbtBlockMirror(m_dev_blocks - 2),
      m_BbtBlockMain(m_dev_blocks - 1) {
    dbgprintf("BBMgr_TAMSOR_MPF_BBT2: ctor\n");
}

BadBlockMgr* BBMgr_TAMSOR_MPF_BBT2::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_TAMSOR_MPF_BBT2>(p); }

void BBMgr_TAMSOR_MPF_BBT2::ResetPage(UC* p, bool main) const {
    // The descriptor: version, the copy's signature, three bytes of 0xFF, then its code.
    std::memset(p, 0xFF, m_page_sz_bytes);
    p[kDescAt] = MtdBbtPage::kVersion;
    std::memcpy(p + kDescAt + 1, MtdBbtPage::Signature(main ? MtdBbtPage::COPY_MAIN : MtdBbtPage::COPY_MIRROR), 4);
    Rs10Ecc512::Encode(p + kDescAt, kDescBytes, p + kDescCheckAt);
}

void BBMgr_TAMSOR_MPF_BBT2::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_TAMSOR_MPF_BBT2: Initialize\n");
    // The table page is eight 540-byte units.
    if (m_page_sz_bytes != kPageBytes || m_mainarea_sz_bytes != 4096) {
        Raise(553, __LINE__, kFile, "TAMSOR Multiple Partition style supports only 4096 + 224-byte pages.");
        return;
    }
    // The image's last two blocks stand for the tables: a shorter image would never write them.
    if (m_img_blocks < m_dev_blocks) {
        Raise(553, __LINE__, kFile, "TAMSOR Multiple Partition style needs an image as large as the device.");
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (auto* b : {&m_MirrorBbtPage[s], &m_MainBbtPage[s]}) {
            if (*b) continue;
            b->reset(new (std::nothrow) UC[m_page_sz_bytes]);
            if (!*b) {
                Raise(553, __LINE__, kFile, "Malloc is not successful.");
                return;
            }
        }
        ResetPage(m_MirrorBbtPage[s].get(), false);
        ResetPage(m_MainBbtPage[s].get(), true);
    }
    m_mpf.ReadPartitions({}, {}, [this](UL p) { m_mpf.RefuseUnsound(p); });
    m_mpf.DeselectGaps();
    m_BbtBlockMirror = m_dev_blocks - 2;
    m_BbtBlockMain = m_dev_blocks - 1;
    m_flashapi_p->BlockEnableSet(1, m_BbtBlockMirror, 1);
    m_flashapi_p->BlockEnableSet(1, m_BbtBlockMain, 1);
    m_flashapi_p->BlockEnableCommit();
    m_mpf.AllocMaps();
    if (m_mpf.NewMarkDesc(m_spare_sz_bytes)) m_mpf.PlaceStandardMarks();
}

void BBMgr_TAMSOR_MPF_BBT2::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_TAMSOR_MPF_BBT2::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_TAMSOR_MPF_BBT2::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    // Pages 1 and up of the table blocks carry the image's pages like any other block.
    m_mpf.PageDataGet(block, page, mode, buf, impi);
    const bool table = block == m_BbtBlockMirror || block == m_BbtBlockMain;
    if (page != 0 || !table) return;
    const bool main = block == m_BbtBlockMain;
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        buf[s] = (main ? m_location_main[s] : m_location_mirror[s]) == kNone
                     ? nullptr
                     : (main ? m_MainBbtPage[s] : m_MirrorBbtPage[s]).get();
}

int BBMgr_TAMSOR_MPF_BBT2::BadBlocksReadNotify() {
    dbgprintf("BBMgr_TAMSOR_MPF_BBT2: BadBlocksReadNotify\n");
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) MapBlocks();
    return result;
}

void BBMgr_TAMSOR_MPF_BBT2::BuildTables(int s) {
    UC* main = m_MainBbtPage[s].get();
    UC* mirror = m_MirrorBbtPage[s].get();
    if (!main || !mirror) return;
    ResetPage(main, true);
    ResetPage(mirror, false);
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL listed = list ? m_BadBlkListed[s] : 0;
    const MtdBbtPage::Layout units = MtdBbtPage::Units(kUnitData, kUnit - kUnitData);
    for (UL i = 0; i < listed; ++i) {
        const UL b = list[i].block;
        if (b >= kMaxBlocks) {
            Raise(553, __LINE__, kFile,
                  "Can't find the location of Bad Block Marking in Bad Block Table. It would be exceeded the range.");
            return;
        }
        MtdBbtPage::MarkBad(std::span<UC>(main, m_page_sz_bytes), b, units);
        MtdBbtPage::MarkBad(std::span<UC>(mirror, m_page_sz_bytes), b, units);
    }
    // Every unit that holds table bytes gets its code (an erased run keeps 0xFF, its own code).
    const UL runs = (m_dev_blocks + 2047) / 2048;
    for (UL u = 0; u < runs && u < kMaxBlocks / 2048; ++u)
        for (UC* p : {main, mirror}) Rs10Ecc512::Encode(p + kUnit * u, kUnitData, p + kUnit * u + kCheckAt);
    if (m_bytes_per_word == 2)
        for (UC* p : {main, mirror})
            for (UL i = 0; i + 1 < m_page_sz_bytes; i += 2) std::swap(p[i], p[i + 1]);
}

void BBMgr_TAMSOR_MPF_BBT2::MapBlocks() {
    dbgprintf("BBMgr_TAMSOR_MPF_BBT2: MapBlocks\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildTables(s);
    m_mpf.MapBlocks();
    dbgprintf("Searching physical location of main,mirror BBT\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BadBlockMgr& self = *this;
        m_location_main[s] = tableblocks::NthGoodFromTop(self, s, UL(0), m_BbtBlockMain);
        m_location_mirror[s] = tableblocks::NthGoodFromTop(self, s, UL(1), m_BbtBlockMain);
        if (m_location_main[s] != kNone) dbgprintf("FindmainBBT::m_location_main\n");
        if (m_location_mirror[s] != kNone) dbgprintf("FindmainBBT::m_location_mirror\n");
        if (UL* map = m_mpf.m_dwBlockMap[s]) {
            map[m_BbtBlockMain] = m_location_main[s];
            map[m_BbtBlockMirror] = m_location_mirror[s];
        }
    }
    // Image blocks the partitions put onto a table block would be overwritten there.
    tableblocks::GuardTableBlocks(*this, m_dev_blocks,
                                  [this](int s, UL b) {
                                      return m_mpf.m_dwBlockMap[s] ? m_mpf.m_dwBlockMap[s][b] : tableblocks::kNone;
                                  },
                                  {m_BbtBlockMirror, m_BbtBlockMain});
}

BBMgr_TAMSOR_MPF_BBT2::~BBMgr_TAMSOR_MPF_BBT2() { dbgprintf("BBMgr_TAMSOR_MPF_BBT2: dtor\n"); }

BBM_REGISTER_SCHEME("TAMSOR Multiple Partition style", 0x134, "..\\BBMgr_TAMSOR_MPF_BBT2",
                    &BBMgr_TAMSOR_MPF_BBT2::Construct)
