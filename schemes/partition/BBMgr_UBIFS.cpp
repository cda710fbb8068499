// "UBIFS Multiple Partition Style": the UBI layout with header pages copied
// from the header block at a page stride, no empty-page test, and one more
// free block on the device's last block when the free blocks run past the
// logical blocks.
#include "BBMgr_UbiImageHeader.h"

template class BBMgr_UbiImageHeader<UbifsMpfRule>;

BBM_REGISTER_SCHEME("UBIFS Multiple Partition Style", 0x11a, "..\\BBMgr_UBIFS", &BBMgr_UBIFSMPF::Construct)
