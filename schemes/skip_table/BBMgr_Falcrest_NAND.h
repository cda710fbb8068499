// "Falcrest NAND": the image at the bottom of the part, a bad image block
// replaced per socket by a good block of a reserve near the top, and the five
// highest good blocks of each socket holding three copies of a two-bit-per-
// block table (BBT) and two copies of a map of the replacements (BBM), each
// marked at the end of its first page and coded with a 3-byte Hamming ECC per
// 512 bytes in the spare area of every table page.
#pragma once
#include <vector>

#include "BadBlockMgr.h"
#include "PartitionEngine.h"

class BBMgr_Falcrest_NAND : public BadBlockMgr {
public:
    static constexpr UL kTableCopies = 5;
    static constexpr UL kMarkEntries = 64;
    static constexpr UL kEccAt = 40;  // in the spare area
    static const char* const BBM1_MARKER;
    static const char* const BBM0_MARKER;
    static const char* const BBT1_MARKER;
    static const char* const BBT0_MARKER;
    static const char* const NFI_MARKER;

    struct SktTables {
        std::vector<UC> bbt_p;  // m_BbtPages pages
        std::vector<UC> bbm_p;  // BbmPages() pages
    };

    BBMgr_Falcrest_NAND(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_marks.m_SpecialBBMark_p; }                            // 21
    ~BBMgr_Falcrest_NAND() override;                                                                 // 44
    virtual void MapTableGenerate();                                                                 // 45
    virtual UL FindReplacement(UL block, UL index, int socket);                                      // 46
    virtual void UPDATE_BBT(UL block, UC* bbt);                                                      // 47
    virtual void UPDATE_BBM(UL block, UC* bbm, UL replacement);                                      // 48
    virtual void InsertTableMarker(UL block, UC* page);                                              // 49

    void ECC_Hamming_3BYTE(const UC* data, UC* ecc, UC width) const;

    // T = image blocks - allowed bad blocks (negative when the image is smaller).
    s64 TableEnd() const { return s64(m_img_blocks) - s64(m_BlkBadMax); }
    // True when the five table copies exist (T >= 5): logical T - 5 .. T - 1.
    // Below that every block is an image block (with its replacement).
    bool HasTables() const { return TableEnd() >= s64(kTableCopies); }
    bool IsTableBlock(UL block) const {
        return HasTables() && s64(block) >= TableEnd() - s64(kTableCopies) && s64(block) < TableEnd();
    }
    // Logical blocks at or above T keep their own number.
    bool IsTailBlock(UL block) const { return HasTables() && s64(block) >= TableEnd(); }
    // Listed bad blocks up to D - M - 6 get a replacement from the reserve.
    bool HasReplacement(UL block) const { return block + kTableCopies <= m_LastBodyBlk; }
    // The first block of the reserve: D - M - 5.
    UL ReserveStart() const { return m_dev_blocks - m_BlkBadMax - kTableCopies; }
    UL BbmPages() const;
    // Socket s's physical block of logical `block`.
    UL Translate(int s, UL block) const;
    // The spare area of a table page: its ECC, and on page 0 the marker.
    void PlaceTableEcc(UC* page) const;

    std::vector<UC> m_BlankPage_p;  // one page of 0xFF
    UL m_BbtPages;
    US m_MarkerLen;
    UL m_LastBodyBlk;
    SktTables m_SktTables[MAX_SOCKET_NUM];
    PartitionEngine m_marks;  // the 64-entry mark descriptor (m_SpecialBBMark_p)
};
