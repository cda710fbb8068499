// StdNand program: the block walk of a program call on the processor road and
// on the state-machine road, page status collection and the verdicts.
#include <cstdint>
#include <cstring>
#include <vector>

#include "LM_Phapi.h"
#include "NandCommands.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "byteorder.h"
#include "dbg.h"
#include "plat.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Bad block handling type", "Fill bad block with zero"};

using AlgorithmTypes::PROGRAM;
using AlgorithmTypes::VERIFY;

int GetNum512bPages(int bytes) { return bytes > 0 ? (bytes + 511) / 512 : 0; }

// ---------------------------------------------------------------- small helpers

bool StdNand::StdRoad() const {
    return (m_DevParms_p->reserved4 & dev_opt::r4::kProcessorRoad) || !m_nand_api_p->SpeedUpInstalled();
}

void StdNand::ConfirmProgram() {
    CmdWrite(nand_cmd::kProgramPageConfirm);
    plat::IdleRounds(10);
}

void StdNand::StartFlight(UL block, UL page) {
    m_FlightBlock = block;
    m_FlightPage = page;
    m_bPageInFlight = 1;
    m_bPageStarted = 1;
}

UC StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, UC* const* data) {
    if (mode == BadBlockMgr::DATA_MODE_GANG) return data[0] ? 0xFF : 0;
    int given = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) given += data[s] ? 1 : 0;
    if (given == MAX_SOCKET_NUM) return 0xFF;
    if (given == 0) return 0;
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    u16 m = active;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (!data[s]) m = u16(m & ~(1u << s));
    return m == active ? 0xFF : UC(m);
}

bool StdNand::PageImageGet(ImagePageInfo& info, UL b, UL p, PageImage& img, bool collectFirst) {
    img.words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
    m_bb_mgr_p->PageDataGet(b, p, img.mode, img.data, info);
    const UC m = CheckDutlife(img.mode, img.data);
    if ((m & 0xF) == 0) return false;
    img.switched = (m & 0xF) != 0xF;
    if (img.switched) {
        // The page in flight is collected while every socket still takes
        // part: a socket left out of this page is failed at its own page.
        if (collectFirst) img.flightResult = CollectProgStatus(!StdRoad());
        SetDutsState(m & 0xF);
    }
    // A socket without a block must have been withheld the page.
    if (m_UnmappedMask & LM_Phapi::ActiveDUTMaskGet()) {
        if (img.switched) SetDutsState(0xFF);  // the raise ends the operation
        RaiseIfUnmappedInJob(__LINE__);
    }
    return true;
}

bool StdNand::ProgramPageGet(ImagePageInfo& info, UL b, UL p, PageImage& img) {
    if (SkipPageAsFree(b, p) || !PageImageGet(info, b, p, img, true)) return false;
    CheckMarkPage(img.words, img.data, img.mode, b, p, info);
    return true;
}

// PageProgramGang, the one-buffer page data cycles, sits with the single-socket
// page program it also serves.

void StdNand::PageProgramSet(UC* const* data, UL words) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    const bool wide = m_DataWidth == 16;
    for (UL i = 0; i < words; ++i) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            u16 v = 0;
            if (data[s]) v = wide ? bo::load_be16(data[s] + 2 * i) : data[s][i];
            *bus.m_pSktDataReg[s] = v;
        }
        const u16 sel = *bus.m_pSktDataSelReg;
        *bus.m_pSktDataSelReg = u16(0xFFFF);
        *bus.m_pGangPort = u16(0);
        *bus.m_pSktDataSelReg = sel;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) *bus.m_pSktDataReg[s] = u16(0);
    }
}

void StdNand::GenerateDevAddr(const UL* physBlocks, UL page, UL* record) {
    if (m_AleStyle > 7) return;
    const int first = m_AleStyle <= 1 ? 1 : 2;
    for (int k = 0; k < 5; ++k) record[k] = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL row = page + physBlocks[s] * m_PagesPerBlk;
        for (int k = 0; k < 3; ++k) record[first + k] |= ((row >> (8 * k)) & 0xFF) << (8 * s);
    }
}

bool StdNand::SMTwoHalves() const { return m_PageBytes <= m_nand_api_p->BramHalfBytes(); }

void StdNand::SetSMPageAddr(const UL* dieBlocks, UL page, bool half) {
    UL record[5] = {};
    GenerateDevAddr(dieBlocks, page, record);
    m_nand_api_p->SM_SetNandAddr(record, half);
}

void StdNand::CheckMarkPage(UL words, UC* const* data, BadBlockMgr::DATA_MODE_E mode, UL block, UL page,
                            const ImagePageInfo& window) {
    if (!m_bCheckBBMarkInFile || m_bProgramDone) return;
    // Only the host's image data can carry a bad block of the data file: a
    // page the scheme builds itself (a table, a header) is its own format.
    const auto begin = reinterpret_cast<std::uintptr_t>(window.beg_data_p);
    const auto end = reinterpret_cast<std::uintptr_t>(window.end_data_p);
    const u64 bytes = u64(words) * (m_DataWidth / 8);
    UC* image[MAX_SOCKET_NUM] = {};
    bool any = false;
    for (int k = 0; k < MAX_SOCKET_NUM; ++k) {
        const auto at = reinterpret_cast<std::uintptr_t>(data[k]);
        if (!data[k] || !window.beg_data_p || at < begin || at > end || bytes == 0 || bytes - 1 > u64(end - at))
            continue;
        image[k] = data[k];
        any = true;
    }
    if (!any) return;
    const int n = GetBBMarkPages(block);
    for (int j = 0; j < n; ++j) {
        if (int(page) != GetRealBBMarkPage(block, j)) continue;
        const US* desc = nullptr;
        if (m_bb_mgr_p->HasSpecialBBmark()) desc = m_bb_mgr_p->GetSpecialBBmark();
        else if (m_DataWidth == 16 && words < 1024) desc = default_BBmark_16bitsmallpage;
        CheckImageBadBlkmark(words, image, mode, block, page, desc);
        return;
    }
}

// ---------------------------------------------------------------- status

// Polls the status of every socket: the mask of sockets still busy, failed or
// write-protected after prog_timeout polls (0 = all passed).
u16 StdNand::PollProgStatus(bool preDelay) {
    *m_nand_api_p->m_pCmpDataReg = u16(m_ReadyBit | nand_status::kNotWriteProtected);
    CmpMaskReg() = u16(~(m_ReadyBit | nand_status::kNotWriteProtected | nand_status::kFail));
    if (preDelay && m_uSdelayBusyPoll) plat::IdleRounds(m_uSdelayBusyPoll * 10);
    CmdWrite(nand_cmd::kReadStatus);
    const int polls = int(m_DevParms_p->prog_timeout);
    if (polls <= 0) return 0;
    return PollStatus(polls, 0xFF);
}

// The result of the page in flight, reported against that page; 6 when no
// socket is left. Nothing in flight: nothing to collect.
int StdNand::CollectProgStatus(bool stateMachine) {
    if (!m_bPageInFlight) return 0;
    m_bPageInFlight = 0;
    const UL addr = DeviceAddrCompute(m_FlightBlock, m_FlightPage);
    u16 mask;
    u8 compare = 0;
    if (stateMachine) {
        *m_nand_api_p->m_pCmpDataReg = u16(m_ReadyBit | nand_status::kNotWriteProtected);
        CmpMaskReg() = u16(~(m_ReadyBit | nand_status::kNotWriteProtected | nand_status::kFail));
        mask = m_nand_api_p->SM_ProgData_GetResult();
        if (m_bVerifyAfterProg) compare = m_nand_api_p->SM_InterleavedVerifyResultGet();
    } else {
        mask = PollProgStatus(true);
    }
    if (mask) {
        dbgprintf("Program fail, log_blk %d, page %d\n", int(m_FlightBlock), int(m_FlightPage));
        if (!MisCompare(PROGRAM, u8(mask & 0xFF), addr, *m_nand_api_p->m_pCmpDataReg)) return 6;
    }
    // The compare the state machine made while programming: a verify verdict.
    compare = u8(compare & ~mask & 0xF);
    if (compare) {
        const US m = ProcessVerifyBitFail(m_FlightBlock, m_FlightPage, compare, nullptr);
        if (m & 0xFF) {
            dbgprintf("Verify fail, blk %d, page %d\n", int(m_FlightBlock), int(m_FlightPage));
            if (!MisCompare(VERIFY, u8(m & 0xFF), addr, *m_nand_api_p->m_pCmpDataReg)) return 6;
        }
    }
    return 0;
}

int StdNand::GetProgResult(UL, UL*, UL) { return CollectProgStatus(!StdRoad()); }

UL StdNand::LastPageAddress() {
    m_bPageInFlight = 0;
    return m_bPageStarted ? DeviceAddrCompute(m_FlightBlock, m_FlightPage) : 0;
}

int StdNand::ProgStatusCheck() {
    const UL addr = LastPageAddress();
    const u16 mask = PollProgStatus(false);
    if (mask && !MisCompare(PROGRAM, u8(mask & 0xFF), addr, *m_nand_api_p->m_pCmpDataReg)) return 6;
    return 0;
}

// ---------------------------------------------------------------- the operation

int StdNand::Program(ImagePageInfo& info) {
    SwitchToDie(0, nullptr);
    const bool first = (m_PowerUpFlags & 1) != 0;
    if (first && m_MarkBadResult == 0) WriteNewBadBlocks();
    if (ResetDevice()) return 6;
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    if (first) {
        UL fill = 0;
        Setting("Fill bad block with zero", fill);
        if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
        if (fill == 1) FillBadBlock();
        UL id = 0;
        if (Setting("Bad block handling type", id) && id == 88) MarkBadBlock();
        if (const int r = PreProgVeriBlocks()) return r;
    }
    int result;
    if (StdRoad()) result = Program_Std(info);
    else if (IsSupported(AlgorithmTypes::ALG_QUERY_VELOCITOR, nullptr) && info.data_src_type == 4)
        result = PV_VL(info, PROGRAM);
    else result = Program_SM(info);
    if (result == 0 && m_otp_info_p) result = ProgramOTP(info);
    if (result == 0 && ResetDevice()) result = 6;
    m_PowerUpFlags = u8(m_PowerUpFlags & ~1u);
    return result;
}

int StdNand::Program_Std(ImagePageInfo& info) {
    const UL beg = info.beg_sector;
    dbgprintf("StdNand::Program() blk %d to %d (same as paging end block)\n", int(beg),
              int(beg + info.num_sectors - 1));
    UL end = beg + info.num_sectors;
    if (const UL n = m_bb_mgr_p->NumBlocksProgGet(); n < end) end = n;
    int result = 0;
    m_bPageInFlight = m_bPageStarted = 0;
    if (ResetDevice()) {
        result = 6;
    } else {
        m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
        m_bProgramDone = 0;
        for (UL b = beg; b < end && result == 0; ++b) {
            if (m_flashapi_p->SysEvtChk()) {
                result = 1;
                break;
            }
            if (!m_flashapi_p->BlockEnableGet(1, b + m_BlkOffset)) continue;
            UL phys[MAX_SOCKET_NUM] = {b, b, b, b}, dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
            BlockNumTranslate(b, phys, dieBlocks, dieIndex);
            SetChipECC(UC(QueryExpOnChipECCState(int(b))));
            result = OnEveryDie(dieIndex, [&] { return ProgramBlock_Std(info, b, dieBlocks) ? 6 : 0; });
        }
        if (result == 0) result = ProgStatusCheck();
    }
    if (ResetDevice()) result = 6;
    if (result == 0) m_bProgramDone = 1;
    return result;
}

int StdNand::ProgramBlock_Std(ImagePageInfo& info, UL b, UL* dieBlocks) {
    CheckBlockFreePages(info, b);
    int result = 0;
    for (UL p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        PageImage img;
        if (!ProgramPageGet(info, b, p, img)) continue;
        result = img.flightResult ? img.flightResult : GetProgResult(b, dieBlocks, p);
        if (result == 0) {
            if (BlkAddSet(nand_cmd::kProgramPage, false, b, dieBlocks, p, m_DevParms_p->prog_timeout, false)) {
                // Sockets switched off for this page do not stay off.
                if (img.switched) SetDutsState(0xFF);
                return 2;
            }
            if (img.mode == BadBlockMgr::DATA_MODE_GANG) PageProgramGang(img.data[0], img.words);
            else PageProgramSet(img.data, img.words);
            ConfirmProgram();
            StartFlight(b, p);
            if (m_DevParms_p->reserved2 & dev_opt::r2::kStatusAfterEachPage) result = GetProgResult(b, dieBlocks, p);
        }
        if (img.switched) SetDutsState(0xFF);
    }
    return result;
}

int StdNand::Program_SM(ImagePageInfo& info) {
    const UL beg = info.beg_sector;
    UL end = beg + info.num_sectors;
    if (const UL n = m_bb_mgr_p->NumBlocksProgGet(); n < end) end = n;
    dbgprintf("StdNand::Program_SM() blk %d to %d (paging end block is %d)\n", int(beg), int(end - 1),
              int(beg + info.num_sectors - 1));
    if (end <= beg) return 0;
    NANDHardwareAPI& bus = *m_nand_api_p;
    int result = 0;
    m_bPageInFlight = m_bPageStarted = 0;
    if (ResetDevice()) {
        result = 6;
    } else {
        bus.PinSet(m_pinCE, PIN_LOW);
        if (m_flashapi_p->SysEvtChk()) result = 1;
        (void)u16(*bus.m_pGangPort);
        bus.SM_Clear();
        bus.SM_SetInterleavedVerify(m_bVerifyAfterProg != 0);
        CmpMaskReg() = m_BBMarkCompMask;
        for (UL b = beg; b < end && result == 0; ++b) {
            if (m_flashapi_p->SysEvtChk()) {
                result = 1;
                break;
            }
            if (!m_flashapi_p->BlockEnableGet(1, b)) continue;
            UL phys[MAX_SOCKET_NUM] = {b, b, b, b}, dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
            BlockNumTranslate(b, phys, dieBlocks, dieIndex);
            bus.SM_ResetSwitchMask();
            SetChipECC(UC(QueryExpOnChipECCState(int(b))));
            result = OnEveryDie(dieIndex, [&] { return ProgramBlock_SM(info, b, dieBlocks) ? 6 : 0; });
        }
    }
    bus.SM_ResetSwitchMask();
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice()) result = 6;
    return result;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& info, UL b, UL* dieBlocks) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    CheckBlockFreePages(info, b);
    // The state machine compares while it programs: the block's allowances apply.
    if (m_bVerifyAfterProg) SetBlockAllowances(b);
    bus.SM_SetSwitchMask(2, 1);
    const bool twoHalves = SMTwoHalves();
    bool half = false;
    int result = 0;
    for (UL p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        PageImage img;
        if (!ProgramPageGet(info, b, p, img)) continue;
        // One half: its page is done before the half and its address set are loaded again.
        if (!twoHalves && !img.flightResult) img.flightResult = GetProgResult(b, dieBlocks, p);

        SetSMPageAddr(dieBlocks, p, half);
        if (img.mode == BadBlockMgr::DATA_MODE_GANG) {
            bus.CopyData2BRAM(img.data[0], half, img.words * m_DataWidth / 8);
            result = img.flightResult ? img.flightResult : GetProgResult(b, dieBlocks, p);
            bus.SM_DataWriteBuff8(img.words, half);
            StartFlight(b, p);
        } else {
            result = img.flightResult ? img.flightResult : GetProgResult(b, dieBlocks, p);
            if (result == 0) {
                bus.SM_ResetSwitchMask();
                if (BlkAddSet(nand_cmd::kProgramPage, false, b, dieBlocks, p, m_DevParms_p->prog_timeout, false) == 0) {
                    PageProgramSet(img.data, img.words);
                    ConfirmProgram();
                    // Written by the processor: its status (ready and pass) is read here.
                    StartFlight(b, p);
                    result = CollectProgStatus(false);
                    // The state machine compares only the pages it writes, and the
                    // separate verify is skipped: this page is compared here.
                    if (result == 0 && m_bVerifyAfterProg)
                        result = VerifySocketPage(b, dieBlocks, p, img.data, img.words);
                }
                bus.SM_SetSwitchMask(2, 1);
            }
        }
        half = twoHalves && !half;
        if (img.switched) SetDutsState(0xFF);
    }
    if (result == 0) result = GetProgResult(b, dieBlocks, m_PagesPerBlk);
    bus.SM_ResetSwitchMask();
    return result;
}
