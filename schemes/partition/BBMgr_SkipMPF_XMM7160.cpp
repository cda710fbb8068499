#include "BBMgr_SkipMPF_XMM7160.h"

template class BBMgr_QmpRecode<BBMgr_SkipMPFXMM7160_Rule>;

int BBMgr_SkipMPFXMM7160_Rule::ReportBadBlock(BBMgr_SkipMPFXMM7160& s, US mask, UL block) {
    if (block == 0) s.m_x.block0Bad = US(s.m_x.block0Bad | (mask & 0xF));
    s.ListBadBlock(mask, block, true);
    return 0;
}

void BBMgr_SkipMPFXMM7160_Rule::PageHanded(BBMgr_SkipMPFXMM7160& s, UL block, BadBlockMgr::DATA_MODE_E& mode,
                                           UC** buf) {
    if (!s.m_x.block0Bad) return;
    UL phys[MAX_SOCKET_NUM];
    s.m_mpf.Translate(block, phys);
    for (int n = 0; n < MAX_SOCKET_NUM; ++n) {
        if (phys[n] != 0 || !(s.m_x.block0Bad & (1u << n))) continue;
        buf[n] = nullptr;
        mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    }
}

int BBMgr_SkipMPFXMM7160_Rule::Checks(BBMgr_SkipMPFXMM7160& s) { return s.BadBlockChecks(false, kChecks); }

BBM_REGISTER_SCHEME("SKip MPF XMM7160", 0x154, "..\\BBMgr_SkipMPF_XMM7160", &BBMgr_SkipMPFXMM7160::Construct)
