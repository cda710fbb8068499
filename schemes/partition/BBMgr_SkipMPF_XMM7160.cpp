#include "BBMgr_SkipMPF_XMM7160.h"

template class BBMgr_QmpRecode<BBMgr_SkipMPFXMM7160_Rule>;

int BBMgr_SkipMPFXMM7160_Rule::ReportBadBlock(BBMgr_SkipMPFXMM7160& s, US mask, UL block) {
    s.ListBadBlock(mask, block, true);
    return 0;
}

int BBMgr_SkipMPFXMM7160_Rule::Checks(BBMgr_SkipMPFXMM7160& s) { return s.BadBlockChecks(false, kChecks); }

BBM_REGISTER_SCHEME("SKip MPF XMM7160", 0x154, "..\\BBMgr_SkipMPF_XMM7160", &BBMgr_SkipMPFXMM7160::Construct)
