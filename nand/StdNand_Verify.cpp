// StdNand verify and read: the compare walks on the processor and
// state-machine roads with their bit-error allowances, and the read walk.
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "LM_Phapi.h"
#include "NandCommands.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "byteorder.h"
#include "dbg.h"
#include "plat.h"

using AlgorithmTypes::READ;
using AlgorithmTypes::VERIFY;

namespace {
constexpr UL kNoLimit = 0x0FFFFFFF;
}

// ---------------------------------------------------------------- helpers

UL StdNand::VerifyEnd(const ImagePageInfo& info) {
    const OP_INFO* op = m_flashapi_p->OpInfoGet();
    const UL count = (op && op->step == 13) ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
    const UL end = info.beg_sector + info.num_sectors;
    return end < count ? end : count;
}

void StdNand::SetPageAllowance(UL block) {
    const UL a = UL(m_bb_mgr_p->ErrorBitsAllowedPerPage(int(block)));
    m_ErrBitsPerPage = a <= m_ErrBitsPerPageLimit ? a : m_ErrBitsPerPageLimit;
}

void StdNand::SetBlockAllowances(UL block) {
    SetPageAllowance(block);
    const s32 budget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(block));
    for (auto& left : m_pdwErrorBitsAllowLeftInBlock) left = budget;
}

UL StdNand::ExcludedSpareWords(UL block) { return QueryExpOnChipECCState(int(block)) ? m_SpareWords : 0; }

// Read command and address of one page, the page loaded into the part's
// register and the part back at data output. Non-zero: the set-up failed.
int StdNand::PageReadSetup(UL block, UL* dieBlocks, UL page, bool maskInterrupts) {
    if (m_DevParms_p->reserved2 & dev_opt::r2::kTwoByteRead) {
        {
            std::optional<plat::IntMaskGuard> noInterrupts;
            if (maskInterrupts) noInterrupts.emplace();
            if (BlkAddSet(nand_cmd::kReadPage, false, block, dieBlocks, page, m_read_timeout, false)) return 1;
            CmdWrite(nand_cmd::kReadPageConfirm);
        }
        if (BusyWait(int(m_read_timeout), READ, DeviceAddrCompute(block, page), true)) return 1;
        CmdWrite(nand_cmd::kReadMode);
        if (m_DevParms_p->reserved2 & dev_opt::r2::kReadConfirmAgain) CmdWrite(nand_cmd::kReadPageConfirm);
        plat::IdleRounds(10);
        return 0;
    }
    return BlkAddSet(nand_cmd::kReadPage, true, block, dieBlocks, page, m_read_timeout, false) ? 1 : 0;
}

// ---------------------------------------------------------------- allowances

US StdNand::ProcessVerifyBitFail(UL b, UL p, US failMask, const int* counts) {
    u8 errs[16][4];
    std::memset(errs, 0, sizeof errs);
    NANDHardwareAPI& bus = *m_nand_api_p;
    const bool records = bus.m_FPGA_ERRB_RECORDS_p.addr() != 0;
    const u16 mainBytes = u16(m_MainWords * m_DataWidth / 8), spareBytes = u16(m_SpareWords * m_DataWidth / 8);
    US result;
    u32 status = 0;
    if (!counts) {
        status = bus.GetBitErrStatus(errs, mainBytes, spareBytes);
        if (status == 0) return failMask;
        result = failMask;
    } else {
        result = 0;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL e;
        if (!counts) {
            if (!(failMask & (1u << s)) || (failMask & (1u << (s + 4)))) continue;
            e = records ? (status >> (8 * s)) & 0xFF : (status >> (4 * s)) & 0xF;
        } else {
            if (counts[s] <= 0) continue;
            e = UL(counts[s]);
        }
        const int skt = int(BadBlockMgr::SocketNumChange(UL(s) + 1));
        const bool pageOk = e <= m_ErrBitsPerPage;
        const bool blockOk = e <= UL(m_pdwErrorBitsAllowLeftInBlock[s]);
        const bool chipOk = s32(e) <= s32(m_pErrorBitsAllowLeftPerChip[s]);
        if (pageOk && blockOk && chipOk) {
            result = US(result & ~(1u << s));
            dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)\n", int(b), int(p), skt, int(e));
        } else {
            if (counts) result = US(result | (1u << s));
            if (!pageOk)
                Log("Verify blk %d page %d - fail Skt%d (%d bit-errors) - PageErrorBitsAllowed %d\n", int(b), int(p),
                    skt, int(e), int(m_ErrBitsPerPageLimit));
            if (!blockOk)
                Log("Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pdwErrorBitsAllowLeftInBlock left #%d\n",
                    int(b), int(p), skt, int(e), int(m_pdwErrorBitsAllowLeftInBlock[s]));
            if (!chipOk)
                Log("Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pErrorBitsAllowLeftPerChip left #%d\n",
                    int(b), int(p), skt, int(e), int(m_pErrorBitsAllowLeftPerChip[s]));
        }
        if (blockOk) {
            m_pdwErrorBitsAllowLeftInBlock[s] = s32(UL(m_pdwErrorBitsAllowLeftInBlock[s]) - e);
        } else {
            Log("Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)\n",
                int(b), int(p), skt, int(e), int(m_pdwErrorBitsAllowLeftInBlock[s]));
            m_pdwErrorBitsAllowLeftInBlock[s] = 0;
        }
        m_pErrorBitsAllowLeftPerChip[s] -= e;
        if (e >= 1 && e <= 4) ++m_BitErrCount[s][e - 1];
    }
    const u8 perSector = bus.m_ErrBitsAllowedPerSector;
    if (records && perSector > 0) {
        const UL sectors = mainBytes / 512;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            for (UL k = 0; k < sectors && k < 16; ++k)
                if (errs[k][s] > perSector) {
                    result = US(result | (1u << s));
                    Log("Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)- ErrBitsAllowedPerSector %d\n",
                        int(b), int(p), int(k), int(BadBlockMgr::SocketNumChange(UL(s) + 1)), int(errs[k][s]),
                        int(perSector));
                    break;
                }
    }
    return result;
}

// ---------------------------------------------------------------- page compares

int StdNand::PageVerifyGang(UL b, UL p, const UC* expected, UL n) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    CmpMaskReg() = m_BBMarkCompMask;
    const bool wide = m_DataWidth == 16;
    std::vector<u16> w;
    if (wide) {
        w.resize(n);
        for (UL i = 0; i < n; ++i) w[i] = bo::load_be16(expected + 2 * i);
    }
    u16 mask;
    u32 entries[MAX_SOCKET_NUM] = {};
    if (m_ErrBitsPerPage) {
        int counts[MAX_SOCKET_NUM] = {};
        const int allowed = int(m_ErrBitsPerPage);
        if (wide) {
            mask = bus.DataCompareBuff16(w.data(), n, allowed, entries);
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                if (mask & (1u << s)) counts[s] = int(entries[s] >> 24);
        } else {
            mask = bus.DataCompareBuff8(expected, n, allowed, entries, counts);
        }
        // The budgets of the page charge once; a socket over its block or
        // device budget fails as well as one over the page allowance.
        mask = u16(mask | (ProcessVerifyBitFail(b, p, 0, counts) & 0xF));
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if ((mask & (1u << s)) && entries[s])
                Log("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", s,
                    int(entries[s] >> 24), int(entries[s] & 0xFFFFFF), int(b), int(p));
    } else {
        mask = wide ? bus.DataCompareBuff16(w.data(), n) : bus.DataCompareBuff8(expected, n);
    }
    if (mask && !MisCompare(VERIFY, u8(mask & 0xFF), DeviceAddrCompute(b, p), *bus.m_pCmpDataReg)) return 11;
    return 0;
}

int StdNand::PageVerifySet(UL b, UL p, UC* const* expected, UL n) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    CmpMaskReg() = m_BBMarkCompMask;
    const bool wide = m_DataWidth == 16;
    const u16 widthMask = wide ? 0xFFFF : 0xFF;
    int counts[MAX_SOCKET_NUM] = {};
    UL lastWord[MAX_SOCKET_NUM] = {};
    for (UL i = 0; i < n; ++i) {
        u16 e[MAX_SOCKET_NUM] = {};
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (expected[s]) e[s] = wide ? bo::load_be16(expected[s] + 2 * i) : expected[s][i];
            *bus.m_pSktDataReg[s] = e[s];
        }
        const u16 nif = *bus.m_pNandIfReg;
        *bus.m_pNandIfReg = u16(nif | 0x8);
        const u16 f = *bus.m_pGangPort;
        *bus.m_pNandIfReg = nif;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) *bus.m_pSktDataReg[s] = u16(0);
        if (!(f & 0xF)) continue;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            if (!(f & (1u << s)) || UL(counts[s]) > m_ErrBitsPerPage) continue;
            counts[s] += std::popcount(unsigned((e[s] ^ u16(*m_SktStatusReg[s])) & widthMask));
            lastWord[s] = i;
        }
    }
    // The page's bit errors charge the allowances once, after the whole page.
    const US v = ProcessVerifyBitFail(b, p, 0, counts);
    if (!v) return 0;
    if (m_ErrBitsPerPage)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (v & (1u << s))
                Log("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", s, counts[s],
                    int(lastWord[s]), int(b), int(p));
    if (!MisCompare(VERIFY, u8(v & 0xFF), DeviceAddrCompute(b, p), 0)) return 11;
    return 0;
}

// ---------------------------------------------------------------- verify

int StdNand::Verify(ImagePageInfo& info) {
    SwitchToDie(0, nullptr);
    int result;
    if (StdRoad()) result = Verify_Std(info);
    else if (IsSupported(AlgorithmTypes::ALG_QUERY_VELOCITOR, nullptr) && info.data_src_type == 4)
        result = PV_VL(info, VERIFY);
    else result = Verify_SM(info);
    if (result) return result;
    if (m_otp_info_p) {
        result = VerifyOTP(info);
        if (result) return result;
    }
    return ResetDevice() ? 11 : 0;
}

int StdNand::Verify_Std(ImagePageInfo& info) {
    const UL beg = info.beg_sector, end = VerifyEnd(info);
    dbgprintf("StdNand::Verify() blk %d to %d (same as paging end block)\n", int(beg), int(beg + info.num_sectors - 1));
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    if (m_ErrBitsPerChip > 0 && m_ErrBitsPerChip < kNoLimit) {
        dbgprintf("Error bits allowed per chip needs to run with FPGA.\n");
        Raise(552, __LINE__, "Error bits allowed per chip not supported on PXB");
        return 11;
    }
    int result = 0;
    for (UL b = beg; b < end && result == 0; ++b) {
        if (!m_flashapi_p->BlockEnableGet(1, b + m_BlkOffset)) continue;
        if (m_flashapi_p->SysEvtChk()) {
            result = 1;
            break;
        }
        UL phys[MAX_SOCKET_NUM] = {b, b, b, b}, dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(b, phys, dieBlocks, dieIndex);
        SetChipECC(UC(QueryExpOnChipECCState(int(b))));
        result = OnEveryDie(dieIndex, [&] { return VerifyBlock_Std(info, b, dieBlocks) ? 11 : 0; });
    }
    return ResetDevice() ? 11 : result;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& info, UL b, UL* dieBlocks) {
    SetPageAllowance(b);
    if (UL(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(b))) < kNoLimit) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        Raise(552, __LINE__, "TotallyErrorBitsAllowedInBlock not supported on PXB");
        return 11;
    }
    const UL excluded = ExcludedSpareWords(b);
    const bool maskInts = (m_DevParms_p->reserved4 & dev_opt::r4::kMaskedVerifyRead) != 0;
    int result = 0;
    for (UL p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        PageImage img;
        if (!PageImageGet(info, b, p, img, false)) continue;
        if (PageReadSetup(b, dieBlocks, p, maskInts)) {
            result = 2;
        } else {
            const UL n = img.words > excluded ? img.words - excluded : 0;
            result = img.mode == BadBlockMgr::DATA_MODE_GANG ? PageVerifyGang(b, p, img.data[0], n)
                                                             : PageVerifySet(b, p, img.data, n);
        }
        if (img.switched) SetDutsState(0xFF);
    }
    if (result == 0 && (m_DevParms_p->reserved3 & dev_opt::r3::kResetDieAfterVerify) && ResetDie()) result = 11;
    return result;
}

int StdNand::Verify_SM(ImagePageInfo& info) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    const UL beg = info.beg_sector, end = VerifyEnd(info);
    const UL pages = m_PagesPerBlk / m_VerifyStep;
    dbgprintf("StdNand::Verify_SM() blk %d to %d (paging end block is %d)\n", int(beg), int(end - 1),
              int(beg + info.num_sectors - 1));
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", int(pages));
    if (end <= beg) return 0;
    const OP_INFO* op = m_flashapi_p->OpInfoGet();
    if (m_bVerifyAfterProg && op && op->step == 10) {
        dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
        return 0;
    }
    if (ResetDevice()) return 11;
    int result = m_flashapi_p->SysEvtChk() ? 1 : 0;
    (void)u16(*bus.m_pGangPort);
    bus.PinSet(m_pinCE, PIN_LOW);
    bus.SM_Clear();
    bus.SM_SetSwitchMask(2, 1);
    CmpMaskReg() = m_BBMarkCompMask;
    for (UL b = beg; b < end && result == 0; ++b) {
        if (!m_flashapi_p->BlockEnableGet(1, b)) continue;
        if (m_flashapi_p->SysEvtChk()) {
            result = 1;
            break;
        }
        UL phys[MAX_SOCKET_NUM] = {b, b, b, b}, dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(b, phys, dieBlocks, dieIndex);
        bus.SM_ResetSwitchMask();
        SetChipECC(UC(QueryExpOnChipECCState(int(b))));
        bus.SM_SetSwitchMask(2, 1);
        result = OnEveryDie(dieIndex, [&] { return VerifyBlock_SM(info, b, dieBlocks) ? 11 : 0; });
    }
    bus.SM_ResetSwitchMask();
    return ResetDevice() ? 11 : result;
}

// The state machine's compare of one page: the verdict after the allowances.
int StdNand::CollectVerify(UL b, UL p) {
    const u8 mask = m_nand_api_p->SM_VerData_GetResult();
    if (!mask) return 0;
    const US m = ProcessVerifyBitFail(b, p, mask, nullptr);
    if (!(m & 0xFFFF)) return 0;
    dbgprintf("Verify fail, blk %d, page %d\n", int(b), int(p));
    if (!MisCompare(VERIFY, u8(m & 0xFF), DeviceAddrCompute(b, p), *m_nand_api_p->m_pCmpDataReg)) return 11;
    return 0;
}

// A page with per-socket data compared by the processor while the state
// machine has handed the bus back: 2 when the read set-up failed, 11 when no
// socket is left.
int StdNand::VerifySocketPage(UL b, UL* dieBlocks, UL p, UC* const* data, UL words) {
    const UL excluded = ExcludedSpareWords(b);
    const UL n = words > excluded ? words - excluded : 0;
    if (PageReadSetup(b, dieBlocks, p, (m_DevParms_p->reserved4 & dev_opt::r4::kMaskedVerifyRead) != 0)) return 2;
    return PageVerifySet(b, p, data, n);
}

int StdNand::VerifyBlock_SM(ImagePageInfo& info, UL b, UL* dieBlocks) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    SetBlockAllowances(b);
    const UL pages = m_PagesPerBlk / m_VerifyStep;
    const UL excluded = ExcludedSpareWords(b);
    const bool twoHalves = SMTwoHalves();
    bool half = false;
    // Only a compare the state machine started in this block is collected.
    bool inFlight = false;
    UL flightPage = 0;
    int result = 0;
    for (UL p = 0; p < pages && result == 0; ++p) {
        PageImage img;
        if (!PageImageGet(info, b, p, img, false)) continue;
        if (inFlight && !twoHalves) {
            // One half: its page is compared before the half and its address set are loaded again.
            inFlight = false;
            result = CollectVerify(b, flightPage);
        }
        SetSMPageAddr(dieBlocks, p, half);
        if (img.mode == BadBlockMgr::DATA_MODE_GANG) bus.CopyData2BRAM(img.data[0], half, img.words * m_DataWidth / 8);
        if (inFlight) {
            inFlight = false;
            result = CollectVerify(b, flightPage);
        }
        const UL n = img.words > excluded ? img.words - excluded : 0;
        if (result == 0) {
            if (img.mode == BadBlockMgr::DATA_MODE_GANG) {
                bus.SM_DataCompareBuff8(n, half, true);
                inFlight = true;
                flightPage = p;
            } else {
                bus.SM_ResetSwitchMask();
                result = VerifySocketPage(b, dieBlocks, p, img.data, img.words);
                bus.SM_SetSwitchMask(2, 1);
            }
        }
        half = twoHalves && !half;
        if (img.switched) SetDutsState(0xFF);
    }
    if (result == 0 && inFlight) result = CollectVerify(b, flightPage);
    return result;
}

int StdNand::VerifySecProt() {
    SwitchToDie(0, nullptr);
    return 0;
}

// ---------------------------------------------------------------- read

int StdNand::Read(ImagePageInfo& info) {
    const UL beg = info.beg_sector;
    UL end = beg + info.num_sectors;
    if (const UL n = m_bb_mgr_p->NumBlocksReadGet(); n < end) end = n;
    dbgprintf("StdNand::Read()  blk %d to %d (paging end block is %d)\n", int(beg), int(end - 1),
              int(beg + info.num_sectors - 1));
    m_bReadDone = 1;
    SwitchToDie(0, nullptr);
    NANDHardwareAPI& bus = *m_nand_api_p;
    bus.PinSet(m_pinCE, PIN_LOW);
    const bool wide = m_DataWidth == 16;
    u16 readDut = 1;
    LM_Phapi::ActiveReadDUTGet(&readDut);
    const UL readSocket = UL(readDut - 1);
    int result = 0;
    for (UL b = beg; b < end && result == 0; ++b) {
        if (m_flashapi_p->SysEvtChk()) {
            result = 1;
            break;
        }
        UL phys[MAX_SOCKET_NUM] = {b, b, b, b}, dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
        // Only the socket read counts: a block its scheme maps to no block of
        // the part (a gap between partitions, say) holds nothing to read there.
        TranslateBlock(b, phys, dieBlocks, dieIndex, false);
        if (phys[readSocket] >= m_DevBlocks) continue;
        result = OnEveryDie(dieIndex, [&] {
            for (UL p = 0; p < m_PagesPerBlk; ++p) {
                const UL words = m_bb_mgr_p->NumWordsReadPerPageGet(b, p);
                UC* dest = nullptr;
                m_bb_mgr_p->PageDataGetRead(b, p, dest, info);
                if (!dest) continue;
                m_flashapi_p->ReadPhaseSet(1);
                if (PageReadSetup(b, dieBlocks, p, false)) return 12;
                m_flashapi_p->ReadPhaseSet(2);
                const hw::Ref<u16> port = *bus.m_pSingleSktPort;
                if (wide)
                    for (UL i = 0; i < words; ++i) bo::store_be16(dest + 2 * i, port.get());
                else hw::readRun(bus.m_pSingleSktPort, dest, u32(words));
            }
            return 0;
        });
    }
    if (result == 0 && m_otp_info_p) result = ReadOTP(info);
    m_flashapi_p->ReadPhaseSet(1);
    if (ResetDevice()) result = 12;
    m_flashapi_p->ReadPhaseSet(2);
    if (result == 0) m_bb_mgr_p->NewImageDataNotify();
    return result;
}

int StdNand::ReadSecProt() {
    SwitchToDie(0, nullptr);
    return 0;
}
