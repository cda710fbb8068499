#include "BBMgr_Dunmark_UBI.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"MTD1 Start block", "MTD2 Start block", "MTD3 Start block",
                                                  "MTD4 Start block"};

template class BBMgr_QmpRecode<BBMgr_Dunmark_UBI_Rule>;

void BBMgr_Dunmark_UBI_Rule::AfterInitialize(BBMgr_Dunmark_UBI& s) {
    struct {
        const char *name, *trace;
        UL* value;
    } const mtd[] = {{"MTD1 Start block", "m_MTD1_StartBLK=%x\n", &s.m_x.m_MTD1_StartBLK},
                     {"MTD2 Start block", "m_MTD2_StartBLK=%x\n", &s.m_x.m_MTD2_StartBLK},
                     {"MTD3 Start block", "m_MTD3_StartBLK=%x\n", &s.m_x.m_MTD3_StartBLK},
                     {"MTD4 Start block", "m_MTD4_StartBLK=%x\n", &s.m_x.m_MTD4_StartBLK}};
    for (const auto& m : mtd) {
        UL v = 0;
        if (!s.m_flashapi_p->SFValueGet(m.name, &v)) {
            *m.value = mpf::kAllOnes;
            continue;
        }
        *m.value = v;
        dbgprintf(m.trace, v);
    }
}

mpf::MapRule BBMgr_Dunmark_UBI_Rule::MapRule(BBMgr_Dunmark_UBI& s) {
    mpf::MapRule r;
    r.budgetBelowStart = s.m_x.m_MTD1_StartBLK;
    r.stopAtEnd = true;
    return r;
}

void BBMgr_Dunmark_UBI_Rule::AfterMap(BBMgr_Dunmark_UBI& s) {
    // Image blocks cut at End: the walk's block is beyond End, so at or above
    // the UBI area's start whenever End + 1 is.
    const PartitionEngine& e = s.m_mpf;
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        const UL* map = e.m_dwBlockMap[n];
        if (!map) continue;
        for (UL p = 0; p < e.Count(); ++p) {
            if (!e.IsPartitionUsed(p) || u64(e.m_PartEnd[p]) + 1 < s.m_x.m_MTD1_StartBLK) continue;
            for (u64 l = e.m_PartStart[p]; l <= e.m_PartEnd[p] && l < s.m_dev_blocks; ++l)
                if (map[l] == mpf::kAllOnes)
                    dbgprintf("UBI area: block %u of partition %d has no good block on SKT %d\n", UL(l), int(p),
                              int(BadBlockMgr::SocketNumChange(UL(n) + 1)));
        }
    }
}

void BBMgr_Dunmark_UBI_Rule::PageRange(BBMgr_Dunmark_UBI& s, UL block, UL page) {
    if (block >= s.NumBlocksProgGet() || page >= s.m_pages_per_blk) s.Raise(40, kPageLine, kFile, "");
}

BBM_REGISTER_SCHEME("BBM_Dunmark_UBI", 0x114, "..\\BBMgr_Dunmark_UBI", &BBMgr_Dunmark_UBI::Construct)
