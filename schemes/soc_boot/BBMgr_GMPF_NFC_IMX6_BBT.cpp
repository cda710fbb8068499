#include "BBMgr_GMPF_NFC_IMX6_BBT.h"

#include "BBMgr_GMPF_NFC_IMX28_BBT.h"
#include "ImxBch8Coder.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"iMX DBBT Starting Page #"};

namespace {
const char* const kFile = "..\\BBMgr_GMPF_NFC_IMX6_BBT";
// The FCB-verified flag and the generated-page counter of this file's schemes.
UL programming_imx6 = 0;
UL once_imx6 = 0;
}  // namespace

const imxboot::Rule& BBMgr_GMPF_NFC_IMX6_BBT::BootRule() {
    static const imxboot::Rule rule = [] {
        imxboot::Rule r = BBMgr_GMPF_NFC_IMX28_BBT::BootRule();
        r.file = kFile;
        r.buildLine = "BBMgr_IMX6/iMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d";
        r.loadLine = "BBMgr_GMPF_NFC_IMX6_BBT::Initialize: loading %d bytes from offset %08X\n";
        r.timingLine = "BBMgr_GMPF_NFC_IMX6_BBT::CreateDBBTPage() took %04d ms\n";
        r.dtorLine = "IMX6 dtor %x";
        r.ctorLine = "GMPF_NFC_IMX6_BBT: ctor\n";
        r.startPageSetting = "iMX DBBT Starting Page #";
        r.fcbVerified = &programming_imx6;
        r.generatedPages = &once_imx6;
        return r;
    }();
    return rule;
}

BBMgr_GMPF_NFC_IMX6_BBT::BBMgr_GMPF_NFC_IMX6_BBT(BBM_CTOR_PARAMS)
    : ImxBootArea(BBM_CTOR_ARGS, BootRule(), std::make_unique<imxboot::Bch8Coder>(*this, kFile)) {}

BadBlockMgr* BBMgr_GMPF_NFC_IMX6_BBT::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_GMPF_NFC_IMX6_BBT>(p); }

BBM_REGISTER_SCHEME("Generic MPF NFC IMX6 BBT", 0x146, kFile, &BBMgr_GMPF_NFC_IMX6_BBT::Construct)
