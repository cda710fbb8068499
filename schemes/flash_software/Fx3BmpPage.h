// The FlashFX 3 reserve at the top of the part and its block map page
// (Fx3BmpPage), shared by "Datalight FlashFX Pro 3.0", its MarvelECC and TI
// X-Loader sisters and the FlashFX Pro 4.1 schemes.
//
// Data blocks keep their numbers; a data block bad on a socket is replaced, on
// that socket, by a good reserved block. Logical blocks D and D + 1 are the two
// map copies, placed per socket on two adjacent good reserved blocks.
//
// Map: one u32 per reserved block counted from the top (entry k describes
// block N - 1 - k): 0xFFFFFFFF free, 0x7FFFFFFE bad, 0x7FFFFFFF map copy,
// otherwise the data block it replaces (with the scheme's own flag or parity).
//
// Page (little-endian fields): signature DB C0 95 77 7A 5C F7 2C, the first
// reserved block (bit 31 odd parity), the block-size value (bit 15 odd parity),
// the copy marker 0000 / FFFF, the first two fields again, the page-size field
// (512 or 2048), FFFF, the reserve (bit 15 odd parity) twice, FFFF, then the
// map from byte 32; the spare area 0xFF. On a 16-bit bus the bytes of every
// 16-bit word are exchanged in the buffer.
#pragma once
#include <functional>
#include <memory>

#include "BadBlockMgr.h"
#include "PartitionEngine.h"

namespace fx3 {
constexpr u32 kFree = 0xFFFFFFFFu;
constexpr u32 kBad = 0x7FFFFFFEu;
constexpr u32 kCopy = 0x7FFFFFFFu;
constexpr u32 kReplaces = 0x80000000u;
constexpr UL kHeaderBytes = 32;
constexpr UL kNoBlock = 0xFFFFFFFFu;

// The header's three values before their parity bits.
struct Header {
    u32 first;      // first reserved block
    u32 blockSize;  // block-size code or words per block
    u32 reserve;    // reserved blocks
};

// M x P replaced by its base-2 logarithm for 32 KiB .. 2 MiB, else M x P.
u32 BlockSizeCode(u32 blockBytes);
// The largest listed count a map page of `mainBytes` bytes takes (118, 502,
// 1014), 0 for other page sizes.
UL MapTableLimit(UL mainBytes);
}  // namespace fx3

// The members these schemes add to BadBlockMgr, and the steps they share.
class Fx3BlockMapArea {
public:
    Fx3BlockMapArea(BadBlockMgr& owner, const char* file);
    ~Fx3BlockMapArea();
    Fx3BlockMapArea(const Fx3BlockMapArea&) = delete;
    Fx3BlockMapArea& operator=(const Fx3BlockMapArea&) = delete;

    // Parity bit at `bit` (odd number of ones in mode 1); 553 "parity bit
    // location invalid" for a position outside the value.
    void InsertParityBit(u16& value, int mode, int bit);
    void InsertParityBit(u32& value, int mode, int bit);

    // Initialize's shared steps for a reserve of R blocks: the page buffers,
    // the sizes, the checks of image and reserve, logical blocks D and D + 1
    // selected (committed when `commit`).
    void AreaInitialize(UL reserve, bool commit);
    // Initialize of the FlashFX 3.0 schemes: R = N x 24 / 1024 as the bad-block
    // maximum, the base Initialize, the area, the mark descriptor and the
    // "Max user data size" line.
    void InitializeV3();
    // The 16-bit bus's mark descriptor (3, 0, 3, 0, 0, 0, end), once.
    void MarkDescriptorMake();
    US* MarkDescriptor() const { return m_marks.m_SpecialBBMark_p; }

    // Map entries of one page: (M - 32) / 4.
    UL MapEntries() const;
    // Clears socket s's map state (no map blocks, no replacements) before it
    // is built anew.
    void SocketReset(int s);
    // The listed-count checks of socket s (more than the bad-block maximum or
    // R - 2, more than the map page holds): each posts its line and fails the
    // socket. True when the socket passed.
    bool SocketChecks(int s, UL maxListed, bool& noSocket);
    // Posts "Reserved block array too small, need:%d blocks on DUT%d \n" and
    // fails socket s; noSocket set when the host has none left.
    void ReserveTooSmall(int s, bool& noSocket);
    // Fails socket s for operation 6; noSocket set when none is left.
    void SocketFail(int s, bool& noSocket);

    // The strict top-down fill: reserved bad blocks met at the top (a good
    // block right above a bad one is given up with it), the map pair, then each
    // listed bad block from `dataFrom` below the reserve replaced in list order
    // by the next good reserved block, whose entry is value(block). False when
    // the fill would leave the reserve or the map (nothing assigned beyond).
    bool TopDownFill(int s, u32* map, UL entries, UL dataFrom, const std::function<u32(UL)>& value);
    // Slot 45 of the top-down schemes: for each socket that passes the checks,
    // the fill (failing the socket when it leaves the reserve), both pages and
    // decorate(s). 1 when a failed socket left the host with none.
    int GenerateTopDown(u32* map, UL entries, const fx3::Header& h, UL dataFrom, const std::function<u32(UL)>& value,
                        const std::function<void(int)>& decorate);
    // Both copies of socket s's map page from `map` (`entries` of them, the
    // rest free).
    void BuildPages(int s, const fx3::Header& h, const u32* map, UL entries);

    // Slot 2: D and D + 1 to the socket's map blocks, any other block to its
    // replacement where listed.
    void Translate(UL block, UL* phys) const;
    // Slot 7: image data below D; on page 0 of D / D + 1 each socket's map
    // page (mode 1), on their other pages the blank page. True on a map page 0.
    bool PageData(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);
    // Slot 5 / 6.
    UL ProgWords(UL block) const;
    UL ReadWords() const;
    // Whether logical block is one of the two map copies.
    bool IsMapBlock(UL block) const { return block - m_DataBlocks < 2; }

    // ---- members, named as the schemes name them ----
    UL m_RbaStart = 0;
    UL m_RbaBlocks = 0;
    UL m_DataBlocks = 0;
    UL m_PageLen = 0;
    std::unique_ptr<UC[]> m_BmpPage_p[MAX_SOCKET_NUM][2];
    std::unique_ptr<UC[]> m_BlankPage_p;
    UL m_LastBlock;
    UL m_BmpBlock[MAX_SOCKET_NUM] = {};

protected:
    void AreaRaise(UL code, US line, const char* message) const;
    // The socket's list entry of `block`, or null.
    BB_LIST_ENTRY* Listed(int s, UL block) const;

    BadBlockMgr& m_owner;
    const char* m_file;
    PartitionEngine m_marks;  // the mark descriptor (m_SpecialBBMark_p)
};
