// "MPF DavinCi with Bbt": "MPF MECC" with another table page for page 0 of
// the last two logical blocks when "BBT Enabled" is 0 (the image's own page
// with the socket's pairs cleared and the ten-byte Reed-Solomon code of every
// 512 bytes at 2054 + 16r), no table block programmed first and no table
// recognised at power-up.
#pragma once
#include "BBMgr_MPF_MECC.h"

class BBMgr_MPF_DaVinci_BBT : public BBMgr_MPF_MECC {
public:
    BBMgr_MPF_DaVinci_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
