// "Generic MPF NFC_IMX_ECC & BBT": the i.MX NFC table frame with
// the main "Bbt0" table alone, from the image's own table page, in the last used partition.
#pragma once
#include "ImxNfcTableFrame.h"

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public ImxNfcTableFrame {
public:
    explicit BBMgr_GMPF_NFC_IMX_ECC_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const soc::Rule& TableRule();
    // The module's debug level and partition count back to their start (0).
    static void ResetModuleState();
};
