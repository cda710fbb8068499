// "BBM ICERA" and "BBM ICERA 4bit ECC": the layout an ICERA modem boots from.
// H header blocks at the start of the part (untranslated), each with a header
// page (page 0: the image's page with the boot-copy pointers, the device size
// and a checksum) and the socket's bad blocks as a bitmap (page 1); N boot
// copies of B blocks from block H, skipping bad blocks from H, with spare
// blocks up to F; then up to five file-system partitions from F, each
// skipping from its own start into its own spare blocks. Both generated pages
// carry a spare-area code over 528-byte chunks; the bitmaps are read back at
// power-up so that a re-programmed part keeps the bad blocks it was given.
//
// One class body over the differences of the two schemes; each derives
// directly from BadBlockMgr.
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"
#include "IceraPageEcc.h"
#include "TableReadback.h"

struct IceraStyle {
    const char* name;       // class name of the traces
    const char* file;       // file text of the registry and of every raise
    icera_page::Code code;  // the code of the generated pages
    bool fifthPointer;      // header bytes 56-59: the last block of boot copy 3
};

template <const IceraStyle& Style>
class BBMgr_ICERA_Family : public BadBlockMgr {
public:
    static constexpr int kParts = 5;
    static constexpr UL kChecksumAt = 0, kChecksumFrom = 4, kChecksumBytes = 56;
    static constexpr UL kDevBlocksAt = 16, kCopyAt = 20, kPointersAt = 24, kFifthPointerAt = 56;

    explicit BBMgr_ICERA_Family(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_ICERA_Family>(p); }

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override { return SkipBlocksProg(); }                                      // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int BBMDisturbBlankCheck() override { return m_dwMaxBBallowedWithinHeaderArea != 0; }            // 27
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                            // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override { return int(m_dwNumHeaderCpy); }                             // 36
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37
    ~BBMgr_ICERA_Family() override;                                                                  // 44

    // The used partition whose image blocks hold `block`, -1 if none.
    int FindFSPartition(int block);
    bool PartitionUsed(int i) { return m_FSPartStart[i] < NumBlocksProgGet() && m_FSPartDataBlks[i] != 0; }
    // The header page of header block h for socket s over the image's page:
    // the fields (pointers[k][s]: boot pointer k), then the checksum.
    void HeaderPageBuild(int s, UL h, const UC* image, const UL (*pointers)[MAX_SOCKET_NUM], int count);
    // The bitmap page of socket s: one bit per listed bad block, spare 0xFF.
    void BitmapPageBuild(int s);

    UL m_UBABlocks, m_RBABlocks, m_UBAStart;
    int m_LastTablePage;  // last bitmap page accepted by the table read, -1: none
    UL m_dwNumHeaderCpy;  // H
    UL m_dwMaxBBallowedWithinHeaderArea;
    UL m_dwBootCodeBlocks;     // B
    UL m_dwBootCodeCopies;     // N
    UL m_dwImageFSStartBlock;  // F
    UL m_FSPartStart[kParts], m_FSPartDataBlks[kParts];
    int m_FSPartBBMax[kParts];
    UL m_BootSpareBlocks;
    GeneratedPages m_HeaderPage_p, m_BitmapPage_p, m_EccPage_p;
    TableReadback m_readback;  // the bad-block information array of the bitmaps read
};

namespace icera_style {
extern const IceraStyle kIcera, kIcera4bitEcc;
}  // namespace icera_style

using BBMgr_ICERA = BBMgr_ICERA_Family<icera_style::kIcera>;
using BBMgr_ICERA_4bitECC = BBMgr_ICERA_Family<icera_style::kIcera4bitEcc>;
