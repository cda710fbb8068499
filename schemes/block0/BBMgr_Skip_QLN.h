// "Skip QLN": plain skipping; pages inside up to eight serial-number regions
// get their chunk ECC (BCH-12 over GF(2^14) after every 1024 data bytes)
// recomputed before they are written, unless they are blank.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

class BBMgr_Skip_QLN : public BBMgr_Skip {
public:
    static constexpr int kRegions = 8;
    static constexpr UL kChunkData = 1024;
    static constexpr UL kChunkBytes = 1056;
    static constexpr UL kMsgBytes = 1033;  // data and field bytes 0-8
    static constexpr UL kEccBytes = 21;

    struct SnUpdateinfo {
        UL StartBlock, EndBlock, StartPage, EndPage;  // all ones = region off
    };

    BBMgr_Skip_QLN(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    ~BBMgr_Skip_QLN() override;                                                                      // 44

    // Rewrites the 32-byte field after every 1024 data bytes of a page.
    void SetSpareAreaValues(UC* page);
    // The field of one chunk: bytes 0-8 and 30-31 0xFF, 9-29 the parity.
    void iGenBch(const UC* data, UC* field);

    GeneratedPages m_page;   // the page handed out in place of the image page
    GeneratedPages m_chunk;  // one chunk and its message   // the page handed out in place of the image page
    UL m_n = 8432, m_k = 8264;
    UL m_Start[kRegions];
    UL m_Size[kRegions];
    SnUpdateinfo m_Sn[kRegions];

private:
    bool InRegion(const SnUpdateinfo& r, UL block, UL page) const;
};
