// "QOB File System for VRM3B9": the image over each socket's good blocks in
// order; blocks 0 and 1 (the file system's MBBS and IFBS blocks) must be good.
// The factory mark is described to the scan by a descriptor: spare words 0, 1
// and 5 compared on their low byte.
#pragma once
#include <vector>

#include "BadBlockMgr.h"
#include "PartitionEngine.h"

class BBMgr_QOB_VRM3B9 : public BadBlockMgr {
public:
    BBMgr_QOB_VRM3B9(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override { return SkipBlocksProg(); }                                      // 3
    UL NumBlocksReadGet() override { return NumBlocksProgGet(); }                                    // 4
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_Marks.m_SpecialBBMark_p; }                            // 21
    ~BBMgr_QOB_VRM3B9() override;                                                                    // 44

    // The descriptor (m_SpecialMark_p), 18 bytes of host memory: an engine of
    // no partitions holds it and returns it with the scheme.
    PartitionEngine m_Marks;
    std::vector<UC> m_FEPage;  // one page of 0xFE (read by no operation)
    std::vector<UC> m_FFPage;  // one page of 0xFF (read by no operation)
};
