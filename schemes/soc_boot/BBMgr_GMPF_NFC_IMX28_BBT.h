// "Generic MPF NFC IMX28 BBT": the i.MX boot area with BCH-8 boot pages, the
// checksummed DBBT page and the zero-filled table page per socket (pages 0
// and 4 of each DBBT block), the CHIP-ID page, and up to 16 partitions of
// Start, End and Length.
#pragma once
#include "ImxBootArea.h"

class BBMgr_GMPF_NFC_IMX28_BBT : public ImxBootArea {
public:
    explicit BBMgr_GMPF_NFC_IMX28_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const imxboot::Rule& BootRule();
};
