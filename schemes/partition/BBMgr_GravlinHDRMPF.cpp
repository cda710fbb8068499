// "Gravlin Multiple Partition style": the QMP pattern re-coded; one mark code per spare byte on every page size.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<BBMgr_GravlinHDRMPF_Rule>;

BBM_REGISTER_SCHEME("Gravlin Multiple Partition style", 0x9a, "..\\BBMgr_GravlinHDRMPF",
                    &BBMgr_GravlinHDRMPF::Construct)
