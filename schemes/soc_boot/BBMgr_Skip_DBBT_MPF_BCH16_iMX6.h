// "Skip DBBT MPF BCH16 iMX6": the i.MX boot area with BCH-16 boot pages (10
// metadata bytes, 512-byte chunks each followed by its 26 ECC bytes, 6 zero
// bytes after the last), the DBBT page and its table page per socket, the
// CHIP-ID page, and up to 16 partitions of three settings skipping bad blocks
// outside the boot partitions. Many of its texts and setting names carry a
// TAB where the BCH-8 scheme's have a space.
#pragma once
#include "ImxBch16Coder.h"
#include "ImxBootArea.h"

class BBMgr_Skip_DBBT_MPF_BCH16_iMX6 : public ImxBootArea {
public:
    explicit BBMgr_Skip_DBBT_MPF_BCH16_iMX6(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const imxboot::Rule& BootRule();
    // The frame's texts and setting names of this scheme.
    static void FrameTexts(mpf::FrameRule& f);

    imxboot::Bch16Coder& m_bch16;

private:
    BBMgr_Skip_DBBT_MPF_BCH16_iMX6(BBM_CTOR_PARAMS, std::unique_ptr<imxboot::Bch16Coder> coder);
};
