// "Skip with Segger StorageLayer": plain skipping; the pages of block 0 carry
// the storage layer's 3-byte Hamming ECC of each 256-byte unit in their spare
// area, every other block is written with the part's on-die ECC on.
// 2048-byte main areas only.
#pragma once
#include "BBMgr_Skip.h"
#include "GeneratedPages.h"

class BBMgr_Segger_StorageLayer : public BBMgr_Skip {
public:
    BBMgr_Segger_StorageLayer(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    UL NumBlocksReadGet() override;                                                                  // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int QueryExpOnChipECCState(int block) override { return block == 0 ? 0 : 15; }                   // 39
    ~BBMgr_Segger_StorageLayer() override;                                                           // 44

    // The eight ECC fields of a 2048-byte page, placed in its spare area.
    void CaculateEccAndStore(UC* page);
    // 24-bit ECC of one 256-byte unit, read as 64 big-endian words.
    static u32 FS__ECC256_Calc(const UC* unit);
    static u32 _ParityToECC(u32 wordXor, u32 rowParities);
    // S0, S1, S2 of an ECC value.
    static void FS__ECC256_Store(UC* dst, u32 ecc);

    GeneratedPages m_page;  // block 0's page with the spare ECC
};
