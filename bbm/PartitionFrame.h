// The partition frame of the table-writing partition schemes, on the
// partition engine: partition settings and their checks, "BBT Enabled" and
// its table partition (the last used one, whose highest good block takes the
// last logical block, the table), the host's block selection, per-socket maps
// from the identity, the partition table and mapped-block trace, the
// 64-entry mark descriptor, and the translation with its range check. What
// differs between the schemes that carry it is a field of mpf::FrameRule.
#pragma once
#include "PartitionEngine.h"

namespace mpf {
struct FrameRule {
    Names names;
    SettingChecks checks{false, "Partition Start address exceeds end address.",
                         "Partition length exceeds partition size.", "Partition overlap."};
    // "BBT Enabled" 0 makes the last used partition the table partition.
    bool tablePartition = true;
    // A table partition of one block fails every socket at once.
    bool oneBlockTableFails = false;
    // Where the table partition's blocks go.
    enum Placement {
        // Only the last logical block (the table), on the partition's highest good block.
        TABLE_ONLY,
        // The last logical block, then the partition's other selected blocks from
        // End down, take its good blocks from End down (never below Start).
        FROM_END,
        // The last logical block on the partition's highest good block, the
        // partition's selected blocks (its first Length) on its other good
        // blocks from Start up.
        FORWARD,
    };
    Placement placement = TABLE_ONLY;
    // Places the table partition p's blocks on socket s's map instead of
    // `placement` (unset: `placement`).
    std::function<void(int s, UL p, UL* map)> placeTable;
    // Blocks of the table partition selected from its End down (0: its Length).
    UL tableSelected = 0;
    const char* budgetMessage = "Not enough blocks in partition %d on DUT%d \n";
    const char* tableMoved = "Mapped socket: %d  BB/PP-table blocks to: %d ";     // 4 - s, block (nullptr: silent)
    const char* tableLost = "Too many bad (%d) blocks in partition %d on DUT%d";  // count, p, shown socket
    MarkRule marks{true, true, "device data width specified nither 16 nor 8!?"};
    UL markEntries = 64;
    // The used-partition count held in module state that the scheme's
    // instances share (nullptr: the frame's own). Only an Initialize that
    // finds a partition used writes it.
    UL* sharedUsed = nullptr;
    // 553 when the table partition is asked for and no partition is used (nullptr: no table partition then).
    const char* noPartition = "No partition is used; BBT Enabled 0 needs one for the table.";
    bool trace = true;             // the partition table and the mapped blocks
    bool traceMapped = true;       // ... the mapped blocks too
    bool traceNeedsDebug = false;  // ... only with a non-zero debug level
    bool notUsed = false;          // "--> Not used" for a listed block the map leaves in place
    UL notUsedMinDebug = 0;        // ... and only from this debug level (silent below it)
    // The trace's lines: the partition table's heading, a listed block mapped
    // elsewhere (4 - s, block, its map) and one left in place (4 - s, block).
    const char* traceHeading = "Skt P StartB EndB Size BB";
    const char* mappedLine = "SKT:%d, Blocks mapped %d --> %d";
    const char* notUsedLine = "SKT:%d, Blocks mapped %d --> Not used";
    // Walked partitions starting at or above this block have no budget test.
    UL budgetBelowStart = mpf::kAllOnes;
    // Partitions below this index keep their blocks in place: counted, failed
    // only when every block is bad (`inPlaceBudget`), never walked; with a
    // debug level above 1 each listed bad block met is traced (`inPlaceFound`:
    // 4 - s, p, list position from 1, block, its map, End).
    UL inPlaceBelow = 0;
    const char* inPlaceBudget = "Not enough good blocks in partition %d on DUT%d \n";
    const char* inPlaceFound = nullptr;
    bool guard = true;  // fail sockets whose selected blocks land on a table or bad block
    // The two top logical blocks are a table pair: selected, guarded as tables
    // and mapped by `afterPartitions`.
    bool topTablePair = false;
    // Called per socket with its map once every partition is mapped.
    std::function<void(int s, UL* map)> afterPartitions;
    const char* wrongBlock = "Wrong Block # Passed In";
    US bbtLine = 0, wrongBlockLine = 0;  // raise lines (0: the frame's own)
};
}  // namespace mpf

class PartitionFrame : public PartitionEngine {
public:
    using FrameRule = mpf::FrameRule;

    PartitionFrame(BadBlockMgr& owner, const char* file, UL partitions, const FrameRule& rule = {}, Lines lines = {});

    // "BBT Enabled" (required: it decides the layout; only 0 and 1, else 553)
    // and "Debug Messages in Eventlog" (1 when the job has none).
    void ReadBbtEnabled();
    void ReadDebugLevel();

    // The frame's part of Initialize, in order: ReadSettings, SelectBlocks,
    // AllocMaps, BuildMarks.
    void Initialize();
    // The partition settings and checks (an image area reaching beyond the
    // device refused), the used count (a shared count that no partition of
    // these settings renews refused); with "BBT Enabled" 0 a partition must
    // be in use, ending at the device's last block and, unless placed
    // forward, selecting at least that block (553).
    void ReadSettings();
    // Every block deselected, Start .. Start + Length - 1 of each ordinary
    // partition selected, the table partition's last Length blocks; one commit.
    void SelectBlocks();
    // The descriptor, once, with the three optional mark settings.
    void BuildMarks();

    // Ordinary partitions: all used ones, or all but the last with "BBT Enabled" 0.
    UL OrdinaryCount() const;
    bool HasTablePartition() const;
    UL TablePartition() const { return HasTablePartition() ? m_UsedPartitions - 1 : kAllOnes; }

    // The maps: identity, each ordinary partition walked, the table block searched.
    void MapBlocks();
    // The owner's base checks; when they pass, the maps (with the shared
    // used count, if any), the trace and the guard. Returns the checks' answer.
    int BadBlocksReadNotify();
    void Trace();
    // phys[s] = the map entry; a block beyond the device raises 552.
    void BlockNumTranslate(UL block, UL* phys);
    // Withholds the page (NULL buffer, per-socket mode) from exactly the
    // sockets on which `block` translates to one of their listed bad blocks,
    // calling `withheld` (s) for each.
    void WithholdOnBad(UL block, BadBlockMgr::DATA_MODE_E& mode, UC** buf,
                       const std::function<void(int s)>& withheld = {}) const;

    UL m_UsedPartitions;
    UL m_BbtEnabled;
    UL m_DebugLevel;
    FrameRule m_rule;

private:
    void MapTableBlock(int s, UL p, UL* map);
    void MapInPlacePartitions(int s);
    bool InPlace(UL b) const;
};
