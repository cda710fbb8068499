#include "BBMgr_GMPF_MPC8313_ECC_BBT.h"

#include "ParityCodes.h"

namespace {
const char* const kFile = "..\\BBMgr_GMPF_MPC8313_ECC_BBT";
}

const soc::Rule& BBMgr_GMPF_MPC8313_ECC_BBT::TableRule() {
    static const soc::Rule rule{
        kFile,
        "BBMgr_GMPF_MPC8313_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d",
        soc::FrameRule(),
        // Layout M: codes from 518, signature at 523, version at 527.
        {.signatureAt = 523, .pad = 0, .entriesEnd = 518, .eccAt = 518, .code = &mpc8313::Compute512_MPC8313},
        {512, 16, 2072,
         "BBT Enabled 0 needs 512 + 16-byte pages and at most 2072 blocks: the table page does not fit this "
         "part."},
    };
    return rule;
}

BBMgr_GMPF_MPC8313_ECC_BBT::BBMgr_GMPF_MPC8313_ECC_BBT(BBM_CTOR_PARAMS) : QmpTableFrame(BBM_CTOR_ARGS, TableRule()) {}

BadBlockMgr* BBMgr_GMPF_MPC8313_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_GMPF_MPC8313_ECC_BBT>(p);
}

BBM_REGISTER_SCHEME("Generic MPF NFC BBT ECC", 0x123, kFile, &BBMgr_GMPF_MPC8313_ECC_BBT::Construct)
