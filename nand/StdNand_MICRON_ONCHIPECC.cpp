/*
 * Builds the object for a NAND part, sets it up from the part's parameters and the host's
 * settings, and holds the services that the operations share. Constructors copy the parameters and
 * let CtorInit derive the rest; Initialize needs the host interface and creates the bus object
 * before the scheme. BlockNumTranslate turns a block into a die and a block per socket,
 * SitOutUnmapped drops sockets without one, and SwitchToDie selects the die. SetDutsState notes
 * the sockets it turns off in m_SwitchedOffMask, which MisCompare reads to decide whether work
 * goes on.
 */
#include "StdNand_MICRON_ONCHIPECC.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "LM_Phapi.h"
#include "NandCommands.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"BB: mark mask",
                                                  "BB: mark position",
                                                  "BB: max allowed",
                                                  "Bad block handling type",
                                                  "Check BB Marker In DataFile",
                                                  "Disable Velocitor",
                                                  "Error bits allowed in one page",
                                                  "Error bits allowed per chip",
                                                  "Fill00 to Initial BB",
                                                  "Force OTP Blank Check",
                                                  "Hardware ECC",
                                                  "Skip Free Pages",
                                                  "Skip Last Free Space",
                                                  "Verify After Programming",
                                                  "Verify Level",
                                                  "bad block detection",
                                                  "extra ID: check extra IDs",
                                                  "forcely close safety ID check"};

// Passed as the file name with the errors raised by this class and its helpers.
const char* const kStdNandFile = "..\\stdnand";

namespace {

// Socket adapters that take the adapter flag (legacy pin mode, chip enable pulsed on socket switches).
constexpr u32 kAdapters[] = {54,  55,  81,  84,  85,  94,  132, 154, 170, 292,  301,  327,  402,
                             426, 507, 646, 674, 698, 718, 734, 812, 899, 2125, 2174, 2359, 2506};

// Stands for "no limit" in the error bits allowed per chip.
constexpr u32 kNoLimit = 0x0FFFFFFF;

}  // namespace

// ---------------------------------------------------------------- construction

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* np, bool use8BitMarking)
    : FlashAlg64(parms, pins, nullptr, AlgorithmTypes::ALGO_STDNAND_PAGED),
      m_UserDataSpan{},
      m_otp_info_p(nullptr),
      m_DieInfo_p(nullptr) {
    m_DevSectors_p = sectors;
    CopyParams(*np);
    // Must be set before CtorInit, which picks the default mark offset of a 16-bit part by it.
    m_bUse8BitBadBlockMarking = use8BitMarking;
    CtorInit();
    // CtorInit has just set this flag from the adapter id. These parameters carry no pins, so the
    // pins are known only for the listed adapters; CopyParams left them at PIN_NONE.
    if (m_bAdapterFlag) {
        m_pinCE = PIN_NAME_E(8);
        m_pinWE = PIN_NAME_E(0xA6);
        m_pinOE = PIN_NAME_E(0xA7);
        m_pinALE = PIN_NAME_E(0xA5);
        m_pinCLE = PIN_NAME_E(0xA4);
        m_pinSE = PIN_NAME_E(0xA9);
    } else {
        Raise(552, __LINE__, "Obsolete ctor used; please use Parameterset with Pins");
    }
}

// The shorter forms pass null for the OTP description and the die table. Without a die table
// Initialize makes one for a single die.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, UL span0, UL span1,
                 UL span2, UL span3, UL span4, bool use8BitMarking)
    : StdNand(parms, pins, sectors, np, nullptr, nullptr, span0, span1, span2, span3, span4, use8BitMarking) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, NAND_OTP_Info* otp,
                 UL span0, UL span1, UL span2, UL span3, UL span4, bool use8BitMarking)
    : StdNand(parms, pins, sectors, np, otp, nullptr, span0, span1, span2, span3, span4, use8BitMarking) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, NAND_OTP_Info* otp,
                 NandDieInfo* dies, UL span0, UL span1, UL span2, UL span3, UL span4, bool use8BitMarking)
    : FlashAlg64(parms, pins, nullptr, AlgorithmTypes::ALGO_STDNAND_PAGED),
      m_UserDataSpan{span0, span1, span2, span3, span4},
      m_otp_info_p(otp),
      m_DieInfo_p(dies) {
    m_DevSectors_p = sectors;
    // The copy comes before CtorInit, which works out the page size from the copied word counts
    // and data width.
    CopyPins(*np);
    m_bUse8BitBadBlockMarking = use8BitMarking;
    CtorInit();
    CheckAdapterSE();
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* np, NAND_OTP_Info* otp,
                 NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, u64 span0, u64 span1,
                 u64 span2, u64 span3, u64 span4, bool use8BitMarking)
    : FlashAlg64(parms, pins, groups, type),
      m_UserDataSpan{span0, span1, span2, span3, span4},
      m_otp_info_p(otp),
      m_DieInfo_p(dies) {
    // This form takes sector groups and 64-bit parameters in place of the plain sector list; the
    // rest of the set-up is the same.
    m_DevParms64_p = parms64;
    CopyPins(*np);
    m_bUse8BitBadBlockMarking = use8BitMarking;
    CtorInit();
    CheckAdapterSE();
}

// Copies the part's geometry and timeouts and gives the other fields a known start, since the
// destructor and Initialize decide by null pointers what exists.
void StdNand::CopyParams(const StdNandParams& np) {
    m_bb_mgr_p = nullptr;
    m_nand_api_p = nullptr;
    m_DevBlocks = np.dev_blocks;
    m_ImgBlocks = np.img_blocks;
    m_PagesPerBlk = np.pages_per_blk;
    m_BlkBadMax = np.max_bad_blks;
    m_MainWords = np.main_words;
    m_SpareWords = np.spare_words;
    m_AleStyle = np.ale_style;
    m_read_timeout = np.read_timeout;
    m_reset_timeout = np.reset_timeout;
    m_BlkOffset = 0;
    m_WaitStates = 0;
    m_BBMSettingName = nullptr;
    m_pinCE = m_pinWE = m_pinOE = m_pinALE = m_pinCLE = m_pinSE = PIN_NONE;
    // The width comes from the device parameters and not from np.
    m_DataWidth = m_DevParms_p->data_width;
    m_VerifyStep = 1;
    m_bCheckBBMarkInFile = m_bSchemeReady = m_bVerifyAfterProg = m_bForceOTPBlankCheck = 0;
    m_bHardwareECC = 0;
    m_bSkipFreePages = m_bSkipLastFreeSpace = 0;
    m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = nullptr;
}

void StdNand::CopyPins(const StdNandParamsPins& np) {
    // Has to come first: it clears the pins, the block offset, the wait states and the scheme name
    // that are filled in below.
    CopyParams(np);
    m_pinWE = PIN_NAME_E(np.pin_we);
    m_pinOE = PIN_NAME_E(np.pin_oe);
    m_pinALE = PIN_NAME_E(np.pin_ale);
    m_pinCLE = PIN_NAME_E(np.pin_cle);
    m_pinCE = PIN_NAME_E(np.pin_ce);
    m_pinSE = PIN_NAME_E(np.pin_se);
    m_BBMSettingName = np.default_bbm_name;
    m_BlkOffset = np.blk_offset;
    m_WaitStates = np.wait_states;
}

void StdNand::CheckAdapterSE() {
    if (m_DevParms_p->adapter_id == 54 && m_pinSE != PIN_NAME_E(0xA9))
        Raise(552, __LINE__, "m_pinSE must be A9 on adapter K731");
}

// Derives what follows from the parameters alone. It runs in the constructors, after CopyParams,
// and allocates only from the program's own heap.
void StdNand::CtorInit() {
    dbgprintf("StdNand CtorInit\n");
    // AlgoTypeGet returns just the low 16 bits, so this flag does not show in the type.
    m_AlgoType |= 0x80000000u;  // lives in the LM_Phapi buffer

    m_BBMSchemeId = 0;
    m_bFill00InitialBB = 0;
    m_pPageFreeStatus = nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    m_BBMarkStyle = BBMARK_DEFAULT;
    m_BBDetection = 0;
    m_PreProgFlags_p = nullptr;
    m_bNoSafetyIDCheck = 0;
    // No request for four sockets equals 0xF0, so the first SetChipECC is not taken for one
    // already done.
    m_ChipECCState = 0xF0;

    const UL r1 = m_DevParms_p->reserved1;
    // An offset given by the part wins over the defaults. Otherwise an 8-bit part uses 5, and a
    // 16-bit part uses 0, or 2 with 8-bit marking. Ones in the compare mask are ignored bits, so
    // 0xFF00 drops the upper byte, which an 8-bit part does not drive.
    if (r1 & dev_opt::r1::kMarkOffsetGiven) {
        m_BBMarkCompMask = m_DataWidth == 8 ? 0xFF00 : 0;
        m_BadBlkmarkOffset = r1 & dev_opt::r1::kMarkOffset;
    } else if (m_DataWidth == 8) {
        m_BBMarkCompMask = 0xFF00;
        m_BadBlkmarkOffset = 5;
    } else {
        m_BBMarkCompMask = 0;
        m_BadBlkmarkOffset = m_bUse8BitBadBlockMarking ? 2 : 0;
    }
    m_BBMarkMask = m_BBMarkCompMask;

    m_bResetBeforeProg = (m_DevParms_p->reserved3 & dev_opt::r3::kResetBeforeProgram) ? 1 : 0;
    m_bResetBeforeRead = (m_DevParms_p->reserved3 & dev_opt::r3::kResetBeforeRead) ? 1 : 0;

    m_bAdapterFlag = 0;
    for (u32 a : kAdapters)
        if (m_DevParms_p->adapter_id == a) m_bAdapterFlag = 1;

    m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = nullptr;
    m_ErrBitsPerPage = m_ErrBitsPerPageLimit = 0;
    m_ErrBitsPerChip = kNoLimit;
    m_MarkBadCounts_p = std::make_unique<int[]>(MAX_SOCKET_NUM);  // zeroed
    m_MarkBadLists_p = std::make_unique<UL*[]>(MAX_SOCKET_NUM);   // zeroed
    m_PageWords = m_MainWords + m_SpareWords;
    // An 8-bit part with 2048 + 64 words has 2112 bytes per page; a 16-bit part with 1024 + 32
    // words has 2112 as well.
    m_PageBytes = m_PageWords * (m_DataWidth / 8);

    for (auto& v : m_pdwErrorBitsAllowLeftInBlock) v = -1;
    // Copies the limit set above, so it has to follow that assignment.
    for (auto& v : m_pErrorBitsAllowLeftPerChip) v = m_ErrBitsPerChip;
    std::memset(m_BitErrCount, 0, sizeof m_BitErrCount);
    m_ReadyBit = nand_status::kReady;
    m_MarkBadResult = 2;
    m_FFPage_p = nullptr;
    m_MarkBadExtra = 0;
    m_BadBlockInfoCopy_p = nullptr;
    m_SwitchedOffMask = 0;
    m_PowerUpFlags = 0;
    m_uSdelayBusyPoll = 0;
    m_NumExtraIDs = 0;
    for (auto& id : m_ExtraID) id = 0xFFFF;
    m_bProgramDone = 0;
    m_bReadDone = 0;
    m_VLLastPos = ~u64(0);
}

StdNand::~StdNand() {
    dbgprintf("StdNand dtor\n");
    // Each DeleteObj returns the newest slot of the fixed buffer; the bus object
    // goes first, the scheme after it, so both slots above this object are freed.
    try {
        // A HostError must be caught here: an exception that leaves a destructor ends the program.
        if (m_nand_api_p) m_nand_api_p->DeleteObj();
    } catch (const HostError&) {
    }
    m_nand_api_p = nullptr;
    try {
        if (m_bb_mgr_p) m_bb_mgr_p->DeleteObj();
    } catch (const HostError&) {
    }
    m_bb_mgr_p = nullptr;
    // HostFree accepts null, so buffers that were not allocated need no test. The cast lets it
    // clear the member itself.
    HostFree(reinterpret_cast<void*&>(m_PrimaryBadBlockInfo_p));
    HostFree(reinterpret_cast<void*&>(m_SecondaryBadBlockInfo_p));
    HostFree(reinterpret_cast<void*&>(m_FFPage_p));
    m_MarkBadCounts_p.reset();
    m_MarkBadLists_p.reset();
    HostFree(reinterpret_cast<void*&>(m_pPageFreeStatus));
    HostFree(reinterpret_cast<void*&>(m_pBlockLastFreeSpaceBgnPage));
    HostFree(reinterpret_cast<void*&>(m_PreProgFlags_p));
    HostFree(reinterpret_cast<void*&>(m_BadBlockInfoCopy_p));
}

// Being noexcept, it may return null, and the new expression then skips the constructor. That is
// why CreateObj yields null when no buffer can be had.
void* StdNand::operator new(std::size_t size, ALIGNED_BUF_E) noexcept {
    try {
        return LM_Phapi::AlignedBufGet(UL(size));
    } catch (const HostError&) {
        return nullptr;
    }
}
// The form with the tag is called if a constructor throws, and the plain one by delete; both
// return the buffer to where it came from.
void StdNand::operator delete(void* p, ALIGNED_BUF_E) { LM_Phapi::AlignedBufFree(p); }
void StdNand::operator delete(void* p) { LM_Phapi::AlignedBufFree(p); }

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* np,
                            bool use8BitMarking) {
    return new (ALIGNED_BUF) StdNand(parms, pins, sectors, np, use8BitMarking);
}
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np, UL span0,
                            UL span1, UL span2, UL span3, UL span4, bool use8BitMarking) {
    return new (ALIGNED_BUF) StdNand(parms, pins, sectors, np, span0, span1, span2, span3, span4, use8BitMarking);
}
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                            NAND_OTP_Info* otp, UL span0, UL span1, UL span2, UL span3, UL span4, bool use8BitMarking) {
    return new (ALIGNED_BUF) StdNand(parms, pins, sectors, np, otp, span0, span1, span2, span3, span4, use8BitMarking);
}
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                            NAND_OTP_Info* otp, NandDieInfo* dies, UL span0, UL span1, UL span2, UL span3, UL span4,
                            bool use8BitMarking) {
    return new (ALIGNED_BUF)
        StdNand(parms, pins, sectors, np, otp, dies, span0, span1, span2, span3, span4, use8BitMarking);
}
StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* np,
                            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                            AlgorithmTypes::ALGO_TYPE_E type, u64 span0, u64 span1, u64 span2, u64 span3, u64 span4,
                            bool use8BitMarking) {
    return new (ALIGNED_BUF)
        StdNand(parms, pins, groups, np, otp, dies, parms64, type, span0, span1, span2, span3, span4, use8BitMarking);
}

// ---------------------------------------------------------------- small services

void StdNand::Raise(UL code, u16 line, const char* message, const char* file) {
    // Errors can arise in a constructor, before the host interface is bound; the static call
    // covers that case.
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, message);
    else LM_Phapi::ExceptionThrow(code, line, file, message);
}

// Memory comes from the host and must go back through HostFree. A failure is raised with the
// caller's line number and message.
void* StdNand::HostAlloc(UL size, const char* failMessage, u16 line) {
    void* p = m_flashapi_p->MemAlloc(size);
    if (!p) Raise(553, line, failMessage);
    return p;
}

void StdNand::HostFree(void*& p) {
    // Without a host interface the pointer is only cleared. Clearing it makes a second call
    // harmless.
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
}

// Leaves value untouched when the setting is missing, so a caller's preset acts as the default.
// Reusing a variable without presetting it would carry over the previous setting.
bool StdNand::Setting(const char* name, UL& value) {
    UL v = 0;
    if (!m_flashapi_p->SFValueGet(name, &v)) return false;
    value = v;
    return true;
}

void StdNand::Log(const char* fmt, ...) {
    // Longer text is cut to 511 characters and still ends in a null.
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    m_flashapi_p->EvtLogPost(line);
}

// ---------------------------------------------------------------- helpers

AlgorithmTypes::ALGO_TYPE_E StdNand::AlgoTypeGet() { return AlgorithmTypes::ALGO_TYPE_E(m_AlgoType & 0xFFFF); }

// The question about the accelerated mode needs the bus object, so it can be asked only after
// Initialize has created it; before that it raises. Its answer also depends on bDisable_VL.
bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) {
    if (out) *out = nullptr;
    switch (q) {
        case AlgorithmTypes::ALG_QUERY_PAGING: return true;
        case AlgorithmTypes::ALG_QUERY_VELOCITOR:
            if (!m_nand_api_p) {
                Raise(552, __LINE__, nullptr);
                return false;
            }
            return !bDisable_VL && m_nand_api_p->IsVLSupported();
        default: return false;
    }
}

void StdNand::InitAPIParams(NAND_API_PARMS* p) {
    std::memset(p, 0, sizeof *p);
    p->PageSize = m_MainWords + m_SpareWords;
    // Column and row bytes together: styles 1, 2 and 4 take four cycles, matching what BlkAddSet
    // sends. For an unknown style the fields below stay 0.
    switch (m_AleStyle) {
        case 0: p->NumAddrBytes = 3; break;
        case 1:
        case 2:
        case 4: p->NumAddrBytes = 4; break;
        case 3:
        case 5:
        case 6:
        case 7: p->NumAddrBytes = 5; break;
        default: Raise(552, __LINE__, "m_AleStyle invalid"); return;
    }
    p->DataWidth = m_DataWidth;
    p->WaitStates = m_WaitStates;
    p->TwoByteReadCmd = (m_DevParms_p->reserved2 & dev_opt::r2::kTwoByteRead) != 0;
    p->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

int StdNand::QueryExpOnChipECCState(int block) {
    int state = m_bb_mgr_p->QueryExpOnChipECCState(block);
    // The hardware setting asks for ECC on all four low bits, whatever the scheme said: 0x2
    // becomes 0xF.
    if (m_bHardwareECC) state |= 0xF;
    return state;
}

// The die holding a part block and the block's number on that die; false
// (both left as they are) when no die holds it.
static bool DieOfBlock(const NandDieInfo* dies, UL count, bool subtract, UL block, UL& die, UL& dieBlock) {
    for (UL d = 0; d < count; ++d)
        if (block >= dies[d].first_block && block <= dies[d].last_block) {
            die = d;
            // With die 1 holding blocks 4096 to 8191, block 5000 becomes 904 when the start is
            // subtracted and stays 5000 when it is not.
            dieBlock = block - (subtract ? dies[d].first_block : 0);
            return true;
        }
    return false;
}

// All sockets get the same block and die, and none counts as unmapped. A block outside the die
// table stays as it is, on die 0.
int StdNand::UntranslatedBlock(UL block, UL* dieBlock, UL* dieIndex) {
    m_UnmappedMask = 0;
    UL die = 0, onDie = block;
    DieOfBlock(m_DieInfo_p, m_DieInfo_p ? DieCount() : 0,
               (m_DevParms_p->reserved4 & dev_opt::r4::kSubtractDieStart) != 0, block, die, onDie);
    std::fill(dieBlock, dieBlock + MAX_SOCKET_NUM, onDie);
    if (dieIndex) std::fill(dieIndex, dieIndex + MAX_SOCKET_NUM, die);
    (void)LM_Phapi::ActiveDUTMaskGet();  // the active-socket register is read on every translation
    return 1;
}

int StdNand::BlockNumTranslate(UL block, UL* phys, UL* dieBlock, UL* dieIndex) {
    // The power-up's scan asks for every block of the part without physical blocks.
    return phys ? TranslateBlock(block, phys, dieBlock, dieIndex, true) : UntranslatedBlock(block, dieBlock, dieIndex);
}

// Fills phys with the part block of each socket, dieBlock with its number on the die and, if
// wanted, dieIndex with the die. The scheme's answers are checked only for the active sockets, and
// not at all without guardActive.
int StdNand::TranslateBlock(UL block, UL* phys, UL* dieBlock, UL* dieIndex, bool guardActive) {
    const u16 guarded = guardActive ? LM_Phapi::ActiveDUTMaskGet() : 0;
    const bool subtract = (m_DevParms_p->reserved4 & dev_opt::r4::kSubtractDieStart) != 0;
    const UL dies = m_DieInfo_p ? DieCount() : 0;
    m_UnmappedMask = 0;
    // Only a caller's physical blocks are the scheme's to translate.
    const bool inRange = m_bb_mgr_p &&
                         (block < m_bb_mgr_p->NumBlocksProgGet() || block < m_bb_mgr_p->NumBlocksReadGet());
    UL work[MAX_SOCKET_NUM];
    // For a block outside the scheme's range the caller's phys is taken as it stands, so it must
    // hold values on entry.
    if (!inRange) std::copy(phys, phys + MAX_SOCKET_NUM, work);
    else std::fill(work, work + MAX_SOCKET_NUM, block);
    std::copy(work, work + MAX_SOCKET_NUM, dieBlock);
    std::copy(work, work + MAX_SOCKET_NUM, phys);
    if (dieIndex) std::fill(dieIndex, dieIndex + MAX_SOCKET_NUM, UL(0));
    if (inRange) {
        m_bb_mgr_p->BlockNumTranslate(block, work);
        // A page must never go to a row the scheme did not mean: an answer
        // outside the part for a guarded socket ends the operation. All ones
        // is the scheme's "no block": the socket sits that block out, and a
        // page handed to it raises (RaiseIfUnmappedInJob).
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            // With 4096 blocks, an answer of 4100 raises for an active socket and is passed over
            // for one that is off.
            if (!(guarded & (1u << s)) || work[s] < m_DevBlocks) continue;
            if (work[s] == ~UL(0)) {
                m_UnmappedMask = u8(m_UnmappedMask | (1u << s));
                continue;
            }
            Raise(40, __LINE__, nullptr);
            return 1;
        }
    }
    std::copy(work, work + MAX_SOCKET_NUM, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // Saves the search through the dies when neighbouring sockets share a block, which is the
        // usual case without bad blocks.
        if (s > 0 && work[s] == work[s - 1]) {  // the socket before's block: its die too
            dieBlock[s] = dieBlock[s - 1];
            if (dieIndex) dieIndex[s] = dieIndex[s - 1];
            continue;
        }
        // Where no die holds it, the block before translation and die 0.
        UL die = 0;
        DieOfBlock(m_DieInfo_p, dies, subtract, work[s], die, dieBlock[s]);
        if (dieIndex) dieIndex[s] = die;
    }
    return 1;
}

void StdNand::RaiseIfUnmappedInJob(u16 line) {
    // A socket that is off may lack a block without harm, as no page reaches it.
    if (m_UnmappedMask & LM_Phapi::ActiveDUTMaskGet()) Raise(40, line, nullptr);
}

// Returns true if work can go on, and restricted then tells the caller to restore the sockets with
// SetDutsState(0xFF). It uses m_UnmappedMask of the latest translation, so it must directly follow
// it.
bool StdNand::SitOutUnmapped(bool& restricted) {
    restricted = false;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    if (!(m_UnmappedMask & active)) return true;
    // With active 0xF and socket 2 unmapped (0x4), sockets 0, 1 and 3 stay on (0xB).
    if (!SetDutsState(active & ~m_UnmappedMask & 0xF)) {
        // No socket is left, so the ones just switched off come back here and the caller has
        // nothing to restore.
        SetDutsState(0xFF);
        return false;
    }
    restricted = true;
    return true;
}

// Without an index the block is taken to be on each die, so the answer is yes.
int StdNand::CheckDieExist(UL die, UL* dieIndex) {
    if (DieCount() == 1 || !dieIndex) return 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (dieIndex[s] == die) return 1;
    return 0;
}

// Returns 0 when no socket with a block on this die can be on; m_pinCE then still names the
// previous die. With a single die it does nothing.
int StdNand::SwitchToDie(UL die, UL* dieIndex) {
    if (DieCount() == 1) return 1;
    // The old die is deselected while m_pinCE still names its pin; otherwise two dies could drive
    // the bus together.
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    UL mask = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (!dieIndex || dieIndex[s] == die) mask |= 1u << s;
    if (!SetDutsState(mask)) return 0;
    m_pinCE = PIN_NAME_E(m_DieInfo_p[die].pin_ce);
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    // The ID check compares with this field, so it has to follow the die.
    m_DevParms_p->device_id = u16(m_DieInfo_p[die].device_id);
    return 1;
}

// Turns off active sockets outside the mask, and turns on only those that it switched off itself.
// A socket that the host has taken out therefore stays out, and 0xFF means "undo". Returns 1 if at
// least one wanted socket is on.
int StdNand::SetDutsState(UL socketMask) {
    if (m_DevParms_p->reserved3 & dev_opt::r3::kDataFFBeforeSocketSwitch) *m_nand_api_p->m_pGangPort = 0xFF;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    UL on = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const u32 bit = 1u << s;
        // The host's socket numbers start at 1 and are mapped by SocketNumChange, while the masks
        // count from bit 0.
        const u32 number = BadBlockMgr::SocketNumChange(UL(s) + 1);
        if (!(socketMask & bit)) {
            if (active & bit) {
                m_flashapi_p->DutStateSet(4, number);
                m_SwitchedOffMask = u8(m_SwitchedOffMask | bit);
                if (m_bAdapterFlag) {
                    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
                    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
                }
            }
        } else if (active & bit) {
            on |= bit;
        } else if (m_SwitchedOffMask & bit) {
            m_flashapi_p->DutStateSet(1, number);
            m_SwitchedOffMask = u8(m_SwitchedOffMask & ~bit);
            if (m_bAdapterFlag) m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
            on |= bit;
        }
    }
    return on ? 1 : 0;
}

// Only sets entries to true, so the array must be all false on entry. m_SwitchedOffMask is not
// touched, and the sockets have to come back through EnableDutsExcept with the same array.
void StdNand::DisableAllDutsExcept(int keep, bool* switchedOff) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (s == keep) continue;
        const u32 number = BadBlockMgr::SocketNumChange(UL(s) + 1);
        if (m_flashapi_p->DutStateGet(number) == 1) {
            m_flashapi_p->DutStateSet(4, number);
            switchedOff[s] = true;
        }
    }
}

void StdNand::EnableDutsExcept(int keep, const bool* switchedOff) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (s != keep && switchedOff[s]) m_flashapi_p->DutStateSet(1, BadBlockMgr::SocketNumChange(UL(s) + 1));
}

// Reports the failing sockets and tells the caller whether to go on: 0 means end the operation.
u8 StdNand::MisCompare(AlgorithmTypes::DEV_OP_E op, u8 socketMask, UL address, u16 value) {
    if (!socketMask) return m_SwitchedOffMask ? 1 : 0;
    LM_Phapi::SocketFailStatusSet(op, socketMask, address);
    const int left = m_flashapi_p->SocketFailSet(op, socketMask, address, value);
    // Sockets that are off for the moment may still have work on later blocks, so the operation
    // goes on even if the active ones have failed.
    if (m_SwitchedOffMask) return 1;
    return left ? 1 : 0;
}

// ---------------------------------------------------------------- initialisation

void StdNand::Initialize() {
    dbgprintf("*******StdNand was built at %s_%s*******************\n", __DATE__, __TIME__);
    if (!m_flashapi_p) return;  // nothing can be set up before the hand-shake

    // One byte per part block. A repeated initialisation keeps the buffer and the marks in it.
    if (!m_PrimaryBadBlockInfo_p) {
        m_PrimaryBadBlockInfo_p = static_cast<u8*>(
            HostAlloc(m_DevBlocks, "No enough memory m_PrimaryBadBlockInfo_p", __LINE__));
        std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    }
    if (!m_SecondaryBadBlockInfo_p) {
        m_SecondaryBadBlockInfo_p = static_cast<u8*>(
            HostAlloc(m_DevBlocks, "No enough memory m_SecondaryBadBlockInfo_p", __LINE__));
        std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    }

    // Root set-up and the "SFSPCFY: " overrides, with their log lines.
    FlashAlg::Initialize();

    // Must exist before the scheme is made, so that the destructor frees the two slots in the
    // reverse order.
    if (!m_nand_api_p) m_nand_api_p = NANDHardwareAPI::CreateObj();
    if (!m_nand_api_p || m_nand_api_p->Initialize(m_flashapi_p, m_bAdapterFlag != 0) != 0) {
        Raise(552, __LINE__, "NandAPI initialize failed");
        return;
    }

    UL v = 0;
    // A value outside the part is ignored and the part's own maximum stays.
    if (Setting("BB: max allowed", v) && v < m_DevBlocks) m_BlkBadMax = v;

    const bool smallPage16 = m_DataWidth == 16 && m_MainWords < 1024;
    if (Setting("BB: mark position", v) && v < m_SpareWords) {
        m_BadBlkmarkOffset = v;
        if (smallPage16) {
            std::memset(default_BBmark_16bitsmallpage, 0, 32 * sizeof(u16));
            default_BBmark_16bitsmallpage[32] = 15;
            // The descriptor covers 32 spare words; a mark beyond them has no entry.
            if (v < 32) default_BBmark_16bitsmallpage[v] = 2;
        }
    }

    m_BBMarkMask = m_BBMarkCompMask;
    // Ones are ignored bits, so 0xFFFF would compare nothing and is not accepted. Parts with 8-bit
    // marks keep the default mask.
    if (Setting("BB: mark mask", v) && v != 0xFFFF && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
        m_BBMarkMask = u16(v);
        if (smallPage16) {
            // Recodes the descriptor for the chosen mask: for 0xFF00, codes 2, 4 and 6 become 4,
            // and codes 1, 3 and 5 become 3. For another mask even stays 0 and the descriptor is
            // left alone.
            u16 even = 0, odd = 0;
            switch (m_BBMarkMask) {
                case 0x0000: even = 2, odd = 1; break;
                case 0xFF00: even = 4, odd = 3; break;
                case 0x00FF: even = 6, odd = 5; break;
                default: break;
            }
            if (even)
                for (u16& code : default_BBmark_16bitsmallpage) {
                    if (code == 2 || code == 4 || code == 6) code = even;
                    else if (code == 1 || code == 3 || code == 5) code = odd;
                }
        }
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", int(m_BlkBadMax),
              int(m_BadBlkmarkOffset), unsigned(m_BBMarkMask));

    const UL n = dev_opt::r3::PollDelayExponent(m_DevParms_p->reserved3);
    // The exponent n gives 50 * (2^n - 1): 0 for n = 0, 50 for n = 1 and 350 for n = 3.
    m_uSdelayBusyPoll = 50 * ((1u << n) - 1);
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", int(m_uSdelayBusyPoll));

    BusSetUp();

    BadBlockMgr::GetAllBBSchemes();
    // The scheme is made once; a later initialisation keeps it, and m_bSchemeReady with it.
    if (!m_bb_mgr_p) {
        BadBlockMgr::BB_SCHEME_PARAMS bp{};
        bp.dev_blocks = m_DevBlocks;
        bp.img_blocks = m_ImgBlocks;
        bp.pages_per_blk = m_PagesPerBlk;
        bp.max_bad_blks = m_BlkBadMax;
        bp.mainarea_sz_words = m_MainWords;
        bp.spare_sz_words = m_SpareWords;
        bp.flashapi_p = m_flashapi_p;
        bp.data_width = m_DevParms_p->data_width;
        bp.die_avail_start = UL(m_UserDataSpan[0]);
        bp.die_img_start = UL(m_UserDataSpan[1]);
        bp.die_avail_end = UL(m_UserDataSpan[2]);
        bp.die_img_end = UL(m_UserDataSpan[3]);
        bp.whole_user_data_max = UL(m_UserDataSpan[4]);
        m_bb_mgr_p = BadBlockMgr::Construct(&bp, m_BBMSettingName);
        if (m_bb_mgr_p) {
            // Keeps the part's own offset before the scheme may replace it.
            m_PartMarkOffset = m_BadBlkmarkOffset;
            // An offset of 0 means that the scheme has no wish of its own. Only the low byte
            // counts, so 0x105 gives 5.
            if (const UL off = m_bb_mgr_p->GetBadBlockMarkOffset()) m_BadBlkmarkOffset = off & 0xFF;
            m_bb_mgr_p->Initialize();
            m_bb_mgr_p->NewImageDataNotify();
            m_bSchemeReady = 1;
        }
    }
    // Still 0 if no scheme could be constructed; the code below calls the scheme without testing
    // for null.
    if (!m_bSchemeReady) {
        Raise(553, __LINE__, "Initialization failed");
        return;
    }

    m_flashapi_p->JobInfoStrGet(19);

    m_bCheckBBMarkInFile = 1;
    if (Setting("Check BB Marker In DataFile", v) && v == 0) m_bCheckBBMarkInFile = 0;

    if (Setting("Error bits allowed in one page", v)) {
        m_ErrBitsPerPage = m_ErrBitsPerPageLimit = v;
        Log("Error bits allowed in one page=#%d", int(v));
    }
    m_ErrBitsPerChip = kNoLimit;
    // A setting of 0 counts as no limit, not as zero errors allowed.
    if (Setting("Error bits allowed per chip", v) && v != 0) {
        m_ErrBitsPerChip = v;
        Log("Error bits allowed per chip=#%d", int(v));
    }
    const u16 fpga = m_nand_api_p->m_FPGAVersion;
    // These versions take at most 14, apart from the two exceptions: a setting of 20 raises with
    // 0xF100 and passes with 0xF116.
    if (m_ErrBitsPerPage > 14 && fpga >= 0xF000 && fpga != 0xF116 && fpga != 0xF117) {
        Raise(553, __LINE__, "Error bits allowed per page exceeds maximum of 14");
        return;
    }
    if (m_ErrBitsPerPage > 254) {
        // With errors counted per sector, the limit of 254 per page does not apply.
        if (m_nand_api_p->m_ErrBitsAllowedPerSector) {
            Log("We don't check SF <Error bits allowed in one page>");
        } else {
            Raise(553, __LINE__, "Error bits allowed per page exceeds maximum of 254");
            return;
        }
    }

    v = 0;
    m_bForceOTPBlankCheck = (Setting("Force OTP Blank Check", v) && v != 0) ? 1 : 0;
    if (m_bForceOTPBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");

    // Without the setting the id is 1, so EraseFullDevice spares factory-bad blocks; 0 lets it
    // erase them.
    m_BBMSchemeId = 1;
    if (Setting("Bad block handling type", v)) {
        m_BBMSchemeId = v;
        if (v == 0) dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
    }

    if (Setting("Fill00 to Initial BB", v) && v != 0) {
        if (m_flashapi_p->JobTypeGet() != 1) {
            Raise(553, __LINE__, "\"Fill00 to Initial BB\" can only be used in Program Job");
            return;
        }
        m_bFill00InitialBB = 1;
        dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }

    // Sockets 0 to 3 use host registers 13 to 16, which GetDutsValue reads.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_SktStatusReg[s] = hw::Reg<u16>(m_flashapi_p->HWRegAddrGet(u32(13 + s)));

    m_ReadyBit = nand_status::kReady;
    if (m_DevParms_p->reserved2 & dev_opt::r2::kReadyBitGiven) {
        // A part may signal ready on another bit. BusyWait and EraseBlock both build their compare
        // from this value.
        m_ReadyBit = u16(1u << dev_opt::r2::ReadyBitIndex(m_DevParms_p->reserved2));
        dbgprintf("Ready Bit status is 0x%X\n", unsigned(m_ReadyBit));
    }

    char msg[128];
    static const char* const kVerifyAfter = "Verify After Programming";
    if (Setting(kVerifyAfter, v)) {
        Log("%s=%d", kVerifyAfter, int(v));
        if (v > 1) {
            std::snprintf(msg, sizeof msg, "Unexpected setting for %s", kVerifyAfter);
            Raise(553, __LINE__, msg);
            return;
        }
        m_bVerifyAfterProg = u8(v);
    }
    static const char* const kVerifyLevel = "Verify Level";
    m_VerifyStep = 1;
    if (Setting(kVerifyLevel, v)) {
        Log("%s=%d", kVerifyLevel, int(v));
        // The percentage becomes a divisor for the page count: 25 gives step 4, so 64 pages shrink
        // to 16. Other percentages are refused.
        switch (v) {
            case 10: m_VerifyStep = 10; break;
            case 25: m_VerifyStep = 4; break;
            case 50: m_VerifyStep = 2; break;
            case 100: m_VerifyStep = 1; break;
            default:
                std::snprintf(msg, sizeof msg, "Unexpected setting for %s", kVerifyLevel);
                Raise(553, __LINE__, msg);
                return;
        }
    }

    // One blank page for the life of the object; refilled on every initialisation.
    if (!m_FFPage_p) m_FFPage_p = static_cast<u8*>(HostAlloc(m_PageBytes, "No enough memory m_FFPage_p", __LINE__));
    // Refilled each time so that the page is blank again whatever was put into it.
    std::memset(m_FFPage_p, 0xFF, m_PageBytes);

    v = 0;
    m_bSkipFreePages = (Setting("Skip Free Pages", v) && v != 0) ? 1 : 0;
    v = 0;
    m_bSkipLastFreeSpace = (Setting("Skip Last Free Space", v) && v != 0) ? 1 : 0;
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        if (m_bSkipFreePages)
            dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
        if (m_bSkipLastFreeSpace)
            dbgprintf("Within a block, The last Free spaces which all pages are filled with all 0xFF will skip "
                      "programming\n");
        // One bit per page: 1024 blocks of 64 pages take 8192 bytes. The other table holds one
        // 16-bit entry per block.
        const UL statusBytes = m_ImgBlocks * m_PagesPerBlk / 8;
        if (!m_pPageFreeStatus)
            m_pPageFreeStatus = static_cast<u8*>(
                HostAlloc(statusBytes, "No enough space for m_pPageFreeStatus", __LINE__));
        if (!m_pBlockLastFreeSpaceBgnPage)
            m_pBlockLastFreeSpaceBgnPage = static_cast<u16*>(
                HostAlloc(m_ImgBlocks * 2, "No enough space for m_pBlockLastFreeSpaceBgnPage", __LINE__));
        std::memset(m_pPageFreeStatus, 0x00, statusBytes);
        std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, m_ImgBlocks * 2);
    }

    m_BBMarkStyle = BBMARK_DEFAULT;
    m_BBDetection = 0;
    Setting("bad block detection", m_BBDetection);
    if (m_BBDetection) {
        // The scheme's mark style is taken over only when detection is switched on; otherwise the
        // default style stays.
        const int style = m_bb_mgr_p->BB_QueryStyle();
        Log("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
        Log("Please NOT insert programmed chips and blank chips together!\n");
        switch (style) {
            case BBMARK_TABLE: Log("BBM Use BBMARK_TABLE BB mark style\n"); break;
            case BBMARK_PAGECHECK: Log("BBM Use BBMARK_PAGECHECK BB mark style\n"); break;
            case BBMARK_DEFAULT:
                Log("BBM Use BBMARK_DEFAULT BB mark style\n");
                if (m_DevParms_p->reserved4 & dev_opt::r4::kOnlyZeroMarkBad)
                    Log("value 0x00 of BB mark means bad block, otherwise good block\n");
                break;
            default: Raise(553, __LINE__, "Error: Unknown BB MARK STYLE"); return;
        }
        m_BBMarkStyle = BBMARK_STYLE_E(style);
    }

    const UL dies = DieCount();
    // A table made here earlier is filled again, so a changed device id or pin is picked up; a
    // table from the caller is left alone.
    if (!m_DieInfo_p || m_DieInfo_p == m_DefaultDieInfo.get()) {
        if (dies > 1) {
            Raise(553, __LINE__, "Error: No die info while die numbers > 1");
            return;
        }
        if (!m_DefaultDieInfo) m_DefaultDieInfo = std::make_unique<NandDieInfo[]>(2);  // zeroed
        m_DefaultDieInfo[0].device_id = m_DevParms_p->device_id;
        m_DefaultDieInfo[0].pin_ce = m_pinCE;
        m_DefaultDieInfo[0].first_block = 0;
        // The range includes its last block, hence the minus one.
        m_DefaultDieInfo[0].last_block = m_DevBlocks - 1;
        m_DieInfo_p = m_DefaultDieInfo.get();
    }

    dbgprintf("bad block detection is #%d\n", int(m_BBDetection));
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", int(dies));
    if (m_DevParms_p->reserved4 & dev_opt::r4::kSubtractDieStart)
        dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (m_DevParms_p->reserved4 & dev_opt::r4::kProcessorRoad) dbgprintf("Force PXBII to use std mode\n");
    if (m_PageBytes % 4) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", int(m_PageBytes));

    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf("BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
                  "supportted!\n");

    const UL preProg = m_bb_mgr_p->GetNumBlocksPreProg();
    if (preProg > 0) {
        // The count can differ from the last time, so the old buffer is released before a new one
        // is made.
        HostFree(reinterpret_cast<void*&>(m_PreProgFlags_p));
        m_PreProgFlags_p = static_cast<u8*>(HostAlloc(preProg + 5, "No enough memory m_PreProgFlags_p", __LINE__));
        m_PreProgFlagsCount = preProg + 5;
        std::memset(m_PreProgFlags_p, 0, preProg + 5);
        dbgprintf("#%d blocks needs to be pre-programmed!\n", int(preProg));
    }

    Log("While an addressed error report, The address is formatted as:\n");
    Log("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

    v = 0;
    m_bNoSafetyIDCheck = (Setting("forcely close safety ID check", v) && v != 0) ? 1 : 0;
    if (m_bNoSafetyIDCheck)
        Log("safety ID check(what is designed to make sure the chip is properly working while detect BB) had "
            "been forcely closed, NOT recommend!\n");
    v = 0;
    // Only the value 1 switches this on, whereas the settings above accept any value but 0.
    m_bHardwareECC = (Setting("Hardware ECC", v) && v == 1) ? 1 : 0;

    // Reasons that rule out the accelerated mode, each logged.
    if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
        // Initialize sets this flag and does not clear it, so the mode stays off through later
        // initialisations.
        bDisable_VL = 1;
        Log("Disable VL as Skip Free Pages enabled.\n");
    }
    const UL progBlocks = m_bb_mgr_p->NumBlocksProgGet();
    for (UL b = 0; b < progBlocks; ++b) {
        // One selected block that expects on-chip ECC is enough, so the search ends there.
        if (m_flashapi_p->BlockEnableGet(1, b + m_BlkOffset) && QueryExpOnChipECCState(int(b)) != 0) {
            bDisable_VL = 1;
            Log("Disable VL as On-Chip ECC enabled.\n");
            break;
        }
    }
    if (dies > 1) {
        bDisable_VL = 1;
        Log("Disable VL as Multi-Dies not supported yet\n");
    }
    if (Setting("Disable Velocitor", v) && v != 0) {
        bDisable_VL = 1;
        Log("Disable VL as special feature disabled it\n");
    }
    // Asked only after the reasons above, because the answer depends on bDisable_VL.
    if (IsSupported(AlgorithmTypes::ALG_QUERY_VELOCITOR, nullptr)) {
        Log("WARNNING: Velocitor can't fully support checking BB mark within data file\n");
        Log("Velocitor can be disabled via speical feature [Disable Velocitor]\n");
    }

    v = 0;
    // A count outside 1 to 10 switches the extra check off.
    m_NumExtraIDs = (Setting("extra ID: check extra IDs", v) && v >= 1 && v <= 10) ? v : 0;
    if (m_NumExtraIDs) {
        std::string line;
        char part[64];
        std::snprintf(part, sizeof part, "check #%d extra IDs: ", int(m_NumExtraIDs));
        line = part;
        // Setting names count from 1 and the array from 0: the name with 3 fills m_ExtraID[2]. A
        // missing value stays 0xFFFF.
        for (UL i = 1; i <= m_NumExtraIDs; ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "extra ID: %dth ID value", int(i));
            UL id = 0xFFFF;
            Setting(name, id);
            m_ExtraID[i - 1] = u16(id);
            std::snprintf(part, sizeof part, "_0x%X", unsigned(m_ExtraID[i - 1]));
            line += part;
        }
        m_flashapi_p->EvtLogPost(line.c_str());
    }
}
