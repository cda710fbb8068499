// StdNand's accelerated (Velocitor) road: the host's mass storage streams the
// image into the Velocitor page RAM and the state machine programs or compares
// every page straight from it, one page behind the stream.
#include <cstdint>
#include <vector>

#include "LM_Phapi.h"
#include "NandCommands.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "dbg.h"

using DEV_OP_E = AlgorithmTypes::DEV_OP_E;

namespace {

constexpr int kPrimeBytes = 0x2000;
constexpr int kUnitBytes = 512;

// A pseudo window's buffer goes back to the host when a raise ends the page
// before the window is destroyed (which checks it and releases it).
class PseudoWindowGuard {
public:
    PseudoWindowGuard(FlashProgAPI* api, ImagePageInfo& w) : m_api(api), m_w(w) {}
    ~PseudoWindowGuard() {
        if (m_w.beg_data_p) m_api->MemFree(m_w.beg_data_p);
        m_w.beg_data_p = m_w.end_data_p = nullptr;
    }
    PseudoWindowGuard(const PseudoWindowGuard&) = delete;
    PseudoWindowGuard& operator=(const PseudoWindowGuard&) = delete;

private:
    FlashProgAPI* m_api;
    ImagePageInfo& m_w;
};

}  // namespace

int StdNand::VL_Seek(u64 position, int& fillLevel, int& requiredLevel, int&, UL& pageAddress) {
    NANDHardwareAPI& bus = *m_nand_api_p;
    bus.SD_MassStorageWaitDone();
    u64 state = 0, current = 0, third = 0;
    m_flashapi_p->MassStorageCtrl(1, &state, &current, &third);
    if (state != 1) Raise(552, __LINE__, nullptr);
    if (current != position) {
        dbgprintf("StdNand::PV_VL: runnning Seek\n");
        state = 1;
        u64 pos = position;
        third = 0;
        if (!m_flashapi_p->MassStorageCtrl(3, &state, &pos, &third)) Raise(689, __LINE__, nullptr);
    }
    fillLevel = kPrimeBytes;
    requiredLevel = 0;
    pageAddress = 0;
    if (bus.VL_MassStorageGetCurrentBRAMBuffer() == 1) {
        fillLevel += kPrimeBytes;
        requiredLevel += kPrimeBytes;
        pageAddress += kPrimeBytes;
    }
    bus.SD_MassStorageWaitDone();
    bus.VL_MassStorageSetAddrWrapMode(1);
    bus.VL_MassStorageSetBRAMAddr(u32(fillLevel));
    return 1;
}

int StdNand::PV_VL(ImagePageInfo& info, DEV_OP_E op) {
    int failCode = 0;
    const char* label = nullptr;
    switch (op) {
        case AlgorithmTypes::PROGRAM: failCode = 6, label = "Program"; break;
        case AlgorithmTypes::VERIFY: failCode = 11, label = "Verify "; break;
        case AlgorithmTypes::BLANK_CHECK: failCode = 11, label = "Blank  "; break;
        default: Raise(32, __LINE__, nullptr); return 32;
    }
    const bool verify = op != AlgorithmTypes::PROGRAM;
    NANDHardwareAPI& bus = *m_nand_api_p;
    const UL beg = info.beg_sector, winEnd = info.beg_sector + info.num_sectors;
    const UL end = VerifyEnd(info);
    dbgprintf("StdNand::PV_VL runs blk %d to %d (paging end block is %d)\n", int(beg), int(end - 1), int(winEnd - 1));

    // The stream drives every socket in the job from one page RAM: a socket
    // the scheme gives no block for a selected block cannot sit that block
    // out. Such a window takes the state-machine road, which leaves that
    // socket out of the block as the processor road does.
    if (op != AlgorithmTypes::BLANK_CHECK) {
        const u16 active = LM_Phapi::ActiveDUTMaskGet();
        for (UL k = beg; k < end; ++k) {
            if (!m_flashapi_p->BlockEnableGet(1, k)) continue;
            UL phys[MAX_SOCKET_NUM] = {k, k, k, k}, dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
            BlockNumTranslate(k, phys, dieBlocks, dieIndex);
            const u8 out = u8(m_UnmappedMask & active);
            if (!out) continue;
            int shown = 0;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                if (out & (1u << s)) shown = 4 - s;
            Log("Velocitor: block %u has no block on DUT%d: blocks %u to %u take the state-machine road\n", unsigned(k),
                shown, unsigned(beg), unsigned(end - 1));
            return verify ? Verify_SM(info) : Program_SM(info);
        }
    }

    const u64 position = info.ms_offset != ~u64(0) ? info.ms_offset : info.begOffset();
    const bool newStream = position != m_VLLastPos;
    int fill = 0, required = 0, unused = 0;
    UL pageAddr = 0;
    VL_Seek(position, fill, required, unused, pageAddr);
    int units = 0;
    // The stream stays one page ahead of the state machine.
    auto keepAhead = [&](const char* assertText) {
        required += int(m_PageBytes);
        if (fill >= required) return;
        const int n = (required - fill + kUnitBytes - 1) / kUnitBytes;
        if (n <= 0) {
            Raise(32, __LINE__, assertText);
            return;
        }
        bus.SD_MassStorageWaitDone();
        bus.SD_MassStorageLoad(n);
        fill += kUnitBytes * n;
        units += n;
    };
    auto checkLevels = [&] {
        if (fill != required) Raise(32, __LINE__, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
    };

    int result = 0;
    if (ResetDevice()) result = failCode;
    bus.PinSet(m_pinCE, PIN_LOW);
    if (!result && m_flashapi_p->SysEvtChk()) result = 1;
    if (beg < end) dbgprintf("StdNand::%s_VL() blk %d to %d\n", label, int(beg), int(end - 1));
    bus.SM_Clear();

    bool half = false;
    UL b = beg;
    for (; b < end && result == 0; ++b) {
        if (m_flashapi_p->SysEvtChk()) {
            result = 1;
            break;
        }
        if (!m_flashapi_p->BlockEnableGet(1, b)) {
            // The stream holds the block all the same: step over its pages.
            for (UL p = 0; p < m_PagesPerBlk; ++p) {
                keepAhead("assert failed: nNumPages_MS > 0");
                pageAddr += m_PageBytes;
            }
            checkLevels();
            continue;
        }
        UL excluded = 0;
        if (verify) {
            (void)u16(*bus.m_pGangPort);
            SetPageAllowance(b);
            const s32 budget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(int(b));
            for (auto& left : m_pdwErrorBitsAllowLeftInBlock) left = budget;
            excluded = ExcludedSpareWords(b);
        }
        UL phys[MAX_SOCKET_NUM] = {b, b, b, b}, dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(b, phys, dieBlocks, dieIndex);
        // The stream drives every socket in the job: none may lack the block.
        RaiseIfUnmappedInJob(__LINE__);
        SetChipECC(UC(QueryExpOnChipECCState(int(b))));

        for (UL d = 0; d < DieCount() && result == 0; ++d) {
            if (!CheckDieExist(d, dieIndex) || !SwitchToDie(d, dieIndex)) continue;
            (void)u16(*bus.m_pGangPort);
            bus.SM_SetSwitchMask(2, 0);
            CmpMaskReg() = m_BBMarkCompMask;
            keepAhead("assert failed: nNumPages_MS > 0");

            bool inFlight = false;  // a page the state machine started in this block
            // The verdict of the page the state machine worked last.
            auto collect = [&](UL page, const char* trace) {
                if (!inFlight) return;
                inFlight = false;
                u16 mask = bus.SM_VerData_GetResult();
                if (mask && verify) mask = ProcessVerifyBitFail(b, page, mask, nullptr);
                mask &= 0xFF;
                if (!mask) return;
                dbgprintf(trace, int(b), int(page));
                const int left = m_flashapi_p->SocketFailSet(op, mask, DeviceAddrCompute(b, page), 0);
                if (!left && !newStream) result = failCode;
            };

            UL p = 0;
            for (; p < m_PagesPerBlk && result == 0; ++p) {
                const UL words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
                if (words != m_PageWords) {
                    Raise(553, __LINE__, "VL des not support  partial page yet\n");
                    return failCode;
                }
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
                UC* data[MAX_SOCKET_NUM] = {};
                m_bb_mgr_p->PageDataGet(b, p, mode, data, info);
                ImagePageInfo pseudo{};
                PseudoWindowGuard pseudoGuard(m_flashapi_p, pseudo);
                UC* scratch[MAX_SOCKET_NUM] = {};
                if (mode == BadBlockMgr::DATA_MODE_GANG) {
                    const u64 off = (u64(b) * m_PagesPerBlk + p) * m_PageBytes - info.begOffset();
                    const auto at = reinterpret_cast<std::uintptr_t>(data[0]);
                    const auto base = reinterpret_cast<std::uintptr_t>(info.beg_data_p);
                    if (!data[0] || at < base || u64(at - base) != off) {
                        dbgprintf("This special BBM might can't run with VL\n");
                        Raise(553, __LINE__, "buf_p != data_pp[0]");
                        return failCode;
                    }
                } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
                    // The stream cannot give per-socket data: the scheme fills a page of its own.
                    CreatePseudoImagePageInfo(pseudo, int(b), int(p));
                    m_bb_mgr_p->PageDataGet(b, p, mode, scratch, pseudo);
                } else {
                    Raise(553, __LINE__, nullptr);
                    return failCode;
                }

                UL record[5] = {};
                GenerateDevAddr(dieBlocks, p, record);
                bus.SM_SetNandAddr(record, half);
                if (p > 0) collect(p - 1, "Prog/Verify fail @ blk %d, page %d\n");

                bus.SD_MassStorageWaitDone();
                const UL n = words > excluded ? words - excluded : 0;
                if (result == 0) {
                    if (mode == BadBlockMgr::DATA_MODE_GANG) {
                        // The state machine checks a programmed page's status against the
                        // compare registers: ready, not write-protected, not failed.
                        if (!verify) {
                            CmpDataReg() = u16(m_ReadyBit | nand_status::kNotWriteProtected);
                            CmpMaskReg() = u16(~(m_ReadyBit | nand_status::kNotWriteProtected | nand_status::kFail));
                        }
                        bus.VL_StartOp(op, n, pageAddr, true, newStream, half);
                        inFlight = true;
                    } else {
                        bus.SM_ResetSwitchMask();
                        if (!verify) {
                            if (BlkAddSet(nand_cmd::kProgramPage, false, b, dieBlocks, p, m_DevParms_p->prog_timeout,
                                          false) == 0) {
                                PageProgramSet(scratch, words);
                                ConfirmProgram();
                                if (BusyWait(int(m_DevParms_p->prog_timeout), AlgorithmTypes::PROGRAM,
                                             DeviceAddrCompute(b, p), true))
                                    result = failCode;
                            }
                        } else {
                            result = VerifySocketPage(b, dieBlocks, p, scratch, words);
                        }
                        bus.SM_SetSwitchMask(2, 0);
                    }
                }
                // The page is written or compared: the pseudo window has served.
                if (pseudo.beg_data_p) DestroyPseudoImagePageInfo(pseudo);

                if (p + 1 < m_PagesPerBlk) keepAhead("assert failed: nNumPages_MS > 0");
                pageAddr += m_PageBytes;
                half = !half;
            }
            if (result == 0 && p > 0) collect(p - 1, "Final Prog/Verify fail @ blk %d, page %d\n");
            // Only a block walked to its end has consumed its whole share of the stream.
            if (p == m_PagesPerBlk) checkLevels();
            bus.SM_ResetSwitchMask();
        }
    }

    // A new stream is read to the window's end. The drained pages go to a
    // buffer of the module's own: the host's window is never written.
    if (newStream && b < winEnd) {
        dbgprintf("StdNand::%s_VL() blk %d to %d - Calc CRC\n", label, int(b), int(winEnd - 1));
        std::vector<u8> drained(m_PageBytes);
        for (; b < winEnd; ++b) {
            for (UL p = 0; p < m_PagesPerBlk; ++p) {
                keepAhead("assert failed: nNumPages_MS>0");
                bus.SD_MassStorageWaitDone();
                bus.VL_CopyBRAMBuffer(drained.data(), m_PageBytes, pageAddr, true);
                pageAddr += m_PageBytes;
            }
            checkLevels();
        }
    }

    bus.SD_MassStorageWaitDone();
    bus.VL_MassStorageSetAddrWrapMode(0);
    bus.SD_MassStorageSetNumPages(16);
    bus.SM_ResetSwitchMask();
    m_VLLastPos = position;
    if (units) {
        u64 state = 1, pos = position + u64(kUnitBytes) * u64(units), third = 0;
        m_flashapi_p->MassStorageCtrl(2, &state, &pos, &third);
    }
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice()) result = failCode;
    return result;
}
