// "BBM_Dunmark": the QMP pattern re-coded; 256 partitions, the unused ones passed over.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<BBMgr_Dunmark_Rule>;

BBM_REGISTER_SCHEME("BBM_Dunmark", 0x109, "..\\BBMgr_Dunmark", &BBMgr_Dunmark::Construct)
