/*
 * Reads and checks a partition table, maps bad blocks through m_mpf, and reports the layout and
 * the result in the event log. Initialize loads the settings, selects the image areas and prepares
 * the maps and marks. BadBlocksReadNotify then builds the maps and prints, per socket, the
 * partition table and where the listed bad blocks' image blocks went. The log lines are all
 * composed in the one buffer m_MsgBuf, so each has to be posted before the next is formatted.
 */
#include "BBMgr_MPF_IECC.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Debug Messages in Eventlog", "Internal ECC Starting Block #"};

static const char* const kFile = "..\\BBMgr_MPF_IECC";

// Source lines of the raises.
static constexpr PartitionEngine::Lines kLines{.start = 311,
                                               .end = 312,
                                               .length = 313,
                                               .endCheck = 321,
                                               .startAfterEnd = 324,
                                               .lengthAboveSize = 327,
                                               .overlap = 331,
                                               .width = 407,
                                               .alloc = 364,
                                               .assertEnd = 588,
                                               .assertStart = 588};

BBMgr_MPF_IECC::BBMgr_MPF_IECC(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_IntEccStartBlk(0),
      m_bDbgMsg(1),
      m_PartUsedCount(0),
      m_MsgBuf{},
      m_mpf(*this, kFile, 16, kLines) {}

BadBlockMgr* BBMgr_MPF_IECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MPF_IECC>(p); }

void BBMgr_MPF_IECC::Post() { m_flashapi_p->EvtLogPost(m_MsgBuf); }

void BBMgr_MPF_IECC::Initialize() {
    UL v = 0;
    // v is used only after a successful lookup, so one variable serves both settings. Without them
    // the debug flag is 1 and the start block 0, which turns on-die ECC on for the whole device.
    m_bDbgMsg = m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &v) ? v : 1;
    m_IntEccStartBlk = m_flashapi_p->SFValueGet("Internal ECC Starting Block #", &v) ? v : 0;
    // The scheme's own build stamp.
    std::snprintf(m_MsgBuf, sizeof m_MsgBuf, "BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d",
                  "Jul 12 2018", "22:14:27", int(m_IntEccStartBlk), int(m_bDbgMsg));
    Post();
    BadBlockMgr::Initialize();

    PartitionEngine::SettingChecks checks;
    checks.startAfterEnd = "Partition Start address exceeds end address.";
    checks.lengthAboveSize = "Partition length exceeds partition size.";
    checks.overlap = "Partition overlap.";
    m_mpf.ReadPartitions({}, checks, [this](UL p) {
        // A Start without an End would be selected for its Length unchecked.
        if (m_mpf.m_PartStart[p] != PartitionEngine::kAllOnes && m_mpf.m_PartEnd[p] == PartitionEngine::kAllOnes)
            Raise(553, 321, kFile, "Partition End Address exceeds device size.");
    });
    // Gaps count too: with partitions 0 and 3 in use the result is 4, and the printing loop skips
    // 1 and 2.
    m_PartUsedCount = 0;
    for (UL p = 0; p < m_mpf.Count(); ++p)
        if (m_mpf.IsPartitionUsed(p)) m_PartUsedCount = p + 1;

    m_mpf.SelectImageAreas();
    m_mpf.AllocMaps("Malloc is not successful.");
    PartitionEngine::MarkRule marks;
    marks.sixthOnly = true;
    marks.widthMessage = "device data width specified nither 16 nor 8!?";
    if (m_mpf.NewMarkDesc(64)) m_mpf.PlaceStandardMarks(marks);
}

void BBMgr_MPF_IECC::BlockNumTranslate(UL block, UL* phys) {
    // With 1024 blocks, 1023 is the last one accepted. For a refused block, phys is not written
    // here.
    if (block > m_dev_blocks - 1) {
        Raise(552, 474, kFile, "Wrong Block # Passed In");
        return;
    }
    m_mpf.Translate(block, phys);
}

// Blocks outside the partitions translate to themselves.
static PartitionEngine::MapRule MapRule() {
    PartitionEngine::MapRule rule;
    rule.identity = true;
    rule.budgetMessage = "Not enough blocks in partition %d on DUT%d \n";
    return rule;
}

void BBMgr_MPF_IECC::MapBlocks() { m_mpf.MapBlocks(MapRule()); }

int BBMgr_MPF_IECC::BadBlocksReadNotify() {
    const int result = m_mpf.BadBlocksReadNotify(MapRule());
    // A nonzero result returns before anything is printed, since the tables below would not show a
    // finished mapping.
    if (result != 0) return result;
    // The active mask is asked of LM_Phapi, so it is initialized first if nothing has done so yet.
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    // The log numbers sockets as 4 - s, so index 3 prints as 1 and index 0 as 4; counting down
    // lists them in ascending order.
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s)
        if (active & (1u << s))
            for (UL p = 0; p < m_PartUsedCount; ++p) PrintPartitionTable(s, int(p));
    // Runs over the inactive sockets as well; one without a list or a map prints nothing.
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) PrintMappedBlocks(s);
    return 0;
}

void BBMgr_MPF_IECC::PrintPartitionTable(int s, int p) {
    // The heading comes before the test for use, so it appears even when partition 0 is unused and
    // a later one is not.
    if (p == 0) {
        std::snprintf(m_MsgBuf, sizeof m_MsgBuf, "Skt P StartB EndB Size BB");
        Post();
    }
    if (!m_mpf.IsPartitionUsed(UL(p))) return;
    // The Size column shows m_PartLength, the image length, not the extent from start to end.
    // Partition numbers are zero-based hexadecimal, so the eleventh prints as A.
    std::snprintf(m_MsgBuf, sizeof m_MsgBuf, "%3X %1X %4d %4d %4d %4d", unsigned(4 - s), unsigned(p),
                  int(m_mpf.m_PartStart[p]), int(m_mpf.m_PartEnd[p]), int(m_mpf.m_PartLength[p]),
                  int(m_mpf.m_PartBadBlks[s][p]));
    Post();
}

// Where each listed bad block's image block goes on the socket.
void BBMgr_MPF_IECC::PrintMappedBlocks(int s) {
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL* map = m_mpf.m_dwBlockMap[s];
    if (!list || !map) return;
    for (UL i = 0; i < m_BadBlkListed[s]; ++i) {
        const UL b = list[i].block;
        // The range test keeps a listed block beyond the device from indexing past the map. Such a
        // block, or one whose entry is all ones, prints as -1.
        std::snprintf(m_MsgBuf, sizeof m_MsgBuf, "SKT:%d, Blocks mapped %d --> %d", 4 - s, int(b),
                      int(b < m_dev_blocks ? map[b] : PartitionEngine::kAllOnes));
        Post();
    }
}

// The last four blocks, page 0.
int BBMgr_MPF_IECC::BB_TableQueryPage(int index, int& block, int& page) {
    // With 1024 blocks, indexes 0 to 3 give blocks 1020 to 1023. From 4 on the answer is 0 and
    // neither output is written.
    if (index >= 4) return 0;
    page = 0;
    block = int(m_dev_blocks) - 4 + index;
    return 1;
}

// With a start block of 64, block 63 answers 0 and block 64 answers 15. The comparison is
// unsigned, so a negative block number counts as a very large one and answers 15.
int BBMgr_MPF_IECC::QueryExpOnChipECCState(int block) { return UL(block) >= m_IntEccStartBlk ? 15 : 0; }

BBMgr_MPF_IECC::~BBMgr_MPF_IECC() {}

BBM_REGISTER_SCHEME("MPF IECC", 0x101, "..\\BBMgr_MPF_IECC", &BBMgr_MPF_IECC::Construct)
