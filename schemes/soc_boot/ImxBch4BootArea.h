// The i.MX6 boot area with BCH-4 packed boot pages: the image's FCB copies
// checked and written as they are, per-socket DBBT and table pages built from
// nothing and packed, and up to 16 partitions (the first two in place). The
// bad-block marker offset comes from the image's FCB page; where it lies there
// is the only difference between the schemes of this kind.
#pragma once
#include "ImxBch4PackedCoder.h"
#include "ImxBootArea.h"

class ImxBch4BootArea : public ImxBootArea {
public:
    // markerAt: the byte of image page 0 holding the offset's low byte (the high
    // one follows).
    ImxBch4BootArea(BBM_CTOR_PARAMS, const char* file, UL markerAt);
    ~ImxBch4BootArea() override;

    void Initialize() override;
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override { return BadBlockMgr::HasSpecialBBmark(); }
    US* GetSpecialBBmark() override { return BadBlockMgr::GetSpecialBBmark(); }

    // The DBBT page (built from nothing, never swapped) and the table page of
    // every socket.
    void CreateBch4Pages();

    static imxboot::Rule Bch4Rule(const char* file);

    const UL m_MarkerAt;
    UL m_BBMarkerByteOffset = 0;
    UC* m_DBBT_ImagePage0 = nullptr;
    imxboot::Bch4PackedCoder& m_bch4;

private:
    ImxBch4BootArea(BBM_CTOR_PARAMS, const char* file, UL markerAt, std::unique_ptr<imxboot::Bch4PackedCoder> coder);
};
