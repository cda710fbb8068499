#include "reserved_area/BBMgr_Monahans.h"

namespace {
constexpr nr::Variant kVariant{.file = "..\\BBMgr_Monahans",
                               .initTrace = "BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n",
                               .dtorTrace = "BBMgr_Monahans: dtor\n",
                               .code = nr::SpareCode::Monahans6};
}  // namespace

BBMgr_Monahans::BBMgr_Monahans(BBM_CTOR_PARAMS) : BadBlockMgr(BBM_CTOR_ARGS), m_nr(*this, kVariant) {}

BadBlockMgr* BBMgr_Monahans::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Monahans>(p); }

BBM_REGISTER_SCHEME("Monahans BBM", 0x6C, "..\\BBMgr_Monahans", &BBMgr_Monahans::Construct)
