#include "BBMgr_SKIP_MPF_OMAP_V3.h"

#include <cstdio>
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QMP Partition %d Attribute"};

template class BBMgr_QmpRecode<BBMgr_Skip_MPF_OMAP_V3_Rule>;

void BBMgr_Skip_MPF_OMAP_V3_Rule::BeforePartitions(BBMgr_Skip_MPF_OMAP_V3& s) {
    s.m_x.m_PartAttribute.assign(kPartitions, mpf::kAllOnes);
    s.m_x.m_BlockAttribute.assign(s.m_dev_blocks, 1);
}

void BBMgr_Skip_MPF_OMAP_V3_Rule::ReadMore(BBMgr_Skip_MPF_OMAP_V3& s, UL p) {
    char name[48];
    std::snprintf(name, sizeof name, "QMP Partition %d Attribute", int(p + 1));
    s.SFValueGetPrivate(name, &s.m_x.m_PartAttribute[p], kAttributeLine, kFile);
}

void BBMgr_Skip_MPF_OMAP_V3_Rule::AfterPartition(BBMgr_Skip_MPF_OMAP_V3& s, UL p) {
    const UL start = s.m_mpf.m_PartStart[p], end = s.m_mpf.m_PartEnd[p], attr = s.m_x.m_PartAttribute[p];
    if (start >= s.m_dev_blocks || attr == mpf::kAllOnes || start > end) return;
    for (u64 b = start; b <= end && b < s.m_dev_blocks; ++b) s.m_x.m_BlockAttribute[b] = attr;
}

int BBMgr_Skip_MPF_OMAP_V3_Rule::OnChipEcc(BBMgr_Skip_MPF_OMAP_V3& s, int block) {
    const auto& a = s.m_x.m_BlockAttribute;
    return block >= 0 && std::size_t(block) < a.size() && a[std::size_t(block)] == kOnDieEcc ? 0xF : 0;
}

BBM_REGISTER_SCHEME("SKIP MPF OMAP V3", 0x14e, "..\\BBMgr_SKIP_MPF_OMAP_V3", &BBMgr_Skip_MPF_OMAP_V3::Construct)
