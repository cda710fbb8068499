#include "BBMgr_GMPF_NFC_IMX28_BBT.h"

#include "ImxBch8Coder.h"

namespace {
const char* const kFile = "..\\BBMgr_GMPF_NFC_IMX28_BBT";
// The FCB-verified flag and the generated-page counter of this file's schemes.
UL programming = 0;
UL once = 0;
}  // namespace

const imxboot::Rule& BBMgr_GMPF_NFC_IMX28_BBT::BootRule() {
    static const imxboot::Rule rule = [] {
        imxboot::Rule r;
        r.file = kFile;
        r.loadLine = "BBMgr_GMPF_NFC_IMX28_BBT::Initialize: loading %d bytes from offset %08X\n";
        r.timingLine = "BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() took %04d ms\n";
        r.format.checksummed = true;
        r.attribute = false;
        r.tableQueryAbove = 2;
        r.tablesHereAbove = 1;
        r.fcbVerified = &programming;
        r.generatedPages = &once;
        return r;
    }();
    return rule;
}

BBMgr_GMPF_NFC_IMX28_BBT::BBMgr_GMPF_NFC_IMX28_BBT(BBM_CTOR_PARAMS)
    : ImxBootArea(BBM_CTOR_ARGS, BootRule(), std::make_unique<imxboot::Bch8Coder>(*this, kFile)) {}

BadBlockMgr* BBMgr_GMPF_NFC_IMX28_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_GMPF_NFC_IMX28_BBT>(p);
}

BBM_REGISTER_SCHEME("Generic MPF NFC IMX28 BBT", 0x119, kFile, &BBMgr_GMPF_NFC_IMX28_BBT::Construct)
