#include "BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

#include "TestReset.h"

namespace {
const char* const kFile = "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT";
// Shared by every instance.
soc::ImxModuleState g_Module;
}  // namespace

const soc::Rule& BBMgr_GMPF_NFC_IMX_ECC_BBT::TableRule() {
    static const soc::Rule rule{
        kFile, "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", soc::ImxFrameRule(false), {}, {}};
    return rule;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::ResetModuleState() { g_Module = {}; }

namespace {
// A fresh load of the module starts from the state above.
const bool s_resetHook = testreset::add(&BBMgr_GMPF_NFC_IMX_ECC_BBT::ResetModuleState);
}  // namespace

BBMgr_GMPF_NFC_IMX_ECC_BBT::BBMgr_GMPF_NFC_IMX_ECC_BBT(BBM_CTOR_PARAMS)
    : ImxNfcTableFrame(BBM_CTOR_ARGS, TableRule(), false, g_Module) {}

BadBlockMgr* BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_GMPF_NFC_IMX_ECC_BBT>(p);
}

BBM_REGISTER_SCHEME("Generic MPF NFC_IMX_ECC & BBT", 0xad, kFile, &BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct)
