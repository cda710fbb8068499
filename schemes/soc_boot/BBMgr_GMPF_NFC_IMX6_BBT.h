// "Generic MPF NFC IMX6 BBT": the i.MX28 table scheme with the DBBT template
// at image page "iMX DBBT Starting Page #" (S), its DBBT and table pages at
// page S mod pages per block and four pages later in each DBBT block.
#pragma once
#include "ImxBootArea.h"

class BBMgr_GMPF_NFC_IMX6_BBT : public ImxBootArea {
public:
    explicit BBMgr_GMPF_NFC_IMX6_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const imxboot::Rule& BootRule();
};
