// "Marvell Multiple Partition style": the QMP pattern re-coded; "MMP Partition %d ..."
// settings, a fixed 225-entry mark descriptor.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<MarvellMPF_Rule>;

BBM_REGISTER_SCHEME("Marvell Multiple Partition style", 0x11b, "..\\BBMgr_MarvellMPF", &MarvellMPF::Construct)
