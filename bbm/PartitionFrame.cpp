/*
 * Turns a job's partition settings into the set of blocks the host may program and, per socket, a
 * map from logical to physical block. Initialize comes first and fixes the used count, the
 * selection and the marks; the "BBT Enabled" value must be read before it, because it decides
 * whether a table partition exists. When the owner's base checks pass, BadBlocksReadNotify builds
 * the maps, then traces and guards them. BlockNumTranslate and WithholdOnBad rely on those
 * finished maps. The FrameRule passed at construction steers most branches on the way.
 */
#include "PartitionFrame.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "TableBlocks.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"BBT Enabled", "Debug Messages in Eventlog"};

// Has to be a macro: __LINE__ then expands where it is used, so a zero field reports the line of
// the raising statement.
#define RULE_LINE_OR_HERE(field) US(m_rule.field ? m_rule.field : __LINE__)

// With m_BbtEnabled starting at 1, HasTablePartition answers false until ReadBbtEnabled has stored
// a 0.
PartitionFrame::PartitionFrame(BadBlockMgr& owner, const char* file, UL partitions, const FrameRule& rule, Lines lines)
    : PartitionEngine(owner, file, partitions, lines),
      m_UsedPartitions(0),
      m_BbtEnabled(1),
      m_DebugLevel(1),
      m_rule(rule) {}

void PartitionFrame::ReadBbtEnabled() {
    m_owner.SFValueGetPrivate("BBT Enabled", &m_BbtEnabled, RULE_LINE_OR_HERE(bbtLine), m_file);
    // The value is unsigned, so this one test covers everything but 0 and 1. It is not reset here;
    // HasTablePartition compares with exactly 0, so a 2 lays out partitions as a 1 does.
    if (m_BbtEnabled > 1) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "BBT Enabled is %u; it must be 0 or 1.", m_BbtEnabled);
        m_owner.Raise(553, RULE_LINE_OR_HERE(bbtLine), m_file, msg);
    }
}

void PartitionFrame::ReadDebugLevel() {
    m_DebugLevel = 1;
    // The default is stored again on a failed lookup, so the level is 1 whatever the call left in
    // the variable.
    if (!m_owner.m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_DebugLevel)) m_DebugLevel = 1;
}

void PartitionFrame::Initialize() {
    ReadSettings();
    SelectBlocks();
    AllocMaps();
    BuildMarks();
}

void PartitionFrame::ReadSettings() {
    // The selection walks each image area: none may reach beyond the device.
    ReadPartitions(m_rule.names, m_rule.checks, [this](UL p) { RefuseImagePastDevice(p); });
    // The count is the highest used index plus one, not the number of used partitions: with only 0
    // and 2 used it is 3. Loops up to it must therefore still test IsPartitionUsed.
    const UL last = PrevUsed(Count());
    m_UsedPartitions = last == kAllOnes ? 0 : last + 1;
    if (UL* shared = m_rule.sharedUsed) {
        if (m_UsedPartitions > 0) *shared = m_UsedPartitions;
        else if (*shared > 0)
            // The count an earlier Initialize left names partitions these settings leave unused.
            m_owner.Raisef(553, __LINE__, m_file,
                           "No partition is used; the scheme's partition count (%u) is that of an earlier job.",
                           *shared);
        // From here on the frame's count follows the shared one; BadBlocksReadNotify copies it
        // again, since another instance may have written it in between.
        m_UsedPartitions = *shared;
    }
    if (m_rule.tablePartition && m_rule.noPartition && m_BbtEnabled == 0 && m_UsedPartitions == 0)
        m_owner.Raise(553, US(__LINE__), m_file, m_rule.noPartition);
    if (!HasTablePartition()) return;
    // The table (logical block D - 1) goes in the device's top blocks, where
    // it is read back: the table partition ends at the last block and, where
    // its selection runs from End down, selects it.
    const UL p = TablePartition(), dev = m_owner.m_dev_blocks;
    const UL selected = m_rule.tableSelected ? m_rule.tableSelected : m_PartLength[p];
    // MapTableBlock writes the entry of logical block dev - 1 from this partition's good blocks.
    // On a device of 1024 blocks, End must be 1023. The second test spares FORWARD, whose
    // selection runs up from Start instead of down from End.
    if (m_PartEnd[p] != dev - 1)
        m_owner.Raisef(553, __LINE__, m_file,
                       "The table partition (partition %d) ends at block %u; it must end at the last block, %u.",
                       int(p), m_PartEnd[p], dev - 1);
    else if (m_rule.placement != FrameRule::FORWARD && selected == 0)
        m_owner.Raisef(553, __LINE__, m_file,
                       "The table partition (partition %d) selects no block; the table needs block %u.", int(p),
                       dev - 1);
}

// The table partition is the last one counted. The subtraction cannot wrap, because
// HasTablePartition requires a count above zero.
UL PartitionFrame::OrdinaryCount() const { return HasTablePartition() ? m_UsedPartitions - 1 : m_UsedPartitions; }

bool PartitionFrame::HasTablePartition() const {
    return m_rule.tablePartition && m_BbtEnabled == 0 && m_UsedPartitions > 0;
}

void PartitionFrame::SelectBlocks() {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    const UL dev = m_owner.m_dev_blocks;
    for (UL b = 0; b < dev; ++b) api->BlockEnableSet(1, b, 0);
    for (UL p = 0; p < OrdinaryCount(); ++p) {
        if (!IsPartitionUsed(p)) continue;
        // The sum is formed in 64 bits, so a Start plus Length beyond 32 bits cannot wrap to a
        // small limit and end the loop early. Start 10 with Length 5 selects 10 to 14.
        for (u64 b = m_PartStart[p]; b < u64(m_PartStart[p]) + m_PartLength[p] && b < dev; ++b)
            api->BlockEnableSet(1, UL(b), 1);
    }
    if (HasTablePartition()) {
        const UL p = TablePartition(), start = m_PartStart[p], end = m_PartEnd[p];
        const UL selected = m_rule.tableSelected ? m_rule.tableSelected : m_PartLength[p];
        // The bound on k keeps end - k from wrapping below block 0. With End 1023 and 4 selected,
        // the blocks are 1023 down to 1020; FORWARD with Start 1000 takes 1000 to 1003 instead.
        for (UL k = 0; k < selected && k <= end; ++k) {
            const UL b = m_rule.placement == FrameRule::FORWARD ? start + k : end - k;
            if (b < dev) api->BlockEnableSet(1, b, 1);
        }
    }
    if (m_rule.topTablePair && dev >= 2) {
        api->BlockEnableSet(1, dev - 1, 1);
        api->BlockEnableSet(1, dev - 2, 1);
    }
    api->BlockEnableCommit();
}

void PartitionFrame::BuildMarks() {
    if (NewMarkDesc(m_rule.markEntries)) PlaceStandardMarks(m_rule.marks);
}

// Runs once per socket as the engine's unwalked callback, on a map that starts as the identity. An
// entry not written here keeps its own block.
void PartitionFrame::MapTableBlock(int s, UL p, UL* map) {
    if (m_rule.placeTable) return m_rule.placeTable(s, p, map);
    const UL dev = m_owner.m_dev_blocks, start = m_PartStart[p], end = m_PartEnd[p];
    // Reports and fails this socket alone, through its bit (s = 2 gives mask 4). Entries already
    // written stay in the map.
    auto lost = [&] {
        m_owner.Postf(m_rule.tableLost, int(m_PartBadBlks[s][p]), int(p), int(BadBlockMgr::SocketNumChange(UL(s) + 1)));
        m_owner.m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, m_PartBadBlks[s][p], 0x4444);
    };
    // Rank 0 is the highest good block. With End 1023 and blocks 1023 and 1022 listed as bad, the
    // table lands on 1021. A one-block partition under oneBlockTableFails is treated as having no
    // good block.
    const UL found = (m_rule.oneBlockTableFails && end <= start)
                         ? kAllOnes
                         : tableblocks::NthGoodFromTop(m_owner, s, 0, end, start);
    if (found == kAllOnes) return lost();
    map[dev - 1] = found;
    if (found != dev - 1 && m_rule.tableMoved) m_owner.Postf(m_rule.tableMoved, 4 - s, int(found));
    if (m_rule.placement == FrameRule::FORWARD) {
        // The selected blocks (Start .. Start + Length - 1 but the table) on the other good blocks from Start up.
        UL q = start;
        // q only moves up, so no physical block is handed out twice. Take Start 1000, End 1003,
        // Length 3, 1001 bad and the table on 1003: 1000 stays, 1001 goes to 1002, and 1002 finds
        // only the table block left, so the socket is lost.
        for (UL k = 0; k < m_PartLength[p] && k <= end - start; ++k) {
            const UL logical = start + k;
            if (logical == dev - 1) continue;
            while (q <= end && (q == found || Listed(s, q))) ++q;
            if (q > end) return lost();
            map[logical] = q++;
        }
        return;
    }
    if (m_rule.placement != FrameRule::FROM_END) return;
    // The other selected blocks (End, End - 1, ... but the table) on the next good blocks down.
    UL rank = 1;
    // Rank 0 belongs to the table, so the others start at 1, and the rank advances only for blocks
    // that are mapped. With End 1023 and 1022 bad, logical 1022 goes to 1021 and 1021 to 1020.
    for (UL k = 0; k < m_PartLength[p] && k <= end - start; ++k) {
        const UL logical = end - k;
        if (logical == dev - 1) continue;
        const UL phys = tableblocks::NthGoodFromTop(m_owner, s, rank++, end, start);
        if (phys == kAllOnes) return lost();
        map[logical] = phys;
    }
}

// Counts and reports without writing to the map, so the identity entries of these partitions
// stand.
void PartitionFrame::MapInPlacePartitions(int s) {
    const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    const UL listed = list ? m_owner.m_BadBlkListed[s] : 0;
    for (UL p = 0; p < m_rule.inPlaceBelow && p < Count(); ++p) {
        if (!IsPartitionUsed(p)) continue;
        const UL start = m_PartStart[p], end = m_PartEnd[p];
        const UL bad = m_PartBadBlks[s][p] = CountBad(s, start, end);
        // A partition of 4 blocks passes with 3 bad ones and fails the socket with 4.
        if (bad >= m_PartSize[p]) FailSocket(s, m_rule.inPlaceBudget, p);
        if (!m_rule.inPlaceFound || m_DebugLevel <= 1) continue;
        for (UL i = 0; i < listed; ++i) {
            const UL b = list[i].block;
            if (b < start || b > end || !m_dwBlockMap[s]) continue;
            m_owner.Postf(m_rule.inPlaceFound, 4 - s, int(p), int(i + 1), int(b), int(m_dwBlockMap[s][b]), int(end));
        }
    }
}

bool PartitionFrame::InPlace(UL b) const {
    for (UL p = 0; p < m_rule.inPlaceBelow && p < Count(); ++p)
        if (IsPartitionUsed(p) && b >= m_PartStart[p] && b <= m_PartEnd[p]) return true;
    return false;
}

void PartitionFrame::MapBlocks() {
    MapRule rule;
    rule.identity = true;
    rule.budgetMessage = m_rule.budgetMessage;
    rule.budgetBelowStart = m_rule.budgetBelowStart;
    if (m_rule.inPlaceBelow > 0) {
        rule.firstPartition = m_rule.inPlaceBelow;
        rule.beforePartitions = [this](int s, UL*) { MapInPlacePartitions(s); };
    }
    if (HasTablePartition()) {
        // The table partition's Start limits the engine's walk; MapTableBlock fills that partition
        // in through the callback.
        rule.walkBelowStart = m_PartStart[TablePartition()];
        rule.unwalked = [this](int s, UL p, UL* map) { MapTableBlock(s, p, map); };
    }
    PartitionEngine::MapBlocks(rule);
    if (!m_rule.afterPartitions) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (m_dwBlockMap[s]) m_rule.afterPartitions(s, m_dwBlockMap[s]);
}

int PartitionFrame::BadBlocksReadNotify() {
    // The qualified call runs the base version even if the owner's class overrides it, so an
    // override that forwards here is not entered again.
    const int result = m_owner.BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    if (m_rule.sharedUsed) m_UsedPartitions = *m_rule.sharedUsed;
    MapBlocks();
    if (m_rule.trace && (!m_rule.traceNeedsDebug || m_DebugLevel != 0)) Trace();
    // Must follow MapBlocks, as the guard reads the maps through phys. Its returned mask is not
    // needed: it fails the sockets itself, and this method still answers 0.
    if (m_rule.guard) {
        const UL dev = m_owner.m_dev_blocks;
        // In-place blocks keep their own block; their pages are withheld where it is bad.
        auto phys = [this](int s, UL b) { return m_dwBlockMap[s] && !InPlace(b) ? m_dwBlockMap[s][b] : kAllOnes; };
        if (m_rule.topTablePair && dev >= 2) tableblocks::GuardTableBlocks(m_owner, dev, phys, {dev - 1, dev - 2});
        else if (HasTablePartition()) tableblocks::GuardTableBlocks(m_owner, dev, phys, {dev - 1});
        else tableblocks::GuardTableBlocks(m_owner, dev, phys, {});
    }
    return 0;
}

void PartitionFrame::Trace() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    // Sockets are shown as 4 - s, so counting s down prints rising numbers: s = 3 appears as 1, s
    // = 0 as 4.
    for (int s = MAX_SOCKET_NUM - 1; s >= 0; --s) {
        if (!(active & (1u << s))) continue;
        for (UL p = 0; p < m_UsedPartitions; ++p) {
            if (p == 0) m_owner.Postf("%s", m_rule.traceHeading);
            if (IsPartitionUsed(p))
                m_owner.Postf("%3X %1X %4d %4d %4d %4d", unsigned(4 - s), unsigned(p), int(m_PartStart[p]),
                              int(m_PartEnd[p]), int(m_PartLength[p]), int(m_PartBadBlks[s][p]));
        }
    }
    for (int s = MAX_SOCKET_NUM - 1; s >= 0 && m_rule.traceMapped; --s) {
        const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
        const UL listed = list ? m_owner.m_BadBlkListed[s] : 0;
        for (UL i = 0; i < listed && m_dwBlockMap[s]; ++i) {
            const UL b = list[i].block;
            if (b >= m_owner.m_dev_blocks) continue;
            const UL to = m_dwBlockMap[s][b];
            // An unchanged entry means the listed block got no replacement. Below notUsedMinDebug
            // it is skipped silently, while with notUsed off it is printed by the mapped line as b
            // to b.
            if (m_rule.notUsed && to == b) {
                if (m_DebugLevel >= m_rule.notUsedMinDebug) m_owner.Postf(m_rule.notUsedLine, 4 - s, int(b));
            } else {
                m_owner.Postf(m_rule.mappedLine, 4 - s, int(b), int(to));
            }
        }
    }
}

void PartitionFrame::BlockNumTranslate(UL block, UL* phys) {
    if (block >= m_owner.m_dev_blocks) {
        m_owner.Raise(552, RULE_LINE_OR_HERE(wrongBlockLine), m_file, m_rule.wrongBlock);
        // Every entry gets a defined value, so the caller's array holds no leftovers if Raise
        // returns.
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = kAllOnes;
        return;
    }
    Translate(block, phys);
}

void PartitionFrame::WithholdOnBad(UL block, BadBlockMgr::DATA_MODE_E& mode, UC** buf,
                                   const std::function<void(int s)>& withheld) const {
    UL phys[MAX_SOCKET_NUM];
    Translate(block, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // The test is on the physical block, and a socket with no block is passed over. The mode
        // changes only once some socket is withheld; the other sockets keep their buffers.
        if (phys[s] == kAllOnes || !Listed(s, phys[s])) continue;
        buf[s] = nullptr;
        mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        if (withheld) withheld(s);
    }
}
