// The GBBM control pages (XsrControlPages) and what the GBBM / XSR schemes
// share: the area model (user area from the UBA start, a reserved block area
// (RBA) that ends at the last block), the replacement assignment with its
// control blocks, the generated pages (control headers, block maps, the
// partition-information and EVEM pages, an empty map), their spare bytes by
// page size and bus width, the 16-bit pair swap, and the assembler that hands
// the control pages out by each scheme's table.
//
// Control blocks per socket: three (first and second UPCB block from the RBA
// start up, the LPCB block at the top) or six (two free blocks below the
// UPCB blocks, a second LPCB block below the first).
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "BadBlockMgr.h"

namespace xsr {

constexpr UL kNone = 0xFFFFFFFFu;

// Where a listed bad block takes its replacement from.
enum class Zone : u8 {
    Top,     // locked area: from the top of the RBA down (LBMP)
    Bottom,  // unlocked area: from the bottom of the RBA up (UBMP)
    Self,    // inside the RBA: itself, in no map
    None,    // no replacement, in no map (a boot area)
};
// The family's zones: b < unlocked start Top, below the RBA Bottom, else Self.
Zone FamilyZone(UL block, UL unlockedStart, UL rbaStart);
using Classify = Zone (*)(UL block, UL unlockedStart, UL rbaStart);

// Control blocks of one socket; kNone where the variant has none.
struct ControlBlocks {
    UL free1 = kNone, free2 = kNone, firstUPCB = kNone, secondUPCB = kNone, firstLPCB = kNone, secondLPCB = kNone;
    // Control index d (logical block U + d): with three, first UPCB, second
    // UPCB, LPCB; with six, free 1, free 2, first UPCB, second UPCB, first
    // LPCB, second LPCB.
    UL At(int controlBlocks, UL d) const;
};

struct Assignment {
    ControlBlocks control;
    std::vector<UL> replacement;  // per list entry; kNone for Zone::None
    bool overflow = false;        // the two pointers met or crossed
};
// The replacement assignment of one socket: a pure function of its listed bad
// blocks (list order), the layout and the number of control blocks (3 or 6).
Assignment AssignReplacements(std::span<const UL> listed, UL devBlocks, UL rbaStart, UL unlockedStart,
                              int controlBlocks, Classify classify = FamilyZone);

// ---- page builders (main area of one page; bytes not named stay as they are) ----
// Control header: the 8-character signature, version 1, the block's low 16
// bits, 8 zero bytes, 0xFF to the end of the main area.
void BuildHeader(UC* page, UL mainBytes, const char* signature, UL block);
// Block map of `sectors` 512-byte sectors (those that fit the main area),
// each with the 4-byte marker, entries (bad, replacement - rbaStart) as 16-bit
// little-endian pairs, 127 a sector, 0xFF after them.
struct MapEntry {
    UL bad, replacement;
};
void BuildMap(UC* page, UL mainBytes, const u8 marker[4], int sectors, std::span<const MapEntry> entries, UL rbaStart);
// Partition-information page: signature (8 bytes), 0x00011000, the count,
// then ID, Attribute, Start, Length of each entry (32-bit little-endian); the
// rest of the main area `fill`.
void BuildPartitionPage(UC* page, UL mainBytes, const char signature[8], UL count, const u32 (*entries)[4], UC fill);
// EVEM information page: EVEMID, EVEMSize, then the 504 information bytes.
void BuildEvemPage(UC* page, UL mainBytes, UL id, UL size, const UC info[504]);

// ---- spare areas ----
// 512-word 8-bit rule: the page field by kind (0, 2, 3) and the 13-byte tail
// FE FF FF, EccGen3 (not inverted) of the first 512 bytes, 00 00, FF x 5; kind
// 1 is left alone.
void Spare512(UC* page, UL mainBytes, int kind, UL rbaStart, UL devBlocks, UL pagesPerBlk);
// 512-word 16-bit rule of the v2.2 family: spare bytes 5 and 21 FE, the rest FF.
void Spare512Wide(UC* spare, UL spareBytes);
// Large-page template: FF FF FF FF FF FE FF FF, then 0xFF.
void SpareLarge(UC* spare, UL spareBytes);
// Exchanges the bytes of each pair.
void SwapPairs(UC* p, UL bytes);

// ---- hand-out tables ----
// One source of a 512-byte sector or a 16-byte spare chunk of an assembled
// large page (2048 main bytes: four sectors, then four chunks at 2048 + 16c).
struct Piece {
    enum Src : u8 {
        Keep,    // the base page's bytes (image or 0xFF)
        FF,      // 0xFF
        Page,    // sector `index` of page kind `kind`; for a chunk, the kind's first 16 spare bytes
        Marker,  // 0xFF with the first 4 bytes of page kind `kind` (a map's marker)
        Filler,  // the XSR filler: a sector 0xFF but bytes 4-7 01 F8 00 00, a chunk 0xFF but byte 4 FE
    };
    Src src = Keep;
    s8 kind = -1;
    u8 index = 0;
};
constexpr Piece keep() { return {}; }
constexpr Piece ff() { return {Piece::FF}; }
constexpr Piece pg(int kind, int index = 0) { return {Piece::Page, s8(kind), u8(index)}; }
constexpr Piece marker(int kind) { return {Piece::Marker, s8(kind)}; }
constexpr Piece filler() { return {Piece::Filler}; }

// What one page of a control block is.
struct PageRule {
    enum Base : u8 {
        Erased,      // the erased page, one buffer per socket
        ErasedGang,  // the erased page, one buffer for all sockets
        Whole,       // the socket's page of kind `kind` as built
        SectorCopy,  // the socket's page of kind `kind` with bytes 512..1023 = bytes 0..511
        Image,       // the image page of the block (one buffer for all)
        Assembled,   // sectors and chunks composed over `over`
    };
    enum Over : u8 { OverFF, OverImage };
    Base base = Erased;
    s8 kind = -1;
    Over over = OverFF;
    Piece sectors[4] = {keep(), keep(), keep(), keep()};
    Piece chunks[4] = {keep(), keep(), keep(), keep()};
    // Erased unless the socket lists more bad blocks than `beyondCount`
    // (0: always as given).
    UL beyondCount = 0;
};
constexpr PageRule whole(int kind) { return {.base = PageRule::Whole, .kind = s8(kind)}; }
constexpr PageRule imagePage() { return {.base = PageRule::Image}; }
// A large map page: the map sector twice, then two sectors of 0xFF with the
// map's marker; the map page's spare in all four chunks.
constexpr PageRule mapPage(int kind) {
    return {.base = PageRule::Assembled,
            .sectors = {pg(kind), pg(kind), marker(kind), marker(kind)},
            .chunks = {pg(kind), pg(kind), pg(kind), pg(kind)}};
}
// A large header page: the header sector twice with its spare, over `over`
// (sectors 2 and 3 and their chunks 0xFF over OverFF, else kept).
constexpr PageRule headerPage(int kind, PageRule::Over over) {
    const Piece rest = over == PageRule::OverFF ? ff() : keep();
    return {.base = PageRule::Assembled,
            .over = over,
            .sectors = {pg(kind), pg(kind), rest, rest},
            .chunks = {pg(kind), pg(kind), rest, rest}};
}
constexpr PageRule erasedGang() { return {.base = PageRule::ErasedGang}; }
constexpr PageRule erased() { return {.base = PageRule::Erased}; }
// The page of `kind` with its first sector copied over main bytes 512-1023.
constexpr PageRule sectorCopy(int kind) { return {.base = PageRule::SectorCopy, .kind = s8(kind)}; }
// Sectors a, a, b, b from pages ka and kb (sector indexes ia, ib), each with
// its page's spare; erased for sockets listing no more than `beyond` (0: none).
constexpr PageRule pairs(int ka, int ia, int kb, int ib, UL beyond = 0) {
    return {.base = PageRule::Assembled,
            .sectors = {pg(ka, ia), pg(ka, ia), pg(kb, ib), pg(kb, ib)},
            .chunks = {pg(ka), pg(ka), pg(kb), pg(kb)},
            .beyondCount = beyond};
}
// A large header page: sector 0 of `kind` twice with its spare, then 0xFF.
constexpr PageRule headerOnly(int kind) {
    return {.base = PageRule::Assembled,
            .sectors = {pg(kind), pg(kind), ff(), ff()},
            .chunks = {pg(kind), pg(kind), ff(), ff()}};
}
// A row of a scheme's hand-out table: control index d, pages first .. last.
struct RuleRow {
    u8 d;
    UL first, last;
    PageRule rule;
};
constexpr UL kLastPage = 0xFFFFFFFFu;
// The rule of (d, page) from the rows; the erased page where none matches.
PageRule FindRule(std::span<const RuleRow> rows, UL d, UL page);

}  // namespace xsr

// Settings lines of the layout checks (each 553).
struct XsrCheckLines {
    US imageExceeds, ubaExceeds, rbaExceeds, rbaNotAtEnd, ubaInRba, belowUba, overlapsRba;
};
struct XsrLines {
    US overflow = 0, notSpecial = 0, underDev = 0, notDefined = 0;  // page generation (0: the engine's own)
};

// Page kinds of a variant (special_block numbers index `forms`).
enum class XsrForm : u8 { None, UpcbHeader, UpcbHeaderFirst, LpcbHeader, PartInfo, Ubmp, Lbmp, Evem, EmptyMap };

struct XsrVariant {
    const char* file;   // file text of the scheme's raises
    int controlBlocks;  // 3 or 6
    UL mapLimit;        // 127 or 254
    int mapSectors;     // 1 or 4
    int kinds;          // page kinds built per socket
    XsrForm forms[7];
    u8 ubmpMarker[4];
    u8 lbmpMarker[4];
    enum class Wide512 : u8 { AllFF, Bytes5And21, As8Bit } wide512;
    // The LPCB header names the second LPCB block (else the first).
    bool lpcbNamesSecond;
    // The trace of the control blocks after each socket's assignment.
    bool traceControl;
    // Large pages get the inverted EccGen3 of each sector at chunk bytes 8-10
    // when handed out (chunks not all 0xFF).
    bool sectorEccAtHandOut;
    XsrLines lines;
    xsr::Classify classify = xsr::FamilyZone;
    // The partition-information page's signature and main-area fill.
    const char* partSignature = "XSRPARTI";
    UC partFill = 0xFF;
    // A code written into a large page's spare when the page is built (the
    // later XSR schemes); nullptr: none.
    void (*buildCode)(BadBlockMgr& m, UC* page) = nullptr;
    // A code written into every sector's chunk of an assembled page at
    // hand-out (the later XSR schemes); nullptr: none.
    void (*handOutCode)(BadBlockMgr& m, UC* page) = nullptr;
};

// The members the GBBM / XSR schemes add to BadBlockMgr, and the work they
// share. Slot-free: each scheme class derives from BadBlockMgr and from this.
class XsrControlPages {
public:
    static constexpr int kMaxKinds = 7;
    static constexpr UL kMaxPartitions = 31;

    XsrControlPages();

    // ---- settings and layout ----
    // "Unlocked area: Start block" and "RBA area: Number of blocks" at the
    // lines given, then m_BlkBadMax from the RBA size (RbaSizeCheck).
    void ReadUnlockedAndRbaSize(BadBlockMgr& m, const XsrVariant& v, US unlockedLine, US rbaSizeLine);
    // The RBA start and size and the UBA start at the lines given, with their
    // event-log lines.
    void ReadAreas(BadBlockMgr& m, const XsrVariant& v, US rbaStartLine, US rbaSizeLine, US ubaLine);
    // The event-log line of the unlocked-area start.
    void PostUnlocked(BadBlockMgr& m) const;
    // The checks of the family's layout, in order, each 553 at the caller's line;
    // then an image too small for UBA + RBA (553). m_UserBlkCount follows.
    void CheckLayout(BadBlockMgr& m, const XsrVariant& v, const XsrCheckLines& lines);
    // 553 when "RBA area: Number of blocks" is below the control blocks or
    // beyond the device (before the lists are sized from it); else m_BlkBadMax.
    void RbaSizeCheck(BadBlockMgr& m, const XsrVariant& v, UL rbaBlocks, US line);
    // The page buffers: kinds x 4 sockets of page bytes from `space` (a host
    // work space) or from the module heap when empty; a compose page per
    // socket and the erased page from the module heap. All 0xFF.
    void AllocatePages(BadBlockMgr& m, const XsrVariant& v, std::span<UC> space = {});
    // Selects the control blocks' logical numbers for programming and erasing.
    void SelectControlBlocks(BadBlockMgr& m, const XsrVariant& v);

    // ---- power-up ----
    // The replacement assignment of every socket (slot 46's body).
    int CalculateReplacementBlks(BadBlockMgr& m, const XsrVariant& v);
    // The page generation after the assignment (slot 45 runs slot 46 first):
    // every page kind of every socket that passes the map check, its spare,
    // the pair swap. Sockets the assignment failed get no pages.
    int BuildPages(BadBlockMgr& m, const XsrVariant& v);
    // The spare area of a generated page by page size and bus width; the
    // geometry errors (552).
    void SetSpareAreaValues(BadBlockMgr& m, const XsrVariant& v, UC* page, int kind);

    // ---- passes ----
    UL ControlOf(const XsrVariant& v, int s, UL d) const { return m_Control[s].At(v.controlBlocks, d); }
    // Slot 2's body: > NumBlocksProgGet 40 at `progLine`, control index too
    // large 40 at `controlLine`, a user block beyond the device 553 at `beyondLine`.
    void Translate(BadBlockMgr& m, const XsrVariant& v, UL block, UL* phys, US progLine, US controlLine, US beyondLine);
    // The hand-out rows by page size: 512 words by bus width (8 or 16), 1024
    // or 2048 words; 552 "Under development." for 256 words and for a size
    // whose rows are empty, "Not defined spare area." (after the page-size
    // trace) for any other. Empty when it raised.
    static std::span<const xsr::RuleRow> RowsByPageSize(BadBlockMgr& m, const XsrVariant& v,
                                                        std::span<const xsr::RuleRow> small8,
                                                        std::span<const xsr::RuleRow> small16,
                                                        std::span<const xsr::RuleRow> large1024,
                                                        std::span<const xsr::RuleRow> large2048);
    // Hands out a page of a control block by `rule`. `image` is the image page
    // of the Image and OverImage rules (null when none).
    void HandOut(BadBlockMgr& m, const XsrVariant& v, const xsr::PageRule& rule, BadBlockMgr::DATA_MODE_E& mode,
                 UC** buf, const UC* image);

    // Slot 5's words: main plus spare while the spare is programmed, and on
    // the control blocks always; slot 6's: main plus spare while it is.
    UL ProgWords(const BadBlockMgr& m, UL block) const {
        return m.m_mainarea_sz_words + (m.m_bProgSpare || block >= m_UserBlkCount ? m.m_spare_sz_words : 0);
    }
    static UL ReadWords(const BadBlockMgr& m) {
        return m.m_mainarea_sz_words + (m.m_bProgSpare ? m.m_spare_sz_words : 0);
    }

    UC* PageBuf(int s, int kind) const { return m_Page[s][kind]; }
    UC* ComposeBuf(int s) const { return m_Compose[s].get(); }
    const UC* ErasedPage() const { return m_Erased.get(); }
    // The bad blocks socket s lists, in list order.
    static std::vector<UL> Listed(const BadBlockMgr& m, int s);
    // The map limit on this geometry: the variant's, or 127 where a map is
    // handed out as one sector (512-word pages of the four-sector maps).
    UL MapLimit(const BadBlockMgr& m, const XsrVariant& v) const;
    // Main-area bytes the large layouts assume, and their spare.
    static constexpr UL kLargeMain = 2048, kLargeSpare = 64;

    // The "Partition N ID/Attribute/Start/Length" groups into the value tables,
    // up to the first missing setting (whose raise is caught and ends the
    // table, with its two event-log lines); places not read are 0. With
    // `traceEach` each group read is traced. Answers the groups read.
    UL ReadPartitionSettings(BadBlockMgr& m, const XsrVariant& v, bool traceEach);
    // The partition page's `count` entries from the value tables, start and
    // length divided by the block's main bytes when "Partition Table Format
    // start size" (read for every entry) is not 0.
    void FillPartitionEntries(BadBlockMgr& m, const XsrVariant& v, UL count);

    // Members, under the names the XSR layouts give them.
    UL m_usRBAStartNo = 0, m_usRBABlkAmount = 0, m_usUBAStartNo = 0, m_UserBlkCount = 0, m_UnlockedAreaStartBlk = 0;
    UL m_free_blk1[MAX_SOCKET_NUM] = {}, m_free_blk2[MAX_SOCKET_NUM] = {};
    UL m_first_LPCB_blk[MAX_SOCKET_NUM] = {}, m_second_LPCB_blk[MAX_SOCKET_NUM] = {};
    UL m_first_UPCB_blk[MAX_SOCKET_NUM] = {}, m_second_UPCB_blk[MAX_SOCKET_NUM] = {};
    UL m_PageBufLen = 0;
    // Partition-information and EVEM inputs (the v2.2 and XSR schemes).
    UL m_PartCount = 0;
    u32 m_PartTable[kMaxPartitions][4] = {};
    u32 m_dwDevicePartitionID[kMaxPartitions] = {}, m_dwDevicePartitionAttribute[kMaxPartitions] = {};
    u32 m_dwDevicePartitionStart[kMaxPartitions] = {}, m_dwDevicePartitionLength[kMaxPartitions] = {};
    UL m_EvemId = 0, m_EvemSize = 0;
    UC m_EvemInfo[512];

protected:
    void FillControl(int s, const xsr::ControlBlocks& c);
    void BuildKind(BadBlockMgr& m, const XsrVariant& v, int s, int kind, const std::vector<xsr::MapEntry>& ubmp,
                   const std::vector<xsr::MapEntry>& lbmp);

    xsr::ControlBlocks m_Control[MAX_SOCKET_NUM];
    u16 m_AssignFailed = 0;  // sockets the last assignment failed
    UC* m_Page[MAX_SOCKET_NUM][kMaxKinds] = {};
    std::unique_ptr<UC[]> m_Heap;  // the page buffers when no work space is given
    std::unique_ptr<UC[]> m_Compose[MAX_SOCKET_NUM];
    std::unique_ptr<UC[]> m_Erased;
};
