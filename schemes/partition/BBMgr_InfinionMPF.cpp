// "Infinion Multiple Partitions style": the QMP pattern re-coded; "IMP Partition %d ..."
// settings, a fixed 55-entry mark descriptor.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<BBMgr_InfinionMPF_Rule>;

BBM_REGISTER_SCHEME("Infinion Multiple Partitions style", 0x88, "..\\BBMgr_InfinionMPF", &BBMgr_InfinionMPF::Construct)
