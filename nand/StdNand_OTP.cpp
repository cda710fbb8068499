// StdNand's OTP area: where OTP sectors lie in the device map and in the host's
// window.
#include "StdNand_MICRON_ONCHIPECC.h"

#include "NandCommands.h"
#include "byteorder.h"
#include "dbg.h"

// One reading of the device map serves the OTP area and the pre-program pass:
// a DEVSECTORS entry holds the sector's start and its size in bus words.
bool StdNand::SectorAddrGet(UL sector, u64& start, u64& words) const {
    // A flat table is indexed directly. When the answer is false, start and words keep what the
    // caller put in them.
    if (m_DevSectors_p) {
        if (sector >= m_DevParms_p->num_sectors) return false;  // the table holds num_sectors entries
        start = m_DevSectors_p[sector].start;
        words = m_DevSectors_p[sector].size;
        return true;
    }
    if (!m_DevSectorGroups_p) return false;
    UL first = 0;
    for (const DEVSECTORGROUPS* g = m_DevSectorGroups_p; g->sector_count; ++g) {
        // The loop holds first <= sector, so the unsigned difference cannot wrap. With groups of 8
        // and 4 sectors, sector 9 passes the first group (9 is not below 8), first becomes 8, and
        // it is found as index 1 of the second. A group with a sector_count of 0 ends the list.
        if (sector - first < g->sector_count) {
            start = g->start + u64(sector - first) * g->sector_size;
            words = g->sector_size;
            return true;
        }
        first += g->sector_count;
    }
    return false;
}

u8* StdNand::OTPDataPlace(const ImagePageInfo& info, UL sectorId, UL words) const {
    u64 start = 0, size = 0, winStart = 0;
    if (!info.beg_data_p || !info.end_data_p || info.end_data_p < info.beg_data_p) return nullptr;
    // Both sectors must be in the device map. The second call overwrites size, which is not used:
    // the length comes from the caller's words.
    if (!SectorAddrGet(sectorId, start, size) || !SectorAddrGet(info.beg_sector, winStart, size)) return nullptr;
    if (start < winStart) return nullptr;
    const u64 bpw = m_DataWidth / 8;
    // The map counts bus words and the window counts bytes. On a 16-bit bus a sector at 0x1040 in
    // a window that begins at 0x1000 lies 0x80 bytes in.
    const u64 offset = (start - winStart) * bpw;
    const u64 winBytes = u64(info.end_data_p - info.beg_data_p) + 1;
    // The offset is tested first so that winBytes - offset cannot wrap. end_data_p is the last
    // byte itself: 256 bytes at offset 128 leave room for exactly 64 words of 16 bits.
    if (offset > winBytes || u64(words) * bpw > winBytes - offset) return nullptr;
    return info.beg_data_p + offset;
}

void StdNand::RaiseOTPOutsideWindow(u16 line) { Raise(40, line, nullptr); }

// ---------------------------------------------------------------- the generic OTP page loop

namespace {
enum class OtpOp { Read, Verify, Program, BlankCheck };
// Block 2, page 3, column 0 gives 0x2003. OTPWordsCompare adds the word's index to this before it
// reports a socket.
UL OtpVerdictAddress(const NAND_OTP_SECTOR& s) { return s.column + ((s.block << 12) | s.page); }
}  // namespace

// One loop serves all four operations: sector by sector, then die by die, stopping at the first
// failure. The answer is 0, 40 for data outside the window, 6 or 12 for a failed reset, 11 for
// verify and 3 for blank check. info is NULL for the blank check, so each use of it depends on op.
int StdNand::GenericOTP(int kind, ImagePageInfo* info) {
    const OtpOp op = OtpOp(kind);
    const NAND_OTP_Info& otp = *m_otp_info_p;
    NANDHardwareAPI& bus = *m_nand_api_p;
    const hw::Ref<u16> port = *bus.m_pGangPort;
    const bool readLike = op != OtpOp::Program;
    bool firstRead = true;
    for (UL n = 0; n < otp.num_otp_sectors; ++n) {
        const NAND_OTP_SECTOR& s = otp.otp_sectors_p[n];
        if (op == OtpOp::BlankCheck) {
            // The blank check has no host window to test against, and m_bForceOTPBlankCheck also
            // takes in sectors that are not enabled.
            if (!m_flashapi_p->BlockEnableGet(1, s.sector_id) && !m_bForceOTPBlankCheck) continue;
        } else if (!OTPSectorInWindow(*info, s.sector_id) || !m_flashapi_p->BlockEnableGet(1, s.sector_id)) {
            continue;
        }
        if (op == OtpOp::Read) dbgprintf("StdNand::ReadOTP() sector #%d\n", int(n));
        else if (op == OtpOp::Program) dbgprintf("StdNand::ProgramOTP() sector #%d\n", int(n));
        u64 start = 0, words = 0;
        SectorAddrGet(s.sector_id, start, words);
        u8* data = nullptr;
        if (op != OtpOp::BlankCheck) {
            // An unmapped sector is caught here too, since OTPDataPlace looks it up again and
            // answers NULL.
            data = OTPDataPlace(*info, s.sector_id, UL(words));
            if (!data) {
                RaiseOTPOutsideWindow(__LINE__);
                return 40;
            }
        }
        // Every socket gets the same OTP block, with no translation per socket.
        const UL blocks[MAX_SOCKET_NUM] = {s.block, s.block, s.block, s.block};
        const UL addr = OtpVerdictAddress(s);
        for (UL d = 0; d < DieCount(); ++d) {
            if (!CheckDieExist(d, nullptr) || !SwitchToDie(d, nullptr)) continue;
            bus.PinSet(m_pinCE, PIN_LOW);
            if (ResetDie()) return op == OtpOp::Program ? 6 : 12;
            if (op == OtpOp::Read && firstRead) m_flashapi_p->DelayLong(50000);
            firstRead = false;
            bus.PinSet(m_pinCE, PIN_LOW);
            // The prefix that opens the OTP area goes out again after each die's reset, and is
            // limited by the array's size as well as by its stated length.
            for (UL i = 0; i < otp.otp_cmd_len && i < sizeof otp.otp_cmd; ++i) CmdWrite(otp.otp_cmd[i]);
            BlkAddSet(readLike ? nand_cmd::kReadPage : nand_cmd::kProgramPage, false, s.block, const_cast<UL*>(blocks),
                      s.page, 0, false, s.column);
            if (readLike) {
                if (otp.otp_flags & 1) CmdWrite(otp.otp_rd_end_cmd);
            } else {
                if (m_DataWidth == 16) {
                    // The image holds 16-bit words with the high byte first: bytes 0x12 0x34 go
                    // out as 0x1234.
                    for (u64 j = 0; j < words; ++j) port = bo::load_be16(data + 2 * j);
                } else {
                    bus.DataWriteBuff8(data, UL(words));
                }
                if (otp.otp_flags & 2) CmdWrite(otp.otp_pg_end_cmd);
            }
            bus.PinSet(m_pinCE, PIN_LOW);
            m_flashapi_p->Delay(5);

            if (op == OtpOp::Read) {
                OTPWordsRead(data, words);
            } else if (readLike) {
                const bool verify = op == OtpOp::Verify;
                // Mask and expected data must be in place before the first compare read. Verify
                // loads its expected data word by word inside OTPWordsCompare.
                CmpMaskReg() = m_BBMarkCompMask;
                if (!verify) CmpDataReg() = u16(0xFFFF);
                if (!OTPWordsCompare(verify ? AlgorithmTypes::VERIFY : AlgorithmTypes::BLANK_CHECK,
                                     verify ? data : nullptr, words, addr))
                    return verify ? 11 : 3;
            }
        }
    }
    return 0;
}

void StdNand::OTPWordsRead(u8* dst, u64 words) {
    // Reading takes its data from the single-socket port; the gang port used by the compare gives
    // a mask of sockets instead.
    const hw::Reg<u16> single = m_nand_api_p->m_pSingleSktPort;
    if (m_DataWidth == 16) {
        for (u64 j = 0; j < words; ++j) bo::store_be16(dst + 2 * j, *single);
    } else {
        hw::readRun(single, dst, u32(words));
    }
}

bool StdNand::OTPWordsCompare(AlgorithmTypes::DEV_OP_E op, const u8* expected, u64 words, UL addr) {
    const hw::Reg<u16> port = m_nand_api_p->m_pGangPort;
    // Word j flags the sockets of mask: false when their failure leaves none.
    const auto goesOn = [&](u64 j, u16 mask, u16 value) {
        return !mask || MisCompare(op, u8(mask & 0xFF), UL(j) + addr, value);
    };
    if (!expected) {
        // Gang reads in runs up to each one that flags a socket.
        for (u64 j = 0; j < words;) {
            u16 mask = 0;
            j += hw::scanRun(port, u32(words - j), mask);
            // The run's count includes the word that flagged, hence j - 1: a flag at word 5
            // returns 6, word 5 is reported and the next run starts at word 6.
            if (!goesOn(j - 1, mask, 0xFFFF)) return false;
        }
    } else if (m_DataWidth == 16) {
        for (u64 j = 0; j < words; ++j) {
            const u16 expect = bo::load_be16(expected + 2 * j);
            // The expected word must be loaded before the port is read, because that read does the
            // comparison.
            CmpDataReg() = expect;
            if (!goesOn(j, *port, expect)) return false;
        }
    } else {
        // Compare cycles in runs up to each one that flags a socket.
        for (u64 j = 0; j < words;) {
            u16 mask = 0;
            j += hw::compareRun(m_nand_api_p->m_pCmpDataReg, port, expected + j, u32(words - j), mask);
            if (!goesOn(j - 1, mask, expected[j - 1])) return false;
        }
    }
    return true;
}

int StdNand::ReadOTP(ImagePageInfo& info) { return GenericOTP(int(OtpOp::Read), &info); }
int StdNand::VerifyOTP(ImagePageInfo& info) { return GenericOTP(int(OtpOp::Verify), &info); }
int StdNand::ProgramOTP(ImagePageInfo& info) { return GenericOTP(int(OtpOp::Program), &info); }
int StdNand::BlankCheckOTP() {
    dbgprintf("StdNand::BlankCheckOTP()\n");
    const int r = GenericOTP(int(OtpOp::BlankCheck), nullptr);
    if (!r) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    return r;
}

// The generic part has no lock sequence: this selects die 0 and reports success.
int StdNand::Protect() {
    SwitchToDie(0, nullptr);
    return 0;
}
