// "Generic MPF NFC BBT ECC" for MPC8313 NAND controllers: the QMP partition frame
// with the "Bbt0"/"1tbB" table page in the controller's layout for 512 + 16-byte
// pages, each 512 bytes protected by `Compute512_MPC8313`.
#pragma once
#include "QmpTableFrame.h"

class BBMgr_GMPF_MPC8313_ECC_BBT : public QmpTableFrame {
public:
    explicit BBMgr_GMPF_MPC8313_ECC_BBT(BBM_CTOR_PARAMS);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p);
    static const soc::Rule& TableRule();
};
