// "Generic MPF NFC BBT ECC": "MPF MECC" with another table page for page 0
// of the last two logical blocks when "BBT Enabled" is 0 (signature at page
// bytes 2059 to 2062, version at 2063, no page code; 16-bit pages swapped only
// when job option 8 is 0), no table block programmed first and no table
// recognised at power-up.
#pragma once
#include "BBMgr_MPF_MECC.h"

class BBMgr_GMPF_BCH24_45_ECC_BBT : public BBMgr_MPF_MECC {
public:
    BBMgr_GMPF_BCH24_45_ECC_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
