/*
 * Places control blocks and bad-block replacements in the reserve at the end of the part and
 * builds the pages that record them. The functions in xsr work on plain values and buffers, while
 * XsrControlPages keeps the per-socket state, reports errors through BadBlockMgr and takes scheme
 * differences from XsrVariant. The settings are read and checked and the buffers allocated first.
 * CalculateReplacementBlks then fills in the replacements, BuildPages turns them into page images,
 * and Translate and HandOut read the results, so the order of these calls matters.
 */
#include "XsrControlPages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "HammingEcc.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Partition %d Attribute",
                                                  "Partition %d ID",
                                                  "Partition %d Length",
                                                  "Partition %d Start",
                                                  "Partition Table Format start size",
                                                  "Unlocked area: Start block"};

namespace xsr {

// Decides from which end of the reserve a bad block is replaced. With the unlocked area at 100 and
// the reserve at 1000, block 50 is Top, 500 is Bottom and 1005 is Self. This needs unlockedStart
// below rbaStart, which CheckLayout enforces.
Zone FamilyZone(UL block, UL unlockedStart, UL rbaStart) {
    if (block < unlockedStart) return Zone::Top;
    if (block < rbaStart) return Zone::Bottom;
    return Zone::Self;
}

// Turns the logical control index d into a physical block. The three-block layout has no free
// blocks and no second LPCB block, so the same d means different blocks in the two layouts; an
// index past the end gives kNone.
UL ControlBlocks::At(int controlBlocks, UL d) const {
    if (controlBlocks == 3) {
        const UL three[3] = {firstUPCB, secondUPCB, firstLPCB};
        return d < 3 ? three[d] : kNone;
    }
    const UL six[6] = {free1, free2, firstUPCB, secondUPCB, firstLPCB, secondLPCB};
    return d < 6 ? six[d] : kNone;
}

// Two cursors move towards each other through the reserve, t down from the last block and u up
// from rbaStart, both stepping over listed blocks. Take 1024 blocks, a reserve at 1000, six
// control blocks, 300 and 1023 listed, and FamilyZone with the unlocked area at 100. The LPCB
// blocks become 1022 and 1021, the free blocks 1000 and 1001, the UPCB blocks 1002 and 1003, and
// block 300 is replaced by 1004.
Assignment AssignReplacements(std::span<const UL> listed, UL devBlocks, UL rbaStart, UL unlockedStart,
                              int controlBlocks, Classify classify) {
    // The search needs sorted numbers, but replacements are returned by position, so the caller's
    // order in listed is left alone.
    std::vector<UL> sorted(listed.begin(), listed.end());
    std::sort(sorted.begin(), sorted.end());
    auto isListed = [&](s64 b) { return b >= 0 && std::binary_search(sorted.begin(), sorted.end(), UL(b)); };
    const bool six = controlBlocks == 6;
    Assignment a;
    a.replacement.assign(listed.size(), kNone);

    // From the top: the LPCB block(s), then the locked-area replacements.
    s64 t = s64(devBlocks) - 1;
    // Leaves t on the block it returns, so the caller must decrement t before the next call; up
    // below steps past its block by itself.
    auto down = [&] {
        while (t >= 0 && isListed(t)) --t;
        return UL(t < 0 ? kNone : UL(t));
    };
    a.control.firstLPCB = down();
    if (six) {
        --t;
        a.control.secondLPCB = down();
    }
    --t;
    // From the RBA start: the bottom control blocks, then the unlocked-area replacements.
    s64 u = s64(rbaStart);
    auto up = [&] {
        while (isListed(u)) ++u;
        return UL(u++);
    };
    if (six) {
        a.control.free1 = up();
        a.control.free2 = up();
    }
    a.control.firstUPCB = up();
    a.control.secondUPCB = up();

    for (std::size_t i = 0; i < listed.size(); ++i) {
        switch (classify(listed[i], unlockedStart, rbaStart)) {
            case Zone::Top:
                a.replacement[i] = down();
                --t;
                break;
            case Zone::Bottom: a.replacement[i] = up(); break;
            // A bad block inside the reserve holds no user data, so it takes no spare block and
            // maps to itself.
            case Zone::Self: a.replacement[i] = listed[i]; break;
            case Zone::None: break;
        }
    }
    // Both cursors stand one past their last block, so u - 1 and t + 1 are the blocks last taken
    // from below and above. If both are 1010, one block was given out twice, and that already
    // counts as overflow. Running off the bottom with t below zero ends here too.
    a.overflow = u - 1 >= t + 1;
    return a;
}

// Writes 20 bytes of header over an erased main area. The signature must have at least 8
// characters, and only the low 16 bits of the block number are kept.
void BuildHeader(UC* page, UL mainBytes, const char* signature, UL block) {
    std::memset(page, 0xFF, mainBytes);
    std::memcpy(page, signature, 8);
    bo::store_le16(page + 8, 1);
    bo::store_le16(page + 10, u16(block));
    std::memset(page + 12, 0, 8);
}

// Each sector is a 4-byte marker and 127 pairs of 16-bit numbers, 4 + 4 x 127 = 512 bytes. Entry
// 130 goes to sector 1 at position 3, byte 528 of the page. Entries that do not fit are dropped
// without an error, so the caller has to check the count first, as BuildPages does.
void BuildMap(UC* page, UL mainBytes, const u8 marker[4], int sectors, std::span<const MapEntry> entries, UL rbaStart) {
    for (int k = 0; k < sectors && UL(k + 1) * 512 <= mainBytes; ++k) {
        UC* sec = page + 512 * k;
        std::memset(sec, 0xFF, 512);
        std::memcpy(sec, marker, 4);
        for (std::size_t j = 0; j < 127 && 127 * std::size_t(k) + j < entries.size(); ++j) {
            const MapEntry& e = entries[127 * std::size_t(k) + j];
            bo::store_le16(sec + 4 + 4 * j, u16(e.bad));
            // Replacements are stored relative to the reserve: with rbaStart 1000, block 1004 is
            // written as 4.
            bo::store_le16(sec + 6 + 4 * j, u16(e.replacement - rbaStart));
        }
    }
}

void BuildPartitionPage(UC* page, UL mainBytes, const char signature[8], UL count, const u32 (*entries)[4], UC fill) {
    std::memset(page, fill, mainBytes);
    std::memcpy(page, signature, 8);
    bo::store_le32(page + 8, 0x00011000);
    bo::store_le32(page + 12, count);
    // Entry i takes bytes 16 + 16 x i to 31 + 16 x i, so 31 entries end exactly at byte 512.
    for (UL i = 0; i < count && i < 31 && 32 + 16 * i <= mainBytes; ++i)
        for (int f = 0; f < 4; ++f) bo::store_le32(page + 16 + 16 * i + 4 * f, entries[i][f]);
}

void BuildEvemPage(UC* page, UL mainBytes, UL id, UL size, const UC info[504]) {
    std::memset(page, 0xFF, mainBytes);
    bo::store_le32(page, id);
    bo::store_le32(page + 4, size);
    // The 8 bytes before it and these 504 fill one 512-byte sector, the least mainBytes may be.
    std::memcpy(page + 8, info, 504);
}

namespace {
void store_le24(UC* p, UL v) {
    p[0] = UC(v);
    p[1] = UC(v >> 8);
    p[2] = UC(v >> 16);
}
}  // namespace

// Kinds 0, 2 and 3 begin their spare area with a 24-bit page number, which moves the tail by 3
// bytes. With rbaStart 1000 and 32 pages per block, kind 0 stores 32000 as 00 7D 00. The number
// comes from the nominal area limits, not from the control blocks chosen around bad blocks. Kind 1
// keeps the spare area as it is.
void Spare512(UC* page, UL mainBytes, int kind, UL rbaStart, UL devBlocks, UL pagesPerBlk) {
    UC* spare = page + mainBytes;
    UL at = 0;
    switch (kind) {
        case 1: return;
        case 0: store_le24(spare, rbaStart * pagesPerBlk), at = 3; break;
        case 2: store_le24(spare, (devBlocks - 1) * pagesPerBlk), at = 3; break;
        case 3: store_le24(spare, rbaStart * pagesPerBlk + 2), at = 3; break;
        default: break;
    }
    // EccGen3 leaves its result in the shared ecc_gen, so the main data must be final before this
    // call and the bytes copied before the next one.
    EccGen3(page, false);
    const UC tail[13] = {0xFE, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1], ecc_gen[2], 0x00,
                         0x00, 0xFF, 0xFF, 0xFF,       0xFF,       0xFF};
    // At most 3 + 13 = 16 bytes are written, hence the 16 spare bytes SetSpareAreaValues asks for.
    std::memcpy(spare + at, tail, sizeof tail);
}

void Spare512Wide(UC* spare, UL spareBytes) {
    std::memset(spare, 0xFF, spareBytes);
    spare[5] = spare[21] = 0xFE;
}

void SpareLarge(UC* spare, UL spareBytes) {
    std::memset(spare, 0xFF, spareBytes);
    spare[5] = 0xFE;
}

// An odd last byte stays in place.
void SwapPairs(UC* p, UL bytes) {
    for (UL i = 0; i + 1 < bytes; i += 2) std::swap(p[i], p[i + 1]);
}

// The first matching row wins, so the order of overlapping rows would matter. A page without a row
// gets the default PageRule.
PageRule FindRule(std::span<const RuleRow> rows, UL d, UL page) {
    for (const RuleRow& r : rows)
        if (r.d == d && page >= r.first && page <= r.last) return r.rule;
    return {};
}

}  // namespace xsr

using namespace xsr;

XsrControlPages::XsrControlPages() {
    for (auto& c : m_Control) c = ControlBlocks{};
    std::memset(m_EvemInfo, 0xFF, sizeof m_EvemInfo);
}

// The reserve size read here only sets the bad-block maximum, which is needed before the base
// Initialize; ReadAreas reads it again into m_usRBABlkAmount.
void XsrControlPages::ReadUnlockedAndRbaSize(BadBlockMgr& m, const XsrVariant& v, US unlockedLine, US rbaSizeLine) {
    m.SFValueGetPrivate("Unlocked area: Start block", &m_UnlockedAreaStartBlk, unlockedLine, v.file);
    UL rba = 0;
    m.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_size, &rba, rbaSizeLine, v.file);
    RbaSizeCheck(m, v, rba, rbaSizeLine);
}

void XsrControlPages::ReadAreas(BadBlockMgr& m, const XsrVariant& v, US rbaStartLine, US rbaSizeLine, US ubaLine) {
    m.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_start, &m_usRBAStartNo, rbaStartLine, v.file);
    m.SFValueGetPrivate(BadBlockMgr::m_spec_func_RBA_size, &m_usRBABlkAmount, rbaSizeLine, v.file);
    m.Postf("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", int(m_usRBAStartNo), int(m_usRBABlkAmount));
    m.SFValueGetPrivate(BadBlockMgr::m_spec_func_UBA_start, &m_usUBAStartNo, ubaLine, v.file);
    m.Postf("m_usUBAStartNo=%d", int(m_usUBAStartNo));
}

void XsrControlPages::PostUnlocked(BadBlockMgr& m) const {
    m.Postf("m_UnlockedAreaStartBlk=%d", int(m_UnlockedAreaStartBlk));
}

void XsrControlPages::RbaSizeCheck(BadBlockMgr& m, const XsrVariant& v, UL rbaBlocks, US line) {
    if (rbaBlocks < UL(v.controlBlocks)) {
        m.Raise(553, line, v.file,
                v.controlBlocks == 3 ? "RBA area must hold at least 3 blocks" : "RBA area must hold at least 6 blocks");
        return;
    }
    // The lists are sized from it before the layout checks run.
    if (rbaBlocks > m.m_dev_blocks) {
        m.Raise(553, line, v.file, "RBA area exceeds device size.");
        return;
    }
    // The control blocks take their share first: a reserve of 24 blocks with six control blocks
    // leaves room for 18 bad blocks. The lower bound above keeps this subtraction from wrapping.
    m.m_BlkBadMax = rbaBlocks - UL(v.controlBlocks);
}

void XsrControlPages::CheckLayout(BadBlockMgr& m, const XsrVariant& v, const XsrCheckLines& l) {
    const UL D = m.m_dev_blocks, I = m.m_img_blocks, rba = m_usRBAStartNo, size = m_usRBABlkAmount;
    const UL uba = m_usUBAStartNo, unlocked = m_UnlockedAreaStartBlk;
    // Added in 64 bits so that a huge start or size cannot wrap and pass the comparisons below.
    const u64 rbaEnd = u64(rba) + size;
    if (I > D) return m.Raise(553, l.imageExceeds, v.file, "Image blks exceed device blks");
    if (uba >= D) return m.Raise(553, l.ubaExceeds, v.file, "UBA area exceeds device size.");
    if (rbaEnd > D) return m.Raise(553, l.rbaExceeds, v.file, "RBA area exceeds device size.");
    if (rbaEnd != D) return m.Raise(553, l.rbaNotAtEnd, v.file, "RBA area is not at the end of the device");
    // The reserve now ends at D and uba is below D, so passing this check means that uba lies
    // below the reserve. The two checks after it give uba <= unlocked < rba, the order the zones
    // depend on.
    if (rba <= uba && uba <= rbaEnd) return m.Raise(553, l.ubaInRba, v.file, "UBA start block is in RBA area.");
    if (unlocked < uba) return m.Raise(553, l.belowUba, v.file, "Start of second partition is below UBA start");
    if (unlocked >= rba) return m.Raise(553, l.overlapsRba, v.file, "Start of second partition overlaps with RBA area");
    // The user block count would wrap.
    if (u64(uba) + size > I) return m.Raise(553, __LINE__, v.file, "Image blks below UBA and RBA blks");
    // With 1024 image blocks, uba 0 and a reserve of 24, blocks 0 to 999 are user blocks and the
    // logical control blocks start at 1000.
    m_UserBlkCount = I - uba - (rba > uba ? size : 0);
}

// Pages lie kind by kind and, within a kind, socket by socket. A non-empty space stays the
// caller's, must hold page size x kinds x MAX_SOCKET_NUM bytes and must outlive the pointers in
// m_Page; with an empty one the object owns a heap block instead.
void XsrControlPages::AllocatePages(BadBlockMgr& m, const XsrVariant& v, std::span<UC> space) {
    const UL P = m.m_page_sz_bytes;
    m_PageBufLen = P;
    UC* base = space.data();
    if (space.empty()) {
        m_Heap = std::make_unique<UC[]>(std::size_t(P) * v.kinds * MAX_SOCKET_NUM);
        base = m_Heap.get();
    }
    std::memset(base, 0xFF, std::size_t(P) * v.kinds * MAX_SOCKET_NUM);
    for (int k = 0; k < v.kinds; ++k)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            m_Page[s][k] = base + std::size_t(P) * (std::size_t(k) * MAX_SOCKET_NUM + s);
    // Each socket has its own assembly buffer, so HandOut can combine pages without changing the
    // built ones.
    for (auto& c : m_Compose) {
        c = std::make_unique<UC[]>(P);
        std::memset(c.get(), 0xFF, P);
    }
    m_Erased = std::make_unique<UC[]>(P);
    std::memset(m_Erased.get(), 0xFF, P);
}

// Uses m_UserBlkCount, so CheckLayout must have run. The selection is committed once, after the
// loop.
void XsrControlPages::SelectControlBlocks(BadBlockMgr& m, const XsrVariant& v) {
    for (UL b = m_UserBlkCount; b < m_UserBlkCount + UL(v.controlBlocks); ++b) {
        m.m_flashapi_p->BlockEnableSet(1, b, 1);
        m.m_flashapi_p->BlockEnableSet(0, b, 1);
    }
    m.m_flashapi_p->BlockEnableCommit();
}

// Keeps the list order, because CalculateReplacementBlks writes the results back by position. A
// socket without a list gives an empty result.
std::vector<UL> XsrControlPages::Listed(const BadBlockMgr& m, int s) {
    std::vector<UL> out;
    if (!m.m_BadBlkList_p[s]) return out;
    for (UL i = 0; i < m.m_BadBlkListed[s]; ++i) out.push_back(m.m_BadBlkList_p[s][i].block);
    return out;
}

// On 512-word pages a four-sector variant is held to one sector of 127 entries: an 8-bit page has
// room for just one, and a 16-bit page may carry a copy of the first sector in its second.
UL XsrControlPages::MapLimit(const BadBlockMgr& m, const XsrVariant& v) const {
    return v.mapSectors == 4 && m.m_mainarea_sz_words == 512 ? 127 : v.mapLimit;
}

// The control blocks are kept twice, in m_Control and in the separate arrays; setting them here
// keeps both in step.
void XsrControlPages::FillControl(int s, const ControlBlocks& c) {
    m_Control[s] = c;
    m_free_blk1[s] = c.free1;
    m_free_blk2[s] = c.free2;
    m_first_UPCB_blk[s] = c.firstUPCB;
    m_second_UPCB_blk[s] = c.secondUPCB;
    m_first_LPCB_blk[s] = c.firstLPCB;
    m_second_LPCB_blk[s] = c.secondLPCB;
}

// Returns 1 when FailSocketf reports false for a failed socket. An overflow ends the run at that
// socket.
int XsrControlPages::CalculateReplacementBlks(BadBlockMgr& m, const XsrVariant& v) {
    int result = 0;
    m_AssignFailed = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Cleared first so that a socket failing below does not keep the blocks of an earlier run.
        FillControl(s, ControlBlocks{});
        const UL count = m.m_BadBlkListed[s];
        if (count > m.m_BlkBadMax) {
            // One bit per socket, so socket 2 sets the value 4; BuildPages skips the sockets
            // marked here.
            m_AssignFailed |= u16(1u << s);
            if (!m.FailSocketf(s, "Reserved block array too small, need:%d blocks on DUT%d \n", int(count), s + 1))
                result = 1;
            continue;
        }
        const std::vector<UL> listed = Listed(m, s);
        const Assignment a = AssignReplacements(listed, m.m_dev_blocks, m_usRBAStartNo, m_UnlockedAreaStartBlk,
                                                v.controlBlocks, v.classify);
        // An entry without an assigned block keeps the replacement it had.
        for (std::size_t i = 0; i < listed.size(); ++i)
            if (a.replacement[i] != kNone) m.m_BadBlkList_p[s][i].replacement = a.replacement[i];
        FillControl(s, a.control);
        if (a.overflow) {
            m.Raise(552, v.lines.overflow ? v.lines.overflow : US(__LINE__), v.file, "RBA table overflow");
            return result;
        }
        if (v.traceControl)
            dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", s, int(m_first_UPCB_blk[s]), s,
                      int(m_first_LPCB_blk[s]));
    }
    return result;
}

// Fills the spare area behind finished main data. The layout depends on words per page, then on
// bus width or on the variant's hook, and each case checks that the spare area is large enough
// before it writes.
void XsrControlPages::SetSpareAreaValues(BadBlockMgr& m, const XsrVariant& v, UC* page, int kind) {
    const UL W = m.m_mainarea_sz_words, main = m.m_mainarea_sz_bytes, spareBytes = m.m_spare_sz_bytes;
    UC* spare = page + main;
    auto notDefined = [&] {
        dbgprintf("m_page_size = %d\n", int(W));
        m.Raise(552, v.lines.notDefined ? v.lines.notDefined : US(__LINE__), v.file, "Not defined spare area.");
    };
    if (W == 512) {
        if (m.m_bytes_per_word == 1 || (m.m_bytes_per_word == 2 && v.wide512 == XsrVariant::Wide512::As8Bit)) {
            if (spareBytes < 16) return notDefined();
            Spare512(page, main, kind, m_usRBAStartNo, m.m_dev_blocks, m.m_pages_per_blk);
        } else if (m.m_bytes_per_word == 2) {
            // Another setting leaves the spare area as BuildKind filled it.
            if (v.wide512 == XsrVariant::Wide512::Bytes5And21) {
                if (spareBytes < 22) return notDefined();
                Spare512Wide(spare, spareBytes);
            }
        } else {
            return notDefined();
        }
        return;
    }
    if (W == 1024 || W == 2048) {
        // The sectors and their spare chunks lie in 2048 main and 64 spare bytes.
        if (main != kLargeMain || spareBytes < kLargeSpare) return notDefined();
        if (kind < 0 || kind >= v.kinds) {
            dbgprintf("special_block = %d\n", kind);
            m.Raise(552, v.lines.notSpecial ? v.lines.notSpecial : US(__LINE__), v.file, "Not a special block.");
            return;
        }
        SpareLarge(spare, spareBytes);
        if (v.buildCode) v.buildCode(m, page);
        return;
    }
    if (W == 256) {
        m.Raise(552, v.lines.underDev ? v.lines.underDev : US(__LINE__), v.file, "Under development.");
        return;
    }
    notDefined();
}

void XsrControlPages::BuildKind(BadBlockMgr& m, const XsrVariant& v, int s, int kind, const std::vector<MapEntry>& ubmp,
                                const std::vector<MapEntry>& lbmp) {
    UC* p = m_Page[s][kind];
    const UL main = m.m_mainarea_sz_bytes;
    // Clears the spare area along with the main area, since some kinds write little or nothing to
    // their spare bytes.
    std::memset(p, 0xFF, m_PageBufLen);
    const ControlBlocks& c = m_Control[s];
    switch (v.forms[kind]) {
        case XsrForm::None: break;
        case XsrForm::UpcbHeader: BuildHeader(p, main, "ULOCKPCH", c.secondUPCB); break;
        case XsrForm::UpcbHeaderFirst: BuildHeader(p, main, "ULOCKPCH", c.firstUPCB); break;
        case XsrForm::LpcbHeader:
            BuildHeader(p, main, "LOCKPCHD", v.lpcbNamesSecond ? c.secondLPCB : c.firstLPCB);
            break;
        case XsrForm::PartInfo:
            BuildPartitionPage(p, main, v.partSignature, m_PartCount, m_PartTable, v.partFill);
            break;
        case XsrForm::Ubmp: BuildMap(p, main, v.ubmpMarker, v.mapSectors, ubmp, m_usRBAStartNo); break;
        case XsrForm::Lbmp: BuildMap(p, main, v.lbmpMarker, v.mapSectors, lbmp, m_usRBAStartNo); break;
        case XsrForm::Evem: BuildEvemPage(p, main, m_EvemId, m_EvemSize, m_EvemInfo); break;
        // With no entries this leaves one sector holding just the marker.
        case XsrForm::EmptyMap: BuildMap(p, main, v.ubmpMarker, 1, {}, m_usRBAStartNo); break;
    }
    // Must follow the main data, because the ECC of small pages is computed from it.
    SetSpareAreaValues(m, v, p, kind);
}

// Builds each page kind for the sockets that passed the assignment, from the replacements stored
// in the lists. Like CalculateReplacementBlks, it returns 1 when FailSocketf reports false.
int XsrControlPages::BuildPages(BadBlockMgr& m, const XsrVariant& v) {
    int result = 0;
    const bool swap = m.m_bytes_per_word == 2 && m.m_flashapi_p->JobOptionGet(8) == 0;
    const UL limit = MapLimit(m, v);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (m_AssignFailed & (1u << s)) continue;
        const UL count = m.m_BadBlkListed[s];
        // The limit is compared with the whole list, including blocks inside the reserve that go
        // into neither map.
        if (count > limit) {
            if (!m.FailSocketf(s, "Map table is too small for %d blocks on DUT%d \n", int(count), s + 1)) result = 1;
            continue;
        }
        std::vector<MapEntry> ubmp, lbmp;
        for (UL i = 0; i < count; ++i) {
            const BB_LIST_ENTRY& e = m.m_BadBlkList_p[s][i];
            // The classification must be the one used for the assignment, so that blocks replaced
            // from the top reach the LBMP and those replaced from the bottom the UBMP.
            switch (v.classify(e.block, m_UnlockedAreaStartBlk, m_usRBAStartNo)) {
                case Zone::Top: lbmp.push_back({e.block, e.replacement}); break;
                case Zone::Bottom: ubmp.push_back({e.block, e.replacement}); break;
                default: break;
            }
        }
        for (int k = 0; k < v.kinds; ++k) {
            BuildKind(m, v, s, k, ubmp, lbmp);
            // Swapped last, so that the builders and the ECC above work on the unswapped bytes.
            if (swap) SwapPairs(m_Page[s][k], m_PageBufLen);
        }
    }
    return result;
}

// Reads partitions from number 1 until a setting is missing and returns how many were complete, at
// most kMaxPartitions. The tables are zeroed first, so unread entries stay 0.
UL XsrControlPages::ReadPartitionSettings(BadBlockMgr& m, const XsrVariant& v, bool traceEach) {
    u32* tables[4] = {m_dwDevicePartitionID, m_dwDevicePartitionAttribute, m_dwDevicePartitionStart,
                      m_dwDevicePartitionLength};
    static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
    for (u32* t : tables) std::memset(t, 0, sizeof(u32) * kMaxPartitions);
    for (UL n = 1; n <= kMaxPartitions; ++n) {
        // The table has no stored length, so the HostError of a failed read marks its end. If
        // "Partition 3 Start" fails, the count is 2, although the ID and attribute of partition 3
        // are already in the tables; readers must go by the count.
        try {
            for (int f = 0; f < 4; ++f) {
                char name[40];
                std::snprintf(name, sizeof name, "Partition %d %s", int(n), kFields[f]);
                UL value = 0;
                m.SFValueGetPrivate(name, &value, __LINE__, v.file);
                tables[f][n - 1] = value;
            }
        } catch (const HostError&) {
            // A missing setting ends the table.
            const UL count = n - 1, last = count ? count - 1 : 0;
            m.Postf("Partition info number is %d \n", int(count));
            m.Postf("Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n", int(count),
                    unsigned(count ? tables[0][last] : 0), unsigned(count ? tables[1][last] : 0),
                    unsigned(count ? tables[2][last] : 0), unsigned(count ? tables[3][last] : 0));
            return count;
        }
        if (traceEach)
            dbgprintf("m_Partition = %d, m_dwDevicePartitionID = %4X, m_dwDevicePartitionAttribute = %4X, "
                      "m_dwDevicePartitionStart = %4X, m_dwDevicePartitionLength = %4X, \n",
                      int(n - 1), unsigned(tables[0][n - 1]), unsigned(tables[1][n - 1]), unsigned(tables[2][n - 1]),
                      unsigned(tables[3][n - 1]));
    }
    return kMaxPartitions;
}

void XsrControlPages::FillPartitionEntries(BadBlockMgr& m, const XsrVariant& v, UL count) {
    const UL blockBytes = m.m_pages_per_blk * m.m_mainarea_sz_bytes;
    m_PartCount = count < kMaxPartitions ? count : kMaxPartitions;
    for (UL k = 0; k < m_PartCount; ++k) {
        UL bytes = 0;
        m.SFValueGetPrivate("Partition Table Format start size", &bytes, __LINE__, v.file);
        // A nonzero setting converts bytes to blocks: with 64 pages of 2048 bytes, a start of
        // 262144 becomes 2, and a remainder is dropped. Zero leaves start and length unchanged.
        const UL div = bytes && blockBytes ? blockBytes : 1;
        m_PartTable[k][0] = m_dwDevicePartitionID[k];
        m_PartTable[k][1] = m_dwDevicePartitionAttribute[k];
        m_PartTable[k][2] = m_dwDevicePartitionStart[k] / div;
        m_PartTable[k][3] = m_dwDevicePartitionLength[k] / div;
    }
}

// Gives the physical block for each socket. Control blocks come from the socket's own assignment;
// user blocks share one address until a socket's bad-block list changes it.
void XsrControlPages::Translate(BadBlockMgr& m, const XsrVariant& v, UL block, UL* phys, US progLine, US controlLine,
                                US beyondLine) {
    if (block > m.NumBlocksProgGet()) return m.Raise(40, progLine, v.file, nullptr);
    if (block >= m_UserBlkCount) {
        const UL d = block - m_UserBlkCount;
        if (d >= UL(v.controlBlocks)) return m.Raise(40, controlLine, v.file, nullptr);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = ControlOf(v, s, d);
        return;
    }
    // User block 5 with the UBA start at 10 is physical block 15. An address that reaches the
    // reserve is moved past it: with 24 reserved blocks at 1000, 1000 becomes 1024, which is
    // beyond a 1024-block part and raises below.
    UL p = m_usUBAStartNo + block;
    if (m_usUBAStartNo <= m_usRBAStartNo && m_usRBAStartNo <= p) p += m_usRBABlkAmount;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = p;
    if (p >= m.m_dev_blocks) return m.Raise(553, beyondLine, v.file, "effective block number exceeds device size");
    // Blocks are replaced per socket, so one bad block changes the address on that socket alone.
    // The replacement must already have been stored by CalculateReplacementBlks.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!m.m_BadBlkList_p[s]) continue;
        for (UL i = 0; i < m.m_BadBlkListed[s]; ++i)
            if (m.m_BadBlkList_p[s][i].block == p) {
                phys[s] = m.m_BadBlkList_p[s][i].replacement;
                break;
            }
    }
}

// An empty table means the variant has no layout for that page size, which is reported as under
// development, as 256-word pages are. Other sizes count as undefined. The result is empty in both
// cases, so callers must test it.
std::span<const RuleRow> XsrControlPages::RowsByPageSize(BadBlockMgr& m, const XsrVariant& v,
                                                         std::span<const RuleRow> small8,
                                                         std::span<const RuleRow> small16,
                                                         std::span<const RuleRow> large1024,
                                                         std::span<const RuleRow> large2048) {
    const UL W = m.m_mainarea_sz_words;
    std::span<const RuleRow> rows;
    bool known = true;
    if (W == 512 && m.m_bytes_per_word == 1) rows = small8;
    else if (W == 512 && m.m_bytes_per_word == 2) rows = small16;
    else if (W == 1024) rows = large1024;
    else if (W == 2048) rows = large2048;
    else known = W == 256;
    if (!rows.empty()) return rows;
    if (known) {
        m.Raise(552, v.lines.underDev ? v.lines.underDev : US(__LINE__), v.file, "Under development.");
        return {};
    }
    dbgprintf("m_page_size = %d\n", int(W));
    m.Raise(552, v.lines.notDefined ? v.lines.notDefined : US(__LINE__), v.file, "Not defined spare area.");
    return {};
}

// Points buf at data for each socket, as the rule demands. The pointers lead into shared buffers,
// and the next assembled or copied page of a socket overwrites its m_Compose buffer, so a caller
// must use the data before then.
void XsrControlPages::HandOut(BadBlockMgr& m, const XsrVariant& v, const PageRule& rule, BadBlockMgr::DATA_MODE_E& mode,
                              UC** buf, const UC* image) {
    UC* erased = m_Erased.get();
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    switch (rule.base) {
        case PageRule::Erased:
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = erased;
            return;
        case PageRule::ErasedGang:
            // The data is the same for all sockets, so they can be served together; the plain
            // Erased rule stays in per-socket mode.
            mode = BadBlockMgr::DATA_MODE_GANG;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = erased;
            return;
        case PageRule::Whole:
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_Page[s][rule.kind];
            return;
        case PageRule::SectorCopy:
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                UC* c = m_Compose[s].get();
                // Works on a copy so that the built page keeps its own second sector.
                std::memcpy(c, m_Page[s][rule.kind], m_PageBufLen);
                if (m.m_mainarea_sz_bytes >= 1024) std::memcpy(c + 512, c, 512);
                buf[s] = c;
            }
            return;
        case PageRule::Image:
            mode = BadBlockMgr::DATA_MODE_GANG;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = const_cast<UC*>(image);
            return;
        case PageRule::Assembled: break;
    }
    // The assembly below uses fixed offsets of four 512-byte sectors and four 16-byte spare
    // chunks, so another geometry would run past the buffer.
    if (m.m_mainarea_sz_bytes != kLargeMain || m.m_spare_sz_bytes < kLargeSpare) {
        dbgprintf("m_page_size = %d\n", int(m.m_mainarea_sz_words));
        m.Raise(552, v.lines.notDefined ? v.lines.notDefined : US(__LINE__), v.file, "Not defined spare area.");
        return;
    }
    const UC* over = rule.over == PageRule::OverImage ? image : nullptr;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // With beyondCount 254, a socket with 200 listed blocks gets an erased page, because its
        // entries fit on earlier pages.
        if (rule.beyondCount && m.m_BadBlkListed[s] <= rule.beyondCount) {
            buf[s] = erased;
            continue;
        }
        UC* c = m_Compose[s].get();
        // Starting from the image page lets Keep pieces retain its bytes; without one they stay
        // 0xFF.
        if (over) std::memcpy(c, over, m_PageBufLen);
        else std::memset(c, 0xFF, m_PageBufLen);
        // Writes one piece into a main sector or, with chunk set, into a spare chunk. For a page
        // piece, sector index 2 is read from byte 1024 of the built page, while a chunk is taken
        // from the first 16 spare bytes whatever the index.
        auto apply = [&](UC* dst, UL len, const Piece& p, bool chunk) {
            switch (p.src) {
                case Piece::Keep: return;
                case Piece::FF: std::memset(dst, 0xFF, len); return;
                case Piece::Page:
                    std::memcpy(dst, m_Page[s][p.kind] + (chunk ? kLargeMain : 512u * p.index), len);
                    return;
                case Piece::Marker:
                    std::memset(dst, 0xFF, len);
                    std::memcpy(dst, m_Page[s][p.kind], 4);
                    return;
                case Piece::Filler: {
                    static constexpr UC kSector[4] = {0x01, 0xF8, 0x00, 0x00};
                    std::memset(dst, 0xFF, len);
                    if (chunk) dst[4] = 0xFE;
                    else std::memcpy(dst + 4, kSector, 4);
                    return;
                }
            }
        };
        for (int k = 0; k < 4; ++k) apply(c + 512 * k, 512, rule.sectors[k], false);
        for (int k = 0; k < 4; ++k) apply(c + kLargeMain + 16 * k, 16, rule.chunks[k], true);
        if (v.sectorEccAtHandOut) {
            for (int k = 0; k < 4; ++k) {
                UC* chunk = c + kLargeMain + 16 * k;
                // An all-0xFF chunk marks a sector that gets no ECC, so an erased sector stays
                // erased.
                if (std::all_of(chunk, chunk + 16, [](UC b) { return b == 0xFF; })) continue;
                EccGen3(c + 512 * k, true);
                // Goes to bytes 8 to 10 of the chunk, replacing what the piece put there. This
                // must follow the assembly, since the ECC covers the sector as handed out.
                std::memcpy(chunk + 8, ecc_gen, 3);
            }
        }
        // Runs last so that the variant's own code sees the complete page, sector ECC included.
        if (v.handOutCode) v.handOutCode(m, c);
        buf[s] = c;
    }
}
