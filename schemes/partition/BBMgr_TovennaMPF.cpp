// "Tovenna Multiple Partition style": the QMP pattern re-coded; a 64-entry mark descriptor.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<BBMgr_TovennaMPF_Rule>;

BBM_REGISTER_SCHEME("Tovenna Multiple Partition style", 0xbe, "..\\BBMgr_TovennaMPF", &BBMgr_TovennaMPF::Construct)
