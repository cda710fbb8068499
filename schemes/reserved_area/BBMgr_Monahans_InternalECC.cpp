#include "reserved_area/BBMgr_Monahans_InternalECC.h"

namespace {
constexpr nr::Variant kVariant{.file = "..\\BBMgr_Monahans_InternalECC",
                               .initTrace = "BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #%dByte\n",
                               .dtorTrace = "BBMgr_Monahans_InternalECC: dtor\n",
                               .code = nr::SpareCode::OnDieFields};
}  // namespace

BBMgr_Monahans_InternalECC::BBMgr_Monahans_InternalECC(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_nr(*this, kVariant) {}

BadBlockMgr* BBMgr_Monahans_InternalECC::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Monahans_InternalECC>(p);
}

BBM_REGISTER_SCHEME("Monahans with InternalECC", 0xE6, "..\\BBMgr_Monahans_InternalECC",
                    &BBMgr_Monahans_InternalECC::Construct)
