// The body of the MTK RLB schemes ("MTK RLB/TF4/JM8 Style" and its V306
// revision): their settings and checks at Initialize, the block maps at
// power-up (RlbLayout) and the pages rebuilt per socket from them, in which
// the target's software finds block numbers:
//  - the header page of the first code block (eight copies of its block
//    entries, in layout mode 1 folded with the socket's ex-header);
//  - the list header, list and space pages, the mapping tables of the
//    "MFlash" partitions and the ex-header pages (layout mode 1);
//  - FMD 4: the region pattern pages; FMD 5, layout mode 1: the file-system
//    regions' mapping-table pages with the socket's replacement records.
// Every page but the list header gets a fresh spare area (MtkSpare).
//
// V306: a B-Image closes the code partitions and a U-Image may stand before
// it; the ex-header is patched where it stands while its page is built; no
// traces; the replacement records are cleared at NewDevicesNotify.
#pragma once
#include <vector>

#include "mtk/MtkSpare.h"
#include "mtk/RlbBlockMap.h"

namespace mtk {

class RlbScheme : public RlbLayout {
public:
    static constexpr UL kExHeaderBytes = 128;

    RlbScheme(BadBlockMgr& owner, const char* file, bool v306);

    // Initialize after BadBlockMgr::Initialize: settings, buffers, the image's
    // tables, the block selection and the checks.
    void Initialize();
    // The base checks, the FS limit, the maps, then (not V306) the ex-headers.
    int BadBlocksReadNotify();
    // V306, after BadBlockMgr::NewDevicesNotify: the records cleared.
    void NewDevicesNotify();
    void PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);

    // The 128 image bytes of the ex-header in image block `block` at main-area
    // offset m_ex_addr, in the byte order of an 8-bit device.
    void GetExtBlkData(UL block, std::span<u8> out) const;
    // Patches an ex-header for socket s in place.
    void MakeExHeaderPage(std::span<u8> ex, int s) const;
    // Every socket's ex-header, from the image's (block m_ex_header0).
    void MakeExHeaderPage();

    // val(b): the value a generated page records for image block b.
    UL Val(int s, u64 block) const;
    // The ex-header's pages: p1 holds its first byte, p2 the rest when it
    // crosses (p2 = p1 when it does not).
    UL ExPage1() const;
    UL ExPage2() const;

    const bool m_v306;
    s32 m_UImageIdx = -1;  // V306: a U-Image before the last B-Image

private:
    enum Kind { NONE, HEADER, LIST_HEADER, SPACE, LIST, MAP_TABLE, EX_HEADER, FS_MAP_TABLE, PATTERN };
    struct Row {
        Kind kind = NONE;
        UL arg = 0;  // the partition (MAP_TABLE) or the region (FS_MAP_TABLE, PATTERN)
    };
    Row Match(UL block, UL page) const;
    void ReadSettings();
    void Allocate();
    void ReadImageTables();
    void SelectBlocks();
    void CheckPages();

    // The page builders, on a page in the byte order of an 8-bit device.
    void HeaderPage(std::span<u8> pg, int s);
    void ListPage(std::span<u8> pg, int s) const;
    void SpacePage(std::span<u8> pg, int s) const;
    void MappingTablePage(std::span<u8> pg, int s, UL q, UL page) const;
    void ExHeaderPage(std::span<u8> pg, int s, UL block, UL page);
    void FsMappingTablePage(std::span<u8> pg, int s, UL region, UL page) const;
    void PatternPage(std::span<u8> pg, int s, UL region) const;
    void Spare(std::span<u8> pg, bool fsPage, u32 value) const;
    // The last code partition's special bit in layout mode 1 (bit 4, V306 bit 7).
    bool SpecialLast() const;
    // V306: the U-Image partition the list and space pages treat apart, or -1.
    s32 UImage(UL L) const;
    // The sockets' ex-header (not V306), or V306's shared buffer built for s.
    std::span<const u8> ExHeaderOf(int s);

    SpareLayout m_spare;
    const char* m_fileText;
};

}  // namespace mtk
