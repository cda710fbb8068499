#include "ImxNfcTableFrame.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "ParityCodes.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Debug Messages in Eventlog"};

namespace {
u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
constexpr UC kImageTableHead[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};  // "Bbt0", 1, 0xFF
}  // namespace

namespace soc {
mpf::FrameRule ImxFrameRule(bool imx27) {
    mpf::FrameRule r = FrameRule();
    r.noPartition = nullptr;
    r.traceNeedsDebug = true;
    r.notUsed = false;
    if (imx27) {
        r.tablePartition = false;
        r.traceMapped = false;
        r.topTablePair = true;
    } else {
        r.placement = mpf::FrameRule::FORWARD;
    }
    return r;
}
}  // namespace soc

ImxNfcTableFrame::ImxNfcTableFrame(BBM_CTOR_PARAMS, const soc::Rule& rule, bool imx27, soc::ImxModuleState& module)
    : QmpTableFrame(BBM_CTOR_ARGS, rule), m_Imx27(imx27), m_Module(module) {
    // IMX_ECC_BBT: the last used partition is always the table partition.
    m_frame.m_BbtEnabled = imx27 ? 1 : 0;
    m_frame.m_rule.sharedUsed = &module.usedPartitions;
    if (imx27) m_frame.m_rule.afterPartitions = [this](int s, UL* map) { MapTablePair(s, map); };
    UseDebugLevel();
}

void ImxNfcTableFrame::ReadDebugLevel() {
    UL v = 0;
    if (m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &v)) m_Module.debugLevel = v;
    UseDebugLevel();
}

void ImxNfcTableFrame::Initialize() {
    Postf(m_rule.buildLine, __DATE__, __TIME__);
    UseDebugLevel();
    BadBlockMgr::Initialize();
    const UL entries = 4 * EntryBytes();
    if (m_dev_blocks > entries || EntryBytes() + 11 > m_page_sz_bytes || m_page_sz_bytes < 512) {
        char msg[100];
        std::snprintf(msg, sizeof msg, "The bad-block table page holds %u blocks; the device has %u.",
                      unsigned(entries), unsigned(m_dev_blocks));
        Raise(553, __LINE__, m_rule.file, msg);
        return;
    }
    m_readback.Allocate(__LINE__, "Malloc is not successful.");
    m_frame.ReadSettings();
    if (m_Imx27 && m_frame.m_UsedPartitions > 0) {
        // The four top blocks belong to the tables.
        const UL last = m_frame.m_PartEnd[m_frame.m_UsedPartitions - 1];
        if (u64(last) + 5 > m_dev_blocks) {
            Raise(553, __LINE__, m_rule.file, "There are no enough blocks for BBTs.");
            return;
        }
    }
    m_frame.SelectBlocks();
    m_frame.AllocMaps();
    m_frame.BuildMarks();
}

void ImxNfcTableFrame::MapTablePair(int s, UL* map) {
    const UL d = m_dev_blocks;
    UL k = 0;
    for (UL n = 1; n <= 4 && n <= d && k < 2; ++n) {
        const UL b = d - n;
        if (m_frame.Listed(s, b)) continue;
        map[d - 1 - k] = b;
        ++k;
    }
    if (k == 2) {
        Postf("SKT:%d BBT[0] mapped %d --> %d, BBT[1] mapped %d --> %d\n", 4 - s, int(d - 1), int(map[d - 1]),
              int(d - 2), int(map[d - 2]));
        return;
    }
    Postf("Too many bad (%d) blocks in BBTs reserved blocks on DUT%d", int(4 - k), int(SocketNumChange(UL(s) + 1)));
    m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 4 - k, 0x5555);
}

void ImxNfcTableFrame::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    if (!m_Imx27) return;
    for (auto& b : m_readback.m_TableFoundBlock) b = 0;
    m_readback.m_FoundMask = 0;
}

int ImxNfcTableFrame::BadBlocksReadNotify() {
    ReadDebugLevel();
    return m_frame.BadBlocksReadNotify();
}

int ImxNfcTableFrame::GetPreProgBlock(UL index, UL* phys) {
    const UL table = m_dev_blocks - 1 - (m_Imx27 && index < 2 ? index : 0);
    m_frame.Translate(table, phys);
    Postf("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", int(table));
    return int(table);
}

void ImxNfcTableFrame::BuildTablePageN(int s, int copy, UC* buf) {
    const UL S = EntryBytes();
    const std::span<UC> page(buf, m_page_sz_bytes);
    std::memset(buf, 0xFF, S);
    MtdBbtPage::PutDescriptor(page, S, copy, 1);
    const MtdBbtPage::Layout entries = [S](UL n) { return n < S ? n : MtdBbtPage::kNone; };
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    MtdBbtPage::MarkList(page, list, list ? m_BadBlkListed[s] : 0, entries);
    if (m_bytes_per_word == 2) SwapEndianBuff(buf, m_page_sz_bytes);
    const u32 data = nfc::make_ecc_512byte(buf), spare = nfc::make_ecc_3byte(buf + S);
    buf[S + 6] = UC(data), buf[S + 7] = UC(data >> 8), buf[S + 8] = UC(data >> 16);
    buf[S + 9] = UC(spare), buf[S + 10] = UC(spare >> 8);
}

void ImxNfcTableFrame::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    m_frame.PageDataGet(block, page, mode, buf, impi);
    mode = DATA_MODE_GANG;
    const UL d = m_dev_blocks;
    int copy = MtdBbtPage::COPY_MAIN;
    if (m_Imx27) {
        if (block + 2 < d) return;
        if (page != 0) {
            // No data for the tables' other pages, on any socket.
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
            mode = DATA_MODE_PER_SOCKET;
            return;
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_pages.Erased(s, m_page_sz_bytes);
        if (block != d - 1) copy = MtdBbtPage::COPY_MIRROR;
    } else {
        if (block + 1 < d || page != 0) return;
        const UC* image = buf[0];
        if (!image || std::memcmp(image, kImageTableHead, sizeof kImageTableHead) != 0) {
            Postf("BB-TABLE not found in image.bin - %d", int(page));
            Raise(552, __LINE__, m_rule.file, "Bbt0 Signature not found in image.bin");
            return;
        }
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_pages.CopyOf(s, image, m_page_sz_bytes);
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (m_pages[s]) BuildTablePageN(s, copy, m_pages[s]);
    m_pages.HandOutTo(mode, buf, 0xF, __LINE__, "Malloc is not successful.");
}

void ImxNfcTableFrame::OwnEntry(int s, UL block, int index) {
    const UL level = m_frame.m_DebugLevel;
    if (level == 0) return;
    const UL table = m_dev_blocks - 1;
    const UL flag = level >= 2 ? 1 : 0;
    Postf(level >= 2 ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
                     : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
          4 - s, int(block), index);
    m_flashapi_p->BlockEnableSet(0, table, flag);
    m_flashapi_p->BlockEnableSet(1, table, flag);
    m_flashapi_p->BlockEnableCommit();
}

int ImxNfcTableFrame::AnalyzeTablePage(int index, US** data) {
    if (index == 0) Postf("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index, unsigned(m_mainarea_sz_words));
    ReadDebugLevel();
    if (index < 0 || index >= 4 || m_dev_blocks < 4) return 0;
    const UL block = m_dev_blocks - 4 + UL(index), S = EntryBytes();
    TableReadback::Rule r;
    r.reader.layout = MtdBbtPage::Plain();
    r.reader.tableBytes = m_mainarea_sz_bytes;
    r.reader.blocks = m_dev_blocks;
    r.reader.rule = MtdBbtPage::PAIR_00;
    r.accept = [&](int s, std::span<const UC> page) {
        const int copy = MtdBbtPage::DescriptorAt(page, S, 1);
        const bool ok = copy == MtdBbtPage::COPY_MAIN ||
                        (m_Imx27 && copy == MtdBbtPage::COPY_MIRROR && !m_readback.FoundOn(s));
        if (ok && m_frame.m_DebugLevel > 1)
            Postf("BB-Signature found in device: %d  block: %d  index: %d", 4 - s, int(block), index);
        return ok;
    };
    r.onOwn = [&](int s, UL own) { OwnEntry(s, own, index); };
    m_readback.Analyze(index, data, block, r);
    if (!m_Imx27) return 1;
    const u16 active = ActiveSockets();
    return (m_readback.FoundMask() & active) == active ? 0 : 1;
}
