// "Skip With 3ByteSAMECC": the QMP pattern re-coded; 16 partitions, one mark code per spare byte.
#include "BBMgr_QmpRecode.h"

template class BBMgr_QmpRecode<BBMgr_Skip_With_3ByteSAMECC_Rule>;

BBM_REGISTER_SCHEME("Skip With 3ByteSAMECC", 0x127, "..\\BBMgr_Skip_With_3ByteSAMECC",
                    &BBMgr_Skip_With_3ByteSAMECC::Construct)
