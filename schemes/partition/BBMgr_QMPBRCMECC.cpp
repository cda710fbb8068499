#include "BBMgr_QMPBRCMECC.h"

#include "dbg.h"

BBMgr_QMP_BRCM_ECC::BBMgr_QMP_BRCM_ECC(BBM_CTOR_PARAMS) : BBMgr_QualcommMPF(BBM_CTOR_ARGS) {
    dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
}

BadBlockMgr* BBMgr_QMP_BRCM_ECC::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_QMP_BRCM_ECC>(p); }

void BBMgr_QMP_BRCM_ECC::Initialize() {
    dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
}

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }

BBM_REGISTER_SCHEME("QMP with BRCM ECC", 0xe7, "..\\BBMgr_QMPBRCMECC", &BBMgr_QMP_BRCM_ECC::Construct)
