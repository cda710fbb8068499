#include "BBMgr_MODE.h"

BBM_REGISTER_SCHEME("Marlowen Mode5 style", 0x48, "..\\BBMgr_MODE5", &BBMgr_MODE5::Construct)
