// "Skip DBBT MPF BCH8 iMX6": the i.MX boot area with BCH-8 boot pages (10
// metadata bytes, 512-byte chunks each followed by its 13 ECC bytes), the
// DBBT page and its table page per socket, the CHIP-ID page, and up to 16
// partitions skipping bad blocks outside the boot partitions.
#pragma once
#include "ImxBootArea.h"

class BBMgr_Skip_DBBT_MPF_BCH8_iMX6 : public ImxBootArea {
public:
    explicit BBMgr_Skip_DBBT_MPF_BCH8_iMX6(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const imxboot::Rule& BootRule();
};
