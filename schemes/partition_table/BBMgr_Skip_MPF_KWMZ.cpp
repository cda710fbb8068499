#include "BBMgr_Skip_MPF_KWMZ.h"

#include <cstring>

#include "BchCodes.h"
#include "TableBlocks.h"
#include "Crc.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"QMP Partition %d Attribute", "QMP Partition %d End",
                                                  "QMP Partition %d Length", "QMP Partition %d Start"};

namespace {
const char* const kFile = "..\\BBMgr_Skip_MPF_KWMZ";
constexpr UC kListMagic[4] = {0xBA, 0xDD, 0xB1, 0x0C};
constexpr UC kStatMagic[4] = {'S', 'T', 'A', 'T'};
constexpr UL kStatCrcAt = 2020;
constexpr UL kBchAt = 4, kBchStride = 14, kBchBytes = 13, kSector = 512;

const mpf::Names kNames{"QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length",
                        "QMP Partition %d Attribute", 1};

void PutBe16(UC* at, UL v) {
    at[0] = UC(v >> 8);
    at[1] = UC(v);
}
// The record CRC, stored low byte first.
void PutCrc(UC* at, const UC* data, UL length) {
    const u16 crc = kwmz::RecordCrc16(data, length);
    at[0] = UC(crc);
    at[1] = UC(crc >> 8);
}
}  // namespace

BBMgr_MPF_KWNZ::BBMgr_MPF_KWNZ(BBM_CTOR_PARAMS)
    : BBMgr_Qualcomm(BBM_CTOR_ARGS),
      m_MainBytes(m_mainarea_sz_words * m_bytes_per_word),
      m_SpareBytes(m_spare_sz_words * m_bytes_per_word),
      m_PageBytes(m_MainBytes + m_SpareBytes),
      m_mpf(*this, kFile, 16) {}

BadBlockMgr* BBMgr_MPF_KWNZ::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MPF_KWNZ>(p); }

void BBMgr_MPF_KWNZ::Initialize() {
    BadBlockMgr::Initialize();
    // The records' code covers four whole sectors and needs their four fields in the spare area.
    if (m_MainBytes < kCodedBytes || m_SpareBytes < kBchAt + 3 * kBchStride + kBchBytes + 1) {
        Raise(553, __LINE__, kFile, "Skip MPF KWMZ needs pages of at least 2048 + 60 bytes.");
        return;
    }
    // The list page must hold a full list: magic, count, the blocks and the CRC.
    if (8 + 2 * u64(m_BlkBadMax) > m_MainBytes) {
        Raise(553, __LINE__, kFile, "The bad block list page cannot hold the maximum number of bad blocks.");
        return;
    }
    m_mpf.ReadPartitions(kNames);
    m_mpf.SelectImageAreas([this](UL p) { m_mpf.RefuseImageArea(p); }, {0});
    // Eight whole pages: two per socket.
    u64 need = 8 * u64(m_PageBytes);
    if (need < kMinWorkSpace) need = kMinWorkSpace;
    const std::span<UC> ws = tableblocks::WorkSpace(*this, need, __LINE__, kFile);
    m_WorkSpace = ws.data();
    m_WorkSpaceSize = UL(ws.size());
    m_mpf.AllocMaps();
}

void BBMgr_MPF_KWNZ::BlockNumTranslate(UL block, UL* phys) { m_mpf.Translate(block, phys); }

UL BBMgr_MPF_KWNZ::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_MPF_KWNZ::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block != 0 || page > kStatusPage || !m_WorkSpace) {
        m_mpf.PageDataGet(block, page, mode, buf, impi);
        return;
    }
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = page < kListPages ? ListPage(s) : StatPage(s);
}

int BBMgr_MPF_KWNZ::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) {
        mpf::MapRule rule;
        rule.budgetMessage = "Not enough blocks in partition %d on DUT%d \n";
        m_mpf.MapBlocks(rule);
        // Block 0 carries the records on every part; outside every partition it stays on itself.
        for (UL* map : m_mpf.m_dwBlockMap)
            if (map && map[0] == PartitionEngine::kAllOnes) map[0] = 0;
    }
    BuildPages();
    return result;
}

void BBMgr_MPF_KWNZ::BuildPages() {
    if (!m_WorkSpace) return;
    std::memset(m_WorkSpace, 0xFF, m_WorkSpaceSize);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BuildListPage(s, ListPage(s));
        BuildStatPage(s, StatPage(s));
    }
}

void BBMgr_MPF_KWNZ::BuildListPage(int s, UC* p) const {
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    UL n = list ? m_BadBlkListed[s] : 0;
    if (8 + 2 * u64(n) > m_MainBytes) n = (m_MainBytes - 8) / 2;  // a socket over the maximum is failed already
    std::memcpy(p, kListMagic, 4);
    PutBe16(p + 4, n);
    for (UL i = 0; i < n; ++i) PutBe16(p + 6 + 2 * i, list[i].block);
    PutCrc(p + 6 + 2 * n, p, 6 + 2 * n);
    PlaceBch(p);
}

void BBMgr_MPF_KWNZ::BuildStatPage(int s, UC* p) const {
    const UL n = m_BadBlkList_p[s] ? m_BadBlkListed[s] : 0;
    std::memcpy(p, kStatMagic, 4);
    PutBe16(p + 4, n);
    PutBe16(p + 6, 1);
    PutBe16(p + 8, 1);
    std::memset(p + 10, 0, 6);
    std::memset(p + 1266, 0, 4);
    PutCrc(p + kStatCrcAt, p, kStatCrcAt);
    PlaceBch(p);
}

void BBMgr_MPF_KWNZ::PlaceBch(UC* p) const {
    for (UL k = 0; k < kCodedBytes / kSector; ++k)
        Bch8Ecc512::encode(p + kSector * k, p + m_MainBytes + kBchAt + kBchStride * k);
}

BBMgr_MPF_KWNZ::~BBMgr_MPF_KWNZ() { dbgprintf("BBMgr_MPF_KWNZ: dtor\n"); }

BBM_REGISTER_SCHEME("Skip MPF KWMZ", 0xED, "..\\BBMgr_Skip_MPF_KWMZ", &BBMgr_MPF_KWNZ::Construct)
