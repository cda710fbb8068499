#include "IceraFamily.h"

BBM_REGISTER_SCHEME("BBM ICERA 4bit ECC", 0xF0, "..\\BBMgr_ICERA_4bitECC", &BBMgr_ICERA_4bitECC::Construct)
