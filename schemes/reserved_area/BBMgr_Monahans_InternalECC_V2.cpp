#include "reserved_area/BBMgr_Monahans_InternalECC_V2.h"

namespace {
constexpr nr::Variant kVariant{.file = "..\\BBMgr_Monahans_InternalECC_V2",
                               .initTrace = "BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #%dByte\n",
                               .dtorTrace = "BBMgr_Monahans_InternalECC_V2: dtor\n",
                               .code = nr::SpareCode::OnDieV2,
                               .omapBlockCnt = true};
}  // namespace

BBMgr_Monahans_InternalECC_V2::BBMgr_Monahans_InternalECC_V2(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS), m_nr(*this, kVariant) {}

BadBlockMgr* BBMgr_Monahans_InternalECC_V2::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Monahans_InternalECC_V2>(p);
}

BBM_REGISTER_SCHEME("Monahans with InternalECC V2", 0xE9, "..\\BBMgr_Monahans_InternalECC_V2",
                    &BBMgr_Monahans_InternalECC_V2::Construct)
