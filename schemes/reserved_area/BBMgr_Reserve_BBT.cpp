#include "reserved_area/BBMgr_Reserve_BBT.h"

namespace {
constexpr nr::Variant kVariant{.file = "..\\BBMgr_Reserve_BBT",
                               .initTrace = "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
                               .dtorTrace = "BBMgr_Monahans_AtmelECC: dtor\n",
                               .code = nr::SpareCode::Monahans6,
                               .block4015 = true};
}  // namespace

BBMgr_Reserve_BBT::BBMgr_Reserve_BBT(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_nr(*this, kVariant) {}

BadBlockMgr* BBMgr_Reserve_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Reserve_BBT>(p); }

BBM_REGISTER_SCHEME("BBM_Reserve_BBT", 0x11E, "..\\BBMgr_Reserve_BBT", &BBMgr_Reserve_BBT::Construct)
