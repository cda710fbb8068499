/*
 * Implements the root algorithm object: it keeps the device tables and the host interface,
 * switches the supply voltages and destroys algorithm objects by type. ProgApiPtrSet has to come
 * before Initialize, which reads the socket and compare addresses from that interface.
 */
#include "FlashAlg.h"
#include "FlashAlg64.h"
#include "LM_Phapi.h"
#include "dbg.h"

ZLAlgorithm::ZLAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : ZLAlgorithm(parms, pins, AlgorithmTypes::ALGO_BASIC, PROG_API_BASIC) {}

ZLAlgorithm::ZLAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type, PROG_API_TYPE_E apiType)
    : m_ProgAPI_p(nullptr),
      m_DevParms_p(parms),
      m_DevPins_p(pins),
      m_AlgoType(type),
      m_APIType(apiType),
      m_SktAddr{},
      m_CmpDataAddr(0),
      m_CmpMaskAddr(0) {
    dbgprintf("ZLAlgorithm Constructed\n");
}

void ZLAlgorithm::ProgApiPtrSet(ProgAPI* api) {
    m_ProgAPI_p = api;
    // The flash interface is also registered with LM_Phapi; the type comes from a virtual call, so
    // a derived class can change the choice.
    if (APITypeGet() == PROG_API_FLASH) LM_Phapi::LMRegisterAPI(api);
}

void ZLAlgorithm::Initialize() {
    // Without an interface the addresses keep the zeros set by the constructor.
    if (!m_ProgAPI_p) return;
    const u32 dev = m_ProgAPI_p->DevBaseAddrGet();
    const u32 gang = m_ProgAPI_p->GangSktBaseAddrGet();
    for (auto& a : m_SktAddr) a = {dev, gang};
    m_CmpDataAddr = m_ProgAPI_p->CmpDataAddrGet();
    m_CmpMaskAddr = m_ProgAPI_p->CmpMaskAddrGet();
    dbgprintf("ZLAlgorithm Initialized\n");
}

DEVPARMS* ZLAlgorithm::GetDevParms() { return m_DevParms_p; }
DEVPINS* ZLAlgorithm::GetDevPins() { return m_DevPins_p; }
AlgorithmTypes::ALGO_TYPE_E ZLAlgorithm::AlgoTypeGet() { return AlgorithmTypes::ALGO_TYPE_E(m_AlgoType); }
PROG_API_TYPE_E ZLAlgorithm::APITypeGet() { return PROG_API_TYPE_E(m_APIType); }

// PowerUp and PowerDown use the interface without a null check, so ProgApiPtrSet must have stored
// one first.
void ZLAlgorithm::PowerUp() {
    m_ProgAPI_p->VccSet(m_DevParms_p->voltage_vcc, 1);
    m_ProgAPI_p->VppSet(m_DevParms_p->voltage_vpp, 1);
    m_ProgAPI_p->VihSet(m_DevParms_p->voltage_vih, 1);
}

void ZLAlgorithm::PowerDown() {
    m_ProgAPI_p->VccSet(0, 1);
    m_ProgAPI_p->VppSet(0, 1);
    m_ProgAPI_p->VihSet(0, 1);
}

void ZLAlgorithm::AlgorithmDestruct(ZLAlgorithm* alg) {
    if (!alg) return;
    // Only the low 16 bits select the case, because bit 31 is the buffer flag: 0x80000005 is
    // handled as type 5.
    switch (u32(alg->AlgoTypeGet()) & 0xFFFF) {
        case 3:
        case 4:
            delete alg;  // root view's destructor, memory released
            return;
        case 5:
        case 8:
        case 9:
        case 10: {
            // The whole object starts at its paged view, before the root view.
            AlgImagePaging* obj = dynamic_cast<AlgImagePaging*>(alg);
            if (!obj) return;
            if (alg->m_AlgoType & 0x80000000u) {
                dbgprintf("ZLAlg Destruct: manual delete from LM_Phapi buffer\n");
                // This cast finds the start of the complete object, which is the address to give
                // back. It must come before the destructor call, since it needs a live object. The
                // buffer did not come from new, so destruction and release are separate steps.
                void* start = dynamic_cast<void*>(obj);
                obj->~AlgImagePaging();
                LM_Phapi::AlignedBufFree(start);
            } else {
                delete obj;
            }
            return;
        }
        case 6:
            if (AlgImagePaging* obj = dynamic_cast<AlgImagePaging*>(alg)) delete obj;
            return;
        default: return;  // nothing is destroyed
    }
}
