// "NFC MPF": "Generic Multiple Partition" for parts read by an i.MX NAND flash
// controller. Only the factory mark scan differs (its own descriptor, handed
// out on every page size), and bad blocks are filled with zeros when programmed.
#pragma once
#include <memory>

#include "BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    static constexpr UL kMarkEntries = 64;

    BBMgr_NFC_ECC_Multiple_Parition(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    int FillBadBlocksWithZeros() override { return 1; }                  // 18
    int HasSpecialBBmark() override { return 1; }                        // 20
    US* GetSpecialBBmark() override { return m_pNfcSpecialMark.get(); }  // 21
    ~BBMgr_NFC_ECC_Multiple_Parition() override;                         // 44

    std::unique_ptr<US[]> m_pNfcSpecialMark;
};
