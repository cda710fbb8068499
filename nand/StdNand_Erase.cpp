// StdNand: erase, blank check, and the bad-block marking and fill passes of
// the first program call.
#include <cstring>

#include "HostBuffer.h"
#include "LM_Phapi.h"
#include "NandCommands.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "dbg.h"
#include "plat.h"

namespace {

using AlgorithmTypes::BLANK_CHECK;
using AlgorithmTypes::ERASE;
using AlgorithmTypes::PROGRAM;
using AlgorithmTypes::READ;

// The window a scheme that disturbs the blank check is asked through: one
// block, filled with erased data, and ending at the buffer's last byte.
class ScratchWindow {
public:
    explicit ScratchWindow(StdNand& n) : m_nand(n) {
        // Without such a scheme no buffer is made, and Sockets then answers for the whole gang.
        if (!n.m_bb_mgr_p->BBMDisturbBlankCheck()) return;
        m_bytes = n.m_PagesPerBlk * n.m_PageBytes;
        m_buf = std::make_unique<HostBuffer>(n.m_flashapi_p, m_bytes);
        if (!m_buf->get()) {
            n.m_flashapi_p->ExceptionThrow(553, __LINE__, kStdNandFile, "No Enough Memory!");
            return;
        }
        std::memset(m_buf->get(), 0xFF, m_bytes);
        m_win.beg_data_p = m_buf->get();
        m_win.end_data_p = m_buf->get() + m_bytes - 1;
        m_win.num_sectors = 1;
        m_win.ms_offset = ~u64(0);
    }

    // The sockets to check in block b: false skips the block; `restricted`
    // says that sockets were switched off for it.
    bool Sockets(UL b, bool& restricted) {
        restricted = false;
        if (!m_buf) return true;
        m_win.beg_sector = b;
        // Sector and offset move with the block while the buffer stays the same, so one block of
        // memory stands for any place in the image. With 64 pages of 2112 bytes, block 2 begins at
        // offset 270336.
        m_win.beg_data_offset = b * m_bytes;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        UC* data[MAX_SOCKET_NUM] = {};
        m_nand.m_bb_mgr_p->PageDataGet(b, 0, mode, data, m_win);
        // One bit per socket: 0xF checks the block on all four, 0 skips it, and a value such as
        // 0x5 leaves sockets 0 and 2 on.
        const UC m = UC(m_nand.CheckDutlife(mode, data) & 0xF);
        if (m == 0xF) return true;
        if (m == 0) return false;
        if (!m_nand.SetDutsState(m)) {
            // None of the wanted sockets could be on. 0xFF brings back those that SetDutsState has
            // just switched off, so the next block starts with the full set.
            m_nand.SetDutsState(0xFF);
            return false;
        }
        restricted = true;
        return true;
    }

private:
    StdNand& m_nand;
    UL m_bytes = 0;
    std::unique_ptr<HostBuffer> m_buf;
    ImagePageInfo m_win;
};

// The blank check's block walk: the host's selection (of block + offset), the
// stop poll, the sockets to check, the translation and `checkPages` (block,
// dieBlocks) on every die. 1 when stopped, else the first failure.
template <class CheckPages>
int BlankCheckBlocks(StdNand& n, ScratchWindow& scratch, UL count, UL offset, CheckPages&& checkPages) {
    int result = 0;
    for (UL b = 0; b < count && result == 0; ++b) {
        if (!n.m_flashapi_p->BlockEnableGet(1, b + offset)) continue;
        // Returning straight away is possible because the previous round has already put its
        // sockets back.
        if (n.m_flashapi_p->SysEvtChk()) return 1;
        bool restricted = false;
        if (!scratch.Sockets(b, restricted)) continue;
        // Passing phys, and not null, sends BlockNumTranslate through the scheme.
        UL phys[MAX_SOCKET_NUM] = {}, dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
        n.BlockNumTranslate(b, phys, dieBlocks, dieIndex);
        bool sitOut = false;  // sockets without a block sit this one out
        // When no socket has a block to check, the block counts as passed and the walk goes on.
        if (n.SitOutUnmapped(sitOut)) result = n.OnEveryDie(dieIndex, [&] { return checkPages(b, dieBlocks); });
        // Runs after a failed check as well, since result is tested only at the head of the loop;
        // otherwise sockets would stay off for later operations.
        if (restricted || sitOut) n.SetDutsState(0xFF);
    }
    return result;
}

// Every factory-bad block (power-up information not 0), die by die: `write`
// (block, dieBlocks) with the die selected and the block translated.
template <class Write>
void ForEachFactoryBadBlock(StdNand& n, Write&& write) {
    for (UL d = 0; d < n.DieCount(); ++d) {
        n.SwitchToDie(d, nullptr);
        // Die ranges include their last block. The bound on m_DevBlocks keeps j inside the
        // information array, which has one byte per part block.
        for (UL j = n.m_DieInfo_p[d].first_block; j <= n.m_DieInfo_p[d].last_block && j < n.m_DevBlocks; ++j) {
            if (n.m_PrimaryBadBlockInfo_p[j] == 0) continue;
            UL dieBlocks[MAX_SOCKET_NUM];
            // Null for phys keeps the scheme out of it: j is a part block number, and the write
            // must reach that very block.
            n.BlockNumTranslate(j, nullptr, dieBlocks, nullptr);
            write(j, dieBlocks);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- erase

int StdNand::Erase() {
    // The device parameters or the scheme can ask for an erase by the scheme's own block numbers;
    // otherwise the part is erased die by die.
    SwitchToDie(0, nullptr);
    if ((m_DevParms_p->reserved4 & dev_opt::r4::kEraseByScheme) || m_bb_mgr_p->NeedBBMStyleErase())
        return EraseUsingBBM();
    return EraseFullDevice();
}

// Walks part block numbers without the scheme's translation. Returns 0 when done, 1 when the host
// stopped it and 10 for a failure.
int StdNand::EraseFullDevice() {
    dbgprintf("StdNand::EraseFullDevice()\n");
    const UL end = m_bb_mgr_p->NumBlocksProgGet();
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    int result = 0;
    for (UL d = 0; d < DieCount() && result == 0; ++d) {
        SwitchToDie(d, nullptr);
        for (UL j = m_DieInfo_p[d].first_block; j <= m_DieInfo_p[d].last_block && result == 0; ++j) {
            // The host's selection covers only blocks below end. With end at 1000, block 999 is
            // erased if selected, while block 1005 is erased in any case.
            if (j < end && !m_flashapi_p->BlockEnableGet(0, j + m_BlkOffset)) continue;
            if (m_flashapi_p->SysEvtChk()) {
                result = 1;
                break;
            }
            // A factory-bad block keeps its mark: it is erased with its sockets off.
            bool off[MAX_SOCKET_NUM] = {};
            bool anyOff = false;
            // With scheme id 0 no sockets are switched off, so factory-bad blocks are erased along
            // with the good ones.
            if (m_BBMSchemeId != 0) {
                for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                    const UL number = BadBlockMgr::SocketNumChange(UL(s) + 1);
                    // State 4 switches a socket off and state 1 brings it back. Only sockets that
                    // are on now are noted in off, so one that was already off is not turned on
                    // afterwards.
                    if (IsBlockBad(s, j) && m_flashapi_p->DutStateGet(number) == 1) {
                        m_flashapi_p->DutStateSet(4, number);
                        off[s] = anyOff = true;
                    }
                }
            }
            UL dieBlocks[MAX_SOCKET_NUM];
            BlockNumTranslate(j, nullptr, dieBlocks, nullptr);
            // Used for the failure message alone; without translation each socket shows the same
            // block.
            UL shown[MAX_SOCKET_NUM] = {j, j, j, j};
            // A failure ends the erase only if no socket was switched off for this block.
            if (EraseBlock(j, dieBlocks, shown) != 0 && !anyOff) result = 10;
            // These sockets were switched without being noted in m_SwitchedOffMask, so
            // SetDutsState(0xFF) would not bring them back; this loop has to.
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                if (off[s]) m_flashapi_p->DutStateSet(1, BadBlockMgr::SocketNumChange(UL(s) + 1));
        }
    }
    // With this flag EraseBlock leaves out its reset after each block, and one reset of the device
    // makes up for it here. It runs after a stop too, where a failing reset turns the 1 into 10.
    if ((m_DevParms_p->reserved3 & dev_opt::r3::kResetDeviceAfterErase) && ResetDevice() != 0) result = 10;
    SwitchToDie(0, nullptr);
    return result;
}

// Walks the scheme's block numbers, and each socket erases the block its own translation gives.
// Results are 0, 1 and 10 as in EraseFullDevice.
int StdNand::EraseUsingBBM() {
    dbgprintf("StdNand::EraseUsingBBM()\n");
    const UL count = m_bb_mgr_p->NumBlocksProgGet();
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    int result = 0;
    for (UL i = 0; i < count && result == 0; ++i) {
        if (!m_flashapi_p->BlockEnableGet(0, i + m_BlkOffset)) continue;
        if (m_flashapi_p->SysEvtChk()) {
            result = 1;
            break;
        }
        UL phys[MAX_SOCKET_NUM] = {}, dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(i, phys, dieBlocks, dieIndex);
        bool sitOut = false;  // sockets without a block sit this one out
        // If every active socket is without a block, this number is passed over and result stays
        // 0.
        if (SitOutUnmapped(sitOut))
            result = OnEveryDie(dieIndex, [&] { return EraseBlock(i, dieBlocks, phys) != 0 ? 10 : 0; });
        if (sitOut) SetDutsState(0xFF);
    }
    if ((m_DevParms_p->reserved3 & dev_opt::r3::kResetDeviceAfterErase) && ResetDevice() != 0) result = 10;
    return result;
}

// Erases one block on the active sockets, each at its own row, and returns 0 or 10. The die must
// already be selected and dieBlocks translated; shownBlocks only feeds the message.
int StdNand::EraseBlock(UL block, UL* dieBlocks, UL* shownBlocks) {
    PulseCE();
    if (BlkAddSet(nand_cmd::kEraseBlock, false, block, dieBlocks, 0, m_read_timeout, true) != 0) return 10;
    CmdWrite(nand_cmd::kEraseBlockConfirm);
    plat::IdleRounds(10);
    CmdWrite(nand_cmd::kReadStatus);
    // Expects the ready and not-write-protected bits set and the fail bit clear. The mask has
    // zeros at just these three bits, so the others are ignored.
    CmpDataReg() = u16(m_ReadyBit | nand_status::kNotWriteProtected);
    CmpMaskReg() = u16(~(m_ReadyBit | nand_status::kNotWriteProtected | nand_status::kFail));
    // Status polls until no socket flags, idling after each that does.
    u16 mask = 0;
    hw::pollRun(m_nand_api_p->m_pGangPort, 0xFFFF, m_DevParms_p->erase_timeout, 100, mask);
    // A bit still set here is a socket that did not reach the expected status within the allowed
    // polls.
    if (mask != 0) {
        dbgprintf("StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, "
                  "DUT3=#%d, DUT4=#%d\n",
                  int(block), int(shownBlocks[0]), int(shownBlocks[1]), int(shownBlocks[2]), int(shownBlocks[3]));
        // The block sits above the 12 page bits, so block 5 is reported as 0x5000. When MisCompare
        // returns nonzero, the erase goes on with the sockets that remain.
        if (!MisCompare(ERASE, u8(mask & 0xFF), block << 12, CmpDataReg().get())) return 10;
    }
    if (!(m_DevParms_p->reserved3 & dev_opt::r3::kResetDeviceAfterErase) && ResetDie() != 0) return 10;
    return 0;
}

// ---------------------------------------------------------------- blank check

int StdNand::BlankCheck() {
    // Checks the main array first and the OTP area only once that has passed, if the part
    // describes one. Results are 0, 1 for a stop and 3 for a failure, besides whatever
    // BlankCheckOTP returns.
    SwitchToDie(0, nullptr);
    const int r = StdRoad() ? BlankCheck_Std() : BlankCheck_SM();
    if (r) return r;
    if (m_otp_info_p) {
        if (const int o = BlankCheckOTP()) return o;
    }
    return ResetDevice() != 0 ? 3 : 0;
}

// Reads each page word by word through the gang port, where the compare registers test the sockets
// against 0xFFFF at once. This road reads all pages of a block, whatever the verify level.
int StdNand::BlankCheck_Std() {
    dbgprintf("StdNand::BlankCheck_Std()\n");
    ScratchWindow scratch(*this);
    const UL count = m_bb_mgr_p->NumBlocksProgGet();
    SwitchToDie(0, nullptr);
    const UL words = m_MainWords + m_SpareWords;
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    const bool twoByteRead = (m_DevParms_p->reserved2 & dev_opt::r2::kTwoByteRead) != 0;
    int result = BlankCheckBlocks(*this, scratch, count, m_BlkOffset, [&](UL b, UL* dieBlocks) {
        for (UL p = 0; p < m_PagesPerBlk; ++p) {
            // Block 2, page 3 is reported as 0x2003, the format that Initialize announces in the
            // log.
            const UL addr = (b << 12) | p;
            if (twoByteRead) {
                // Here the address alone does not start the read: the confirm command does. So
                // BlkAddSet is told not to wait, and the wait and the return from status to data
                // output are done below. The one-command read leaves both to BlkAddSet.
                if (BlkAddSet(nand_cmd::kReadPage, false, b, dieBlocks, p, m_read_timeout, false) != 0) return 3;
                CmdWrite(nand_cmd::kReadPageConfirm);
                if (BusyWait(int(m_read_timeout), READ, addr, true) != 0) return 3;
                CmdWrite(nand_cmd::kReadMode);
                plat::IdleRounds(10);
            } else if (BlkAddSet(nand_cmd::kReadPage, true, b, dieBlocks, p, m_read_timeout, false) != 0) {
                return 3;
            }
            // The busy wait loaded these registers for the status compare, so they are set anew
            // for each page, after the wait.
            CmpMaskReg() = m_BBMarkCompMask;
            CmpDataReg() = u16(0xFFFF);
            // Gang reads in runs up to each one that flags a socket.
            for (UL i = 0; i < words;) {
                u16 mask = 0;
                // i moves on by what was read, so after a mismatch that MisCompare lets pass, the
                // scan resumes behind it and not at the start of the page.
                i += hw::scanRun(m_nand_api_p->m_pGangPort, u32(words - i), mask);
                if (mask && !MisCompare(BLANK_CHECK, u8(mask & 0xFF), addr, 0xFFFF)) return 3;
            }
        }
        return 0;
    });
    // A failed reset replaces any earlier result, a stop included.
    if (ResetDevice() != 0) result = 3;
    return result;
}

// Lets the bus hardware compare whole pages against one erased page held in its memory. Results
// are the same as in BlankCheck_Std.
int StdNand::BlankCheck_SM() {
    dbgprintf("StdNand::BlankCheck_SM()\n");
    const UL count = m_bb_mgr_p->NumBlocksProgGet();
    ScratchWindow scratch(*this);
    // The verify step cuts the page count, and the pages checked are the first ones. With 64
    // pages, step 4 checks pages 0 to 15 and step 10 checks pages 0 to 5.
    const UL pages = m_PagesPerBlk / m_VerifyStep;
    if (pages < m_PagesPerBlk)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", int(pages));
    if (ResetDevice() != 0) return 3;
    if (m_flashapi_p->SysEvtChk()) return 1;

    const UL words = m_MainWords + m_SpareWords;
    const auto setUp = [&] {
        (void)u16(*m_nand_api_p->m_pGangPort);
        m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
        m_nand_api_p->SM_Clear();
        m_nand_api_p->SM_SetSwitchMask(2, 1);
        CmpMaskReg() = m_BBMarkCompMask;
    };
    setUp();
    {
        // Words are as wide as the data bus: 1056 words on a 16-bit part make 2112 bytes.
        const UL bytes = words * m_DataWidth / 8;
        HostBuffer erased(m_flashapi_p, bytes + 10);
        if (!erased.get()) {
            Raise(553, __LINE__, "No Enough Memory!");
            return 3;
        }
        std::memset(erased.get(), 0xFF, bytes + 10);
        // Loaded once, this page serves as the reference for each compare below.
        m_nand_api_p->CopyData2BRAM(erased.get(), false, bytes);
    }
    setUp();

    int result = BlankCheckBlocks(*this, scratch, count, 0, [&](UL b, UL* dieBlocks) {
        for (UL p = 0; p < pages; ++p) {
            SetSMPageAddr(dieBlocks, p, false);
            m_nand_api_p->SM_DataCompareBuff8(words, false, true);
            // One bit per socket that differed; 0 means the page was blank on the sockets checked.
            const u8 mask = m_nand_api_p->SM_VerData_GetResult();
            if (mask) {
                dbgprintf("BlankCheck fail, blk %d, page %d\n", int(b), int(p));
                if (!MisCompare(BLANK_CHECK, mask, (b << 12) | p, 0xFFFF)) return 3;
            }
        }
        return 0;
    });
    // Undone before the reset and whatever the result, because the block walk comes back here on a
    // stop or a failure too.
    m_nand_api_p->SM_ResetSwitchMask();
    if (ResetDevice() != 0) result = 3;
    return result;
}

// ---------------------------------------------------------------- bad-block marking and fill

void StdNand::WriteNewBadBlocks() {
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice() != 0) {
        Raise(553, __LINE__, "Unknown error calling ResetDie");
        return;
    }
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        // A socket that is off, or has no list, gets nothing written.
        if (!(active & (1u << s)) || !m_MarkBadLists_p[s]) continue;
        for (int k = 0; k < m_MarkBadCounts_p[s]; ++k) {
            const UL b = m_MarkBadLists_p[s][k];
            // A number beyond the part ends the whole pass, the lists of later sockets included,
            // before anything is addressed with it.
            if (b >= m_DevBlocks) {
                Raise(40, __LINE__, nullptr);
                return;
            }
            // Bit s of the copied information means that the block was already bad on socket s. A
            // value of 0x4 skips the block for socket 2 and lets it be marked on the others.
            if (m_BadBlockInfoCopy_p && (m_BadBlockInfoCopy_p[b] & (1u << s))) continue;
            dbgprintf("DUT%d-%d, ", s, int(b));
            UL dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, dieBlocks, dieIndex);
            for (UL d = 0; d < DieCount(); ++d) {
                if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
                // m_MarkBadExtra is the number of pages written, from page 0 on; at 0 no page is
                // written.
                for (UL p = 0; p < m_MarkBadExtra; ++p) {
                    bool off[MAX_SOCKET_NUM] = {};
                    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
                    // The page goes out to the gang, so the other sockets are switched off first;
                    // the same block may be good on them. The chip enable is high during both
                    // switches.
                    DisableAllDutsExcept(s, off);
                    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
                    if (BlkAddSet(nand_cmd::kProgramPage, false, b, dieBlocks, p, m_DevParms_p->prog_timeout, false) ==
                        0) {
                        PageProgramGang(m_FFPage_p, m_PageWords);
                        ConfirmProgram();
                        BusyWait(int(m_DevParms_p->prog_timeout), PROGRAM, (b << 12) | p, true);
                    }
                    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
                    // Reached also when the address sequence failed, so the other sockets come
                    // back on in either case.
                    EnableDutsExcept(s, off);
                    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
                }
            }
        }
    }
    if (ResetDevice() != 0) Raise(553, __LINE__, "Unknown error calling ResetDie");
}

// Writes zeros over pages 0 and 1 of the factory-bad blocks, socket by socket, after an erase if
// the scheme asks for one.
void StdNand::FillBadBlock() {
    HostBuffer zeros(m_flashapi_p, m_PageBytes);
    if (!zeros.get()) {
        Raise(553, __LINE__, "No Enough Memory!");
        return;
    }
    std::memset(zeros.get(), 0, m_PageBytes);
    const bool eraseFirst = m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1;
    ForEachFactoryBadBlock(*this, [&](UL j, UL* dieBlocks) {
        if (eraseFirst) {
            // Only the sockets where the block is bad are erased; the others keep their data.
            bool off[MAX_SOCKET_NUM] = {};
            bool any = false;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                const UL number = BadBlockMgr::SocketNumChange(UL(s) + 1);
                // Sockets where the block is good are switched off, the opposite choice to
                // EraseFullDevice, which protects the bad ones.
                if (IsBlockBad(s, j)) any = true;
                else if (m_flashapi_p->DutStateGet(number) == 1) {
                    m_flashapi_p->DutStateSet(4, number);
                    off[s] = true;
                }
            }
            if (any && BlkAddSet(nand_cmd::kEraseBlock, false, j, dieBlocks, 0, m_read_timeout, true) == 0) {
                CmdWrite(nand_cmd::kEraseBlockConfirm);
                plat::IdleRounds(100);
                // The pages below are written only once the erase has ended.
                BusyWait(int(m_DevParms_p->erase_timeout), ERASE, j << 12, true);
            }
            // Done even if the erase was not started, since the sockets were switched off before
            // that was known.
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                if (off[s]) m_flashapi_p->DutStateSet(1, BadBlockMgr::SocketNumChange(UL(s) + 1));
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!IsBlockBad(s, j)) continue;
            for (int page = 0; page < 2; ++page) {
                PageProgramDut(s, j, dieBlocks, page, zeros.get(), m_PageWords);
                m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
                m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
            }
        }
    });
}

void StdNand::MarkBadBlock() {
    // The mark positions below are fixed for a main area of 2048, so other sizes are refused.
    if (m_MainWords != 2048) {
        Raise(552, __LINE__, "MarkBadBlock() can only run with large page device!");
        return;
    }
    HostBuffer mark(m_flashapi_p, m_PageBytes);
    if (!mark.get()) {
        Raise(553, __LINE__, "No Enough Memory!");
        return;
    }
    std::memset(mark.get(), 0xFF, m_PageBytes);
    // Byte 5 of each of the four 16-byte spare segments after the 2048-byte main area.
    for (UL pos : {2053u, 2069u, 2085u, 2101u})
        if (pos < m_PageBytes) mark.get()[pos] = 0;
    ForEachFactoryBadBlock(*this, [&](UL j, UL* dieBlocks) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!IsBlockBad(s, j)) continue;
            // The mark goes into each page of the block, so it is found whichever page is looked
            // at.
            for (UL p = 0; p < m_PagesPerBlk; ++p) PageProgramDut(s, j, dieBlocks, int(p), mark.get(), m_PageWords);
            m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
        }
    });
    (void)ResetDevice();
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
}

// Rebuilds the bad-block information and then erases. The scheme is told of new devices first,
// then of each bad block, and then that the list is complete; a refusal at any of these reports
// raises and leaves the part unerased.
void StdNand::SetBadBlockMarks() {
    HostBuffer page(m_flashapi_p, m_PageBytes);
    if (page.get()) std::memset(page.get(), 0xFF, m_PageBytes);
    m_bb_mgr_p->NewDevicesNotify();
    BadBlockMemUpdate(m_PrimaryBadBlockInfo_p);
    for (UL b = 0; b < m_DevBlocks; ++b) {
        // The byte holds one bit per socket, and a block with 0 is not reported.
        if (m_PrimaryBadBlockInfo_p[b] && m_bb_mgr_p->ReportBadBlock(m_PrimaryBadBlockInfo_p[b], b) != 0) {
            Raise(553, __LINE__, "Unknown error calling ReportBadBlock");
            return;
        }
    }
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify() != 0) {
        Raise(553, __LINE__, "unexpected number or position of bad blocks see eventlog");
        return;
    }
    // Comes after the reports because an erase by the scheme translates its blocks through what
    // the scheme has just been told.
    Erase();
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    // Further blocks to mark: none are built in.
    constexpr UL kMaxListed = 10;
    const UL listed = 0;
    if (listed > kMaxListed) {
        Raise(32, __LINE__, "assert failed: num_bad_blocks <= sizeof(badblocks)/sizeof(badblocks[0])");
        return;
    }
    if (ResetDevice() != 0) Raise(553, __LINE__, "Unknown error calling ResetDie");
}
