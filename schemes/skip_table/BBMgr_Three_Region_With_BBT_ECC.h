// "Three Region With BBT and ECC": 1024 blocks of 2048 + 128-byte pages with at
// most 20 bad blocks. BOOT blocks 0-31 stay in place (left unwritten where bad),
// program blocks 32 .. 31 + N take replacements from block 1023 down, the gap
// up to 1001 carries nothing, and logical 1002 and 1003 (skipped upward from
// physical 1002) hold each socket's remap page with two BCH-16 fields.
#pragma once
#include "BadBlockMgr.h"

class BBMgr_ThreeRegionWithBBTECC : public BadBlockMgr {
public:
    static constexpr UL kBootBlocks = 32;
    static constexpr UL kTableBlock = 1002;
    static constexpr UL kDefaultProgBlocks = 943;
    // Program blocks beyond this run into the table blocks.
    static constexpr UL kMaxProgBlocks = kTableBlock - kBootBlocks;
    static constexpr UL kCountAt = 16, kEntriesAt = 20, kBootWordsAt = 188;
    static constexpr UL kSector1 = 1052, kParity0At = 1024, kParity1At = 2084, kParityBytes = 28;
    static constexpr UL kAddrBase = 0xA4000000u, kBlockBytes = 0x20000u;

    BBMgr_ThreeRegionWithBBTECC(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    void ResetVariantBeforeBBScan() override;                                                        // 22
    int BBMDisturbBlankCheck() override { return 1; }                                                // 27
    ~BBMgr_ThreeRegionWithBBTECC() override;                                                         // 44

    // Builds socket s's map and remap entries.
    void MapBlocks(int s);
    static void ECC_Calculate(const UC* data, UC* parity);

    UL m_ProgRegionBlocks = kDefaultProgBlocks;
    UC* m_TablePage_p[MAX_SOCKET_NUM] = {};
    UL* m_BlockMap[MAX_SOCKET_NUM] = {};
    UL m_NextSpareBlk[MAX_SOCKET_NUM] = {};

private:
    bool Listed(int s, UL block) const;
    void FreeBuffers();
};
