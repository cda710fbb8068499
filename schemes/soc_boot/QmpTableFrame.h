// The QMP partition frame of the SoC table schemes: up to sixteen "QMP
// Partition N" partitions skipped per socket, "BBT Enabled" 0 turning the last
// used one into the table partition whose good blocks take the "Bbt0" table
// (last logical block) and its "1tbB" mirror (the one before), the 64-entry
// mark descriptor, the table-style read-back protocol over page 0 of the last
// four blocks, and the table page itself: two bits per block, signature and
// version, a 3-byte controller code per 512 bytes. The partition work is the
// shared PartitionFrame's; a scheme gives its texts, its table layout and
// code, the geometry its table fits, and (for schemes that read tables back)
// its page analysis.
#pragma once
#include "BBMgr_Qualcomm.h"
#include "GeneratedPages.h"
#include "MtdBbtPage.h"
#include "PartitionFrame.h"
#include "TableReadback.h"

namespace soc {
// Where a scheme's table page keeps its fields (page byte offsets).
struct TableLayout {
    UL signatureAt = 0;  // signature, version, then `pad` bytes of 0xFF
    UL pad = 0;
    UL entriesEnd = 0;  // entries must lie below this byte
    UL eccAt = 0;       // code of chunk j at eccAt + 3j
    // The 3-byte code of page[offset .. offset + 511].
    void (*code)(const u8* page, u8* code, int offset) = nullptr;
};

// The page geometry a table layout is made for.
struct TableGeometry {
    UL mainBytes = 0, spareBytes = 0, maxBlocks = 0;
    const char* refusal = nullptr;  // 553 at Initialize with "BBT Enabled" 0 on any other
    // When set, decides instead of the three numbers whether the table fits.
    bool (*fits)(const BadBlockMgr& scheme) = nullptr;
};

struct Rule {
    const char* file;       // the file text of every raise
    const char* buildLine;  // formatted with date, time, "BBT Enabled" and the debug level
    mpf::FrameRule frame;
    TableLayout layout;
    TableGeometry geometry;
    UL minDebugLevel = 0;  // a lower "Debug Messages in Eventlog" is raised to it
};

// The frame's rule with this family's texts and checks.
mpf::FrameRule FrameRule();
}  // namespace soc

class QmpTableFrame : public BBMgr_Qualcomm {
public:
    QmpTableFrame(BBM_CTOR_PARAMS, const soc::Rule& rule);

    void Initialize() override;                                                                         // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                                // 2
    UL NumBlocksProgGet() override { return m_dev_blocks; }                                             // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                       // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;     // 7
    int BadBlocksReadNotify() override;                                                                 // 12
    int HasSpecialBBmark() override { return 1; }                                                       // 20
    US* GetSpecialBBmark() override { return m_frame.m_SpecialBBMark_p; }                               // 21
    UL GetNumBlocksPreProg() override { return 0; }                                                     // 23
    int GetPreProgBlock(UL index, UL* phys) override;                                                   // 24
    int BB_QueryStyle() override { return BBMARK_TABLE; }                                               // 29
    int BB_InitialHandleBBMark() override;                                                              // 30
    int BB_TableQueryPage(int index, int& block, int& page) override;                                   // 34
    int BB_TableAnalyzeResult(int index, US** data) override { return AnalyzeTablePage(index, data); }  // 35
    int BB_TableGetNumPages() override { return 4; }                                                    // 36
    int BB_GetBadBlockInfo(UC* info) override { return m_readback.GetBadBlockInfo(info); }              // 37
    ~QmpTableFrame() override;                                                                          // 44

    // Exchanges the bytes of each 16-bit word below `count` bytes.
    static void SwapEndianBuff(UC* buf, UL count);
    // A read-back page into dst: width 16 copies 2 x words bytes, width 8 the
    // low byte of each big-endian word (dst[i] = src[2i + 1]); width 0 is the
    // bus width, words 0 the page's words; another width raises 553.
    void Flexmemcpy(UC* dst, UC* src, UL words, UC width);
    bool IsPartitionUsed(UL p) const { return m_frame.IsPartitionUsed(p); }

    // Socket s's table page (`copy` main or mirror) into buf from its bad-block
    // list: entries, signature, the x16 swap, then the codes chunk by chunk.
    void BuildTablePage(int s, int copy, UC* buf);

    PartitionFrame m_frame;
    GeneratedPages m_pages;    // the table page buffers (m_pTablePage)
    TableReadback m_readback;  // m_pBBInfo, m_TableFoundIndex, m_TableFoundBlk
    soc::Rule m_rule;

protected:
    // The read-back's analysis of table page `index`; this frame accepts none.
    virtual int AnalyzeTablePage(int /*index*/, US** /*data*/) { return 0; }
    // 553 with the geometry's refusal when "BBT Enabled" 0 asks for a table
    // this page cannot hold.
    void CheckTableGeometry();
};
