/*
 * Turns a scheme's partition settings into the host's block selection and into one
 * logical-to-physical block map per socket. The settings are read into the m_Part arrays first;
 * the checks, the selection functions and the map walks all work from those arrays. AllocMaps must
 * have made m_dwBlockMap before MapBlocks can fill it, and MapBlocks needs the bad block lists to
 * be read. Translate and PageDataGet then look blocks up in the maps, where kAllOnes means that a
 * block has no physical place. Problems go to the owner's raise functions, which return when there
 * is no host.
 */
#include "PartitionEngine.h"

#include <cstdarg>
#include <cstdio>

#include "LM_Phapi.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"BB Mark position",        "QMP Data Offset",
                                                  "QMP Max Partitions",      "QMP Partition %d End",
                                                  "QMP Partition %d Length", "QMP Partition %d Start",
                                                  "SMP Partition %d End",    "SMP Partition %d Length",
                                                  "SMP Partition %d Start",  "Special BB Mark Valid"};

// The scheme's line for a raise when it gave one, else this file's.
#define LINE_OR_HERE(field) US(m_lines.field ? m_lines.field : __LINE__)

namespace SpecialBBMarkDesc {

US CompareMask(US code) {
    switch (code) {
        case BBMARK_POS_HIGH:
        case BBMARK_POS_HIGH2: return 0xFF00;
        case BBMARK_POS_LOW:
        case BBMARK_POS_LOW2: return 0x00FF;
        default: return 0x0000;
    }
}

// Folds the four-bit mismatch results in descriptor order: the first is taken as it is, an odd
// code ANDs its result in, an even code ORs it in. Results 3, then 5 under an odd code, then 8
// under an even code give 3, 1 and 9. A null descriptor, or one without a mark before
// BBMARK_POS_END, gives 0.
US Verdict(const US* desc, UL maxEntries, const std::function<US(UL word, US mask)>& mismatch) {
    US result = 0;
    bool first = true;
    for (UL i = 0; desc && i < maxEntries && desc[i] != BBMARK_POS_END; ++i) {
        const US code = desc[i];
        if (code == BBMARK_POS_SKIP || code > BBMARK_POS_LOW2) {
            mismatch(i, 0);  // the word is read and skipped
            continue;
        }
        const US r = US(mismatch(i, CompareMask(code)) & 0xF);
        if (first) result = r;
        else if (code & 1) result = US(result & r);
        else result = US(result | r);
        first = false;
        // An odd code that leaves 0 ends the walk, so even codes behind it are neither read nor
        // ORed in.
        if ((code & 1) && result == 0) break;
    }
    return result;
}

}  // namespace SpecialBBMarkDesc

PartitionEngine::PartitionEngine(BadBlockMgr& owner, const char* file, UL partitions, Lines lines)
    : m_PartStart(partitions, kAllOnes),
      m_PartEnd(partitions, kAllOnes),
      m_PartLength(partitions, 0),
      m_PartSize(partitions, 0),
      m_PartGapBlks(partitions, 0),
      m_PartFourth(partitions, 0),
      m_PartStartName(partitions),
      m_PartEndName(partitions),
      m_PartLengthName(partitions),
      m_PartFourthName(partitions),
      m_dwBlockMap{},
      m_SpecialBBMark_p(nullptr),
      m_SpecialBBMarkEntries(0),
      m_owner(owner),
      m_file(file),
      m_count(partitions),
      m_lines(lines) {
    for (auto& b : m_PartBadBlks) b.assign(partitions, 0);
}

// The maps and the descriptor came from the host's allocator and go back through m_owner, so the
// owner must still be alive here.
PartitionEngine::~PartitionEngine() {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    FreeHostMaps(m_dwBlockMap);
    if (m_SpecialBBMark_p && api) api->MemFree(m_SpecialBBMark_p);
    m_SpecialBBMark_p = nullptr;
}

void PartitionEngine::Raise(UL code, US line, const char* message) const { m_owner.Raise(code, line, m_file, message); }

// ---- settings ----

void PartitionEngine::ReadPartitions(const Names& names, const SettingChecks& checks,
                                     const std::function<void(UL p)>& after, const std::function<void(UL p)>& more) {
    // Each partition is finished before the next is read, so the hooks for partition p can rely on
    // the partitions below p but not on those above it.
    const UL dev = m_owner.m_dev_blocks;
    auto name = [&](const char* fmt, UL p) {
        char t[80];
        std::snprintf(t, sizeof t, fmt, int(p + names.first));
        return std::string(t);
    };
    for (UL p = 0; p < m_count; ++p) {
        m_PartStartName[p] = name(names.start, p);
        m_PartEndName[p] = name(names.end, p);
        m_PartLengthName[p] = name(names.length, p);
        m_owner.SFValueGetPrivate(m_PartStartName[p].c_str(), &m_PartStart[p], LINE_OR_HERE(start), m_file);
        m_owner.SFValueGetPrivate(m_PartEndName[p].c_str(), &m_PartEnd[p], LINE_OR_HERE(end), m_file);
        m_owner.SFValueGetPrivate(m_PartLengthName[p].c_str(), &m_PartLength[p], LINE_OR_HERE(length), m_file);
        if (names.fourth) {
            m_PartFourthName[p] = name(names.fourth, p);
            m_owner.SFValueGetPrivate(m_PartFourthName[p].c_str(), &m_PartFourth[p], LINE_OR_HERE(fourth), m_file);
        }
        // This hook runs before Size is computed, so a change it makes to Start, End or Length
        // still counts in the Size and in the checks below.
        if (more) more(p);
        const UL start = m_PartStart[p], end = m_PartEnd[p];
        // Both ends count: blocks 10 to 19 give 10, and an End of Start - 1 gives 0.
        m_PartSize[p] = end - start + 1;
        if (end != kAllOnes) {
            // End is the last block of the partition and not one past it; endAtDevice decides
            // whether an End equal to the block count is refused too.
            if (end > dev || (checks.endAtDevice && end == dev)) Raise(553, LINE_OR_HERE(endCheck), checks.endBeyond);
            if (checks.startAfterEnd && end < start) Raise(553, LINE_OR_HERE(startAfterEnd), checks.startAfterEnd);
            if (checks.lengthAboveSize && m_PartSize[p] < m_PartLength[p])
                Raise(553, LINE_OR_HERE(lengthAboveSize), checks.lengthAboveSize);
            // Only the neighbour below is compared, so this check presumes that the settings list
            // the partitions in ascending order.
            if (checks.overlap && p > 0 && start <= m_PartEnd[p - 1]) Raise(553, LINE_OR_HERE(overlap), checks.overlap);
        }
        if (after) after(p);
    }
}

// Compares p with the partitions below it only. Calling it for p = 0, 1, 2 and so on, as the
// ranges become known, covers each pair once.
void PartitionEngine::RefuseUnsound(UL p, bool length) {
    if (!IsPartitionUsed(p)) return;
    const UL start = m_PartStart[p], end = m_PartEnd[p];
    // End = Start - 1 is a partition of no blocks (Size 0): it maps nothing.
    if (end < start && end != start - 1)
        m_owner.Raisef(553, __LINE__, m_file, "Partition %d ends (block %u) before it starts (block %u).", int(p), end,
                       start);
    if (length && m_PartLength[p] > m_PartSize[p])
        m_owner.Raisef(553, __LINE__, m_file, "Partition %d Length (%u blocks) exceeds its size (%u blocks).", int(p),
                       m_PartLength[p], m_PartSize[p]);
    // Both ranges include their ends: 10 to 19 and 19 to 30 overlap, because 19 <= 19 and 10 <=
    // 30.
    for (UL q = 0; q < p; ++q)
        if (IsPartitionUsed(q) && start <= m_PartEnd[q] && m_PartStart[q] <= end)
            m_owner.Raisef(553, __LINE__, m_file, "Partition %d overlaps partition %d.", int(p), int(q));
}

void PartitionEngine::RefuseImageArea(UL p) {
    RefuseImageBounds(p);
    RefuseUnsound(p);
}

// Meant for used partitions: there is no test for use here, and a Start of all ones is negative as
// a signed number and raises.
void PartitionEngine::RefuseImageBounds(UL p) {
    const UL start = m_PartStart[p];
    if (s32(start) < 0 || start > m_owner.m_dev_blocks)
        Raise(553, __LINE__, "Partition Start Address is invalid value.");
    if (u64(start) + m_PartLength[p] > m_owner.m_dev_blocks) Raise(553, __LINE__, "Partition Length is invalid value.");
}

// The image may end exactly at the device's end. With 1024 blocks, Start 1000 and offset 4, a
// Length of 20 passes and 21 raises; the 64-bit sum keeps large settings from wrapping into range.
void PartitionEngine::RefuseImagePastDevice(UL p, UL offset) {
    if (IsPartitionUsed(p) && u64(m_PartStart[p]) + offset + m_PartLength[p] > m_owner.m_dev_blocks)
        m_owner.Raisef(553, __LINE__, m_file, "Image area of partition %d reaches beyond the device.", int(p));
}

// Here the settings count pages, and the arrays receive blocks. Names are built for all m_count
// slots, values only for the number of partitions the count setting gives; the slots above keep
// what they held. Returns that number, or 0 when it exceeds the slots.
UL PartitionEngine::ReadSmpPartitions(const mpf::SmpNames& names) {
    const UL dev = m_owner.m_dev_blocks, ppb = m_owner.m_pages_per_blk ? m_owner.m_pages_per_blk : 1;
    auto name = [&](const char* fmt, UL p) {
        char t[80];
        std::snprintf(t, sizeof t, fmt, int(p + names.parts.first));
        return std::string(t);
    };
    for (UL p = 0; p < m_count; ++p) {
        m_PartStartName[p] = name(names.parts.start, p);
        m_PartEndName[p] = name(names.parts.end, p);
        m_PartLengthName[p] = name(names.parts.length, p);
    }
    UL count = 0;
    m_owner.SFValueGetPrivate(names.count, &count, LINE_OR_HERE(count), m_file);
    if (count > m_count) {
        m_owner.Raisef(553, __LINE__, m_file, "%s %u exceeds the %u partitions this scheme holds.", names.count, count,
                       m_count);
        return 0;
    }
    for (UL p = 0; p < count; ++p) {
        UL start = 0, end = 0, length = 0;
        m_owner.SFValueGetPrivate(m_PartStartName[p].c_str(), &start, LINE_OR_HERE(start), m_file);
        m_owner.SFValueGetPrivate(m_PartEndName[p].c_str(), &end, LINE_OR_HERE(end), m_file);
        m_owner.SFValueGetPrivate(m_PartLengthName[p].c_str(), &length, LINE_OR_HERE(length), m_file);
        m_PartStart[p] = start / ppb;
        m_PartEnd[p] = end / ppb;
        // Length rounds up so that a partly filled last block still counts: with 64 pages per
        // block, 65 pages make 2 blocks. Start and End round down to the block that holds the
        // page.
        m_PartLength[p] = UL((u64(length) + ppb - 1) / ppb);
        m_PartSize[p] = m_PartEnd[p] - m_PartStart[p] + 1;
        if (m_PartEnd[p] > dev && m_PartEnd[p] != kAllOnes)
            Raise(553, LINE_OR_HERE(endCheck), "Partition End Address exceeds device size.");
        RefuseUnsound(p);
        // RefuseUnsound accepts separate partitions in any order. This check also demands
        // ascending order, which the walk over the device in DeselectSmp relies on.
        if (p > 0 && IsPartitionUsed(p) && u64(m_PartStart[p]) < u64(m_PartStart[p - 1]) + m_PartSize[p - 1])
            m_owner.Raisef(553, __LINE__, m_file,
                           "Partition %d (from block %u) starts before partition %d ends (block %u).", int(p),
                           m_PartStart[p], int(p - 1), m_PartEnd[p - 1]);
    }
    return count;
}

// ---- block selection ----

void PartitionEngine::DeselectGaps(const GapRule& rule, const std::function<UL(UL p)>& imageFirst) {
    // The checks all come before the first BlockEnableSet. The gap sizes further down are unsigned
    // differences, and only ascending image areas that end within the device keep them from
    // wrapping. imageFirst may move an image away from its partition's Start; its length remains
    // m_PartLength.
    const u64 dev = m_owner.m_dev_blocks;
    auto first = [&](UL p) { return imageFirst ? imageFirst(p) : m_PartStart[p]; };
    auto imageEnd = [&](UL p) { return u64(first(p)) + m_PartLength[p]; };
    if (m_count > 0 && !IsPartitionUsed(0) && !rule.unusedAbsent)
        m_owner.Raisef(553, __LINE__, m_file, "Partition 0 is not used; partitions are used from the first on.");
    if (rule.unusedAbsent && PrevUsed(m_count) == kAllOnes)
        m_owner.Raisef(553, __LINE__, m_file, "No partition is used.");
    for (UL p = 0; p < m_count; ++p) {
        if (!IsPartitionUsed(p)) continue;
        if (p > 0 && !IsPartitionUsed(p - 1) && !rule.unusedAbsent)
            m_owner.Raisef(553, __LINE__, m_file, "Partition %d is used after the unused partition %d.", int(p),
                           int(p - 1));
        const UL below = PrevUsed(p);
        if (below != kAllOnes && first(p) < imageEnd(below))
            m_owner.Raisef(553, __LINE__, m_file, "Partition %d starts before the image area of partition %d ends.",
                           int(p), int(below));
        // Image areas ascend by the check above, so testing the last partition of a run against
        // the device's end covers those below it.
        const bool last = p + 1 == m_count || !IsPartitionUsed(p + 1);
        if (last && imageEnd(p) > dev)
            m_owner.Raisef(553, __LINE__, m_file, "Image area of partition %d reaches beyond the device.", int(p));
    }

    FlashProgAPI* api = m_owner.m_flashapi_p;
    // hi is exclusive and lo inclusive: 10 and 7 deselect blocks 9, 8 and 7, and equal values
    // deselect nothing.
    auto deselect = [&](u64 hi, u64 lo) {  // hi - 1 down to lo
        for (u64 b = hi; b > lo; --b) api->BlockEnableSet(1, UL(b - 1), 0);
    };
    for (UL p = m_count; p-- > 0;) {
        // Without holes (refused unless unused partitions count as absent) the
        // used partition below p is p - 1.
        const UL below = PrevUsed(p);
        if (!IsPartitionUsed(p)) {
            m_PartGapBlks[p] = 0;
            // The unused slot directly above the last used partition carries the tail of the
            // device: an image that ends at block 900 of 1024 gives it a gap of 124. Other unused
            // slots keep 0.
            if (p > 0 && IsPartitionUsed(p - 1) && !UsedAbove(p)) {
                m_PartGapBlks[p] = UL(dev - imageEnd(p - 1));
                deselect(dev, imageEnd(p - 1));
            }
        } else {
            // With the top slot in use, no unused slot is left to carry the tail. It is deselected
            // only on request and does not enter m_PartGapBlks.
            if (p + 1 == m_count && rule.tailBehindLast && imageEnd(p) != dev) deselect(dev, imageEnd(p));
            if (below != kAllOnes) {
                // The gap includes the reserve blocks of the partition below: an image ending
                // before block 90 and the next one starting at 100 give 10, blocks 90 to 99.
                m_PartGapBlks[p] = UL(first(p) - imageEnd(below));
                deselect(first(p), imageEnd(below));
            } else {
                m_PartGapBlks[p] = first(p);
                deselect(first(p), 0);
            }
        }
        if (rule.gapTrace) dbgprintf(rule.gapTrace, int(p), m_PartGapBlks[p]);
        if (rule.commitEach) api->BlockEnableCommit();
    }
    if (rule.commitOnce) api->BlockEnableCommit();
}

// Searches downwards from p - 1. A p at or above the count starts at the last slot, so
// PrevUsed(m_count) finds the last used partition; kAllOnes means there is none.
UL PartitionEngine::PrevUsed(UL p) const {
    for (UL q = p < m_count ? p : m_count; q-- > 0;)
        if (IsPartitionUsed(q)) return q;
    return kAllOnes;
}

bool PartitionEngine::UsedAbove(UL p) const {
    for (UL q = p + 1; q < m_count; ++q)
        if (IsPartitionUsed(q)) return true;
    return false;
}

// Deselects the whole device first, so no earlier selection survives, then selects each image area
// up to the device's end. The blocks in also are added last and are not compared with the device
// size here.
void PartitionEngine::SelectImageAreas(const std::function<void(UL p)>& check, std::initializer_list<UL> also) {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    for (UL b = 0; b < m_owner.m_dev_blocks; ++b) api->BlockEnableSet(1, b, 0);
    for (UL p = 0; p < m_count; ++p) {
        if (!IsPartitionUsed(p)) continue;
        if (check) check(p);
        for (u64 b = m_PartStart[p]; b < u64(m_PartStart[p]) + m_PartLength[p] && b < m_owner.m_dev_blocks; ++b)
            api->BlockEnableSet(1, UL(b), 1);
    }
    for (UL b : also) api->BlockEnableSet(1, b, 1);
    api->BlockEnableCommit();
}

// Drops the reserve behind each image: Start 100, End 199 and Length 80 deselect blocks 199 down
// to 180. Partitions below tailFrom keep their tails selected.
void PartitionEngine::DeselectSmp(UL tailFrom, bool outside) {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    for (UL p = m_count; p-- > tailFrom;) {
        if (!IsPartitionUsed(p)) continue;
        // Length <= Size (refused otherwise): the tail is End down to Start + Length.
        for (u64 b = u64(m_PartEnd[p]) + 1; b > u64(m_PartStart[p]) + m_PartLength[p]; --b)
            api->BlockEnableSet(1, UL(b - 1), 0);
    }
    if (outside) {
        UL j = 0;
        while (j < m_count && !IsPartitionUsed(j)) ++j;
        // Blocks below the next used partition are deselected; at its Start, k jumps to its End
        // and the loop's own step moves past it. This works only when the used partitions ascend.
        for (u64 k = 0; k < m_owner.m_dev_blocks; ++k) {
            if (j >= m_count || k < m_PartStart[j]) {
                api->BlockEnableSet(1, UL(k), 0);
                continue;
            }
            k = m_PartEnd[j];  // a partition of no blocks ends just below its start
            do ++j;
            while (j < m_count && !IsPartitionUsed(j));
        }
    }
    api->BlockEnableCommit();
}

// ---- host memory ----

void PartitionEngine::AllocMaps(const char* message, UL code) {
    AllocHostMaps(m_dwBlockMap, m_owner.m_dev_blocks, message, code);
}

// A map that is already there keeps its contents, so a repeated call adds only the missing ones.
// New maps start with each entry unmapped, and the first failed allocation ends the loop with the
// earlier maps kept.
void PartitionEngine::AllocHostMaps(UL* (&maps)[MAX_SOCKET_NUM], UL entries, const char* message, UL code) {
    for (auto& map : maps) {
        if (map) continue;
        map = static_cast<UL*>(m_owner.m_flashapi_p->MemAlloc(4 * entries));
        if (!map) {
            Raise(code, LINE_OR_HERE(alloc), message);
            return;  // without a host the raise returns: nothing is written
        }
        for (UL b = 0; b < entries; ++b) map[b] = kAllOnes;
    }
}

// Clearing the pointers lets this run twice and lets AllocHostMaps make the maps anew.
void PartitionEngine::FreeHostMaps(UL* (&maps)[MAX_SOCKET_NUM]) const {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    for (auto& map : maps) {
        if (map && api) api->MemFree(map);
        map = nullptr;
    }
}

// Compares bytes and not words, so one list serves both bus widths: 1024 words of 2 bytes match an
// entry of 2048.
void PartitionEngine::CheckMainAreaBytes(std::initializer_list<UL> bytes, const char* message) {
    const UL main = m_owner.m_bytes_per_word * m_owner.m_mainarea_sz_words;
    for (UL b : bytes)
        if (b == main) return;
    Raise(553, LINE_OR_HERE(pageSize), message);
}

// True only when this call made the descriptor, which tells the caller to place its marks. One
// that already exists is kept untouched, and a failed allocation gives false, with a raise only if
// failRaises is set.
bool PartitionEngine::NewMarkDesc(UL entries, UL allocEntries, bool failRaises, const char* message) {
    if (m_SpecialBBMark_p) return false;
    if (entries == 0) Raise(553, __LINE__, "The bad block mark descriptor has no entries");
    if (allocEntries < entries) allocEntries = entries;
    US* d = static_cast<US*>(m_owner.m_flashapi_p->MemAlloc(2 * allocEntries));
    if (!d) {
        if (failRaises) Raise(553, LINE_OR_HERE(alloc), message);
        return false;
    }
    // Starting from skip words lets marks be set in any order. The end word in the last of the
    // entries stops Verdict before any extra allocated words.
    for (UL i = 0; i < allocEntries; ++i) d[i] = SpecialBBMarkDesc::BBMARK_POS_SKIP;
    d[entries - 1] = SpecialBBMarkDesc::BBMARK_POS_END;
    m_SpecialBBMark_p = d;
    m_SpecialBBMarkEntries = entries;
    return true;
}

// Without a descriptor this does nothing. A second mark at the same position replaces the first,
// which PlaceStandardMarks uses to narrow its marks.
void PartitionEngine::SetMark(UL i, US code) {
    if (!m_SpecialBBMark_p) return;
    if (AtOrPastEnd(i, m_SpecialBBMarkEntries)) {
        m_owner.Raisef(553, __LINE__, m_file,
                       "Bad block mark position %u lies outside the mark descriptor (%u entries).", i,
                       m_SpecialBBMarkEntries);
        return;  // without a host the raise returns: nothing is written outside the descriptor
    }
    m_SpecialBBMark_p[i] = code;
}

void PartitionEngine::CheckMarkOffset(UL offset, UL entries, US line) const {
    if (AtOrPastEnd(offset, entries))
        m_owner.Raisef(553, line, m_file, "Bad Block Marker Offset %u lies outside the mark descriptor (%u entries).",
                       offset, entries);
}

// Any width other than 1 or 2 bytes raises, and gives 0 if the raise returns.
US PartitionEngine::ByWidth(US c8, US c16, const char* message) {
    if (m_owner.m_bytes_per_word == 1) return c8;
    if (m_owner.m_bytes_per_word == 2) return c16;
    Raise(553, LINE_OR_HERE(width), message);
    return 0;
}

void PartitionEngine::PlaceStandardMarks(const MarkRule& rule) {
    using namespace SpecialBBMarkDesc;
    UL valid = 0, offset = 0, masks = 0;
    if (rule.settings) {
        FlashProgAPI* api = m_owner.m_flashapi_p;
        // A setting the host cannot supply counts as 0, whatever the failed call left in the
        // variable.
        if (!api->SFValueGet("Special BB Mark Valid", &valid)) valid = 0;
        if (!api->SFValueGet(rule.offsetSetting, &offset)) offset = 0;
        if (!api->SFValueGet(rule.masksSetting, &masks)) masks = 0;
    }
    if (!m_SpecialBBMark_p) return;
    const US code = ByWidth(BBMARK_POS_HIGH, BBMARK_POS_WORD, rule.widthMessage);
    if (valid) CheckMarkOffset(offset, m_SpecialBBMarkEntries, __LINE__);
    const UL mainWords = m_owner.m_mainarea_sz_words;
    if (m_owner.m_bytes_per_word == 1) {
        // Position 5 is marked only for main areas of 512 bytes, which is 512 words on an 8-bit
        // part and 256 words on a 16-bit part. sixthOnly then drops position 0, but only in this
        // 8-bit branch.
        const bool sixth = mainWords == 512;
        if (!(rule.sixthOnly && sixth)) SetMark(0, code);
        if (sixth) SetMark(5, code);
        if (valid) SetMark(offset, code);
        return;
    }
    const bool sixth = mainWords == 256;
    SetMark(0, code);
    if (sixth) SetMark(5, code);
    if (!valid) return;
    SetMark(offset, code);
    // These marks must follow the whole-word ones, since they overwrite them at the same
    // positions. A value of 1 keeps the high byte, 2 the low byte, and any other value leaves
    // whole-word marks.
    if (masks == 1 || masks == 2) {
        const US m = masks == 1 ? BBMARK_POS_HIGH : BBMARK_POS_LOW;
        SetMark(offset, m);
        SetMark(0, m);
        if (sixth) SetMark(5, m);
    }
}

// ---- maps ----

UL PartitionEngine::CountBad(int s, UL lo, UL hi) const {
    const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    if (!list) return 0;
    return CountInRange([list](UL i) { return list[i].block; }, m_owner.m_BadBlkListed[s], lo, hi);
}

// Fills one partition's part of one socket's map. It returns 0 without a map or for an unused
// partition, and a missing bad block list is passed on with a count of 0.
UL PartitionEngine::MapInPlace(int s, UL p, bool pairs) {
    UL* map = m_dwBlockMap[s];
    const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    if (!map || !IsPartitionUsed(p)) return 0;
    return MapInPlaceOver(
        map, m_PartStart[p], m_PartEnd[p], [list](UL i) { return list[i].block; }, list ? m_owner.m_BadBlkListed[s] : 0,
        pairs);
}

// message is a format string that takes the partition number first and the DUT number second; the
// DUT number is derived from the socket number counted from 1.
void PartitionEngine::FailSocket(int s, const char* message, UL p) {
    m_owner.FailSocketf(s, message, int(p), int(BadBlockMgr::SocketNumChange(UL(s) + 1)));
}

// For each active socket the map is reset; then, partition by partition, the bad blocks are
// counted, compared with the reserve, and the range is mapped by the chosen walk. The rule's hooks
// run between these steps and see the counters and map as filled so far.
void PartitionEngine::MapBlocks(const MapRule& rule) {
    const UL dev = m_owner.m_dev_blocks;
    // Bit s stands for socket s. All four sockets count as active unless the rule asks for the
    // active mask.
    u16 active = 0xF;
    if (rule.activeOnly) {
        if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
        active = LM_Phapi::ActiveDUTMaskGet();
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_dwBlockMap[s];
        if (!map || !(active & (1u << s))) continue;
        // Blocks that no walk or hook writes keep this value: their own number under identity,
        // otherwise unmapped.
        for (UL b = 0; b < dev; ++b) map[b] = rule.identity ? b : kAllOnes;
        for (auto& c : m_PartBadBlks[s]) c = 0;
        const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
        const UL listed = list ? m_owner.m_BadBlkListed[s] : 0;
        const UL* own = rule.badBlocks ? rule.badBlocks(s) : nullptr;
        // A list supplied by the scheme is read with the owner's count for that socket, so it must
        // hold at least that many entries. A null list from the hook means no bad blocks.
        const UL n = rule.badBlocks ? (own ? m_owner.m_BadBlkListed[s] : 0) : listed;
        auto badAt = [list, own](UL i) { return own ? own[i] : list[i].block; };
        auto convert = [&rule](UL q) { return rule.convert ? rule.convert(q) : q; };
        if (rule.beforePartitions) rule.beforePartitions(s, map);
        for (UL p = rule.firstPartition; p < m_count; ++p) {
            if (!IsPartitionUsed(p)) continue;
            const mpf::Walk walk = rule.walkOf ? rule.walkOf(p) : mpf::WALK_SKIP;
            // The partition is left entirely to the scheme: its counter stays 0, and neither the
            // budget check nor the per-partition hooks run for it.
            if (walk == mpf::WALK_OWN) continue;
            const UL start = m_PartStart[p], end = m_PartEnd[p];
            const UL bad = m_PartBadBlks[s][p] = CountInRange(badAt, n, start, end);
            // Size 100 and Length 90 leave 10 spare blocks, so the 11th bad block exceeds the
            // budget. A Length of 105 wraps the reserve to -5 as a signed number: the signed
            // comparison then fails the socket even with no bad block, while the unsigned one sees
            // a huge reserve.
            const UL reserve = m_PartSize[p] - m_PartLength[p];
            if (rule.beforeBudget) rule.beforeBudget(s, p);
            bool over = false;
            if (start < rule.budgetBelowStart) {
                if (rule.compare == BUDGET_UNSIGNED) over = bad > reserve;
                else if (rule.compare == BUDGET_SIGNED) over = s32(bad - reserve) > 0;
            }
            if (rule.alsoOver && rule.alsoOver(s, p, bad)) over = true;
            if (over) FailSocket(s, rule.budgetMessage, p);
            if (rule.afterBudget) rule.afterBudget(s, p);
            // Tested before any walk writes, because the walks index the map up to End. The return
            // also leaves the remaining partitions and sockets without a walk.
            if (end >= dev) {
                ExcErrorMsg(32, LINE_OR_HERE(assertEnd), m_file, "assert failed: endPart<m_dev_blocks");
                return;  // without a host the raise returns; the map is not written past the device
            }
            if (s32(start) < 0) {
                ExcErrorMsg(32, LINE_OR_HERE(assertStart), m_file, "assert failed: logBlock>=0");
                return;
            }
            // Partitions from this Start on get no walk; their entries keep the reset value unless
            // the hook fills them.
            if (start >= rule.walkBelowStart) {
                if (rule.unwalked) rule.unwalked(s, p, map);
                continue;
            }
            if (walk == mpf::WALK_IN_PLACE) {
                MapInPlaceOver(map, start, end, badAt, n, false);
            } else if (walk == mpf::WALK_PAIRS) {
                PairWalk(map, start, end, badAt, n);
                // Skipped pairs can take more blocks than the reserve within the budget.
                bool past = false;
                // Only the first Length entries are checked, as the rest is reserve. An image
                // block that is unmapped or placed behind End means the pairs used up the
                // partition.
                for (u64 k = start; k < u64(start) + m_PartLength[p] && k <= end; ++k)
                    past = past || map[k] == kAllOnes || map[k] > end;
                // A socket that already failed its budget is not failed a second time for the same
                // partition.
                if (past && !over) FailSocket(s, rule.budgetMessage, p);
            } else {
                // stopAtEnd applies to all skip walks of the rule, WALK_SKIP_TO_END to this
                // partition alone. Without a convert hook, block numbers pass through unchanged.
                SkipWalkFrom(map, start, end, start - rule.physOffset, start, badAt, n,
                             rule.stopAtEnd || walk == mpf::WALK_SKIP_TO_END, convert);
            }
        }
    }
}

// The base call comes first because the maps are built from the bad block lists. If it reports
// anything but 0, the maps stay as they were.
int PartitionEngine::BadBlocksReadNotify(const MapRule& rule) {
    const int result = m_owner.BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) MapBlocks(rule);
    return result;
}

// ---- program and read roads ----

void PartitionEngine::Translate(UL block, UL* phys) const {
    // A socket without a map and a block outside the device both give kAllOnes, so callers need
    // only one test.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = (m_dwBlockMap[s] && block < m_owner.m_dev_blocks) ? m_dwBlockMap[s][block] : kAllOnes;
}

// A socket with no physical block for this page gets no data. The mode then has to be per socket,
// as the sockets no longer share one buffer; buf must already hold the pointers of the others.
void PartitionEngine::WithholdUnmapped(UL block, BadBlockMgr::DATA_MODE_E& mode, UC** buf) const {
    UL phys[MAX_SOCKET_NUM];
    Translate(block, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (phys[s] != kAllOnes) continue;
        buf[s] = nullptr;
        mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    }
}

void PartitionEngine::PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf,
                                  ImagePageInfo& impi) const {
    // The base call fills buf and mode, so withholding has to come after it or it would be
    // overwritten.
    m_owner.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    WithholdUnmapped(block, mode, buf);
}

// ---- the QMP v2.1 steps ----

void PartitionEngine::SetCount(UL partitions) {
    // Resizing also discards all values read so far, so the count must be settled before
    // ReadPartitions runs.
    m_count = partitions;
    for (auto* v : {&m_PartStart, &m_PartEnd}) v->assign(partitions, kAllOnes);
    for (auto* v : {&m_PartLength, &m_PartSize, &m_PartGapBlks}) v->assign(partitions, 0);
    for (auto* v : {&m_PartStartName, &m_PartEndName, &m_PartLengthName}) v->assign(partitions, std::string());
    for (auto& b : m_PartBadBlks) b.assign(partitions, 0);
}

UL PartitionEngine::ImageBlockWords() const {
    // Words of one block as the image stores it, spare area included: 64 pages of 1024 + 32 words
    // make 67584.
    return m_owner.m_pages_per_blk * (m_owner.m_mainarea_sz_words + m_owner.m_spare_sz_words);
}

// Reads the count, then the data offset, then the partitions, and only then selects blocks,
// allocates the maps and places the marks. The order matters: the count sizes the arrays, and the
// partition checks use the offset in blocks.
void PartitionEngine::InitializeV21(const V21Rule& rule) {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    auto post = [&](const char* fmt, auto... v) {
        char t[80];
        std::snprintf(t, sizeof t, fmt, v...);
        api->EvtLogPost(t);
    };
    UL count = 0;
    m_owner.SFValueGetPrivate("QMP Max Partitions", &count, rule.count, m_file);
    if (rule.logSettings) post("m_num_partitions = %d\n", int(count));
    if (count == 0) {
        Raise(553, rule.zeroCount, "Image Error: Number of Partitions set to 0.");
        return;  // without a host the raise returns
    }
    // The count sizes the partition arrays: bounded by the device's blocks.
    if (count > m_owner.m_dev_blocks) {
        m_owner.Raisef(553, __LINE__, m_file, "Number of Partitions (%u) exceeds the device's %u blocks.", count,
                       m_owner.m_dev_blocks);
        return;
    }
    m_owner.SFValueGetPrivate("QMP Data Offset", &m_data_offset, rule.offset, m_file);
    if (rule.logSettings) post("m_data_offset = %d\n", int(m_data_offset));
    // Must come before ReadPartitions, which runs over m_count slots and writes into these arrays.
    SetCount(count);

    const UL blockWords = ImageBlockWords();
    // The offset has to be a whole number of image blocks: 135168 words at 67584 words per block
    // give 2, or 1 when the rule counts one short.
    if (blockWords == 0 || m_data_offset % blockWords != 0)
        Raise(553, rule.offsetCheck, "This algorithm only supports data beginning at a block offset.");
    m_data_offset_blocks = blockWords ? m_data_offset / blockWords : 0;
    if (rule.offsetOneShort) {
        // Counted one short, an offset below one image block has no place.
        if (m_data_offset_blocks == 0)
            m_owner.Raisef(553, __LINE__, m_file, "Data offset %u lies below one image block (%u words).",
                           m_data_offset, blockWords);
        else m_data_offset_blocks -= 1;
    }
    for (UL b = 0; b < m_data_offset_blocks && b < m_owner.m_dev_blocks; ++b) api->BlockEnableSet(1, b, 0);

    const Names names{.first = 0};
    auto more = [&](UL p) {
        // Clears the top bit before anything uses the Length: 0x80000064 becomes 0x64, or 100
        // blocks.
        if (rule.lengthBit31) m_PartLength[p] &= 0x7FFFFFFFu;
        if (rule.logSettings) post("QMP Partition %d Length = 0x%x\n", int(p), m_PartLength[p]);
        if (rule.more) rule.more(p);
    };
    auto after = [&](UL p) {
        // A Length above the Size without an offset fails every socket at the
        // signed budget; the rest of what the walks cannot hold is refused here.
        RefuseUnsound(p, false);
        // Only a used partition is checked against the offset. With Size 100 and offset 2, a
        // Length of 98 fits and 99 raises; as the fixed partition 0 it has room for 99, so 97 is
        // the most.
        if (!IsPartitionUsed(p)) return;
        const UL off = m_data_offset_blocks, length = m_PartLength[p];
        const bool fixed = rule.fixedFirst && p == 0;
        RefuseImagePastDevice(p, off);
        // The fixed partition 0 maps one entry less than its Size.
        const UL room = fixed ? (m_PartSize[p] > 0 ? m_PartSize[p] - 1 : 0) : m_PartSize[p];
        // Data pushed past End by the offset would share blocks with the next
        // partition's walk, or have no block at all.
        if ((off > 0 || rule.fixedFirst) && length > 0 && u64(length) + off > room) {
            if (fixed)
                m_owner.Raisef(553, __LINE__, m_file,
                               "Partition 0 Length %u exceeds the %u blocks it maps less the data offset %u.", length,
                               room, off);
            else
                m_owner.Raisef(553, __LINE__, m_file,
                               "Partition %d Length %u exceeds its size %u less the data offset %u.", int(p), length,
                               m_PartSize[p], off);
        }
    };
    ReadPartitions(names, {}, after, more);
    SelectBehindOffset();
    AllocMaps();
    PlaceV21Marks(rule.markWholePosition);
}

// Keeps blocks Start + offset to Start + Length + offset - 1 as they are and deselects all others:
// Start 10, Length 5 and offset 2 keep 12 to 16. It never selects a block, so an earlier
// deselection inside that range stays.
void PartitionEngine::SelectBehindOffset() {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    const UL off = m_data_offset_blocks;
    for (UL i = 0; i < m_owner.m_dev_blocks; ++i) {
        bool in = false;
        // The comparison is signed for the sake of empty partitions: with Start, Length and offset
        // all 0, the last block is -1 and nothing matches, where an unsigned value would match the
        // whole device.
        for (UL p = 0; p < m_count && !in && i >= off; ++p)
            in = IsPartitionUsed(p) && s32(m_PartStart[p] + off) <= s32(i) &&
                 s32(i) <= s32(m_PartStart[p] + m_PartLength[p] + off - 1);
        if (!in) api->BlockEnableSet(1, i, 0);
    }
    api->BlockEnableCommit();
}

void PartitionEngine::PlaceV21Marks(bool wholePosition, const char* setting, const char* allocMessage) {
    using namespace SpecialBBMarkDesc;
    // A descriptor that already exists keeps its marks, and nothing is added to it.
    if (!(allocMessage ? NewMarkDesc(64, 0, true, allocMessage) : NewMarkDesc(64))) return;
    const UL d = (m_owner.m_mainarea_sz_words == 512 && m_owner.m_bytes_per_word == 1) ? 5 : 0;
    UL q = d;
    // Without the setting, the position falls back to the default, and both marks fall on the same
    // word.
    if (!m_owner.m_flashapi_p->SFValueGet(setting, &q)) q = d;
    const US code = ByWidth(BBMARK_POS_HIGH, BBMARK_POS_WORD);
    SetMark(d, code);
    // On a 16-bit part the setting counts bytes while the descriptor counts words, so byte 10
    // becomes word 5. wholePosition takes the setting as a word position already.
    SetMark(m_owner.m_bytes_per_word == 2 && !wholePosition ? q / 2 : q, code);
}

// Copies the block offset as it stands now, so this must be called after InitializeV21 has worked
// it out. The signed budget is what fails a socket when Length exceeds Size, a case InitializeV21
// lets pass when there is no offset.
mpf::MapRule PartitionEngine::V21MapRule() const {
    mpf::MapRule r;
    r.compare = BUDGET_SIGNED;
    r.budgetMessage = "Not enough blocks in partition %d on DUT%d \n";
    r.physOffset = m_data_offset_blocks;
    return r;
}

// Searches the socket's whole list, so the order of its entries does not matter; a socket without
// a list has no listed block.
bool PartitionEngine::Listed(int s, UL b) const {
    const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    for (UL i = 0; list && i < m_owner.m_BadBlkListed[s]; ++i)
        if (list[i].block == b) return true;
    return false;
}
