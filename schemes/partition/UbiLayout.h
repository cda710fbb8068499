// The image-header UBI layout shared by the UBI partition schemes: the
// partition table the image carries in its first block (`UbiImageHeader`),
// logical numbering with the virtual free blocks of the UBI partitions, the
// program selection, per-socket maps of m_img_blocks entries, and the page
// source that puts an erase-counter header page on every free block and on
// every empty data block of a UBI partition.
//
// A scheme holds one layout and hands it its member rules: the file text and
// raise lines, where the header page of a partition comes from, and its own
// arrangements of the blocks around the header block.
//
// Vocabulary: partition i's data are logical blocks 1 + LStart .. LStart +
// LSize (logical 0 is the header block) and land on the good blocks of device
// blocks PStart .. PStart + PSize - 1 in order; a UBI partition's remaining
// good blocks are its free blocks, numbered after the real image.
#pragma once
#include <array>

#include "BadBlockMgr.h"
#include "PartitionEngine.h"
#include "Crc.h"

namespace ubi {

constexpr UL kRecords = 15;
constexpr UL kHeaderBytes = 64;

// The CRC of UBI headers: reflected 0xEDB88320, initial value all ones, no
// final inversion.
inline constexpr ecc::Crc kHeaderCrc{{32, 0x04C11DB7, 0xFFFFFFFF, true, 0}};

// The 64-byte erase-counter header in its standard order: magic "UBI#",
// version 1, erase counter 0, VID header offset 2048, data offset 4096 (all
// big-endian), the image sequence bytes `seq` as given, and the CRC of bytes
// 0 to 59 at 60, most significant byte first.
std::array<u8, kHeaderBytes> EcHeader(const u8 seq[4]);

struct Record {
    UL LStart, LSize, PStart, PSize;
};
struct Range {
    UL dwSt, dwEnd;  // free blocks dwSt .. dwEnd - 1
};

class UbiLayout;

// What sets one member apart.
struct Member {
    const char* file;       // the member's file text, on every raise
    US countLine;           // 553 "Image Error: Number of Partitions set to 0."
    US startLine, endLine;  // the two assertions on the free blocks (32)
    US mapLine;             // the assertion on a data range (32)
    // Builds partition i's header page into `page` (one page, 0xFF); null:
    // the page is copied from the image at copyStride x (i + 1) (0: the page
    // size).
    void (*buildPage)(UbiLayout& layout, UL i, UC* page) = nullptr;
    UL copyStride = 0;
    // Image pages of a UBI partition that are all 0xFF at page 0 make an
    // empty block (header page at page 0, nothing after); else no test.
    bool emptyPageTest = true;
    // Free blocks reaching past the logical blocks end there, and logical
    // block 0 takes one more on the device's last block.
    bool lastBlock = false;
    // Logical blocks from 0 deselected before the UBI partitions are selected;
    // block 0 selected again after them; the blocks after the free blocks
    // deselected.
    UL leadOut = 1;
    bool reselectBlock0 = false;
    bool deselectTail = true;
    // Device block 0 carries a page of the scheme's own: no partition may start there.
    bool block0Taken = false;
    // Runs for each socket once its map is built.
    void (*socketMapped)(UbiLayout& layout, int s) = nullptr;
};

class UbiLayout {
public:
    static constexpr UL kAllOnes = 0xFFFFFFFFu;

    UbiLayout(BadBlockMgr& owner, const Member& member);
    // Returns the maps and every page to the host.
    ~UbiLayout();
    UbiLayout(const UbiLayout&) = delete;
    UbiLayout& operator=(const UbiLayout&) = delete;

    // After the owner's BadBlockMgr::Initialize: the header, the selection,
    // the maps and the header pages.
    void Initialize();
    // After the owner's base checks passed: every socket's map.
    void MapBlocks();
    // The base checks, then the maps and a fresh empty-block state; non-zero
    // when the checks failed or no socket is left.
    int BadBlocksReadNotify();
    // phys[s] = the map entry; all ones beyond the maps or before they exist.
    void Translate(UL block, UL* phys) const;
    void PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);

    // `len` image bytes at `offset` into `dst`; fewer raise 552.
    void ReadImage(u64 offset, UC* dst, UL len);
    // Parity of every 512-byte sector of a page's main area at spare 16 i + 9
    // (BCH-4 over GF(2^14) of the sector and nine 0xFF bytes).
    void SpareBch4(UC* page) const;
    // Byte pairs exchanged over a whole page (16-bit bus order).
    void SwapPagePairs(UC* page) const;
    // One host page buffer of 0xFF; a failed allocation raises 553.
    UC* NewPage();

    // The UBI partition whose data (free: free blocks) hold logical `block`,
    // or kRecords.
    UL DataPartition(UL block) const;
    UL FreePartition(UL block) const;
    bool IsUbi(UL i) const { return i < m_records && IsUBIFS[i] == 1; }
    UL Records() const { return m_records; }
    UL PageBytes() const { return m_owner.m_page_sz_bytes; }
    UL* Map(int s) const { return m_mpf.m_dwBlockMap[s]; }
    // Socket s's map entry of logical `block`; all ones beyond the maps or before they exist.
    UL Entry(int s, UL block) const { return (Map(s) && block < m_owner.m_img_blocks) ? Map(s)[block] : kAllOnes; }
    BadBlockMgr& Owner() const { return m_owner; }

    // ---- members, named as the schemes name them ----
    Record m_PartTable[kRecords];
    Range m_Blank_info[kRecords];
    UL m_num_partitions;     // the header's count
    UL m_tot_img_blks;       // first logical block after the free blocks
    UL m_tot_real_img_blks;  // first logical block after the real image
    UL m_HeaderBlocks;
    UC IsUBIFS[kRecords];
    UL blankdatacheck, currentblocknum;
    UC m_UseLastBlock;
    UC* m_TemplatePage[kRecords + 1];  // header pages; [15] all 0xFF

private:
    void ReadHeader();
    void CheckRecords();
    void Select();
    void Raise(UL code, US line, const char* message) const;
    bool AllFF(const UC* page) const;

    BadBlockMgr& m_owner;
    Member m_member;
    PartitionEngine m_mpf;      // the maps and the walk
    UL m_records;               // records in use: those before the first with LSize 0
    bool m_socketsLeft = true;  // the host still had a socket after the last failure
};

}  // namespace ubi
