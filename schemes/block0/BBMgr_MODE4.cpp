#include "BBMgr_MODE.h"

BBM_REGISTER_SCHEME("Marlowen Mode4 style", 0x35, "..\\BBMgr_MODE4", &BBMgr_MODE4::Construct)
