/*
 * Provides default behaviour for flash algorithm classes: it stores the sector list and
 * programming interface, applies parameter overrides from settings, and answers operations without
 * an implementation by raising exception 33. ProgApiPtrSet has to come before Initialize, which
 * skips the overrides when no interface is set. The stubs go through NotSupported with their own
 * line and file name, then return a fixed value in case the raise comes back. FlashAlg64 repeats
 * the stubs under its own file name and adds versions that take an image page.
 */
#include "FlashAlg.h"

#include "FlashAlg64.h"
#include "LM_Phapi.h"
#include "SettingNames.h"

// These two names go into the exception beside the line number, so a report shows which class's
// stub was reached.
static const char* const kFlashAlgFile = "include\\FlashAlg";
static const char* const kFlashAlg64File = "include\\FlashAlg64";

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : FlashAlg(parms, pins, sectors, AlgorithmTypes::ALGO_FLASH, PROG_API_FLASH) {}

// The interface pointer starts null and stays so until ProgApiPtrSet, so code that runs earlier
// has to test it.
FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, AlgorithmTypes::ALGO_TYPE_E type,
                   PROG_API_TYPE_E apiType)
    : ZLAlgorithm(parms, pins, type, apiType), m_flashapi_p(nullptr), m_DevSectors_p(sectors) {}

// The base class and this class each keep the pointer; setting only one would leave the other half
// without an interface.
void FlashAlg::ProgApiPtrSet(ProgAPI* api) {
    ZLAlgorithm::ProgApiPtrSet(api);
    m_flashapi_p = api;
}

// One parameter that a setting can replace: the setting's name, and the place and size of the
// field inside DEVPARMS.
struct SfspcfyField {
    const char* name;
    std::size_t offset;
    int width;  // bytes
};

// clang-format off
#define SF16(f) {"SFSPCFY: " #f, offsetof(DEVPARMS, f), 2}
// Name and offset come from the same token, so they cannot drift apart: SF16(device_id) gives
// "SFSPCFY: device_id". The width is given by the macro chosen and must match the field, or the
// store would miss part of it or run into its neighbour.
#define SF32(f) {"SFSPCFY: " #f, offsetof(DEVPARMS, f), 4}
// clang-format on
static const SfspcfyField kOverrides[] = {
    SF16(manufacturer_id),  SF16(device_id),        SF16(voltage_vcc),      SF16(voltage_vpp),
    SF16(voltage_vih),      SF16(voltage_ref),      SF32(reserved1),        SF32(reserved2),
    SF32(reserved3),        SF32(reserved4),        SF16(voltage_vcc_high), SF16(voltage_vpp_high),
    SF16(voltage_vih_high), SF16(voltage_vcc_low),  SF16(voltage_vpp_low),  SF16(voltage_vih_low),
    SF16(voltage_vcc_prog), SF16(voltage_vpp_prog), SF16(voltage_vih_prog),
};
#undef SF16
#undef SF32

// The override names, as the settings looked up here.
static const bool kOverridesDeclared = [] {
    // The bool exists only so that its initialiser runs this loop during static initialisation. A
    // new row in kOverrides is declared with no further change.
    for (const SfspcfyField& f : kOverrides) setting_names::Declare{f.name};
    return true;
}();

// Tries every row, since several settings may be present at once, and returns whether at least one
// was found. parms must point to a writable DEVPARMS.
bool ApplySFSPCFYOverrides(FlashProgAPI* api, DEVPARMS* parms) {
    bool found = false;
    u32 value = 0xA5A51234;
    for (const auto& f : kOverrides) {
        // A setting that is not found leaves its field with the value it had.
        if (!api->SFValueGet(f.name, &value)) continue;
        found = true;
        u8* field = reinterpret_cast<u8*>(parms) + f.offset;
        // A two-byte field takes the low 16 bits: 0x00012345 is stored as 0x2345.
        if (f.width == 2) *reinterpret_cast<u16*>(field) = u16(value);
        else *reinterpret_cast<u32*>(field) = value;
    }
    return found;
}

void FlashAlg::Initialize() {
    ZLAlgorithm::Initialize();
    // Without an interface there is nowhere to look up settings or post events, so the parameters
    // stay as they are.
    if (!m_flashapi_p) return;
    m_flashapi_p->EvtLogPost("FlashAlg:Initialize()\n");
    // The values are written into the parameter block itself, so later readers of m_DevParms_p see
    // them.
    if (ApplySFSPCFYOverrides(m_flashapi_p, m_DevParms_p))
        m_flashapi_p->EvtLogPost("FlashAlg:Initialize(), some SFSPCFY value found\n");
}

// Callers pass __LINE__ because expanding it here would report this helper instead of the stub.
// Without an interface on the object, the raise goes through LM_Phapi.
void FlashAlg::NotSupported(u16 line, const char* file) {
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(33, line, file, nullptr);
    else LM_Phapi::ExceptionThrow(33, line, file, nullptr);
}

void FlashAlg::PowerUp() { NotSupported(__LINE__, kFlashAlgFile); }
void FlashAlg::PowerDown() { NotSupported(__LINE__, kFlashAlgFile); }
int FlashAlg::IDCheck() {
    NotSupported(__LINE__, kFlashAlgFile);
    // Reached only if the raise returns. The identity, Function, Op and block stubs give 0; the
    // other stubs with a result give 2.
    return 0;
}
int FlashAlg::BlankCheck() {
    NotSupported(__LINE__, kFlashAlgFile);
    return 2;
}
int FlashAlg::Erase() {
    NotSupported(__LINE__, kFlashAlgFile);
    return 2;
}
int FlashAlg::Program() {
    NotSupported(__LINE__, kFlashAlgFile);
    return 2;
}
int FlashAlg::Protect() {
    NotSupported(__LINE__, kFlashAlgFile);
    return 2;
}
int FlashAlg::Verify() {
    NotSupported(__LINE__, kFlashAlgFile);
    return 2;
}
// Null for an object built through FlashAlg64, whose constructor passes no sector list.
DEVSECTORS* FlashAlg::GetDevSectors() { return m_DevSectors_p; }
// Read from the parameter block on each call, so it needs a valid m_DevParms_p.
u32 FlashAlg::GetNumSectors() { return m_DevParms_p->num_sectors; }
int FlashAlg::Read() {
    NotSupported(__LINE__, kFlashAlgFile);
    return 2;
}
// The arguments are unnamed because the stub ignores them.
int FlashAlg::Function1(void*, int) {
    NotSupported(__LINE__, kFlashAlgFile);
    return 0;
}
int FlashAlg::Function2(void*, int) {
    NotSupported(__LINE__, kFlashAlgFile);
    return 0;
}
int FlashAlg::Function3(void*, int) {
    NotSupported(__LINE__, kFlashAlgFile);
    return 0;
}
int FlashAlg::Op1(void*, int) {
    NotSupported(__LINE__, kFlashAlgFile);
    return 0;
}
int FlashAlg::Op2(void*, int) {
    NotSupported(__LINE__, kFlashAlgFile);
    return 0;
}
int FlashAlg::Op3(void*, int) {
    NotSupported(__LINE__, kFlashAlgFile);
    return 0;
}
int FlashAlg::EraseBlock(int) {
    NotSupported(__LINE__, kFlashAlgFile);
    return 0;
}
int FlashAlg::ProgramBlock(int) {
    NotSupported(__LINE__, kFlashAlgFile);
    return 0;
}
int FlashAlg::ProtectBlock(int) {
    NotSupported(__LINE__, kFlashAlgFile);
    return 0;
}

// ---- AlgImagePaging and FlashAlg64 ----

bool AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) {
    // Cleared for the paging query too, so the answer lies in the return value alone; out may be
    // null.
    if (out) *out = nullptr;
    return q == AlgorithmTypes::ALG_QUERY_PAGING;
}

// The sector groups go to the Alg64 base and FlashAlg gets a null sector list. The caller picks
// the algorithm type, but the interface type is fixed.
FlashAlg64::FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, AlgorithmTypes::ALGO_TYPE_E type)
    : FlashAlg(parms, pins, nullptr, type, PROG_API_FLASH), Alg64(groups, nullptr) {}

// Its parameter makes this a different function from FlashAlg::Program(), not an override of it;
// the same goes for Verify and Read below.
int FlashAlg64::Program(ImagePageInfo&) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 2;
}
int FlashAlg64::Verify(ImagePageInfo&) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 2;
}
int FlashAlg64::VerifySecProt() {
    NotSupported(__LINE__, kFlashAlg64File);
    return 2;
}
int FlashAlg64::Read(ImagePageInfo&) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 2;
}
int FlashAlg64::ReadSecProt() {
    NotSupported(__LINE__, kFlashAlg64File);
    return 2;
}
// From here on the stubs match those of FlashAlg in effect and result; only the reported file and
// line differ.
void FlashAlg64::PowerUp() { NotSupported(__LINE__, kFlashAlg64File); }
void FlashAlg64::PowerDown() { NotSupported(__LINE__, kFlashAlg64File); }
int FlashAlg64::IDCheck() {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
int FlashAlg64::BlankCheck() {
    NotSupported(__LINE__, kFlashAlg64File);
    return 2;
}
int FlashAlg64::Erase() {
    NotSupported(__LINE__, kFlashAlg64File);
    return 2;
}
int FlashAlg64::Protect() {
    NotSupported(__LINE__, kFlashAlg64File);
    return 2;
}
int FlashAlg64::Function1(void*, int) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
int FlashAlg64::Function2(void*, int) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
int FlashAlg64::Function3(void*, int) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
int FlashAlg64::Op1(void*, int) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
int FlashAlg64::Op2(void*, int) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
int FlashAlg64::Op3(void*, int) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
int FlashAlg64::EraseBlock(int) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
int FlashAlg64::ProgramBlock(int) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
// The block number is ignored, as in the two stubs above.
int FlashAlg64::ProtectBlock(int) {
    NotSupported(__LINE__, kFlashAlg64File);
    return 0;
}
