// The multiple-partition layout shared by the partition schemes: partition
// settings and their checks, the host's block selection, per-socket block maps
// built by a skip walk under a per-partition bad-block budget, and the special
// bad-block mark descriptor. A scheme holds one engine (its file text, its
// partition count, its raise lines) and calls the steps in its own order with
// its own rules; every raise carries the scheme's file text.
//
// Vocabulary: partition p (0-based) is set by setting number p + names.first;
// its reserve is Size - Length blocks; a logical block is a device block
// number; a map entry of all ones means "no physical block on that socket".
#pragma once
#include <cstdarg>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "BadBlockMgr.h"

// The factory-mark descriptor: one u16 code per successive spare-area word
// read by the default scan, ended by BBMARK_POS_END.
namespace SpecialBBMarkDesc {
enum : US {
    BBMARK_POS_SKIP = 0,   // read and ignored
    BBMARK_POS_WORD = 1,   // whole word (compare mask 0x0000), AND-combined
    BBMARK_POS_WORD2 = 2,  // whole word, OR-combined
    BBMARK_POS_HIGH = 3,   // compare mask 0xFF00 (the low byte counts), AND-combined
    BBMARK_POS_HIGH2 = 4,  // compare mask 0xFF00, OR-combined
    BBMARK_POS_LOW = 5,    // compare mask 0x00FF (the high byte counts), AND-combined
    BBMARK_POS_LOW2 = 6,   // compare mask 0x00FF, OR-combined
    BBMARK_POS_END = 15,
};
// The compare mask of a code (bits set are not compared).
US CompareMask(US code);
// The scan's verdict over a descriptor: the socket mask of marks found.
// `mismatch(i, mask)` reads spare word i and answers the sockets whose word
// differs from the good value under that compare mask. Every entry before the
// end costs one read; the first checked entry gives the result, later ones
// AND (odd codes) or OR (even codes) into it; a 0 after an odd code ends the
// walk early. Codes 7 to 14 are read and ignored. At most `maxEntries` entries
// are walked.
US Verdict(const US* desc, UL maxEntries, const std::function<US(UL word, US mask)>& mismatch);
}  // namespace SpecialBBMarkDesc

// The rules and lines a scheme hands to its PartitionEngine.
namespace mpf {
constexpr UL kAllOnes = 0xFFFFFFFFu;
enum BudgetCompare { BUDGET_UNSIGNED, BUDGET_SIGNED, BUDGET_NONE };

// Source lines of the raises (0: the engine's own line).
struct Lines {
    US start = 0, end = 0, length = 0, fourth = 0;  // "Missing parameter: %s"
    US endCheck = 0;                                // End beyond the device
    US startAfterEnd = 0, lengthAboveSize = 0, overlap = 0;
    US pageSize = 0, width = 0, alloc = 0;
    US assertEnd = 0, assertStart = 0;  // the two assertions of the map builder (32)
    US count = 0;                       // the SMP partition count (required)
};

// ---- settings ----
struct Names {
    const char* start = "QMP Partition %d Start";
    const char* end = "QMP Partition %d End";
    const char* length = "QMP Partition %d Length";
    // A fourth required setting read after Length (e.g. "QMP Partition %d
    // Attribute", "JQR Partition %d ID"); nullptr: none.
    const char* fourth = nullptr;
    UL first = 1;  // setting number of partition 0
};

// The SMP settings: a partition count, then bounds in pages.
struct SmpNames {
    const char* count = "SMP Partition Number";
    Names parts{"SMP Partition %d Start", "SMP Partition %d End", "SMP Partition %d Length", nullptr, 1};
};

// The checks some schemes make as each partition is read; a null message
// leaves a check out. All are skipped for an End of all ones.
struct SettingChecks {
    bool endAtDevice = false;               // End equal to the device's block count is refused too
    const char* startAfterEnd = nullptr;    // End < Start
    const char* lengthAboveSize = nullptr;  // Size < Length
    const char* overlap = nullptr;          // p > 0 and Start <= End of partition p - 1
    const char* endBeyond = "Partition End Address exceeds device size.";  // the End check's message
};

// ---- block selection (program kind) ----
struct GapRule {
    bool tailBehindLast = true;  // a used last partition also deselects the device's tail
    bool commitEach = true;      // one BlockEnableCommit per partition
    bool commitOnce = false;     // one BlockEnableCommit after the whole deselection
    // Unused partitions count as absent: gaps run between consecutive used
    // partitions, plus the head before the first and the tail behind the last.
    bool unusedAbsent = false;
    const char* gapTrace = nullptr;  // traced per partition with p and its gap count
};

// The factory-mark positions of the QMP pattern and its three optional
// settings ("Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block
// Mark Masks"). `sixthOnly`: on an 8-bit bus with 512-word pages entry 5
// instead of entry 0 (else both). An offset at or beyond the end entry
// raises 553.
struct MarkRule {
    bool sixthOnly = false;
    bool settings = true;
    const char* widthMessage = "device data width specified niether 16 nor 8!?";
    // The names of the offset and masks settings.
    const char* offsetSetting = "Bad Block Marker Offset";
    const char* masksSetting = "Bad Block Mark Masks";
};

// How a partition's blocks are mapped.
enum Walk {
    WALK_SKIP = 0,     // the skip walk
    WALK_SKIP_TO_END,  // the skip walk, entries only while the physical block is at most End
    WALK_PAIRS,        // the skip walk by pairs of blocks (an even number of them)
    WALK_IN_PLACE,     // every block on itself, a bad block on no block
    WALK_OWN,          // the scheme maps the partition itself: no count, budget or walk here
};

struct MapRule {
    bool identity = false;  // initial map entries (else all ones)
    BudgetCompare compare = BUDGET_UNSIGNED;
    // Formatted with p and the shown socket (SocketNumChange (s + 1)).
    const char* budgetMessage = "Not enough blocks in partition %d on SKT %d \n";
    UL budgetBelowStart = kAllOnes;  // budget only for partitions starting below this block
    UL physOffset = 0;               // the walk's first physical block is Start - physOffset
    bool stopAtEnd = false;          // entries only while the physical block is at most End
    bool activeOnly = false;         // leave inactive sockets untouched
    // Extra per-partition limits, after the budget check.
    std::function<void(int s, UL p)> afterBudget;
    // For schemes that keep bad-block lists of their own: socket s's ascending
    // blocks, as many as it lists, counted and walked instead of its list.
    std::function<const UL*(int s)> badBlocks;
    // Each walk result converted before it is stored (e.g. back from a
    // remapped block space).
    std::function<UL(UL)> convert;
    // Partitions starting at or above this block are not walked; `unwalked`
    // (s, p, map) maps them instead.
    UL walkBelowStart = kAllOnes;
    std::function<void(int s, UL p, UL* map)> unwalked;
    // Partitions below this one are neither counted nor walked; they are left
    // to `beforePartitions` (s, map), called once the socket's map and counts
    // are cleared.
    UL firstPartition = 0;
    std::function<void(int s, UL* map)> beforePartitions;
    // A further limit folded into the budget test (one message): true when
    // socket s is over it with `bad` blocks in partition p.
    std::function<bool(int s, UL p, UL bad)> alsoOver;
    // Extra per-partition limits, before the budget check.
    std::function<void(int s, UL p)> beforeBudget;
    // The walk of partition p (WALK_SKIP when unset). A pair walk that puts a
    // data block past End fails the socket with the budget message.
    std::function<Walk(UL p)> walkOf;
};

// The QMP v2.1 steps: the partition count and the data offset from settings,
// partitions numbered from 0, each partition's data behind the offset.
struct V21Rule {
    // Source lines: "QMP Max Partitions" missing, a count of 0, "QMP Data
    // Offset" missing, an offset that is not whole image blocks.
    US count = 0, zeroCount = 0, offset = 0, offsetCheck = 0;
    bool logSettings = false;     // posts the count, the offset and each Length as read
    bool offsetOneShort = false;  // the offset counts one image block short (and must be one at least)
    bool lengthBit31 = false;     // bit 31 of each Length is cleared
    // On a 16-bit bus "BB Mark position" names the entry itself (else its half).
    bool markWholePosition = false;
    // Partition 0 sits at fixed places, on entries Start .. End - 1 (End left
    // unmapped), and the budget from partition 1 on is unsigned: a Length
    // above what a partition maps is refused even without an offset.
    bool fixedFirst = false;
    std::function<void(UL p)> more = nullptr;  // further settings of partition p, after its Length
};
}  // namespace mpf

class PartitionEngine {
public:
    static constexpr UL kAllOnes = 0xFFFFFFFFu;

    using Lines = mpf::Lines;

    PartitionEngine(BadBlockMgr& owner, const char* file, UL partitions, Lines lines = {});
    // Returns the maps and the descriptor to the host.
    ~PartitionEngine();
    PartitionEngine(const PartitionEngine&) = delete;
    PartitionEngine& operator=(const PartitionEngine&) = delete;

    bool IsPartitionUsed(UL p) const { return p < m_count && m_PartStart[p] != kAllOnes; }
    UL Count() const { return m_count; }

    using Names = mpf::Names;
    using SettingChecks = mpf::SettingChecks;
    // For every partition: Start, End and Length (and the fourth setting the
    // names give) as required settings, Size =
    // End - Start + 1, then 553 "Partition End Address exceeds device size."
    // for an End above the device that is not all ones, then `checks`, then
    // `after` (p).
    // `more` (p) reads a scheme's further settings of partition p, after its
    // Length and before the checks.
    void ReadPartitions(const Names& names = {}, const SettingChecks& checks = {},
                        const std::function<void(UL p)>& after = {}, const std::function<void(UL p)>& more = {});
    // Refuses (553, naming the partition) a used partition whose End comes
    // before its Start (End = Start - 1, a partition of no blocks, is
    // accepted), whose Length exceeds its Size (unless `length` is false), or
    // that overlaps an earlier used partition.
    void RefuseUnsound(UL p, bool length = true);
    // The image-area checks of the Generic MPF kind, then RefuseUnsound: 553
    // "Partition Start Address is invalid value." for a negative Start or one
    // beyond the device, "Partition Length is invalid value." for an image
    // area past the device (the sum taken whole, so no Length wraps it).
    void RefuseImageArea(UL p);
    // The first two checks of RefuseImageArea alone.
    void RefuseImageBounds(UL p);
    // 553 for a used partition whose image area, Start + `offset` blocks on,
    // Length blocks, reaches beyond the device (no selection walk runs past it).
    void RefuseImagePastDevice(UL p, UL offset = 0);
    // The SMP settings: the count (553 above the partitions the engine holds),
    // then for each partition below it Start, End and Length in pages: Start
    // and End rounded down to blocks, Length rounded up; Size; 553 "Partition
    // End Address exceeds device size." for an End block above the device (not
    // all ones); then RefuseUnsound and the order: a partition starting inside
    // or before the one above it is refused (553). Returns the count; the
    // partitions from it on stay unused.
    UL ReadSmpPartitions(const mpf::SmpNames& names = {});

    using GapRule = mpf::GapRule;
    // The gap deselection, from the last partition down, each gap from its
    // highest block down; sets m_PartGapBlks. First refuses (553) what the gaps
    // cannot describe: partition 0 unused, a used partition after an unused
    // one, an image area reaching into the next partition's start or beyond
    // the device.
    // With rule.unusedAbsent the unused partitions are passed over instead
    // (no used partition at all is refused).
    // `imageFirst` (p): the first block of partition p's image area (its
    // Length blocks); unset: its Start.
    void DeselectGaps(const GapRule& rule = {}, const std::function<UL(UL p)>& imageFirst = {});
    // The used partition nearest below p, or kAllOnes.
    UL PrevUsed(UL p) const;
    // True when a partition above p is used.
    bool UsedAbove(UL p) const;
    // Deselects every block, selects Start .. Start + Length - 1 of every used
    // partition (`check` (p) first) and the blocks `also` names, one commit.
    void SelectImageAreas(const std::function<void(UL p)>& check = {}, std::initializer_list<UL> also = {});
    // The SMP selection: for each used partition from the last down to
    // `tailFrom`, its blocks after the image area deselected from End down;
    // with `outside`, every block in no partition deselected; one commit.
    void DeselectSmp(UL tailFrom, bool outside);

    // ---- host memory ----
    // Allocates each missing map (all ones until the first build); a failed
    // allocation raises `code` (553) with `message`.
    void AllocMaps(const char* message = "Malloc is not successful.", UL code = 553);
    // Per socket, where the pointer is null, a host allocation of `entries`
    // words, all ones; a failed allocation raises `code` (553) with `message`.
    void AllocHostMaps(UL* (&maps)[MAX_SOCKET_NUM], UL entries, const char* message = "Malloc is not successful.",
                       UL code = 553);
    // Returns each allocation to the host.
    void FreeHostMaps(UL* (&maps)[MAX_SOCKET_NUM]) const;
    // 553 `message` unless the main area holds one of `bytes`.
    void CheckMainAreaBytes(std::initializer_list<UL> bytes, const char* message = "Page Size is not supported");
    // The descriptor, once: `entries` codes, all BBMARK_POS_SKIP with
    // BBMARK_POS_END last, in an allocation of `allocEntries` (at least
    // `entries`). False when it exists already. A failed allocation raises 553
    // when `failRaises`, else leaves no descriptor.
    bool NewMarkDesc(UL entries, UL allocEntries = 0, bool failRaises = true,
                     const char* message = "Not enough memory for the bad block mark descriptor");
    // Code c at entry i; an entry at or beyond the end entry raises 553.
    void SetMark(UL i, US code);
    // True when entry i of a descriptor of `entries` codes is its end entry or
    // lies beyond it (written so that no index wraps past the test).
    static bool AtOrPastEnd(UL i, UL entries) { return entries == 0 || i >= entries - 1; }
    // 553 naming "Bad Block Marker Offset" when the offset is no entry a mark
    // can take in a descriptor of `entries` codes.
    void CheckMarkOffset(UL offset, UL entries, US line) const;
    // c8 on an 8-bit bus, c16 on a 16-bit bus; other widths raise 553 `message`.
    US ByWidth(US c8, US c16, const char* message = "device data width specified niether 16 nor 8!?");
    using MarkRule = mpf::MarkRule;
    void PlaceStandardMarks(const MarkRule& rule = {});

    // ---- maps ----
    using BudgetCompare = mpf::BudgetCompare;
    static constexpr BudgetCompare BUDGET_UNSIGNED = mpf::BUDGET_UNSIGNED, BUDGET_SIGNED = mpf::BUDGET_SIGNED,
                                   BUDGET_NONE = mpf::BUDGET_NONE;
    using MapRule = mpf::MapRule;
    // Per socket: maps and counts cleared, then for each used partition the
    // count, the budget check, the assertions and the skip walk.
    void MapBlocks(const MapRule& rule = {});
    // The owner's base checks after the scan; only when they pass (0), the
    // maps. Returns the checks' result.
    int BadBlocksReadNotify(const MapRule& rule = {});
    // Listed bad blocks of socket s with lo <= b <= hi.
    UL CountBad(int s, UL lo, UL hi) const;
    // Entries `bad` (i), i below n, with lo <= b <= hi, over any list.
    template <class BadAt>
    static UL CountInRange(BadAt bad, UL n, UL lo, UL hi) {
        UL k = 0;
        for (UL i = 0; i < n; ++i)
            if (bad(i) >= lo && bad(i) <= hi) ++k;
        return k;
    }
    // Posts `message` (p, shown socket) and fails socket s with operation 6.
    void FailSocket(int s, const char* message, UL p);
    // The skip walk over one partition: for logical l from first to last,
    // physical blocks from `phys` on, stepping over the ascending bad blocks
    // that `bad` (i) gives for i below n. Results at or beyond the device (or
    // above `last` with stopAtEnd) are stored as all ones.
    template <class BadAt>
    void SkipWalk(UL* map, UL first, UL last, UL phys, BadAt bad, UL n, bool stopAtEnd) const {
        SkipWalkFrom(map, first, last, phys, first, bad, n, stopAtEnd, [](UL q) { return q; });
    }
    // The same walk with its cursor bound apart from the logical start: the
    // cursor starts at the first bad block not below `cursorFrom`; each
    // physical block goes through `convert` before it is stored, and a result
    // at or beyond the device is stored as all ones.
    template <class BadAt, class Convert>
    void SkipWalkFrom(UL* map, UL first, UL last, UL phys, UL cursorFrom, BadAt bad, UL n, bool stopAtEnd,
                      Convert convert) const {
        UL i = 0;
        while (i < n && bad(i) < cursorFrom) ++i;
        for (u64 l = first; l <= last; ++l) {
            while (i < n && bad(i) == phys) {
                ++phys;
                ++i;
            }
            const UL q = (stopAtEnd && phys > last) ? kAllOnes : convert(phys);
            map[l] = q >= m_owner.m_dev_blocks ? kAllOnes : q;
            ++phys;
        }
    }

    // ---- the QMP v2.1 steps ----
    using V21Rule = mpf::V21Rule;
    // Initialize after the base one: "QMP Max Partitions" (0 and counts above
    // the device's blocks refused), "QMP Data Offset" (whole image blocks;
    // the leading ones deselected), the partitions as required settings from
    // number 0, the selection, the maps and the 64-entry descriptor. Refused
    // (553) as each partition is read: a used partition ending before its
    // Start or overlapping an earlier one, a Length that the offset pushes
    // past End (with rule.fixedFirst, past what the partition maps, offset or
    // not), an image area reaching beyond the device (a Length that would
    // wrap the signed budget and selection).
    void InitializeV21(const V21Rule& rule);
    // Words of one image block: pages per block of main and spare words.
    UL ImageBlockWords() const;
    // Deselects every block that lies below the offset or outside every used
    // partition's data (Start + offset .. Start + offset + Length - 1, compared
    // as signed values), then one commit.
    void SelectBehindOffset();
    // The 64-entry descriptor, once: the default position d (5 for 512-byte
    // pages on an 8-bit bus, else 0) and the optional "BB Mark position" q
    // (d when absent): BBMARK_POS_HIGH at d and q on an 8-bit bus,
    // BBMARK_POS_WORD at d and q / 2 (q with `wholePosition`) on 16 bits.
    // `setting` names q; a failed allocation raises 553 `allocMessage`
    // (nullptr: NewMarkDesc's).
    void PlaceV21Marks(bool wholePosition, const char* setting = "BB Mark position",
                       const char* allocMessage = nullptr);
    // The map rule of v2.1: signed budget, "DUT%d" message, the walk from
    // Start - offset.
    mpf::MapRule V21MapRule() const;
    // True when block b is in socket s's list (the whole list searched).
    bool Listed(int s, UL b) const;
    // The skip walk by pairs: logical k, k + 1 (k = first, first + 2, ... up
    // to last) on the physical pair c, c + 1 from c = first, a pair holding a
    // bad block skipped whole. Results beyond the device are all ones.
    template <class BadAt>
    void PairWalk(UL* map, UL first, UL last, BadAt bad, UL n) const {
        const u64 dev = m_owner.m_dev_blocks;
        UL i = 0;
        u64 c = first;
        for (u64 k = first; k + 1 <= last; k += 2) {
            while (i < n && bad(i) < c) ++i;
            while (i < n && bad(i) <= c + 1) {  // the pair holds a bad block
                while (i < n && bad(i) <= c + 1) ++i;
                c += 2;
            }
            map[k] = c < dev ? UL(c) : kAllOnes;
            map[k + 1] = c + 1 < dev ? UL(c + 1) : kAllOnes;
            c += 2;
        }
    }
    // In place: every block from first to last (never past the map) on itself,
    // a bad one on no block; by pairs, a pair holding a bad block on none (an
    // unpaired last block stays unmapped). Returns the blocks mapped.
    template <class BadAt>
    UL MapInPlaceOver(UL* map, UL first, UL last, BadAt bad, UL n, bool pairs) const {
        const u64 dev = m_owner.m_dev_blocks, top = last < dev ? last : dev - 1;
        const u64 step = pairs ? 2 : 1;
        UL i = 0, good = 0;
        for (u64 b = first; dev > 0 && b + step - 1 <= top; b += step) {
            while (i < n && bad(i) < b) ++i;
            const bool hit = i < n && bad(i) <= b + step - 1;
            for (u64 q = b; q < b + step; ++q) map[q] = hit ? kAllOnes : UL(q);
            if (!hit) good += UL(step);
        }
        return good;
    }
    // MapInPlaceOver for partition p on socket s's map, over its list.
    UL MapInPlace(int s, UL p, bool pairs);

    // ---- program and read roads ----
    // phys[s] = the map entry; all ones beyond the device or before the maps exist.
    void Translate(UL block, UL* phys) const;
    // Withholds the page (NULL buffer, per-socket mode) from every socket on
    // which the block has no physical block.
    void WithholdUnmapped(UL block, BadBlockMgr::DATA_MODE_E& mode, UC** buf) const;
    // The owner's page by the base PageDataGet, then withheld as above.
    void PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) const;

    // ---- members, named as the schemes name them ----
    std::vector<UL> m_PartStart, m_PartEnd, m_PartLength, m_PartSize, m_PartGapBlks;
    std::vector<UL> m_PartFourth;  // the fourth setting's values (0 without one)
    std::vector<UL> m_PartBadBlks[MAX_SOCKET_NUM];
    std::vector<std::string> m_PartStartName, m_PartEndName, m_PartLengthName, m_PartFourthName;
    UL* m_dwBlockMap[MAX_SOCKET_NUM];
    US* m_SpecialBBMark_p;
    UL m_SpecialBBMarkEntries;    // codes written, the end code included
    UL m_data_offset = 0;         // v2.1: "QMP Data Offset", in bus words
    UL m_data_offset_blocks = 0;  // v2.1: image blocks before the partition data

protected:
    BadBlockMgr& m_owner;
    const char* m_file;

    void Raise(UL code, US line, const char* message) const;

private:
    // Sizes the partition arrays for `partitions`, all unused.
    void SetCount(UL partitions);

    UL m_count;
    Lines m_lines;
};
