// "Skip MPF unlimit BLK": the QMP pattern re-coded; the pattern unchanged.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<BBMgr_SkipMPFUnLimitBLK_Rule>;

BBM_REGISTER_SCHEME("Skip MPF unlimit BLK", 0x147, "..\\BBMgr_SkipMPF_UnlimitBLK", &BBMgr_SkipMPFUnLimitBLK::Construct)
