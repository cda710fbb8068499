// The FlashFX 3.3 block-map header page (DlBlockMapPage) and the reserve that
// the FlashFX Pro 3.3 and FlashFX Tera schemes keep at the top of the part:
// replacement blocks, a header block and a next header block per socket.
//
// Header page, little-endian fields: "dBBM5.00", serial number, 12, pages per
// block (16 bits), page-size exponent, 0, R (16 bits), 0, D - R data blocks, R,
// 1, next header block (24 bits), 0, 0 (4 bytes), CRC-32 at 44 (computed with
// its own bytes zero), then one entry per reserved block P at 44 + 4 (D - P):
// 0xFFFFFFFF unused, the bad block it replaces, or its own number with bits
// 28-31 = 1 for the two header blocks.
#pragma once
#include <memory>

#include "BadBlockMgr.h"

// What the two schemes differ in, besides their header searches.
struct DlVariant {
    const char* file;  // file text of the scheme's raises
    UL maxPer1024;     // default M = D x maxPer1024 / 1024
    UL headerFromEnd;  // the header's logical block is I - headerFromEnd
    bool headerOnTop;  // the header block is searched first, the next one lies below it
};

// The members both schemes add to BadBlockMgr, and the work they share.
class DlBlockMapArea {
public:
    static constexpr UL kHeaderBytes = 48;
    static constexpr UL kHeaderFlag = 0x10000000;

    DlBlockMapArea(UL headerPhy, UL headerPhyNext);

    // M (from "BB: max allowed" or the default) and R = M + 2 into the scheme.
    void ReserveSize(BadBlockMgr& m, const DlVariant& v);
    // "Serial Number", 0 when absent.
    void SerialNumberGet(BadBlockMgr& m);
    // The base Initialize, the buffers, the messages and the block enables:
    // the whole reserve D - R .. D - 1 is left out, except the header's
    // logical block.
    void AreaInitialize(BadBlockMgr& m, const DlVariant& v);

    // Logical block of the header.
    UL HeaderLogical(const BadBlockMgr& m, const DlVariant& v) const { return m.m_img_blocks - v.headerFromEnd; }
    // True when (block, page) carries header bytes.
    bool IsHeaderPage(const BadBlockMgr& m, const DlVariant& v, UL block, UL page) const;

    // Header blocks and replacements of every socket; 1 when a failed socket
    // left the host with none (no header pages are built then).
    int HeaderBlocksAssign(BadBlockMgr& m, const DlVariant& v);
    // Replacements of socket s from the top of the reserve down; a bad block
    // above D - M keeps itself. False (after failing the socket) when one
    // would lie below the reserve; *noSocket set when the host has none left.
    bool Replacements(BadBlockMgr& m, int s, bool* noSocket);
    // The four header pages; 0.
    int Generate(BadBlockMgr& m, const DlVariant& v);
    // Slot 2 of both schemes.
    void Translate(BadBlockMgr& m, const DlVariant& v, UL block, UL* phys);
    // Slot 7 of both schemes: the image page, and on the header pages each
    // socket's page buffer with its header bytes over the main area (mode 1).
    // True on a header page.
    bool PageData(BadBlockMgr& m, const DlVariant& v, UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf,
                  ImagePageInfo& impi);

    UL m_BmpLen = 0;
    std::unique_ptr<UC[]> m_BmpBuf_p[MAX_SOCKET_NUM];
    std::unique_ptr<UC[]> m_PageBuf_p[MAX_SOCKET_NUM];
    UL m_ReservedAreaBlocks = 0;
    UL m_SerialNumber = 0;
    UL m_HeaderPhyBlock[MAX_SOCKET_NUM];
    UL m_HeaderPhyBlockNext[MAX_SOCKET_NUM];
};

namespace dlbmp {
// The N = main / 512 sector codes (bcm5892::SectorCode) of the main area of
// `page` into its spare area from byte `at` on (those that fit in it).
void SectorCodes(UC* page, UL mainBytes, UL spareBytes, UL at);
}  // namespace dlbmp
