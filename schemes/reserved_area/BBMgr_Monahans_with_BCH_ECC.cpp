#include "reserved_area/BBMgr_Monahans_with_BCH_ECC.h"

namespace {
constexpr nr::Variant kVariant{.file = "..\\BBMgr_Monahans_with_BCH_ECC",
                               .initTrace = "BBMgr_Monahans::Initialize () m_dev_word_size = #%dByte\n",
                               .dtorTrace = "BBMgr_Monahans: dtor\n",
                               .code = nr::SpareCode::BootRomBch};
}  // namespace

BBMgr_Monahans_with_BCH_ECC::BBMgr_Monahans_with_BCH_ECC(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_nr(*this, kVariant) {}

BadBlockMgr* BBMgr_Monahans_with_BCH_ECC::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Monahans_with_BCH_ECC>(p);
}

BBM_REGISTER_SCHEME("Monahans with BCH ECC", 0xF8, "..\\BBMgr_Monahans_with_BCH_ECC",
                    &BBMgr_Monahans_with_BCH_ECC::Construct)
