#include "StdNand_MT29FOTP.h"

#include <cstdio>
#include <vector>

#include "LM_Phapi.h"
#include "NandCommands.h"
#include "byteorder.h"
#include "dbg.h"
#include "plat.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"MT29FCMD"};

StdNand_MT29FOTP::StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                                   NAND_OTP_Info* otp, UL span0, UL span1, UL span2, UL span3, UL span4,
                                   bool use8BitMarking)
    : StdNand(parms, pins, sectors, np, otp, span0, span1, span2, span3, span4, use8BitMarking) {}

StdNand_MT29FOTP::StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* np,
                                   NAND_OTP_Info* otp, NandDieInfo* dies, UL span0, UL span1, UL span2, UL span3,
                                   UL span4, bool use8BitMarking)
    : StdNand(parms, pins, sectors, np, otp, dies, span0, span1, span2, span3, span4, use8BitMarking) {}

StdNand_MT29FOTP::StdNand_MT29FOTP(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* np,
                                   NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                                   AlgorithmTypes::ALGO_TYPE_E type, u64 span0, u64 span1, u64 span2, u64 span3,
                                   u64 span4, bool use8BitMarking)
    : StdNand(parms, pins, groups, np, otp, dies, parms64, type, span0, span1, span2, span3, span4, use8BitMarking) {}

StdNand_MT29FOTP::~StdNand_MT29FOTP() = default;

StdNand_MT29FOTP* StdNand_MT29FOTP::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                                              StdNandParamsPins* np, NAND_OTP_Info* otp, UL span0, UL span1, UL span2,
                                              UL span3, UL span4, bool use8BitMarking) {
    return new (ALIGNED_BUF)
        StdNand_MT29FOTP(parms, pins, sectors, np, otp, span0, span1, span2, span3, span4, use8BitMarking);
}

StdNand_MT29FOTP* StdNand_MT29FOTP::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                                              StdNandParamsPins* np, NAND_OTP_Info* otp, NandDieInfo* dies, UL span0,
                                              UL span1, UL span2, UL span3, UL span4, bool use8BitMarking) {
    return new (ALIGNED_BUF)
        StdNand_MT29FOTP(parms, pins, sectors, np, otp, dies, span0, span1, span2, span3, span4, use8BitMarking);
}

StdNand_MT29FOTP* StdNand_MT29FOTP::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                                              StdNandParamsPins* np, NAND_OTP_Info* otp, NandDieInfo* dies,
                                              DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, u64 span0,
                                              u64 span1, u64 span2, u64 span3, u64 span4, bool use8BitMarking) {
    return new (ALIGNED_BUF) StdNand_MT29FOTP(parms, pins, groups, np, otp, dies, parms64, type, span0, span1, span2,
                                              span3, span4, use8BitMarking);
}

int StdNand_MT29FOTP::ReadOTP(ImagePageInfo& info) { return ReadOTP(info, false); }

// ---------------------------------------------------------------- bus sequences

namespace {
// A finished program: not write-protected, ready, array ready; FAIL and
// FAILC are compared as well and must be clear.
constexpr u16 kOtpStatusPassed = nand_status::kNotWriteProtected | nand_status::kReady | nand_status::kArrayReady;
constexpr u16 kOtpStatusCompared = kOtpStatusPassed | nand_status::kFail | nand_status::kFailPrevious;
}  // namespace

void StdNand_MT29FOTP::SetOperationMode(const u8 (&params)[4]) {
    CmdWrite(nand_cmd::kSetFeatures);
    AddrWrite(nand_feature::kArrayOperationMode);
    m_nand_api_p->DataWriteBuff8(params, 4);
    // The part is busy setting the feature and takes no command before it is ready.
    BusyWait(int(m_reset_timeout), AlgorithmTypes::PROGRAM, 0, false);
}

void StdNand_MT29FOTP::EnterOTPMode() {
    static const u8 kOn[4] = {nand_feature::kModeOtp, 0, 0, 0};
    SetOperationMode(kOn);
}

void StdNand_MT29FOTP::ExitOTPMode() {
    static const u8 kOff[4] = {nand_feature::kModeNormal, 0, 0, 0};
    SetOperationMode(kOff);
}

void StdNand_MT29FOTP::CmdAddrLatch(UC command, const UL blocks[4], US page, US column, bool rowOnly) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    CmdWrite(command);
    if (m_DevParms_p->reserved2 & dev_opt::r2::kPulseCEAfterCommand) {
        bus.PinSet(m_pinCE, PIN_HIGH);
        bus.PinSet(m_pinCE, PIN_LOW);
    }
    const bool twoColumns = m_AleStyle >= 2;
    UL cycles = 5;
    if (m_AleStyle == 0) cycles = 3;
    else if (m_AleStyle == 1 || m_AleStyle == 2 || m_AleStyle == 4) cycles = 4;
    const UL columnBytes = twoColumns ? 2 : 1;
    UL rows[MAX_SOCKET_NUM];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) rows[s] = blocks[s] * m_PagesPerBlk + page;
    for (UL i = rowOnly ? columnBytes : 0; i < cycles; ++i) {
        u16 v[MAX_SOCKET_NUM];
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (i < columnBytes) v[s] = u16((column >> (8 * i)) & 0xFF);
            else v[s] = u16((rows[s] >> (8 * (i - columnBytes))) & 0xFF);
        }
        if (m_DevParms_p->reserved2 & dev_opt::r2::kMaskedAddressCycles) {
            plat::IntMaskGuard masked;
            bus.AddrWriteSet(v);
        } else {
            bus.AddrWriteSet(v);
        }
    }
}

u16 StdNand_MT29FOTP::StatusCheck(bool protect) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    const hw::Ref<u16> cmpMask(m_CmpMaskAddr);
    CmdWrite(nand_cmd::kReadStatus);
    // Bits 7, 6, 5, 1 and 0: not write-protected, ready, array ready, no
    // failure. The lock too: a write-protected part ignores it, and its
    // status (bit 7 clear) is all that tells the lock did not take.
    *bus.m_pCmpDataReg = kOtpStatusPassed;
    cmpMask = u16(~kOtpStatusCompared);
    // Status polls until no socket flags, idling after each that does.
    u16 mask = 0;
    const u32 polls = m_DevParms_p->prog_timeout;
    hw::pollRun(bus.m_pGangPort, 0xFFFF, polls, 10, mask);
    const bool passed = polls > 0 && mask == 0;
    // Later compares count on the normal mask.
    cmpMask = m_BBMarkCompMask;
    if (!passed && !protect) m_flashapi_p->EvtLogPost("MT29OTP pages are protected.");
    return mask;
}

int StdNand_MT29FOTP::ProgStatusCheck() {
    const UL addr = LastPageAddress();
    const u16 mask = StatusCheck(false);
    if (mask && !MisCompare(AlgorithmTypes::PROGRAM, u8(mask & 0xFF), addr, kOtpStatusPassed)) return 6;
    return 0;
}

// ---------------------------------------------------------------- the OTP page loop

bool StdNand_MT29FOTP::OTPBegin() {
    u32 v = 0;
    const bool featureMode = m_flashapi_p->SFValueGet("MT29FCMD", &v) && v != 0;
    SwitchToDie(0, nullptr);
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    if (featureMode) EnterOTPMode();
    return featureMode;
}

void StdNand_MT29FOTP::OTPEnd(bool featureMode) {
    if (featureMode) ExitOTPMode();
}

void StdNand_MT29FOTP::OTPReadStart(bool featureMode, const NAND_OTP_SECTOR& s) {
    const UL blocks[MAX_SOCKET_NUM] = {s.block, s.block, s.block, s.block};
    CmdAddrLatch(featureMode ? nand_cmd::kReadPage : nand_cmd::kOtpDataRead, blocks, US(s.page), US(s.column), false);
    CmdWrite(nand_cmd::kReadPageConfirm);
    plat::IdleRounds(m_read_timeout * 10 + 200);  // the ready line is not polled
}

namespace {
UL VerdictAddress(const NAND_OTP_SECTOR& s) { return s.column + ((s.block << 12) | s.page); }
}  // namespace

u8* StdNand_MT29FOTP::SectorInWindow(const char* op, UL n, const ImagePageInfo& info, bool featureMode, u64& words,
                                     u16 line) {
    const NAND_OTP_SECTOR& s = m_otp_info_p->otp_sectors_p[n];
    dbgprintf("StdNand_MT29FOTP::%s() sector #%d\n", op, int(n));
    u64 start = 0;
    words = 0;
    SectorAddrGet(s.sector_id, start, words);
    u8* place = OTPDataPlace(info, s.sector_id, UL(words));
    if (!place) {
        OTPEnd(featureMode);
        RaiseOTPOutsideWindow(line);
    }
    return place;
}

int StdNand_MT29FOTP::ReadOTP(ImagePageInfo& info, bool all) {
    const NAND_OTP_Info& otp = *m_otp_info_p;
    const bool featureMode = OTPBegin();
    for (UL n = 0; n < otp.num_otp_sectors; ++n) {
        const NAND_OTP_SECTOR& s = otp.otp_sectors_p[n];
        if (!OTPSectorInWindow(info, s.sector_id)) continue;
        if (!all && !m_flashapi_p->BlockEnableGet(1, s.sector_id)) continue;
        u64 words = 0;
        u8* dst = SectorInWindow("ReadOTP", n, info, featureMode, words, __LINE__);
        if (!dst) return 40;
        OTPReadStart(featureMode, s);
        OTPWordsRead(dst, words);
    }
    OTPEnd(featureMode);
    return 0;
}

int StdNand_MT29FOTP::VerifyOTP(ImagePageInfo& info) {
    const NAND_OTP_Info& otp = *m_otp_info_p;
    const bool featureMode = OTPBegin();
    int result = 0;
    for (UL n = 0; n < otp.num_otp_sectors && !result; ++n) {
        const NAND_OTP_SECTOR& s = otp.otp_sectors_p[n];
        if (!OTPSectorInWindow(info, s.sector_id) || !m_flashapi_p->BlockEnableGet(1, s.sector_id)) continue;
        u64 words = 0;
        const u8* src = SectorInWindow("VerifyOTP", n, info, featureMode, words, __LINE__);
        if (!src) return 40;
        OTPReadStart(featureMode, s);
        hw::Ref<u16>{m_CmpMaskAddr} = m_BBMarkCompMask;
        if (!OTPWordsCompare(AlgorithmTypes::VERIFY, src, words, VerdictAddress(s))) result = 11;
    }
    OTPEnd(featureMode);
    return result;
}

int StdNand_MT29FOTP::ProgramOTP(ImagePageInfo& info) {
    const NAND_OTP_Info& otp = *m_otp_info_p;
    const bool featureMode = OTPBegin();
    NANDHardwareAPI& bus = *m_nand_api_p;
    int result = 0;
    for (UL n = 0; n < otp.num_otp_sectors && !result; ++n) {
        const NAND_OTP_SECTOR& s = otp.otp_sectors_p[n];
        if (!OTPSectorInWindow(info, s.sector_id) || !m_flashapi_p->BlockEnableGet(1, s.sector_id)) continue;
        u64 words = 0;
        const u8* src = SectorInWindow("ProgramOTP", n, info, featureMode, words, __LINE__);
        if (!src) return 40;
        const UL blocks[MAX_SOCKET_NUM] = {s.block, s.block, s.block, s.block};
        CmdAddrLatch(featureMode ? nand_cmd::kProgramPage : nand_cmd::kOtpDataProgram, blocks, US(s.page), US(s.column),
                     false);
        if (m_DataWidth == 16) {
            std::vector<u16> w(words);
            for (u64 j = 0; j < words; ++j) w[j] = bo::load_be16(src + 2 * j);
            bus.DataWriteBuff16(w.data(), UL(words));
        } else {
            bus.DataWriteBuff8(src, UL(words));
        }
        ConfirmProgram();
        // The verdict names the page that failed, as verify and blank check do.
        const u16 mask = StatusCheck(false);
        if (mask && !MisCompare(AlgorithmTypes::PROGRAM, u8(mask & 0xFF), VerdictAddress(s), kOtpStatusPassed))
            result = 6;
    }
    OTPEnd(featureMode);
    return result;
}

int StdNand_MT29FOTP::BlankCheckOTP() {
    const NAND_OTP_Info& otp = *m_otp_info_p;
    dbgprintf("StdNand_MT29FOTP::BlankCheckOTP()\n");
    const bool featureMode = OTPBegin();
    NANDHardwareAPI& bus = *m_nand_api_p;
    int result = 0;
    for (UL n = 0; n < otp.num_otp_sectors && !result; ++n) {
        const NAND_OTP_SECTOR& s = otp.otp_sectors_p[n];
        if (!m_flashapi_p->BlockEnableGet(1, s.sector_id) && !m_bForceOTPBlankCheck) continue;
        u64 start = 0, words = 0;
        SectorAddrGet(s.sector_id, start, words);
        OTPReadStart(featureMode, s);
        hw::Ref<u16>{m_CmpMaskAddr} = m_BBMarkCompMask;
        *bus.m_pCmpDataReg = u16(0xFFFF);
        if (!OTPWordsCompare(AlgorithmTypes::BLANK_CHECK, nullptr, words, VerdictAddress(s))) result = 3;
    }
    if (!result) dbgprintf("StdNand_MT29FOTP::BlankCheck()  BlankCheck OTP pages finished\n");
    OTPEnd(featureMode);
    return result;
}

int StdNand_MT29FOTP::Protect() {
    dbgprintf("StdNand_MT29FOTP::Protect()\n");
    const NAND_OTP_Info& otp = *m_otp_info_p;
    const bool featureMode = OTPBegin();
    NANDHardwareAPI& bus = *m_nand_api_p;
    int result = 0;
    UL n = 0;
    while (n < otp.num_otp_sectors && !m_flashapi_p->BlockEnableGet(2, otp.otp_sectors_p[n].sector_id)) ++n;
    if (n < otp.num_otp_sectors) {
        // One lock covers the whole area.
        const UL blocks[MAX_SOCKET_NUM] = {0, 0, 0, 0};
        CmdAddrLatch(featureMode ? nand_cmd::kProgramPage : nand_cmd::kOtpDataProtect, blocks, 1, 0, false);
        if (featureMode) *bus.m_pGangPort = u16(0x00);
        ConfirmProgram();
        const u16 mask = StatusCheck(true);
        if (mask && !MisCompare(AlgorithmTypes::PROTECT, u8(mask & 0xFF), 0, kOtpStatusPassed)) result = 7;
        dbgprintf("StdNand_MT29FOTP::Protect() Done\n");
    }
    OTPEnd(featureMode);
    return result;
}

int StdNand_MT29FOTP::ReadUniqueID() {
    bool on[MAX_SOCKET_NUM], done[MAX_SOCKET_NUM] = {};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        on[s] = m_flashapi_p->DutStateGet(BadBlockMgr::SocketNumChange(UL(s) + 1)) == 1;
    SwitchToDie(0, nullptr);
    NANDHardwareAPI& bus = *m_nand_api_p;
    bus.PinSet(m_pinCE, PIN_LOW);
    CmdWrite(nand_cmd::kReadUniqueId);
    AddrWrite(nand_addr::kReadUniqueId);
    m_flashapi_p->Delay(100);
    for (int c = 0; c < 16; ++c) {
        u8 copy[MAX_SOCKET_NUM][32];
        for (int i = 0; i < 32; ++i) {
            (void)u16(*bus.m_pGangPort);
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) copy[s][i] = u8(*bus.m_pSktReadReg[s]);
        }
        bool all = true;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!on[s] || done[s]) continue;
            bool good = true;
            for (int i = 0; i < 16; ++i) good = good && (copy[s][i] ^ copy[s][i + 16]) == 0xFF;
            if (!good) {
                all = false;
                continue;
            }
            const u8* b = copy[s];
            char line[256];
            std::snprintf(line, sizeof line,
                          "Skt %d - Copy %d - Unique ID: %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, %X, "
                          "%X, %X\n",
                          int(BadBlockMgr::SocketNumChange(UL(s) + 1)), c, b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                          b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
            m_flashapi_p->EvtLogPost(line);
            done[s] = true;
        }
        if (all) break;
    }
    return 0;
}
