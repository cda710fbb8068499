// "TAMSOR Multiple Partition style": sixteen partitions from the "QMP
// Partition N" settings with per-partition skipping, and on every socket a
// main ("Bbt0") and a mirror ("1tbB") flash bad-block table in page 0 of the
// two highest good blocks, which the last two logical blocks stand for. A
// table page is eight 540-byte units (512 data bytes, 28 spare bytes); the
// table runs and the descriptor carry the complemented 10-bit Reed-Solomon
// code. Made for 4096 + 224-byte pages.
#pragma once
#include <memory>

#include "BBMgr_Qualcomm.h"
#include "PartitionEngine.h"

class BBMgr_TAMSOR_MPF_BBT2 : public BBMgr_Qualcomm {
public:
    static constexpr UL kUnit = 540, kUnitData = 512, kUnits = 8, kPageBytes = kUnit * kUnits;
    static constexpr UL kDescAt = 522, kDescBytes = 8, kDescCheckAt = 530, kCheckAt = 512;
    static constexpr UL kMaxBlocks = 6144;  // three table runs

    BBMgr_TAMSOR_MPF_BBT2(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);

    using BBMgr_Skip::BlockNumTranslate;                                                             // 45
    void Initialize() override;                                                                      // 1
    void BlockNumTranslate(UL block, UL* phys) override;                                             // 2
    UL NumBlocksProgGet() override;                                                                  // 3
    void PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) override;  // 7
    int BadBlocksReadNotify() override;                                                              // 12
    int HasSpecialBBmark() override { return 1; }                                                    // 20
    US* GetSpecialBBmark() override { return m_mpf.m_SpecialBBMark_p; }                              // 21
    ~BBMgr_TAMSOR_MPF_BBT2() override;                                                               // 44

    // Maps, both tables and the table locations of every socket.
    void MapBlocks();
    // Socket s's two table pages from its bad-block list, coded and (16-bit parts) swapped.
    void BuildTables(int s);

    PartitionEngine m_mpf;
    std::unique_ptr<UC[]> m_MirrorBbtPage[MAX_SOCKET_NUM], m_MainBbtPage[MAX_SOCKET_NUM];
    UL m_location_mirror[MAX_SOCKET_NUM], m_location_main[MAX_SOCKET_NUM];
    UL m_BbtBlockMirror, m_BbtBlockMain;

private:
    // An erased page with the copy's descriptor and its code.
    void ResetPage(UC* p, bool main) const;
};
