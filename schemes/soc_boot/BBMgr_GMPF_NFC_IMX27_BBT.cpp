#include "BBMgr_GMPF_NFC_IMX27_BBT.h"

namespace {
const char* const kFile = "..\\BBMgr_GMPF_NFC_IMX27_BBT";
// Shared by every instance; 0 until a lookup finds the setting.
UL g_DebugLevel = 0;
}  // namespace

const soc::Rule& BBMgr_GMPF_NFC_IMX27_BBT::TableRule() {
    static const soc::Rule rule{kFile, "BBMgr_GMPF_NFC_IMX27_BBT was built on %s %s", soc::ImxFrameRule(true), {}, {}};
    return rule;
}

void BBMgr_GMPF_NFC_IMX27_BBT::ResetModuleState() { g_DebugLevel = 0; }

BBMgr_GMPF_NFC_IMX27_BBT::BBMgr_GMPF_NFC_IMX27_BBT(BBM_CTOR_PARAMS) : ImxNfcTableFrame(BBM_CTOR_ARGS, TableRule(), true, g_DebugLevel) {}

BadBlockMgr* BBMgr_GMPF_NFC_IMX27_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_GMPF_NFC_IMX27_BBT>(p); }

BBM_REGISTER_SCHEME("Generic MPF IMX27 BBT", 0x10e, kFile, &BBMgr_GMPF_NFC_IMX27_BBT::Construct)
