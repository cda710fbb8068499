// StdNand: power-up with the bad-block scan, power-down, the bus primitives
// every operation shares (address sequence, status wait, resets), identify,
// the module's own image windows and the on-die ECC switch.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "HostBuffer.h"
#include "LM_Phapi.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "TestReset.h"
#include "byteorder.h"
#include "dbg.h"
#include "ose.h"
#include "plat.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{
    "Bad Block Flag Type", "Debug Messages in Eventlog", "Special BB flag"
};

using DEV_OP_E = AlgorithmTypes::DEV_OP_E;

namespace {

// The factory-mark pages, worked out once for the life of the module.
struct MarkPages {
    bool known = false;
    int count = 0;
    int pages[4] = {};
};
MarkPages s_markPages;
void resetMarkPages() { s_markPages = MarkPages{}; }
[[maybe_unused]] const bool s_markPagesHook = testreset::add(&resetMarkPages);

// The lead of an identify failure line made for every block scanned: head,
// the decimal n and tail, as "%s%d%s" formats them into out (cut to fit),
// without a formatter call per block.
template <std::size_t N>
const char* NumberedPrefix(char (&out)[N], std::string_view head, int n, std::string_view tail) {
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    std::size_t at = 0;
    for (std::string_view part : {head, std::string_view(digits, std::size_t(end - digits)), tail}) {
        const std::size_t k = std::min(part.size(), N - 1 - at);
        std::memcpy(out + at, part.data(), k);
        at += k;
    }
    out[at] = 0;
    return out;
}

constexpr u8 kReadMainArray = 0x00;
constexpr u8 kReadConfirm = 0x30;
constexpr u8 kReadSpare = 0x50;
constexpr u8 kReset = 0xFF;
constexpr u8 kReadStatus = 0x70;
constexpr u8 kReadId = 0x90;
constexpr u8 kPageProgram = 0x80;
constexpr u8 kSetFeatures = 0xEF;
constexpr u8 kGetFeatures = 0xEE;
constexpr u8 kFeatureOnDieEcc = 0x90;

}  // namespace

// ---------------------------------------------------------------- bus cycles

void StdNand::CmdWrite(u8 cmd) { m_nand_api_p->CmdCycle(u16(cmd)); }

void StdNand::AddrWrite(u8 addr) { m_nand_api_p->AddrCycle(u16(addr)); }

void StdNand::PulseCE() {
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
}

hw::Ref<u16> StdNand::CmpMaskReg() const { return hw::Ref<u16>(m_flashapi_p->CmpMaskAddrGet()); }
hw::Ref<u16> StdNand::CmpDataReg() const { return *m_nand_api_p->m_pCmpDataReg; }

// ---------------------------------------------------------------- address sequence and status

int StdNand::BlkAddSet(u8 cmd, bool wait, UL block, UL* blocks, UL page, UL timeout, bool rowOnly, UL column) {
    const UL report = DeviceAddrCompute(block, page);
    if (BusyWait(int(timeout), AlgorithmTypes::READ, report, true)) return 1;

    if ((m_bResetBeforeProg && cmd == kPageProgram) ||
        (m_bResetBeforeRead && (cmd == kReadMainArray || cmd == kReadConfirm))) {
        PulseCE();
        CmdWrite(kReset);
        if (BusyWait(int(m_reset_timeout), AlgorithmTypes::READ, 0, true)) return 1;
    }

    // Per socket: the column bytes, then the row's bytes from the low end.
    const UL colBytes = (m_AleStyle == 0 || m_AleStyle == 1) ? 1 : 2;
    UL cycles = 0;
    switch (m_AleStyle) {
        case 0: cycles = 3; break;
        case 1: case 2: case 4: cycles = 4; break;
        case 3: case 5: case 6: case 7: cycles = 5; break;
        default: cycles = 0; break;
    }
    u8 bytes[MAX_SOCKET_NUM][6] = {};
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL row = blocks[s] * m_PagesPerBlk + (page & 0xFFFF);
        UL k = 0;
        bytes[s][k++] = u8(column);
        if (colBytes == 2) bytes[s][k++] = u8(column >> 8);
        for (int i = 0; i < 4; ++i) bytes[s][k++] = u8(row >> (8 * i));
    }
    const UL first = rowOnly ? colBytes : 0;

    CmdWrite(cmd);
    if (m_DevParms_p->reserved2 & 0x10000) PulseCE();
    const bool maskInts = (m_DevParms_p->reserved2 & 0x100) != 0;
    u16 v[6][MAX_SOCKET_NUM];
    for (UL k = first; k < cycles; ++k)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) v[k - first][s] = bytes[s][k];
    if (maskInts) {
        // Interrupts masked for each cycle on its own.
        for (UL k = first; k < cycles; ++k) {
            plat::IntMaskGuard guard;
            m_nand_api_p->AddrWriteSet(v[k - first]);
        }
    } else if (cycles > first) {
        m_nand_api_p->AddrWriteRun(v[0], cycles - first);
    }

    if (wait) {
        if (BusyWait(int(timeout), AlgorithmTypes::READ, report, true)) return 1;
        CmdWrite(cmd);  // back to data output after the status polls
    }
    return 0;
}

int StdNand::BlkAddSet(u8 cmd, bool wait, UL block, UL page, UL timeout, bool rowOnly) {
    UL phys[MAX_SOCKET_NUM], dieBlocks[MAX_SOCKET_NUM];
    for (UL& p : phys) p = block;
    BlockNumTranslate(block, phys, dieBlocks, nullptr);
    return BlkAddSet(cmd, wait, block, dieBlocks, page, timeout, rowOnly);
}

int StdNand::BusyWait(int polls, DEV_OP_E op, UL address, bool report) {
    if (polls <= 0) return 0;
    CmpDataReg() = m_ReadyBit;
    CmpMaskReg() = u16(~m_ReadyBit);
    CmdWrite(kReadStatus);
    const u16 busy = PollStatus(polls, 0xFFFF);
    if (!busy) return 0;
    if (report && MisCompare(op, u8(busy & 0xFF), address, 0) == 0) return 1;
    return 0;
}

u16 StdNand::PollStatus(int polls, u16 mask) {
    // Read status was given: each poll reads the flags, then idles.
    if (!(m_DevParms_p->reserved4 & 0x2)) {
        u16 last = 0;
        hw::pollRun(m_nand_api_p->m_pGangPort, mask, u32(polls), 10, last);
        return u16(last & mask);
    }
    const hw::Ref<u16> port = *m_nand_api_p->m_pGangPort;
    u16 busy = 0;
    for (int i = 0; i < polls; ++i) {
        busy = u16(port.get() & mask);
        if (!busy) return 0;
        CmdWrite(kReadStatus);
        plat::IdleRounds(10);
    }
    return busy;
}

int StdNand::ResetDie() {
    PulseCE();
    CmdWrite(kReset);
    if (BusyWait(int(m_reset_timeout), AlgorithmTypes::READ, 0, true)) return 1;
    UL zero[MAX_SOCKET_NUM] = {0, 0, 0, 0};
    const int r = BlkAddSet(kReadMainArray, true, 0, zero, 0, m_read_timeout, false);
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    return r ? 1 : 0;
}

int StdNand::ResetDevice() {
    int failed = 0;
    for (UL d = 0; d < DieCount() && !failed; ++d) {
        SwitchToDie(d, nullptr);
        failed = ResetDie();
    }
    SwitchToDie(0, nullptr);
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    return failed;
}

// ---------------------------------------------------------------- identify

int StdNand::IDCheck() {
    dbgprintf("StdNand::IDCheck()\n");
    SwitchToDie(0, nullptr);
    for (UL d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        if (!IDCheckNoDieSwitch(nullptr)) return 0;
    }
    return ResetDevice() == 0 ? 1 : 0;
}

int StdNand::IDCheckNoDieSwitch(const char* prefix) {
    m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
    const UL r2 = m_DevParms_p->reserved2;
    const hw::Ref<u16> cmp = CmpDataReg(), port = *m_nand_api_p->m_pGangPort;
    u16 failed = 0;
    int result = 1;

    if (m_DevParms_p->reserved4 & 0x2) {
        CmdWrite(kReadId);
        AddrWrite(0x00);
        cmp = m_DevParms_p->manufacturer_id;
    }
    CmdWrite(kReadId);
    AddrWrite(0x00);
    cmp = m_DevParms_p->manufacturer_id;
    CmpMaskReg() = (r2 & 0x01000000) ? u16(0xFF00) : m_BBMarkCompMask;

    bool readDevice = true;
    u16 m = port.get();
    if (m) {
        failed = u16(failed | m);
        if (!MisCompare(AlgorithmTypes::IDENTIFY, u8(m & 0xFF), 0, m_DevParms_p->manufacturer_id)) {
            result = 0;
            readDevice = false;
        }
    }
    if (readDevice) {
        cmp = m_DevParms_p->device_id;
        m = port.get();
        if (m) {
            failed = u16(failed | m);
            if (!MisCompare(AlgorithmTypes::IDENTIFY, u8(m & 0xFF), 1, m_DevParms_p->device_id)) result = 0;
        }
    }
    if (!prefix) {
        for (UL i = 0; i < m_NumExtraIDs && result; ++i) {
            cmp = m_ExtraID[i];
            m = port.get();
            if (m && !MisCompare(AlgorithmTypes::IDENTIFY, u8(m & 0xFF), 0xED00 + i, m_ExtraID[i])) result = 0;
        }
    } else if (failed) {
        std::string line = prefix;
        if (failed & 0x8) line += "1, ";
        if (failed & 0x4) line += "2, ";
        if (failed & 0x2) line += "3, ";
        if (failed & 0x1) line += "4, ";
        m_flashapi_p->EvtLogPost(line.c_str());
    }
    if (r2 & 0x01000000) CmpMaskReg() = m_BBMarkCompMask;
    return result;
}

int StdNand::IDCheckLoop(int repeats) {
    SwitchToDie(0, nullptr);
    CmpMaskReg() = m_BBMarkCompMask;
    bool passed = true;
    for (UL d = 0; d < DieCount() && passed; ++d) {
        SwitchToDie(d, nullptr);
        for (int k = 0; k < repeats && passed; ++k) {
            passed = IDCheckNoDieSwitch("StdNand::IDCheckLoop(): failed on socket(s): ") != 0;
            if (passed && (m_DevParms_p->reserved3 & 0x2) && ResetDie() != 0) passed = false;
            m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
        }
    }
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    if (ResetDevice() != 0) passed = false;
    return passed ? 1 : 0;
}

// ---------------------------------------------------------------- power-up

void StdNand::PowerUp() {
    dbgprintf("StdNand::PowerUp()\n");
    SetUpPrePowerUp();
    const DEVPARMS& p = *m_DevParms_p;
    if (p.reserved4 & 0x80000000u) {
        m_flashapi_p->VihSet(p.voltage_vih, 0);
        m_flashapi_p->VccSet(p.voltage_vcc, 0);
    } else {
        m_flashapi_p->VccSet(p.voltage_vcc, 0);
        m_flashapi_p->VihSet(p.voltage_vih, 0);
    }
    m_flashapi_p->VppSet(p.voltage_vpp, 1);
    SetUpPostPowerUp();
    m_VLLastPos = ~u64(0);
}

void StdNand::BusSetUp() {
    if (m_nand_api_p->SpeedUpInstalled()) {
        NAND_API_PARMS parms;
        InitAPIParams(&parms);
        m_nand_api_p->SetFPGADefaults();
        m_nand_api_p->SM_InitNandParameters(&parms);
    }
    m_nand_api_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
}

int StdNand::SetUpPrePowerUp() {
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    m_PowerUpFlags = 0xFF;
    m_SwitchedOffMask = 0;
    m_ChipECCState = 0xF0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_pdwErrorBitsAllowLeftInBlock[s] = -1;
        m_pErrorBitsAllowLeftPerChip[s] = m_ErrBitsPerChip;
    }
    std::memset(m_BitErrCount, 0, sizeof m_BitErrCount);
    if (m_PrimaryBadBlockInfo_p) std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    if (m_SecondaryBadBlockInfo_p) std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);

    BusSetUp();

    if (m_flashapi_p->PinValidChk(m_pinSE)) m_flashapi_p->PinSet(m_pinSE, 0, 0, 0);
    m_flashapi_p->PinSet(12, 0, 0, 0);
    const u32 adapter = m_DevParms_p->adapter_id;
    if (adapter != 531 && adapter != 294) m_flashapi_p->PinSet(179, 0, 0, 0);
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    return 1;
}

int StdNand::SetUpPostPowerUp() {
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    plat::IdleRounds(10000);
    SwitchToDie(0, nullptr);
    m_flashapi_p->PinSet(12, 1, 0, 0);
    const u32 adapter = m_DevParms_p->adapter_id;
    if (adapter != 531 && adapter != 294) m_flashapi_p->PinSet(179, 0, 0, 0);
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    m_flashapi_p->DevPowerSet(1);
    ose::delay(10);

    if (ResetDevice() != 0) {
        Log("Unknown error calling ResetDie, line %d, File %s\n", __LINE__, kStdNandFile);
        return 1;
    }
    if (!m_bNoSafetyIDCheck) IDCheckLoop(256);

    m_bb_mgr_p->ResetVariantBeforeBBScan();
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0) {
        Log("Unknown error calling BadBlockMemUpdate, line %d, File %s\n", __LINE__, kStdNandFile);
        return 1;
    }

    m_MarkBadResult = m_bb_mgr_p->GetBlocksToMarkBad(m_MarkBadCounts_p.get(), m_MarkBadLists_p.get(), m_FFPage_p,
                                                     reinterpret_cast<int*>(&m_MarkBadExtra));
    if (m_MarkBadResult != 2) {
        if (m_BadBlockInfoCopy_p) {
            Raise(553, __LINE__, "Memory Leak Detected");
            return 1;
        }
        m_BadBlockInfoCopy_p = static_cast<u8*>(HostAlloc(m_DevBlocks, "No enough memory allocated\n", __LINE__));
        std::memcpy(m_BadBlockInfoCopy_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }

    m_bb_mgr_p->NewDevicesNotify();
    for (UL b = 0; b < m_DevBlocks; ++b) {
        const u8 bad = m_PrimaryBadBlockInfo_p[b];
        if (bad && m_bb_mgr_p->ReportBadBlock(bad, b) != 0) {
            Raise(553, __LINE__, "Unknown error calling ReportBadBlock");
            return 1;
        }
    }
    m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    m_bb_mgr_p->PostBadBlockInfo();
    if (m_bb_mgr_p->BadBlocksReadNotify() != 0) {
        Log("unexpected number or position of bad blocks see eventlog, line %d, File %s\n", __LINE__,
            kStdNandFile);
        return 1;
    }

    if (ResetDevice() != 0) {
        Log("Unknown error calling ResetDie, line %d, File %s\n", __LINE__, kStdNandFile);
        return 1;
    }
    PreProgVeriBlocksFlagRestore();
    return 0;
}

void StdNand::AddNewBadBlocksToTable(u8* info) {
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        const UL* list = m_MarkBadLists_p[s];
        for (int i = 0; list && i < m_MarkBadCounts_p[s]; ++i)
            if (list[i] < m_DevBlocks) info[list[i]] = u8(info[list[i]] | (1u << s));
    }
}

int StdNand::IsBlockBad(int socket, UL block) {
    if (block >= m_DevBlocks) {
        Raise(32, __LINE__, "assert failed: nBlockNum<m_DevBlocks");
        return 0;
    }
    return (m_PrimaryBadBlockInfo_p[block] >> socket) & 1;
}

// ---------------------------------------------------------------- the scan

int StdNand::GetBBMarkPages(UL block) {
    if (!s_markPages.known) {
        const UL r4 = m_DevParms_p->reserved4;
        const int n = int(m_PagesPerBlk);
        MarkPages mp;
        const struct {
            UL bit;
            int page;
        } candidates[] = {{0x40, 0}, {0x2000, 1}, {0x20, n - 2}, {0x10, n - 1}};
        for (const auto& c : candidates)
            if (r4 & c.bit) mp.pages[mp.count++] = c.page;
        if (mp.count == 0) {
            mp.pages[0] = 0;
            mp.pages[1] = 1;
            mp.count = 2;
        }
        mp.known = true;
        s_markPages = mp;
    }
    (void)block;
    return s_markPages.count;
}

int StdNand::GetRealBBMarkPage(UL block, int index) {
    GetBBMarkPages(block);
    if (index > 3 || index < 0) {
        dbgprintf("GetRealBBMarkPage non right condition met!\n");
        return index;
    }
    if (index >= s_markPages.count) return -1;
    return s_markPages.pages[index];
}

u16 StdNand::SpecialBBmarkCompare(const u16* desc) {
    const hw::Ref<u16> mask = CmpMaskReg(), port = *m_nand_api_p->m_pGangPort;
    const u16 kept = mask.get();
    bool invert = false;
    UL v = 0;
    if (Setting("Bad Block Flag Type", v) && v != 0) {
        UL flag = 0;
        if (!Setting("Special BB flag", flag)) {
            Raise(552, __LINE__, "Cannot find Special BB mark");
            return 0;
        }
        CmpDataReg() = u16(flag);
        invert = true;
    }
    u16 on = 0;
    if (invert)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (m_flashapi_p->DutStateGet(BadBlockMgr::SocketNumChange(UL(s) + 1)) == 1) on = u16(on | (1u << s));

    u16 result = 0;
    bool first = true;
    // A descriptor covers at most one page; one without its end code stops there.
    for (UL i = 0; i < m_PageWords; ++i) {
        const u16 code = desc[i];
        if (code == 15) break;
        if (code < 1 || code > 6) {
            (void)port.get();  // the word is skipped
            continue;
        }
        mask = code <= 2 ? u16(0) : code <= 4 ? u16(0xFF00) : u16(0x00FF);
        u16 r = port.get();
        if (invert) r = u16(~r & 0xF & on);
        if (first) result = r;
        else if (code & 1) result = u16(result & r);
        else result = u16(result | r);
        first = false;
        if ((code & 1) && result == 0) break;
    }
    mask = kept;
    CmpDataReg() = 0xFFFF;
    return result;
}

bool StdNand::ScanReadPage(UL block, UL* dieBlocks, UL page) {
    if (TwoByteRead()) {
        if (BlkAddSet(kReadMainArray, false, block, dieBlocks, page, m_read_timeout, false) != 0) {
            dbgprintf("BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                      "m_read_timeout) != 0\n");
            return false;
        }
        CmdWrite(kReadConfirm);
        if (BusyWait(int(m_read_timeout), AlgorithmTypes::READ, DeviceAddrCompute(block, page), true) != 0) {
            dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
            return false;
        }
        CmdWrite(kReadMainArray);
        return true;
    }
    if (BlkAddSet(kReadMainArray, true, block, dieBlocks, page, m_read_timeout, false) != 0) {
        dbgprintf("BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n");
        return false;
    }
    return true;
}

void StdNand::ScanTableStyle() {
    HostBuffer b0(m_flashapi_p, m_PageWords * 2), b1(m_flashapi_p, m_PageWords * 2),
        b2(m_flashapi_p, m_PageWords * 2), b3(m_flashapi_p, m_PageWords * 2);
    if (!b0 || !b1 || !b2 || !b3) {
        Raise(553, __LINE__, "No enough memory allocated\n");
        return;
    }
    US* bufs[MAX_SOCKET_NUM] = {b0.words(), b1.words(), b2.words(), b3.words()};
    const hw::Ref<u16> port = *m_nand_api_p->m_pGangPort;
    const UL total = m_PagesPerBlk * m_DevBlocks;
    for (int i = 0; UL(i) < total && i < m_bb_mgr_p->BB_TableGetNumPages(); ++i) {
        int block = 0, page = 0;  // schemes rely on both starting at 0
        m_bb_mgr_p->BB_TableQueryPage(i, block, page);
        UL dieBlocks[MAX_SOCKET_NUM], dieIndex[MAX_SOCKET_NUM];
        BlockNumTranslate(UL(block), nullptr, dieBlocks, dieIndex);
        SwitchToDie(dieIndex[0], dieIndex);
        if (!m_bNoSafetyIDCheck) {
            char prefix[128];
            NumberedPrefix(prefix, "StdNand::BadBlockMemUpdate() BBMARK_TABLE : ID read failed at pageindex=", i,
                           " on socket(s): ");
            if (!IDCheckNoDieSwitch(prefix)) return;
        }
        if (!ScanReadPage(UL(block), dieBlocks, UL(page))) return;
        for (UL w = 0; w < m_PageWords; ++w) {
            (void)port.get();
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s][w] = *m_nand_api_p->m_pSktReadReg[s];
        }
        if (m_bb_mgr_p->BB_TableAnalyzeResult(i, bufs) == 0) return;
    }
}

void StdNand::ScanPageCheckStyle() {
    HostBuffer data(m_flashapi_p, m_PageWords * 2);
    if (!data) {
        Raise(553, __LINE__, "NO enough memory for pcompdata\n");
        return;
    }
    HostBuffer masks(m_flashapi_p, m_PageWords * 2);
    if (!masks) {
        Raise(553, __LINE__, "NO enough memory for pcompmask\n");
        return;
    }
    HostBuffer results(m_flashapi_p, m_PageWords * 2);
    if (!results) {
        Raise(553, __LINE__, "NO enough memory for pcompresult\n");
        return;
    }
    const hw::Ref<u16> port = *m_nand_api_p->m_pGangPort, cmp = CmpDataReg(), mask = CmpMaskReg();
    for (UL d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        for (UL b = m_DieInfo_p[d].first_block; b <= m_DieInfo_p[d].last_block && b < m_DevBlocks; ++b) {
            if (m_DevParms_p->reserved2 & 0x20000) PulseCE();
            if (!m_bNoSafetyIDCheck) {
                char prefix[128];
                NumberedPrefix(prefix, "StdNand::BadBlockMemUpdate() BBMARK_PAGECHECK: ID read failed at blk=", int(b),
                               " on socket(s): ");
                if (!IDCheckNoDieSwitch(prefix)) return;
            }
            UL dieBlocks[MAX_SOCKET_NUM];
            BlockNumTranslate(b, nullptr, dieBlocks, nullptr);
            const int pages = m_bb_mgr_p->BB_MarkGetNumPages(int(b));
            for (int j = 0; UL(j) < m_PagesPerBlk && j < pages; ++j) {
                int page = 0;  // schemes rely on it starting at 0
                m_bb_mgr_p->BB_MarkQueryPage(j, int(b), page, data.words(), masks.words());
                if (!ScanReadPage(b, dieBlocks, UL(page))) return;
                for (UL w = 0; w < m_PageWords; ++w) {
                    mask = masks.words()[w];
                    cmp = data.words()[w];
                    results.words()[w] = port.get();
                }
                const int verdict = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, int(b), results.words());
                if ((verdict >> 8) & LM_Phapi::ActiveDUTMaskGet()) return;
            }
        }
    }
}

int StdNand::BadBlockMemUpdate(u8* info) {
    const UL x16Order = m_flashapi_p->JobOptionGet(8);
    m_flashapi_p->ModeFlagSet(0);
    plat::IdleRounds(5000);
    int result = 0;
    const hw::Ref<u16> mask = CmpMaskReg(), cmp = CmpDataReg(), port = *m_nand_api_p->m_pGangPort;
    auto finish = [&](int r) {
        mask = m_BBMarkCompMask;
        m_flashapi_p->ModeFlagSet(1);
        return r;
    };
    if (ResetDevice() != 0) return finish(1);
    SetChipECC(0);
    m_bb_mgr_p->BB_InitialHandleBBMark();

    bool runDefault = true;
    if (m_BBDetection != 0 && m_BBMarkStyle != BBMARK_DEFAULT) {
        m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
        if (m_BBMarkStyle == BBMARK_TABLE) ScanTableStyle();
        else ScanPageCheckStyle();
        if (LM_Phapi::ActiveDUTMaskGet() == 0) {
            dbgprintf("No active sockets left!\n");
            return finish(1);
        }
        if (m_bb_mgr_p->BB_GetBadBlockInfo(info) != 0) {
            dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
            runDefault = false;
        } else if (m_BBDetection >= 2) {
            Log("Use BBMARK_DEFAULT BB mark style As error met\n");
            if (ResetDevice() != 0) return finish(1);
        } else {
            Log("BB mark style As error met\n");
            MisCompare(AlgorithmTypes::BB_SCAN, u8(LM_Phapi::ActiveDUTMaskGet()), 0, 0);
            return finish(1);
        }
    }

    if (runDefault) {
        const UL r2 = m_DevParms_p->reserved2, r3 = m_DevParms_p->reserved3, r4 = m_DevParms_p->reserved4;
        const bool twoByte = TwoByteRead();
        const bool special = m_bb_mgr_p->HasSpecialBBmark() != 0;
        const bool smallPage16 = m_DataWidth == 16 && m_MainWords < 1024;
        const bool zeroIsBad = (r4 & 0x80) != 0;
        // The mark's column: from the spare area's start, behind the main area on a two-byte read.
        // Where the scheme moved the mark, the part's own column is read as well.
        UL columns[2] = {special ? 0 : m_BadBlkmarkOffset, m_PartMarkOffset};
        const int nColumns = !special && !smallPage16 && m_PartMarkOffset != m_BadBlkmarkOffset ? 2 : 1;
        if (twoByte)
            for (UL& c : columns) c += m_MainWords;
        u16 markMask = m_BBMarkMask;
        if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) markMask = x16Order ? 0xFF00 : 0x00FF;
        bool failed = false;
        for (UL d = 0; d < DieCount() && !failed; ++d) {
            SwitchToDie(d, nullptr);
            // Selected for the reads also when the safety identify is switched off.
            m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
            bool markSinceId = false;
            const NandDieInfo& die = m_DieInfo_p[d];
            for (UL b = die.first_block; b <= die.last_block && b < m_DevBlocks && !failed; ++b) {
                if ((r4 & 0x2) && markSinceId) {
                    markSinceId = false;
                } else if (!m_bNoSafetyIDCheck) {
                    char prefix[96];
                    NumberedPrefix(prefix, "StdNand::BadBlockMemUpdate(): ID read failed at blk=", int(b),
                                   " on socket(s): ");
                    if (!IDCheckNoDieSwitch(prefix)) {
                        failed = true;
                        break;
                    }
                }
                UL dieBlocks[MAX_SOCKET_NUM];
                BlockNumTranslate(b, nullptr, dieBlocks, nullptr);

                u8 byte = 0;
                const int markPages = GetBBMarkPages(b);
                for (int read = 0; read < markPages * nColumns && !failed; ++read) {
                    const int k = read / nColumns;
                    const UL column = columns[read % nColumns];
                    const UL page = UL(GetRealBBMarkPage(b, k));
                    if (r3 & 0x40) {
                        PulseCE();
                        CmdWrite(kReset);
                        if (BusyWait(int(m_reset_timeout), AlgorithmTypes::READ, 0, true) != 0) {
                            failed = true;
                            break;
                        }
                    }
                    const u8 readCmd = twoByte ? kReadMainArray : kReadSpare;
                    if (BlkAddSet(readCmd, false, b, dieBlocks, page, m_read_timeout, false, column) != 0) {
                        failed = true;
                        break;
                    }
                    if (twoByte) CmdWrite(kReadConfirm);
                    if (BusyWait(int(m_read_timeout), AlgorithmTypes::READ, DeviceAddrCompute(dieBlocks[0], page),
                                 true) != 0) {
                        failed = true;
                        break;
                    }
                    CmdWrite(readCmd);
                    if (twoByte && (r2 & 0x10)) CmdWrite(kReadConfirm);

                    const u16 keptMask = mask.get();
                    mask = markMask;
                    cmp = zeroIsBad ? u16(0x0000) : u16(0xFFFF);
                    u16 verdict;
                    if (special) verdict = SpecialBBmarkCompare(m_bb_mgr_p->GetSpecialBBmark());
                    else if (smallPage16) verdict = SpecialBBmarkCompare(default_BBmark_16bitsmallpage);
                    else verdict = port.get();
                    if (zeroIsBad) verdict = u16(LM_Phapi::ActiveDUTMaskGet() & ~verdict & 0xF);
                    mask = keptMask;

                    for (int s = 0; verdict && s < MAX_SOCKET_NUM; ++s) {
                        if (!(verdict & (1u << s))) continue;
                        u16 value = *m_nand_api_p->m_pSktReadReg[s];
                        if (m_DataWidth == 8) value &= 0xFF;
                        if (value)
                            dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n",
                                      unsigned(value), int(b), int(page), s + 1);
                    }
                    byte = u8(byte | verdict);
                }
                if (failed) break;
                if (byte) markSinceId = true;

                if (m_bFill00InitialBB && byte) {
                    HostBuffer zeros(m_flashapi_p, m_PageBytes);
                    if (!zeros) {
                        Raise(553, __LINE__, "No enough memory allocated\n");
                        return finish(1);
                    }
                    std::memset(zeros.bytes(), 0, m_PageBytes);
                    UL same[MAX_SOCKET_NUM] = {b, b, b, b};
                    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                        if (byte & (1u << s))
                            for (int k = 0; k < markPages; ++k)
                                PageProgramDut(s, b, same, GetRealBBMarkPage(b, k), zeros.bytes(), m_PageWords);
                }
                info[b] = byte;
            }
            SetDutsState(0xF);
        }
        if (failed) result = 1;
    }

    if (ResetDevice() != 0) result = 1;
    return finish(result);
}

// ---------------------------------------------------------------- single-socket page program

void StdNand::PageProgramGang(const u8* data, UL words) {
    if (m_DataWidth == 8) {
        if (m_DevParms_p->reserved2 & 0x10) {
            plat::IntMaskGuard guard;
            m_nand_api_p->DataWriteBuff8(data, words);
        } else {
            m_nand_api_p->DataWriteBuff8(data, words);
        }
        return;
    }
    // 16-bit words as they lie in memory, most significant byte first.
    std::vector<u16> w(words);
    for (UL i = 0; i < words; ++i) w[i] = bo::load_be16(data + 2 * i);
    m_nand_api_p->DataWriteBuff16(w.data(), words);
}

int StdNand::PageProgramDut(int socket, UL block, UL* blocks, int page, u8* data, UL words) {
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    bool off[MAX_SOCKET_NUM] = {};
    DisableAllDutsExcept(socket, off);
    PulseCE();
    int result = 0;
    const UL progTimeout = m_DevParms_p->prog_timeout;
    if (BlkAddSet(kPageProgram, false, block, blocks, UL(page), progTimeout, false) != 0) {
        result = 2;
    } else if (m_flashapi_p->SysEvtChk()) {
        result = 1;
    } else {
        PageProgramGang(data, words);
        ConfirmProgram();
        BusyWait(int(progTimeout), AlgorithmTypes::PROGRAM, DeviceAddrCompute(block, UL(page)), false);
    }
    EnableDutsExcept(socket, off);
    PulseCE();
    return result;
}

// ---------------------------------------------------------------- power-down

void StdNand::PowerDown() {
    dbgprintf("StdNand::PowerDown()\n");
    UL v = 0;
    if (Setting("Debug Messages in Eventlog", v) && v != 0)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            Log("BitErrors Skt%d-> 1:%03d 2:%03d 3:%03d 4:%03d\n", 4 - s, int(m_BitErrCount[s][0]),
                int(m_BitErrCount[s][1]), int(m_BitErrCount[s][2]), int(m_BitErrCount[s][3]));

    SwitchToDie(0, nullptr);
    ResetDevice();

    if (m_bCheckBBMarkInFile && !m_flashapi_p->SysEvtChk() && BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
        if (m_MarkBadResult == 1 || (m_MarkBadResult != 2 && m_bReadDone))
            AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
        m_bReadDone = 0;
        const u16 active = LM_Phapi::ActiveDUTMaskGet();
        u8 changed = 0;
        for (UL b = 0; b < m_DevBlocks; ++b) {
            const u8 was = m_PrimaryBadBlockInfo_p[b], now = m_SecondaryBadBlockInfo_p[b];
            const u8 diff = u8((was ^ now) & active);
            if (!diff) continue;
            Log("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", int(b), unsigned(was),
                unsigned(now));
            changed = u8(changed | diff);
        }
        if (changed) MisCompare(AlgorithmTypes::READ, changed, 0, 0);
    }

    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    HostFree(reinterpret_cast<void*&>(m_BadBlockInfoCopy_p));  // cleared: the next power-up starts afresh
    if (m_FFPage_p) std::memset(m_FFPage_p, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_MarkBadCounts_p.get(), m_MarkBadLists_p.get());

    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    m_flashapi_p->PinSet(12, 0, 0, 0);
    plat::IdleRounds(1000);
    m_flashapi_p->DevPowerSet(0);
    m_flashapi_p->VccSet(0, 0);
    m_flashapi_p->VppSet(0, 0);
    m_flashapi_p->VihSet(0, 1);
    if (m_nand_api_p->SpeedUpInstalled()) m_nand_api_p->VL_Reset();
}

// ---------------------------------------------------------------- the module's own image windows

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& impi, int block, int page) {
    impi.beg_data_p = static_cast<u8*>(m_flashapi_p->MemAlloc(m_PageBytes));
    if (!impi.beg_data_p) {
        ExcErrorMsg(32, __LINE__, kStdNandFile, "assert failed: impi.beg_data_p != NULL");
        return 1;
    }
    std::memset(impi.beg_data_p, 0xDE, m_PageBytes);
    const u64 i = (u64(u32(block)) * m_PagesPerBlk + u64(u32(page))) * m_PageBytes;
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, unsigned(u32(i)));
    impi.end_data_p = impi.beg_data_p + m_PageBytes - 1;
    impi.beg_data_offset = u32(i);
    impi.beg_data_offset_hi = u32(i >> 32);
    impi.beg_sector = u32(block);
    impi.num_sectors = 1;
    impi.small_20 = 0;
    impi.small_21 = 1;
    impi.small_22 = 1;
    impi.small_24 = 1;
    impi.small_26 = 0;
    impi.data_src_type = 1;
    impi.ms_offset = i;
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& impi) {
    const u8* p = impi.beg_data_p;
    const UL n = p ? m_PageBytes : 0;
    UL lead = 0, trail = 0;
    if (n && p[0] == 0xDE)
        while (lead < n && p[lead] == 0xDE) ++lead;
    while (trail < n && p[n - 1 - trail] == 0xDE) ++trail;
    // The buffer goes back before a raise ends the operation.
    if (impi.beg_data_p) m_flashapi_p->MemFree(impi.beg_data_p);
    impi.beg_data_p = nullptr;
    impi.end_data_p = nullptr;
    if (lead >= 8) {
        Raise(552, __LINE__, "VL not compatible with this BBM\n");
        return;
    }
    if (trail >= 8) Raise(552, __LINE__, nullptr);
}

// ---------------------------------------------------------------- on-die ECC

void StdNand::GetDutsValue(US* out) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) out[s] = *m_SktStatusReg[s];
}

void StdNand::SetChipECC(UC request) {
    if (request == m_ChipECCState) return;
    const hw::Ref<u16> port = *m_nand_api_p->m_pGangPort;
    // A busy part takes no command: the previous block's last program (or an
    // erase) ends first, and the feature is set before it is read back.
    const int busyPolls = int(std::max(m_DevParms_p->prog_timeout, m_DevParms_p->erase_timeout));
    for (UL d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
        BusyWait(busyPolls, AlgorithmTypes::PROGRAM, 0, false);
        CmdWrite(kSetFeatures);
        AddrWrite(kFeatureOnDieEcc);
        for (int k = 1; k <= 4; ++k) {
            for (int s = 0; s < MAX_SOCKET_NUM; ++s)
                *m_nand_api_p->m_pSktDataReg[s] = u16((k == 1 && (request & (1u << s))) ? 0x08 : 0x00);
            const u16 sel = *m_nand_api_p->m_pSktDataSelReg;
            *m_nand_api_p->m_pSktDataSelReg = u16(0xFFFF);
            port = u16(0);
            *m_nand_api_p->m_pSktDataSelReg = sel;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) *m_nand_api_p->m_pSktDataReg[s] = u16(0);
        }
        m_flashapi_p->Delay(1);
        BusyWait(int(m_reset_timeout), AlgorithmTypes::PROGRAM, 0, false);
        CmdWrite(kGetFeatures);
        AddrWrite(kFeatureOnDieEcc);
        m_flashapi_p->Delay(1);
        (void)port.get();
        US values[MAX_SOCKET_NUM];
        GetDutsValue(values);
        dbgprintf("SetChipECC die%d, dut(0~3) value is 0x%X 0x%X 0x%X 0x%X\n", int(d), unsigned(values[0]),
                  unsigned(values[1]), unsigned(values[2]), unsigned(values[3]));
        for (int k = 0; k < 3; ++k) (void)port.get();
    }
    m_ChipECCState = request;
}
