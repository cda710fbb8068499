/*
 * Handles devices whose first partitions are mapped in groups of blocks that each need one good
 * block, while later partitions skip bad blocks. Two copies of a bad-block table go near a
 * configurable location. At power-up the BB_ methods look for an existing table and keep its page
 * in m_BbtLogPage. BadBlocksReadNotify then turns the bad-block list into flags, from which the
 * group map and any new table are made. PageDataGet completes that same logical page with
 * signature and codes, and converts it to the physical layout, in which data and codes alternate.
 */
#include "BBMgr_MBBS_MPF_BCH4.h"

#include <cstdio>
#include <cstring>

#include "BchCodes.h"
#include "MtdBbtPage.h"
#include "TableBlocks.h"
#include "dbg.h"
#include "partition/BBMgr_MBBS_MPF.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"ALG_MBBS: BBS 0 partition",
                                                  "BB-Table location",
                                                  "BB-Table reserved block number",
                                                  "Good Block %d number",
                                                  "MBBS BCH4: BB-Table Init Version",
                                                  "MBBS BCH4: Blocks Group for U-Boot"};

namespace {
const char* const kFile = "..\\BBMgr_MBBS_MPF_BCH4";
constexpr const char* kBudget = "Not enough blocks in partition %d on SKT %d \n";
constexpr const char* kAlloc = "Malloc is not successful.";
// The physical page is made of such units, each a sector directly followed by its code.
constexpr UL kUnit = BBMgr_MBBS_MPF_BCH4::kSector + BBMgr_MBBS_MPF_BCH4::kEccBytes;        // 520
constexpr UL kCodeBytes = BBMgr_MBBS_MPF_BCH4::kSectors * BBMgr_MBBS_MPF_BCH4::kEccBytes;  // 32
}  // namespace

BBMgr_MBBS_MPF_BCH4::BBMgr_MBBS_MPF_BCH4(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 16),
      m_BbsPartition(0),
      m_BadFlags(*this, kFile),
      m_BbtLocation(m_dev_blocks - 1),
      m_BbtReserved(4),
      m_BlockGroup(3),
      m_BbtInitVersion(0),
      m_bResetBbtVersion(0),
      m_BbtLogPage(*this, kFile),
      m_BbtPhysPage(*this, kFile),
      m_BBTExist(0) {}

BadBlockMgr* BBMgr_MBBS_MPF_BCH4::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MBBS_MPF_BCH4>(p); }

// Sockets are indexed from 0 here but asked for from 4 down to 1, so s = 0 asks for 4.
bool BBMgr_MBBS_MPF_BCH4::Enabled(int s) const { return m_flashapi_p->DutStateGet(UL(4 - s)) == 1; }

void BBMgr_MBBS_MPF_BCH4::Initialize() {
    BadBlockMgr::Initialize();
    // The table page's signature and version lie at spare bytes 56 to 60.
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < 64) {
        Raise(553, __LINE__, kFile, "This BBM only support large page device.");
        return;
    }
    // The table spends two bits a block and must fit the main area: 2048 bytes hold 8192 blocks.
    if (m_dev_blocks > 4 * m_mainarea_sz_bytes) {
        Raise(553, __LINE__, kFile, "BBTable format is wrong.");
        return;
    }
    for (UL n = 0; n < m_mpf.Count(); ++n) {
        mbbs::ReadPartition(*this, m_mpf, n, kFile, 2, __LINE__, __LINE__);
        dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", int(n), m_mpf.m_PartStart[n],
                  m_mpf.m_PartLength[n], m_mpf.m_PartSize[n]);
    }
    if (!m_flashapi_p->SFValueGet("ALG_MBBS: BBS 0 partition", &m_BbsPartition)) m_BbsPartition = 0;
    dbgprintf("BBS %d End block 0x%X\n", 0, m_BbsPartition);
    // The group partitions are 0 to the named one; it must be used (from 0 on, as the gap walk needs).
    if (!m_mpf.IsPartitionUsed(m_BbsPartition)) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "ALG_MBBS: BBS 0 partition (%u) names no partition in use.", m_BbsPartition);
        Raise(553, __LINE__, kFile, msg);
        return;
    }
    if (!m_flashapi_p->SFValueGet("MBBS BCH4: Blocks Group for U-Boot", &m_BlockGroup)) m_BlockGroup = 3;
    // A group of 0 would divide by zero in the check below and keep the group walk in
    // MapBlockGroups from advancing.
    if (m_BlockGroup == 0) {
        Raise(553, __LINE__, kFile, "MBBS BCH4: Blocks Group for U-Boot must be at least 1.");
        return;
    }
    if (m_mpf.m_PartLength[m_BbsPartition] % m_BlockGroup != 0)
        Raise(553, __LINE__, kFile, "U-Boot Size must be multiple of Blocks Group.");
    // A version of 0 counts as not set, and the version found on the device then goes on counting.
    if (m_flashapi_p->SFValueGet("MBBS BCH4: BB-Table Init Version", &m_BbtInitVersion) && m_BbtInitVersion != 0)
        m_bResetBbtVersion = 1;

    m_mpf.DeselectGaps();

    if (!m_flashapi_p->SFValueGet("BB-Table location", &m_BbtLocation)) m_BbtLocation = m_dev_blocks - 1;
    dbgprintf("BB-Table location 0x%X\n", m_BbtLocation);
    if (!m_flashapi_p->SFValueGet("BB-Table reserved block number", &m_BbtReserved)) m_BbtReserved = 4;
    dbgprintf("BB-Table reserved block number 0x%X\n", m_BbtReserved);
    // The copies are searched from the location downwards over the reserved number of blocks.
    // These limits keep the lower bound in MapTableBlocks from wrapping below 0 and leave room for
    // two copies.
    if (m_BbtLocation >= m_dev_blocks || u64(m_BbtLocation) + 1 < m_BbtReserved || m_BbtReserved < 2) {
        Raise(553, __LINE__, kFile, "BB-Table location or reserved block number error.");
        return;
    }
    // The two top logical blocks stand for the table copies wherever these end up physically, so
    // image data selected there gives way to the table.
    for (UL b : {m_dev_blocks - 1, m_dev_blocks - 2}) {
        if (m_flashapi_p->BlockEnableGet(1, b))
            Postf("Warning: BBT reserved block %d may be replaced with BBT information!\n", int(b));
        m_flashapi_p->BlockEnableSet(1, b, 1);
    }
    m_flashapi_p->BlockEnableCommit();

    m_mpf.AllocMaps(kAlloc);
    if (!m_BadFlags.Allocate(MAX_SOCKET_NUM, m_dev_blocks, __LINE__, kAlloc) ||
        !m_BbtLogPage.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, kAlloc) ||
        !m_BbtPhysPage.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, kAlloc))
        return;
    // One byte per block, 0 unless a setting below names the block.
    m_MustBeGood = HostBuffer::Filled(m_flashapi_p, m_dev_blocks, 0);
    if (!m_MustBeGood) {
        Raise(553, __LINE__, kFile, kAlloc);
        return;
    }

    m_flashapi_p->EvtLogPost("Good block information start");
    for (UL n = 0; n < m_dev_blocks; ++n) {
        char name[40];
        std::snprintf(name, sizeof name, "Good Block %d number", int(n));
        UL block = 0;
        // The names are numbered from 0 and the first missing one ends the list, so entries after
        // a gap are not read. A block outside the device is skipped without ending it.
        if (!m_flashapi_p->SFValueGet(name, &block)) break;
        if (block >= m_dev_blocks) continue;
        m_MustBeGood->bytes()[block] = 1;
        if (n < 20) Postf("%d. block %d must be good", int(n), int(block));
        else if (n == 20) m_flashapi_p->EvtLogPost("Only 20 items listed");
    }
    m_flashapi_p->EvtLogPost("Good block information end");
}

void BBMgr_MBBS_MPF_BCH4::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_MBBS_MPF_BCH4::NumBlocksProgGet() { return m_dev_blocks; }

// ---- reading the tables back ----

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
    m_BBTExist = 0xF0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!Enabled(s)) m_BBTExist = UC(m_BBTExist | (1u << s));
        m_BbtLogPage.Erased(s, m_page_sz_bytes);
        m_BbtPhysPage.Erased(s, m_page_sz_bytes);
    }
    return 1;
}

// Walks down from the configured location, one block per index, always at page 0.
int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page) {
    block = int(m_BbtLocation - UL(index));
    page = 0;
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int /*index*/, US** data) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // The first table found on a socket is kept; later candidates must not overwrite its page.
        if ((m_BBTExist >> s) & 1) continue;
        UC* phys = m_BbtPhysPage[s];
        UC* logic = m_BbtLogPage[s];
        if (!phys || !logic || !data || !data[s]) continue;
        BBTable_FlexmemcpyWords(phys, data[s], 0, 0);
        // The signature can be compared only after the page is back in logical order. A page that
        // does not match stays in the buffer until the next candidate replaces it or CreateBBT
        // clears it.
        ConvertPhysicalPageToLogicPage(phys, logic);
        BBMgr_SwapEndian(logic, 0, nullptr, 0);
        const UC* sig = logic + m_mainarea_sz_bytes + kSigAt;
        if (std::memcmp(sig, m_sTableMagic[0], 4) == 0 || std::memcmp(sig, m_sTableMagic[1], 4) == 0) {
            m_BBTExist = UC(m_BBTExist | (1u << s));
            dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", s);
        }
    }
    // Asks for more pages while one of the four sockets is still without a table.
    return (m_BBTExist & 0xF) != 0xF ? 1 : 0;
}

// Gives no result until all four bits are set, so one enabled socket without a table makes the
// call return 0. The marks are added to info as one bit per socket, and bits already there are
// kept.
int BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(UC* info) {
    if ((m_BBTExist & 0xF) != 0xF || !info) return 0;
    MtdBbtPage::Reader r;
    r.layout = MtdBbtPage::Plain();
    r.tableBytes = m_mainarea_sz_bytes;
    r.blocks = m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UC* logic = m_BbtLogPage[s];
        if (!logic || !Enabled(s)) continue;
        MtdBbtPage::Read({logic, m_page_sz_bytes}, r, [&](UL b) { info[b] = UC(info[b] | (1u << s)); });
    }
    return 1;
}

// ---- maps and tables ----

int BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify() {
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base != 0) return base;
    UL failed = 0;
    const UC* mustBeGood = m_MustBeGood ? m_MustBeGood->bytes() : nullptr;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* flags = m_BadFlags[s];
        if (!flags) continue;
        std::memset(flags, 0, m_dev_blocks);
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        for (UL i = 0; list && i < m_BadBlkListed[s]; ++i) {
            const UL b = list[i].block;
            if (b >= m_dev_blocks) continue;
            flags[b] = 1;
            // One bad block among those required to be good is enough to fail the socket, so the
            // rest of its list is not looked at.
            if (mustBeGood && mustBeGood[b]) {
                Postf("Dut %d found bad block at %d", s, int(b));
                failed |= 1u << s;
                break;
            }
        }
    }
    // When SocketFailSet returns 0, neither maps nor tables are made and 1 is returned; otherwise
    // the work goes on for the remaining sockets.
    if (failed && m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, failed, 0, 255) == 0) return 1;
    MapBlocks();
    CreateBBT();
    return 0;
}

// Blocks in these partitions are never shifted: a good one maps to itself and a bad one to
// kAllOnes. With groups of 3 from block 0 and block 1 bad, blocks 0 and 2 keep their places and
// the group passes. A group with no good block fails the socket and ends its walk.
void BBMgr_MBBS_MPF_BCH4::MapBlockGroups(int s, UL* map) {
    const UC* flags = m_BadFlags[s];
    if (!flags) return;
    for (UL p = 0; p <= m_BbsPartition && p < m_mpf.Count(); ++p) {
        if (!m_mpf.IsPartitionUsed(p)) {
            m_mpf.FailSocket(s, kBudget, p);
            return;
        }
        const UL end = m_mpf.m_PartEnd[p];
        // With Start 0, End 6 and groups of 3, the groups begin at 0, 3 and 6, and the last one
        // covers 6 to 8. The 64-bit counter cannot wrap near the top of the range.
        for (u64 g = m_mpf.m_PartStart[p]; g <= end; g += m_BlockGroup) {
            bool good = false;
            // A last group is taken whole, also past End; blocks past the device are no blocks.
            for (u64 b = g; b < g + m_BlockGroup && b < m_dev_blocks; ++b) {
                map[b] = flags[b] ? PartitionEngine::kAllOnes : UL(b);
                good = good || !flags[b];
            }
            if (good) continue;
            m_mpf.FailSocket(s, kBudget, p);
            return;
        }
    }
}

void BBMgr_MBBS_MPF_BCH4::MapTableBlocks(int s, UL* map) {
    // The lowest block allowed for a copy: location 4095 with 4 reserved blocks gives 4092.
    const UL floor = m_BbtLocation + 1 - m_BbtReserved;
    const UL main = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(*this), s, UL(0), m_BbtLocation, floor);
    if (main == tableblocks::kNone) {
        FailSocketf(s, "Not enough blocks to store BBTable on SKT %d \n", int(SocketNumChange(UL(s) + 1)));
        return;
    }
    map[m_dev_blocks - 1] = main;
    // The second good block in the same range. Finding none does not fail the socket, because one
    // good copy is enough here.
    map[m_dev_blocks - 2] = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(*this), s, UL(1), m_BbtLocation,
                                                        floor);
}

// The engine starts after the group partitions, which the callback maps in their place. The table
// blocks come last so that their two entries overwrite whatever the partitions left there.
void BBMgr_MBBS_MPF_BCH4::MapBlocks() {
    mpf::MapRule rule;
    rule.budgetMessage = kBudget;
    rule.firstPartition = m_BbsPartition + 1;
    rule.beforePartitions = [this](int s, UL* map) { MapBlockGroups(s, map); };
    m_mpf.MapBlocks(rule);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (UL* map = m_mpf.m_dwBlockMap[s]) MapTableBlocks(s, map);
}

// A table read from the device keeps its marks and just gets a new version, while a socket without
// one gets a page built from the flags.
void BBMgr_MBBS_MPF_BCH4::CreateBBT() {
    const UL main = m_mainarea_sz_bytes;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UC* logic = m_BbtLogPage[s];
        const UC* flags = m_BadFlags[s];
        if (!logic || !flags) continue;
        // One byte, so 255 is followed by 0.
        logic[main + kVersionAt] = UC(logic[main + kVersionAt] + 1);
        if (!((m_BBTExist >> s) & 1)) {
            std::memset(logic, 0xFF, m_page_sz_bytes);
            // Four blocks share a byte: block 9 changes byte 2 with the second mark. The marks
            // clear bits, so the page must be all ones before.
            for (UL b = 0; b < m_dev_blocks; ++b)
                if (flags[b]) logic[b / 4] &= m_saBBMark[b % 4];
            dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", s);
        }
        // Placed after the other changes so that the configured version wins for found and new
        // tables alike. Just its low byte is stored.
        if (m_bResetBbtVersion) logic[main + kVersionAt] = UC(m_BbtInitVersion);
        dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", s, int(logic[main + kVersionAt]));
    }
}

// One list of moves serves both directions, so the two layouts cannot drift apart. The buffers
// must be separate, since the pieces would overwrite each other in place.
void BBMgr_MBBS_MPF_BCH4::ConvertPage(const UC* from, UC* to, bool toPhysical, const char* error) {
    if (!from || !to) {
        Raise(553, __LINE__, kFile, error);
        return;
    }
    // Each piece: its logical offset, its physical offset, its bytes.
    auto move = [&](UL logic, UL phys, UL bytes) {
        if (toPhysical) std::memcpy(to + phys, from + logic, bytes);
        else std::memcpy(to + logic, from + phys, bytes);
    };
    const UL main = m_mainarea_sz_bytes;
    for (UL k = 0; k < kSectors; ++k) {
        // Sector 1 goes from logical byte 512 to physical 520, and its code from logical 2056 to
        // physical 1032.
        move(kSector * k, kUnit * k, kSector);
        move(main + kEccBytes * k, kUnit * k + kSector, kEccBytes);
    }
    // Four units end at byte 2080, which is also where the rest of the logical spare begins, so
    // the signature and version keep their offsets.
    move(main + kCodeBytes, kUnit * kSectors, m_spare_sz_bytes - kCodeBytes);
}

void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(const UC* logic, UC* phys) {
    ConvertPage(logic, phys, true, "ConvertLogicPageToPhysicalPage() Parameter error");
}

void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(const UC* phys, UC* logic) {
    ConvertPage(phys, logic, false, "ConvertPhysicalPageToLogicPage() Parameter error");
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const bool table = block + 1 == m_dev_blocks || block + 2 == m_dev_blocks;
    // The table takes just page 0 of its blocks; the other pages go out with null buffers.
    if (table && page != 0) {
        mode = DATA_MODE_GANG;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
        return;
    }
    if (table) {
        // Selects the signature: 0 for the copy in the top logical block, 1 for the one below it.
        const UL j = block + 1 == m_dev_blocks ? 0 : 1;
        const UL main = m_mainarea_sz_bytes;
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            UC* logic = m_BbtLogPage[s];
            UC* phys = m_BbtPhysPage[s];
            buf[s] = nullptr;
            if (!logic || !phys) continue;
            // Both copies are made from the same two buffers, so the page of one is overwritten
            // when the other is requested. The codes are computed in the logical page first,
            // because the conversion moves them in behind their sectors. The swap is done on the
            // physical page, which leaves the logical one fit for the next copy.
            std::memcpy(logic + main + kSigAt, m_sTableMagic[j], 4);
            for (UL k = 0; k < kSectors; ++k)
                BlockGroupBch4::BCH_4bits_m13(logic + kSector * k, logic + main + kEccBytes * k, int(kSector),
                                              int(kEccBytes));
            ConvertLogicPageToPhysicalPage(logic, phys);
            BBMgr_SwapEndian(phys, 0, nullptr, 0);
            buf[s] = phys;
        }
    }
    // A copy without a physical block (a mirror on a socket with one good
    // table block, a bad block of a group partition) is written nowhere.
    m_mpf.WithholdUnmapped(block, mode, buf);
}

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() { dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n"); }

BBM_REGISTER_SCHEME("Multi bad block scheme multi partition style", 0xF9, "..\\BBMgr_MBBS_MPF_BCH4",
                    &BBMgr_MBBS_MPF_BCH4::Construct)
