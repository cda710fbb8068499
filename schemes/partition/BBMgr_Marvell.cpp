// "Marvell File System": the QMP pattern re-coded; no tail behind a used partition 16, a fixed 7-entry mark descriptor.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<BBMgr_Marvell_Rule>;

BBM_REGISTER_SCHEME("Marvell File System", 0x69, "..\\BBMgr_Marvell", &BBMgr_Marvell::Construct)
