// "Generic MPF IMX27 BBT": the i.MX NFC table frame with
// a "Bbt0" main table and a "1tbB" mirror built from scratch in two blocks reserved at the device's top.
#pragma once
#include "ImxNfcTableFrame.h"

class BBMgr_GMPF_NFC_IMX27_BBT : public ImxNfcTableFrame {
public:
    explicit BBMgr_GMPF_NFC_IMX27_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const soc::Rule& TableRule();
    // The module's debug level and partition count back to their start (0).
    static void ResetModuleState();
};
