// "Qualcomm Multiple Partition style": the QMP pattern re-coded; 16, 64 or 224 mark codes by page size.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<BBMgr_Skip_MPF_OMAP_Rule>;

BBM_REGISTER_SCHEME("Qualcomm Multiple Partition style", 0xd9, "..\\BBMgr_Skip_MPF_OMAP",
                    &BBMgr_Skip_MPF_OMAP::Construct)
