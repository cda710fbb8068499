// The "NR" relocation-table engine of the Monahans schemes: a reserved area of
// N blocks [Next - N, Next) whose good blocks replace each socket's bad blocks
// (the rank-th good block counted down from Next - 1, or up from the area's
// first block), and the table page `NrRemapPage` that takes the place of the
// last page of block 0: "NR", the count and the (bad block, replacement) pairs
// over the image's page, with the member's own spare-area code.
//
// Each scheme class of the family sits on BadBlockMgr, holds one engine with
// its Variant (`m_nr`) and forwards its slots to it (NR_REMAP_SLOTS).
#pragma once
#include "BadBlockMgr.h"
#include "GeneratedPages.h"

namespace nr {

// The spare-area code of the table page.
enum class SpareCode {
    Monahans6,    // ECC_Monahans_6BYTE of each sector at spare 40 + 6k
    Atmel,        // ECC_Monahans_2_3BByte (two Compute256 codes) at spare 40 + 6k
    BootRomBch,   // CalBootRomEcc over the first 2080 bytes, reversed into spare 32..61
    OnDieFields,  // spare 16k + 8 .. 16k + 15 left 0xFF for the part's on-die code
    OnDieV2,      // Monahans6 while "OMAP ECC Block Cnt" > 0, else OnDieFields
};

struct Variant {
    const char* file;       // the file text of raised errors
    const char* initTrace;  // "...::Initialize () m_dev_word_size = #%dByte\n"
    const char* dtorTrace;
    SpareCode code;
    bool bootRom = false;          // "RBA area" settings, either direction, code always, no blank pages
    bool byteSwapSetting = false;  // "ECC Byte Swap Enable"
    bool omapBlockCnt = false;     // "OMAP ECC Block Cnt"
    bool block4015 = false;        // block 4015 must be good
};

class NrRemap {
public:
    NrRemap(BadBlockMgr& scheme, const Variant& v);
    NrRemap(const NrRemap&) = delete;
    NrRemap& operator=(const NrRemap&) = delete;

    void Initialize();                                                                                   // slot 1
    void Translate(UL block, UL* phys);                                                                  // slots 2, 45
    UL NumBlocksProg() const;                                                                            // slots 3, 4
    void PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi);  // 7
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi);                              // 8
    int BadBlocksReadNotify();                                                                           // 12
    int OnChipEccState(int block) const;                                                                 // 39
    // The destructor's part: the eight buffers back to the host, the trace.
    void Release();

    // The reserved area's first block.
    UL ReserveStart() const { return m_ReservedNextBlk - m_ReservedBlkNum; }
    bool InReserve(UL block) const { return block >= ReserveStart() && block < m_ReservedNextBlk; }
    // Replacement of socket s's list entry j (built at the last power-up).
    UL Replacement(int s, UL j) const;
    // Socket s's table was built at the last power-up.
    bool Mapped(int s) const { return m_Mapped[s]; }
    const UC* TablePage(int s) const { return m_NRPage_p[s]; }

    UL m_ReservedBlkNum;    // N
    UL m_ReservedNextBlk;   // the block just above the reserved area
    UL m_ReservedStartBlk;  // first block of the area (upward count; "Boot Rom")
    UC m_bEccUpdate = 0;
    UC m_bEccByteSwap = 0;
    UC m_bForceFF = 0;
    UC m_bReserveDown = 1;
    s32 m_OmapEccBlkCnt = 1;
    UC* m_ReplaceBlk_p[MAX_SOCKET_NUM] = {};  // N big-endian 32-bit entries each (host memory)
    UC* m_NRPage_p[MAX_SOCKET_NUM] = {};      // one page each (host memory)

private:
    // Replacements and table page of socket s; false when they do not fit the area.
    bool MapSocket(int s, UL& need);
    void BuildTable(int s);
    void PlaceCode(UC* page);
    void ReadSettings();
    void ReadBootRomSettings();

    BadBlockMgr& m_s;
    const Variant& m_v;
    bool m_Mapped[MAX_SOCKET_NUM] = {};
    GeneratedPages m_replace;
    GeneratedPages m_pages;
};

}  // namespace nr

// The slots an NR scheme class forwards to its engine `m_nr`: 1 to 4, 7, 8, 12 and 45.
#define NR_REMAP_SLOTS                                                                                        \
    void Initialize() override { m_nr.Initialize(); }                                          /* 1 */        \
    void BlockNumTranslate(UL block, UL* phys) override { BlockNumTranslate(block, phys, 0); } /* 2 */        \
    UL NumBlocksProgGet() override { return m_nr.NumBlocksProg(); }                            /* 3 */        \
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                              /* 4 */        \
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override {          \
        m_nr.PageDataGet(block, page, mode, buf, impi); /* 7 */                                               \
    }                                                                                                         \
    void PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) override {                         \
        m_nr.PageDataGetRead(block, page, buf, impi); /* 8 */                                                 \
    }                                                                                                         \
    int BadBlocksReadNotify() override { return m_nr.BadBlocksReadNotify(); }                        /* 12 */ \
    virtual void BlockNumTranslate(UL block, UL* phys, UL /*from*/) { m_nr.Translate(block, phys); } /* 45 */
