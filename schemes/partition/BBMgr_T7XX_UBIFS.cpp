// "T7XX UBIFS Style": the UBI layout with header pages copied from the header
// block at a 2112-byte stride, whatever the page size.
#include "BBMgr_UbiImageHeader.h"

template class BBMgr_UbiImageHeader<T7xxUbifsRule>;

BBM_REGISTER_SCHEME("T7XX UBIFS Style", 0x104, "..\\BBMgr_T7XX_UBIFS", &BBMgr_T7XX_UBIFS::Construct)
