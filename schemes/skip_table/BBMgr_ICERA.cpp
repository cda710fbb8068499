#include "IceraFamily.h"

BBM_REGISTER_SCHEME("BBM ICERA", 0x98, "..\\BBMgr_ICERA", &BBMgr_ICERA::Construct)
