// "Skip BCH4": the QMP pattern re-coded; 16 partitions, no mark descriptor.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<BBMgr_Skip_BCH4_Rule>;

BBM_REGISTER_SCHEME("Skip BCH4", 0x137, "..\\BBMgr_Skip_BCH4", &BBMgr_Skip_BCH4::Construct)
