/*
 * Registers a form of BBMgr_MPF_MECC that differs just in the variant handed to the base
 * constructor.
 */
#include "BBMgr_GMPF_BCH24_45_ECC_BBT.h"

namespace {
const mecc::Variant& ThisVariant() {
    // Built on first use and kept until the program ends, so the reference stays valid for the
    // manager's lifetime.
    static const mecc::Variant v = mecc::GmpfVariant("BBMgr_GMPF_BCH24_45_ECC_BBT", "..\\BBMgr_GMPF_BCH24_45_ECC_BBT",
                                                     mecc::TablePage::Nfc, false);
    return v;
}
}  // namespace

BBMgr_GMPF_BCH24_45_ECC_BBT::BBMgr_GMPF_BCH24_45_ECC_BBT(BBM_CTOR_PARAMS)
    : BBMgr_MPF_MECC(BBM_CTOR_ARGS, ThisVariant()) {}

BadBlockMgr* BBMgr_GMPF_BCH24_45_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_GMPF_BCH24_45_ECC_BBT>(p);
}

BBM_REGISTER_SCHEME("Generic MPF NFC BBT ECC", 0x130, "..\\BBMgr_GMPF_BCH24_45_ECC_BBT",
                    &BBMgr_GMPF_BCH24_45_ECC_BBT::Construct)
