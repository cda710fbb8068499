// "MPF MECC": the partition frame; with "BBT Enabled" 0 the last used
// partition holds the flash bad-block table ("Bbt0" in page 0 of the last
// logical block, the "1tbB" mirror in the one before) in 528-byte sectors with
// the nine-byte Reed-Solomon code on sectors 0 and 1, and the table style
// reads page 0 of the last four blocks back at power-up. "Generic MPF NFC BBT
// ECC" and "MPF DavinCi with Bbt" are the same scheme with another table page
// and no read-back (a Variant of this class).
#pragma once
#include "BBMgr_Qualcomm.h"
#include "GeneratedPages.h"
#include "PartitionFrame.h"
#include "TableReadback.h"

namespace mecc {
// What a scheme of this kind hands out for page 0 of the two table blocks.
enum class TablePage {
    Interleaved,  // MECC: 528-byte sectors, descriptor at 512, RS9 on sectors 0 and 1
    Nfc,          // signature at 2059, version at 2063, no code; swapped only with job option 8 at 0
    DaVinci,      // the image's page, pairs cleared, RS10 per 512 bytes at 2054 + 16r
};
struct Variant {
    const char* className;  // the "built on" line
    const char* file;       // file text of the raises
    TablePage page;
    mpf::FrameRule frame;
};
const Variant& MeccVariant();
// "Generic MPF NFC BBT ECC" and "MPF DavinCi with Bbt": "--> Not used" for a
// listed block the map leaves in place; the partition trace always, or only
// with debug messages on.
Variant GmpfVariant(const char* className, const char* file, TablePage page, bool traceNeedsDebug);
}  // namespace mecc

class BBMgr_MPF_MECC : public BBMgr_Qualcomm {
public:
    BBMgr_MPF_MECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override;                                                                 // 20
    US* GetSpecialBBmark() override;                                                                 // 21
    UL GetNumBlocksPreProg() override;                                                               // 23
    int GetPreProgBlock(UL index, UL* phys) override;                                                // 24
    int BB_QueryStyle() override;                                                                    // 29
    int BB_InitialHandleBBMark() override;                                                           // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                // 34
    int BB_TableAnalyzeResult(int index, US** data) override;                                        // 35
    int BB_TableGetNumPages() override;                                                              // 36
    int BB_GetBadBlockInfo(UC* info) override;                                                       // 37
    ~BBMgr_MPF_MECC() override;                                                                      // 44

    // Swaps the two bytes of every 16-bit word of `length` bytes.
    static void SwapEndianBuff(UC* page, UL length);
    // Words by width: 16 copies them, 8 takes each word's low byte (its
    // second byte, big-endian); 0 = the bus width, words 0 = main plus spare.
    void Flexmemcpy(UC* dst, UC* src, UL words, UC width);

    const mecc::Variant& m_variant;
    PartitionFrame m_frame;
    GeneratedPages m_pages;  // m_TablePage_p[4]: table pages, and the read-back copies
    TableReadback m_readback;

protected:
    BBMgr_MPF_MECC(BBM_CTOR_PARAMS, const mecc::Variant& variant);

private:
    void BuildInterleaved(int s, UL block, UC* p);
    void BuildNfc(int s, UL block, UC* p);
    void BuildDaVinci(int s, UL block, UC* p);
    // Clears socket s's listed pairs at `layout` with the per-block line at `level`.
    void ClearPairs(int s, UL block, UC* p, const MtdBbtPage::Layout& layout, UL level);
    bool OnePageGeometry() const;
    // With "BBT Enabled" 0: socket s's mirror block left out where it cannot take the mirror.
    void WithholdMirror(int s, UL* map);
};
