#include "BBMgr_GMPF_Xilinx_ECC_BBT.h"

#include "ParityCodes.h"

namespace {
const char* const kFile = "..\\BBMgr_GMPF_Xilinx_ECC_BBT";
}

const soc::Rule& BBMgr_GMPF_Xilinx_ECC_BBT::TableRule() {
    static const soc::Rule rule{
        kFile,
        "BBMgr_GMPF_Xilinx_ECC_BBT was built on %s %s    Bbt-P?:%d dbg:%d",
        soc::FrameRule(),
        // Layout X: signature at 2056, version, 0xFF 0xFF; codes from 2100.
        {.signatureAt = 2056, .pad = 2, .entriesEnd = 2056, .eccAt = 2100, .code = &xilinx::Compute512_Xil},
        {2048, 64, 8224,
         "BBT Enabled 0 needs 2048 + 64-byte pages and at most 8224 blocks: the table page does not fit this "
         "part."},
    };
    return rule;
}

BBMgr_GMPF_Xilinx_ECC_BBT::BBMgr_GMPF_Xilinx_ECC_BBT(BBM_CTOR_PARAMS) : QmpTableFrame(BBM_CTOR_ARGS, TableRule()) {}

BadBlockMgr* BBMgr_GMPF_Xilinx_ECC_BBT::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_GMPF_Xilinx_ECC_BBT>(p);
}

BBM_REGISTER_SCHEME("Generic MPF NFC BBT ECC", 0x121, kFile, &BBMgr_GMPF_Xilinx_ECC_BBT::Construct)
