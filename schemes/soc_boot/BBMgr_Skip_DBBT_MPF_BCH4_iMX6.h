// "Skip DBBT MPF BCH4 iMX6": the i.MX6 boot area with BCH-4 packed DBBT and
// table pages, the bad-block marker offset at bytes 156..157 of the image's
// FCB page.
#pragma once
#include "ImxBch4BootArea.h"

class BBMgr_Skip_DBBT_MPF_BCH4_iMX6 : public ImxBch4BootArea {
public:
    explicit BBMgr_Skip_DBBT_MPF_BCH4_iMX6(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
};
