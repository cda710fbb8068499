// StdNand: power-up (supplies, reset, identify, the bad-block scan and the
// scheme's report) and power-down with its re-scan.
#include <cstring>

#include "LM_Phapi.h"
#include "StdNand_MICRON_ONCHIPECC.h"
#include "dbg.h"
#include "ose.h"
#include "plat.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Debug Messages in Eventlog"};

void StdNand::PowerUp() {
    dbgprintf("StdNand::PowerUp()\n");
    SetUpPrePowerUp();
    const DEVPARMS& p = *m_DevParms_p;
    // The part decides whether its inputs or its supply come up first. Both orders lie between the
    // two setup steps, which need the chip deselected before and powered after.
    if (p.reserved4 & dev_opt::r4::kVihBeforeVcc) {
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
    // The defaults are loaded before the part's own parameters, which they would otherwise
    // overwrite. The pins are assigned with or without the speed-up.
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
    // SetChipECC returns at once when the request equals this state. 0xF0 matches no mask of
    // sockets 0 to 3, so the first request after power-up, even 0, is sent to the part.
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
    // Chip enable is high before PowerUp switches the supplies on.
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
    // The scan fills one byte per block, with bit s set when the block is bad on socket s.
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0) {
        Log("Unknown error calling BadBlockMemUpdate, line %d, File %s\n", __LINE__, kStdNandFile);
        return 1;
    }

    m_MarkBadResult = m_bb_mgr_p->GetBlocksToMarkBad(m_MarkBadCounts_p.get(), m_MarkBadLists_p.get(), m_FFPage_p,
                                                     reinterpret_cast<int*>(&m_MarkBadExtra));
    // Result 2 leaves the scanned table as it is. Otherwise the scan is copied before the scheme's
    // blocks are merged in, so the copy keeps what the part itself showed.
    if (m_MarkBadResult != 2) {
        // PowerDown frees this copy, so one that still exists means a second power-up without a
        // power-down between them.
        if (m_BadBlockInfoCopy_p) {
            Raise(553, __LINE__, "Memory Leak Detected");
            return 1;
        }
        m_BadBlockInfoCopy_p = static_cast<u8*>(HostAlloc(m_DevBlocks, "No enough memory allocated\n", __LINE__));
        std::memcpy(m_BadBlockInfoCopy_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }

    m_bb_mgr_p->NewDevicesNotify();
    // The reports come after the merge and so include the blocks added by the scheme.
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
        Log("unexpected number or position of bad blocks see eventlog, line %d, File %s\n", __LINE__, kStdNandFile);
        return 1;
    }

    if (ResetDevice() != 0) {
        Log("Unknown error calling ResetDie, line %d, File %s\n", __LINE__, kStdNandFile);
        return 1;
    }
    PreProgVeriBlocksFlagRestore();
    return 0;
}

// Sets the socket's bit for each block on its list and keeps the other sockets' bits: an entry of
// 0x1 becomes 0x5 when socket 2 lists the block. Inactive sockets and block numbers beyond the
// device are passed over.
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
    // An out-of-range block raises error 32 and is answered as not bad.
    if (block >= m_DevBlocks) {
        Raise(32, __LINE__, "assert failed: nBlockNum<m_DevBlocks");
        return 0;
    }
    // An entry of 0x5 answers 1 for sockets 0 and 2, and 0 for sockets 1 and 3.
    return (m_PrimaryBadBlockInfo_p[block] >> socket) & 1;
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

    // The tests run from left to right, so the device is scanned again only when the option is set
    // and no system event is reported. A scan that fails skips the comparison.
    if (m_bCheckBBMarkInFile && !m_flashapi_p->SysEvtChk() && BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
        // The primary table already holds the scheme's blocks. Adding them here too keeps them
        // from being reported as changes.
        if (m_MarkBadResult == 1 || (m_MarkBadResult != 2 && m_bReadDone))
            AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
        m_bReadDone = 0;
        const u16 active = LM_Phapi::ActiveDUTMaskGet();
        u8 changed = 0;
        for (UL b = 0; b < m_DevBlocks; ++b) {
            const u8 was = m_PrimaryBadBlockInfo_p[b], now = m_SecondaryBadBlockInfo_p[b];
            // Only active sockets count: was 0x1 and now 0x3 with all four active gives 0x2, a
            // change on socket 1.
            const u8 diff = u8((was ^ now) & active);
            if (!diff) continue;
            Log("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", int(b), unsigned(was),
                unsigned(now));
            changed = u8(changed | diff);
        }
        // Each block is logged, but the sockets are failed once, with the union of all
        // differences.
        if (changed) MisCompare(AlgorithmTypes::READ, changed, 0, 0);
    }

    // The tables can be cleared only now that the comparison is done; the scheme's lists are
    // likewise released after their last use above.
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    HostFree(reinterpret_cast<void*&>(m_BadBlockInfoCopy_p));  // cleared: the next power-up starts afresh
    if (m_FFPage_p) std::memset(m_FFPage_p, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_MarkBadCounts_p.get(), m_MarkBadLists_p.get());

    // The part is deselected and its power switch opened before the supplies drop, with the input
    // level last.
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
    m_flashapi_p->PinSet(12, 0, 0, 0);
    plat::IdleRounds(1000);
    m_flashapi_p->DevPowerSet(0);
    m_flashapi_p->VccSet(0, 0);
    m_flashapi_p->VppSet(0, 0);
    m_flashapi_p->VihSet(0, 1);
    if (m_nand_api_p->SpeedUpInstalled()) m_nand_api_p->VL_Reset();
}
