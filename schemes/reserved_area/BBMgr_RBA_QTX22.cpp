// "RBAQTX22": the RBAQTX25 scheme on 4096-block parts: user area 0 to 3951,
// table area 3952 to 3967, RBA the last 128 blocks.
#include "reserved_area/BBMgr_RBA_QTX25.h"

#include "dbg.h"

class BBMgrRBAQTX22 : public BBMgrRBAQTX25 {
public:
    BBMgrRBAQTX22(BBM_CTOR_PARAMS) : BBMgrRBAQTX25(BBM_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgrRBAQTX22>(p); }
    void Initialize() override { InitLayout({3952, 3952, 3968}, {261, 264, 267, 270}, "..\\BBMgr_RBA_QTX22"); }
    ~BBMgrRBAQTX22() override { dbgprintf("BBMgrRBAQTX22: dtor\n"); }
};

BBM_REGISTER_SCHEME("RBAQTX22", 0x118, "..\\BBMgr_RBA_QTX22", &BBMgrRBAQTX22::Construct)
