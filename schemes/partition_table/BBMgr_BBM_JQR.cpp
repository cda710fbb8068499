/*
 * Replaces bad blocks in one range of the device by good blocks of a reserve area and writes a
 * page on each socket that records how. Initialize finds the partitions for these roles by their
 * IDs, and everything later relies on the indices it leaves. Once the bad blocks are known,
 * BadBlocksReadNotify has the engine map every partition by skipping. MakeBBTSBTAndMap then
 * overwrites the replaced range of that map and renders the table pages from the same two tables,
 * so map and page agree. PageDataGet later hands out these stored pages for the table partition
 * and leaves all other blocks to the engine.
 */
#include "BBMgr_BBM_JQR.h"

#include <cstring>

#include "HammingEcc.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"JQR Partition %d End", "JQR Partition %d ID",
                                                  "JQR Partition %d Size", "JQR Partition %d Start"};

namespace {
const char* const kFile = "..\\BBMgr_BBM_JQR";
constexpr UL kNoPart = 0xFFFFFFFFu;

// Stores the low 16 bits, low byte first, and drops the rest without a check; put32 builds on this
// by shifting the high half down.
void put16(UC* p, UL v) { p[0] = UC(v), p[1] = UC(v >> 8); }
void put32(UC* p, UL v) { put16(p, v), put16(p + 2, v >> 16); }
// The sum is not cut to 16 bits here: the 680 bytes of the replacement table can add up to 173400,
// which is why Write stores it with put32.
UL sum(const UC* p, UL n) {
    UL s = 0;
    for (UL i = 0; i < n; ++i) s += p[i];
    return s;
}
}  // namespace

// The order of the steps matters, since each checksum covers bytes written before it. The caller
// must supply a page of mainBytes + spareBytes, and both tables must hold kBlocks entries.
void JqrTablePage::Write(UC* page, UL mainBytes, UL spareBytes, const UC* table, const US* replace) {
    std::memset(page, 0xFF, mainBytes + spareBytes);
    const UC sig[] = {0x42, 0x42, 0x4D, 0x00};
    std::memcpy(page, sig, 4);
    put32(page + 4, kTableAt);
    put32(page + 8, kReplaceAt);
    put16(page + 12, kBlocks);
    put16(page + 14, 50);
    put16(page + 16, 260);
    put16(page + 18, 60);
    std::memcpy(page + kTableAt, table, kBlocks);
    // Two bytes an entry, so the 340 entries run from byte 372 to 1051, just short of kLength.
    for (UL i = 0; i < kBlocks; ++i) put16(page + kReplaceAt + 2 * i, replace[i]);
    put32(page + 20, sum(page + kTableAt, kBlocks));
    put32(page + 24, sum(page + kReplaceAt, 2 * kBlocks));
    // Covers the header with the two table sums at bytes 20 to 27, so it must come after them.
    put32(page + 28, sum(page, 28));
    UC* spare = page + mainBytes;
    // The spare is divided evenly among the sectors: 2048 main and 64 spare bytes give 4 sectors
    // and d = 16, so the codes start at spare bytes 2, 18, 34 and 50. The main area must be final
    // by now, as a later change would not match its code.
    const UL sectors = mainBytes / 512, d = spareBytes / sectors;
    for (UL k = 0; k < sectors; ++k) EccGen_S(page + 512 * k, spare + d * k + 2);
    spare[6] = 0x42, spare[7] = 0x4D;
    put16(spare + 8, 0);
    put32(spare + 12, kLength);
    // Cut to 16 bits and placed in the last two spare bytes, which the sum itself leaves out. Any
    // spare field added later has to be written above this line.
    put16(spare + spareBytes - 2, sum(spare, spareBytes - 2) & 0xFFFF);
}

BBMgr_BBM_JQR::BBMgr_BBM_JQR(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_mpf(*this, kFile, 16),
      m_TablePage(*this, kFile),
      m_TablePartition(kNoPart),
      m_IplPartition(kNoPart),
      m_ReplacedStartPartition(kNoPart),
      m_ReserveAreaPartition(kNoPart) {}

BadBlockMgr* BBMgr_BBM_JQR::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_BBM_JQR>(p); }

void BBMgr_BBM_JQR::Initialize() {
    BadBlockMgr::Initialize();
    // The header and both tables fill 1052 bytes of the main area, and the
    // spare's fields 16 bytes, for a main area of 512-byte sectors.
    if (m_mainarea_sz_bytes < 2048 || m_mainarea_sz_bytes % 512 != 0 ||
        m_spare_sz_bytes < 16 * (m_mainarea_sz_bytes / 512)) {
        Raise(553, __LINE__, kFile, "BBM JQR needs pages of 2048 main bytes or more with 16 spare bytes per 512.");
        return;
    }
    const mpf::Names names{"JQR Partition %d Start", "JQR Partition %d End", "JQR Partition %d Size",
                           "JQR Partition %d ID", 1};
    mpf::SettingChecks checks;
    checks.endBeyond = "Partition End Address exceeds device ID.";
    m_mpf.ReadPartitions(names, checks);
    // The search below fills an index just while it is still kNoPart, so without this reset a
    // second Initialize would keep the roles of the earlier settings.
    m_TablePartition = m_ReplacedStartPartition = m_ReserveAreaPartition = kNoPart;
    bool reserveSeen = false;
    for (UL n = 0; n < 16; ++n) {
        const UL id = m_mpf.m_PartFourth[n];
        if (id == kTableId && m_TablePartition == kNoPart) m_TablePartition = n;
        if (id == kReplacedId && m_ReplacedStartPartition == kNoPart) m_ReplacedStartPartition = n;
        // The reserve area is the partition after the one that carries this ID. With the ID on
        // index 15 there is none, so the role stays kNoPart and the check below refuses the
        // settings.
        if (id == kReserveId && !reserveSeen) {
            reserveSeen = true;
            if (n == 15) m_flashapi_p->EvtLogPost("Please Add SBT area\n");
            else m_ReserveAreaPartition = n + 1;
        }
        if (m_TablePartition != kNoPart && m_ReplacedStartPartition != kNoPart && reserveSeen) break;
    }
    // kNoPart is tested first because kNoPart + 1 wraps to 0 and would name the first partition.
    m_IplPartition = m_TablePartition == kNoPart ? kNoPart : m_TablePartition + 1;
    if (m_TablePartition == kNoPart || m_ReplacedStartPartition == kNoPart || m_ReserveAreaPartition == kNoPart) {
        m_flashapi_p->EvtLogPost("Error : at least One of partition is incorrect\n");
        Raise(553, __LINE__, kFile, "BBM JQR needs the partition IDs 0x4D42, 0x534F and 0x524F (not in partition 16).");
        return;
    }
    // A table partition at index 15 gives 16 here, one past the last partition.
    if (m_IplPartition >= 16) {
        Raise(553, __LINE__, kFile, "BBM JQR needs a partition after the table partition (ID 0x4D42).");
        return;
    }
    m_mpf.DeselectGaps();
    m_mpf.AllocMaps();
    if (!m_TablePage.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, "Malloc is not successful.")) return;
    // The data blocks selected again, as far as the image holds them: a block
    // past the image has no data to program.
    for (UL p = 16; p-- > 0;) {
        if (!m_mpf.IsPartitionUsed(p)) continue;
        for (u64 b = m_mpf.m_PartStart[p]; b < u64(m_mpf.m_PartStart[p]) + m_mpf.m_PartLength[p] && b < m_img_blocks;
             ++b)
            m_flashapi_p->BlockEnableSet(1, UL(b), 1);
        m_flashapi_p->BlockEnableCommit();
    }
}

void BBMgr_BBM_JQR::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_BBM_JQR::NumBlocksProgGet() { return m_dev_blocks; }

// The engine's map is made just when the base class reports 0, but the tables and pages are
// rebuilt in either case. MakeBBTSBTAndMap must come after MapBlocks, which would otherwise
// overwrite the replacements with skipped blocks.
int BBMgr_BBM_JQR::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    // Page buffers still hold the tables of the previous devices until they are erased here.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_TablePage.Erased(s, m_page_sz_bytes);
    // The first two blocks after the table partition.
    u16 bad = 0;
    if (m_mpf.IsPartitionUsed(m_IplPartition)) {
        const UL first = m_mpf.m_PartStart[m_IplPartition];
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!m_mpf.Listed(s, first) && !m_mpf.Listed(s, first + 1)) continue;
            Postf("%d socket at least one of blk 27 or 28 is bad!!!\n", int(SocketNumChange(UL(s) + 1)));
            // One bit per socket, so a single SocketFailSet call below fails all affected sockets
            // together.
            bad = u16(bad | (1u << s));
        }
    }
    if (bad) m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, bad, 0, 1);
    if (result == 0) m_mpf.MapBlocks();
    MakeBBTSBTAndMap();
    return result;
}

// Needs the partition indices of a completed Initialize, since they are used as array subscripts
// unchecked. Example with S = 30 and R = 300: if blocks 40, 50 and 300 are bad, 40 goes to 301 and
// 50 to 302, while 300 is passed over as a replacement.
void BBMgr_BBM_JQR::MakeBBTSBTAndMap() {
    const UL S = m_mpf.m_PartStart[m_ReplacedStartPartition];
    const UL R = m_mpf.m_PartStart[m_ReserveAreaPartition], E = m_mpf.m_PartEnd[m_ReserveAreaPartition];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        // A socket without a list is treated as having no bad blocks. The callback runs for each
        // block left without a replacement and fails that socket, while the loop goes on with the
        // others.
        JqrTablePage::Build(list, list ? m_BadBlkListed[s] : 0, S, R, E, m_Bbt[s], m_Vlt[s], [&](UL i) {
            Postf("Fetal error, unable find replacment for block: Dut %d blk %d => \n", s, int(i));
            m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0xDEAD, 17);
        });
        if (UL* map = m_mpf.m_dwBlockMap[s]) {
            // The map is changed up to the lowest of R, 340 and the device size; beyond that the
            // engine's entries stand, as the tables have no entry there.
            const UL rangeEnd = R < JqrTablePage::kBlocks ? R : JqrTablePage::kBlocks;
            for (UL i = S; i < rangeEnd && i < m_dev_blocks; ++i) {
                const US e = m_Vlt[s][i];
                // A good block maps to itself, a bad one to its replacement, and a bad one without
                // a replacement to kAllOnes.
                map[i] = m_Bbt[s][i] == 0xFF ? i : e == JqrTablePage::kNone ? mpf::kAllOnes : e;
            }
        }
        if (UC* page = m_TablePage[s])
            JqrTablePage::Write(page, m_mainarea_sz_bytes, m_spare_sz_bytes, m_Bbt[s], m_Vlt[s]);
    }
}

void BBMgr_BBM_JQR::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    const UL t = m_TablePartition;
    if (block < m_mpf.m_PartStart[t] || block > m_mpf.m_PartEnd[t]) {
        m_mpf.PageDataGet(block, page, mode, buf, impi);
        return;
    }
    mode = DATA_MODE_GANG;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
    // Pages after the first go out with the null buffers set above, so they carry no data.
    if (page != 0) return;
    m_TablePage.HandOut(mode, buf, true);
    // Has to come last, because it acts on the mode and buffers chosen above.
    m_mpf.WithholdUnmapped(block, mode, buf);
}

BBMgr_BBM_JQR::~BBMgr_BBM_JQR() { dbgprintf("BBMgr_BBM_JQR: dtor\n"); }

BBM_REGISTER_SCHEME("BBM JQR", 0x12C, "..\\BBMgr_BBM_JQR", &BBMgr_BBM_JQR::Construct)
