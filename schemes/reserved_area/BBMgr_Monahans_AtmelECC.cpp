#include "reserved_area/BBMgr_Monahans_AtmelECC.h"

namespace {
constexpr nr::Variant kVariant{.file = "..\\BBMgr_Monahans_AtmelECC",
                               .initTrace = "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
                               .dtorTrace = "BBMgr_Monahans_AtmelECC: dtor\n",
                               .code = nr::SpareCode::Atmel,
                               .byteSwapSetting = true};
}  // namespace

BBMgr_Monahans_AtmelECC::BBMgr_Monahans_AtmelECC(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_nr(*this, kVariant) {}

BadBlockMgr* BBMgr_Monahans_AtmelECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Monahans_AtmelECC>(p); }

BBM_REGISTER_SCHEME("Monahans with AtmelECC", 0xC9, "..\\BBMgr_Monahans_AtmelECC", &BBMgr_Monahans_AtmelECC::Construct)
