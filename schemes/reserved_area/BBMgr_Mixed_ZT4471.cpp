#include "reserved_area/BBMgr_Mixed_ZT4471.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "byteorder.h"
#include "LM_Phapi.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"ARMDSP Checksum %d ",
                                                  "MON: Number of Reserved blocks",
                                                  "StartBootAddr",
                                                  "ZT4471 Partition %d Attribute",
                                                  "ZT4471 Partition %d SizeByte",
                                                  "ZT4471 Partition %d StartBlk",
                                                  "ZT4471 Partition %d StartPage",
                                                  "bootHeaderVersion"};

static const char* const kFile = "..\\BBMgr_Mixed_ZT4471";
static const char* const kNoMemory = "No Enough memory allocated\n";
static const char* const kOverDevice = "Partition start block over the device size\n";

BBM_REGISTER_SCHEME("BBM Mixed ZT4471", 0x11F, kFile, BBMgr_Mixed_ZT4471::Construct)

namespace {
constexpr UL kBootMagic = 0xA1ACED00;
constexpr UL kInfoMagic = 0xAA551234;  // bytes 0x34 0x12 0x55 0xAA
constexpr UL kInfoMagicAt = 2044;
constexpr UL kInfoPageBytes = 2048;  // the information page's fields reach byte 2047
constexpr UL kRawRecordAt = 400;
constexpr UL kKrbCountAt = 416;
constexpr UL kKrbEntryAt = 420;
constexpr UL kKrbEntryBytes = 32;
constexpr UL kArmDspEntryBytes = 200;
constexpr UL kArmDspCompanionAt = 100;

// Boot header words 8 to 19 of versions 0, 1 and 2.
constexpr UL kBootWords[3][12] = {
    {0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F20011F, 0x02F25F13, 0x0000C621,
     0x00000759, 0x10912A0A, 0x00090005},
    {0x0104886C, 0x00000700, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F300016, 0x03F27F13, 0x0001C621,
     0x000007DF, 0x10912A0A, 0x00090005},
    {0x01080840, 0x00000200, 0x00800000, 0x00000080, 0x12923252, 0x000A0006, 0x1F200119, 0x02F24F22, 0x0000C621,
     0x00000759, 0x0A492189, 0x00070004},
};

UL CeilDiv(UL a, UL b) { return b ? UL((u64(a) + b - 1) / b) : 0; }
}  // namespace

BBMgr_Mixed_ZT4471::Class BBMgr_Mixed_ZT4471::ClassOf(UL attribute, UL* index) {
    const UL t = attribute >> 24;
    struct Range {
        UL lo, hi;
        Class c;
    };
    static constexpr Range kRanges[] = {{0x20, 0x2F, CLS_BOOT},   {0x30, 0x30, CLS_RAW},
                                        {0x40, 0x6F, CLS_KRB},    {0x70, 0x9F, CLS_KRB_COMPANION},
                                        {0xA0, 0xAF, CLS_ARMDSP}, {0xB0, 0xBF, CLS_ARMDSP_COMPANION}};
    for (const Range& r : kRanges)
        if (t >= r.lo && t <= r.hi) {
            if (index) *index = t - r.lo;
            return r.c;
        }
    return CLS_NONE;
}

BBMgr_Mixed_ZT4471::BBMgr_Mixed_ZT4471(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_ReservedBlks(16),
      m_BootHeaderVersion(0),
      m_StartBootAddr(0),
      m_NumHeaderWords(0),
      m_startRaw{},
      m_endRaw{},
      m_AfterArmDsp{},
      m_LastBlock{},
      m_dwTransResult{},
      m_NumBoot(0),
      m_NumKrb(0),
      m_NumKrbC(0),
      m_NumArmDsp(0),
      m_NumArmDspC(0),
      m_KrbAreaBlocks(0),
      m_ArmDspAreaBlocks(0),
      m_RawStartSet(0),
      m_RawGiven(false) {}

BadBlockMgr* BBMgr_Mixed_ZT4471::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_Mixed_ZT4471>(p); }

// The host buffers go back through their holders.
BBMgr_Mixed_ZT4471::~BBMgr_Mixed_ZT4471() = default;

void BBMgr_Mixed_ZT4471::AllocWords(HostWords& a, UL count, US line) {
    if (a || count == 0) return;
    a.w = HostAlloc<UL>(a.buf, count, 0, line, kFile, kNoMemory);
}

void BBMgr_Mixed_ZT4471::AllocBytes(std::unique_ptr<HostBuffer>& b, UL bytes, UL fill, US line) {
    if (b || bytes == 0) return;
    HostAlloc<UC>(b, bytes, u8(fill), line, kFile, kNoMemory);
}

void BBMgr_Mixed_ZT4471::Initialize() {
    BadBlockMgr::Initialize();
    m_NumHeaderWords = kHeaderWords;
    m_NumBoot = m_NumKrb = m_NumKrbC = m_NumArmDsp = m_NumArmDspC = 0;
    m_KrbAreaBlocks = kKrbAreaBlocks;
    m_ArmDspAreaBlocks = kArmDspAreaBlocks;
    if (!m_Attribute) m_Attribute = std::make_unique<UL[]>(kPartitions);

    // First pass: every attribute, counted by class.
    char name[64];
    for (int n = 1; n <= kPartitions; ++n) {
        std::snprintf(name, sizeof name, "ZT4471 Partition %d Attribute", n);
        UL a = 0;
        SFValueGetPrivate(name, &a, __LINE__, kFile);
        m_Attribute[n - 1] = a;
        switch (ClassOf(a)) {
            case CLS_BOOT: ++m_NumBoot; break;
            case CLS_KRB: ++m_NumKrb; break;
            case CLS_KRB_COMPANION: ++m_NumKrbC; break;
            case CLS_ARMDSP: ++m_NumArmDsp; break;
            case CLS_ARMDSP_COMPANION: ++m_NumArmDspC; break;
            default: break;
        }
    }
    CheckClasses();
    Allocate();
    ReadPartitions();

    if (m_spare_sz_words * m_bytes_per_word != 64 || m_mainarea_sz_bytes < kInfoPageBytes) {
        Raise(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
        return;
    }
    m_ReservedBlks = 16;
    if (!m_flashapi_p->SFValueGet("MON: Number of Reserved blocks", &m_ReservedBlks)) {
        Raise(553, __LINE__, kFile, "Missed Special Feature 'MON: Number of Reserved blocks'");
        return;
    }
    if (m_ReservedBlks > m_dev_blocks) {
        Raise(553, __LINE__, kFile, "the value of 'MON: Number of Reserved blocks' is over range!");
        return;
    }
    if (u64(m_ReservedBlks) * 4 + 4 >= m_mainarea_sz_bytes) {
        Raise(553, __LINE__, kFile, "No Enough space for the BB table\n");
        return;
    }

    UL v = 0;
    if (m_flashapi_p->SFValueGet("bootHeaderVersion", &v)) m_BootHeaderVersion = v;
    if (m_flashapi_p->SFValueGet("StartBootAddr", &v)) m_StartBootAddr = v;
    for (UL j = 0; j < m_NumArmDsp; ++j) {
        std::snprintf(name, sizeof name, "ARMDSP Checksum %d ", int(j));
        SFValueGetPrivate(name, &m_ArmDspChecksum[j], __LINE__, kFile);
    }

    for (UL b = m_dev_blocks - m_ReservedBlks; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, 0);
    m_flashapi_p->BlockEnableCommit();

    for (auto& map : m_dwBlockMap) AllocWords(map, m_dev_blocks, __LINE__);
    for (auto& h : m_BootHeader) AllocWords(h, kHeaderWords, __LINE__);
    for (auto& p : m_BootPage) AllocBytes(p, m_page_sz_bytes, 0xFF, __LINE__);
    for (auto& r : m_RawRecord) AllocWords(r, 4, __LINE__);
}

// The arrays are sized by the class counts and indexed by code - base: a
// table they cannot take, or a layout MapBlocks cannot lay out, is refused.
void BBMgr_Mixed_ZT4471::CheckClasses() {
    char msg[160];
    bool seen[CLS_NONE][kPartitions] = {};
    const UL counts[CLS_NONE] = {m_NumBoot, 0, m_NumKrb, m_NumKrbC, m_NumArmDsp, m_NumArmDspC};
    for (int n = 0; n < kPartitions; ++n) {
        UL idx = 0;
        const Class c = ClassOf(m_Attribute[n], &idx);
        // The KRB companion records are a fixed fifty.
        if (c == CLS_NONE || c == CLS_RAW || c == CLS_KRB_COMPANION) continue;
        if (idx >= counts[c] || seen[c][idx]) {
            std::snprintf(msg, sizeof msg,
                          "Partition %d type 0x%02X does not fit its class: the type codes of a class run from "
                          "its base without gaps\n",
                          n + 1, unsigned(m_Attribute[n] >> 24));
            Raise(553, __LINE__, kFile, msg);
            return;
        }
        seen[c][idx] = true;
    }
    const char* refusal = nullptr;
    if (m_NumBoot > UL(kMaxBootLoaders)) refusal = "More than three bootloader partitions\n";
    else if (m_NumKrb == 0) refusal = "No KRB partition given\n";
    else if (m_NumArmDsp == 0) refusal = "No ARM DSP instance given\n";
    else if (m_NumArmDsp > UL(kMaxArmDsp)) refusal = "More than two ARM DSP instances\n";
    else if (m_NumArmDsp > m_NumArmDspC) refusal = "An ARM DSP instance without its companion partition\n";
    if (refusal) Raise(553, __LINE__, kFile, refusal);
}

void BBMgr_Mixed_ZT4471::Allocate() {
    for (auto& c : m_KrbCompanion) AllocWords(c, 4, __LINE__);
    for (auto* a : {&m_Boot.startBlk, &m_Boot.startPage, &m_Boot.sizeByte, &m_Boot.sizePage})
        AllocWords(*a, m_NumBoot, __LINE__);
    for (auto* a : {&m_Krb.startBlk, &m_Krb.startPage, &m_Krb.sizeByte, &m_Krb.sizePage, &m_Krb.endBlk, &m_Krb.attr})
        AllocWords(*a, m_NumKrb, __LINE__);
    for (auto* a : {&m_ArmDsp.startBlk, &m_ArmDsp.startPage, &m_ArmDsp.sizeByte, &m_ArmDsp.sizePage})
        AllocWords(*a, m_NumArmDsp, __LINE__);
    for (auto* a :
         {&m_ArmDspC.startBlk, &m_ArmDspC.startPage, &m_ArmDspC.sizeByte, &m_ArmDspC.sizePage, &m_ArmDspC.endBlk})
        AllocWords(*a, m_NumArmDspC, __LINE__);
    for (auto& r : m_KrbRecords) AllocBytes(r, m_NumKrb * 32, 0, __LINE__);
    AllocWords(m_ArmDspChecksum, m_NumArmDsp, __LINE__);
    for (auto& r : m_ArmDspRecords) AllocBytes(r, m_NumArmDsp * 32, 0, __LINE__);
    for (auto& p : m_InfoPage) AllocBytes(p, m_page_sz_bytes, 0xFF, __LINE__);
    for (auto& r : m_ArmDspCRecords) AllocBytes(r, m_NumArmDspC * 24, 0, __LINE__);
}

// Second pass: the settings of each partition, up to the end of the list.
void BBMgr_Mixed_ZT4471::ReadPartitions() {
    char name[64];
    auto get = [&](int n, const char* field) {
        std::snprintf(name, sizeof name, "ZT4471 Partition %d %s", n, field);
        UL v = 0;
        SFValueGetPrivate(name, &v, __LINE__, kFile);
        return v;
    };
    auto startBlk = [&](int n, const char* overMsg) {
        const UL b = get(n, "StartBlk");
        if (b > m_dev_blocks) Raise(553, __LINE__, kFile, overMsg);
        return b;
    };
    // StartBlk (checked), StartPage, SizeByte and the size in pages into entry i of a class.
    auto sized = [&](int n, PartArrays& a, UL i, const char* overMsg) {
        a.startBlk[i] = startBlk(n, overMsg);
        a.startPage[i] = get(n, "StartPage");
        a.sizeByte[i] = get(n, "SizeByte");
        a.sizePage[i] = CeilDiv(a.sizeByte[i], m_mainarea_sz_bytes);
    };
    m_RawGiven = false;
    for (int n = 1; n <= kPartitions; ++n) {
        const UL a = get(n, "Attribute");
        UL i = 0;
        switch (ClassOf(a, &i)) {
            case CLS_BOOT: sized(n, m_Boot, i, kOverDevice); break;
            case CLS_RAW:
                m_RawStartSet = startBlk(n, "Partition RAW start block over the device size\n");
                m_RawGiven = true;
                for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
                    m_startRaw[s] = m_RawStartSet;
                    m_endRaw[s] = m_RawStartSet + 2;
                }
                break;
            case CLS_KRB:
                sized(n, m_Krb, i, "Partition KRB start block over the device size\n");
                m_Krb.attr[i] = a & 0x00FFFFFF;
                m_Krb.endBlk[i] = m_Krb.startBlk[i] + CeilDiv(m_Krb.sizePage[i], m_pages_per_blk);
                break;
            case CLS_KRB_COMPANION:
                m_KrbCompanion[i][0] = get(n, "StartBlk");
                m_KrbCompanion[i][1] = get(n, "StartPage");
                m_KrbCompanion[i][2] = get(n, "SizeByte");
                break;
            case CLS_ARMDSP: sized(n, m_ArmDsp, i, kOverDevice); break;
            case CLS_ARMDSP_COMPANION:
                sized(n, m_ArmDspC, i, kOverDevice);
                m_ArmDspC.endBlk[i] = m_ArmDspC.startBlk[i] + CeilDiv(m_ArmDspC.sizePage[i], m_pages_per_blk);
                break;
            case CLS_NONE: break;
        }
        if (a == kNone) break;
    }
    // MapBlocks and the information page place the RAW partition.
    if (!m_RawGiven) Raise(553, __LINE__, kFile, "No RAW Persistence Partition given\n");
}

UL BBMgr_Mixed_ZT4471::NumBlocksProgGet() {
    const UL room = m_dev_blocks - m_ReservedBlks;
    return m_img_blocks < room ? m_img_blocks : room;
}
UL BBMgr_Mixed_ZT4471::NumBlocksReadGet() { return NumBlocksProgGet(); }

UL BBMgr_Mixed_ZT4471::MapOf(int s, UL block) const {
    return (block < m_dev_blocks && m_dwBlockMap[s]) ? m_dwBlockMap[s][block] : kNone;
}

void BBMgr_Mixed_ZT4471::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = MapOf(s, block);
}

int BBMgr_Mixed_ZT4471::BadBlocksReadNotify() {
    int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const UL listed = m_BadBlkListed[s];
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        bool fail = false;
        char msg[120];
        if (listed > m_ReservedBlks) {
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", int(listed),
                          int(SocketNumChange(UL(s) + 1)), int(m_ReservedBlks));
            fail = true;
        } else {
            if (listed >= 3 && list[0].block == 1 && list[1].block == 2 && list[2].block == 3) {
                std::snprintf(msg, sizeof msg, "All three bootloader block are bad. Bad device \n");
                fail = true;
            }
            std::memset(m_InfoPage[s]->bytes(), 0xFF, m_page_sz_bytes);
        }
        if (!fail) continue;
        m_flashapi_p->EvtLogPost(msg);
        if (m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, 1) == 0) result = 1;
    }
    if (result == 0) result = MapBlocks();

    // Every boot page starts erased: a block among 1-3 without a boot loader
    // gets a blank page 0.
    for (auto& p : m_BootPage) std::memset(p->bytes(), 0xFF, m_page_sz_bytes);
    if (m_BootHeaderVersion > 2) {
        Raise(553, __LINE__, kFile, "Not valid bootloader header version \n");
        return result;
    }
    for (UL i = 0; i < m_NumBoot; ++i) BuildBootPage(int(i));
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildInfoPage(s);
    return result;
}

void BBMgr_Mixed_ZT4471::SkipMapArea(int s, UL start, UL blocks) {
    for (UL b = start; b < start + blocks && b < m_dev_blocks; ++b) {
        BlockNumTranslate_Skip(b, m_dwTransResult, start);
        m_dwBlockMap[s][b] = m_dwTransResult[s];
    }
}

void BBMgr_Mixed_ZT4471::AreaName(UL block, char* out, std::size_t size) const {
    std::snprintf(out, size, "RAW Persistence Partition");
    for (UL j = 0; j < m_NumKrb; ++j)
        if (block >= m_Krb.startBlk[j] && block < m_Krb.startBlk[j] + m_KrbAreaBlocks)
            std::snprintf(out, size, "KRB Partition %d", int(j));
    for (UL j = 0; j < m_NumArmDsp; ++j)
        if (block >= m_ArmDsp.startBlk[j] && block < m_ArmDsp.startBlk[j] + m_ArmDspAreaBlocks)
            std::snprintf(out, size, "ARM DSP instance %d Partition", int(j));
}

bool BBMgr_Mixed_ZT4471::CheckRoom(int s) {
    const HostWords& map = m_dwBlockMap[s];
    const UL n = NumBlocksProgGet();
    std::vector<UL> owner(m_dev_blocks, kNone);
    for (UL b = 0; b < n; ++b) {
        const UL q = map[b];
        if (q >= m_dev_blocks || !m_flashapi_p->BlockEnableGet(1, b)) continue;
        const UL a = owner[q];
        if (a == kNone) {
            owner[q] = b;
            continue;
        }
        // Only a slid or skipped block moves: name its area.
        const UL moved = map[a] != a ? a : b;
        char area[48];
        AreaName(moved, area, sizeof area);
        return FailSocketf(s,
                           "No room for the %s on DUT%d: logical block %d lands on block %d, which "
                           "logical block %d keeps\n",
                           area, int(SocketNumChange(UL(s) + 1)), int(moved), int(q), int(moved == a ? b : a));
    }
    return true;
}

int BBMgr_Mixed_ZT4471::MapBlocks() {
    char msg[120];
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL listed = m_BadBlkListed[s];
        HostWords& map = m_dwBlockMap[s];
        for (UL b = 0; b < m_dev_blocks; ++b) map[b] = b;
        for (UL i = 0; i < listed; ++i)
            if (list[i].block <= 3) map[list[i].block] = kNone;
        m_flashapi_p->BlockEnableSet(1, 0, 1);
        m_AfterArmDsp[s] = m_ArmDsp.startBlk[m_NumArmDsp - 1] + m_ArmDspAreaBlocks;
        m_LastBlock[s] = m_dev_blocks - 1;

        // The RAW window moves past every bad block inside it (the list is in
        // block order), from the start as set at every power-up.
        const UL logical = m_RawStartSet;
        m_startRaw[s] = logical;
        m_endRaw[s] = logical + 2;
        for (UL i = 0; i < listed; ++i) {
            const UL b = list[i].block;
            if (b >= m_startRaw[s] && b <= m_endRaw[s]) {
                m_startRaw[s] = b + 1;
                m_endRaw[s] = b + 3;
            }
        }
        if (m_endRaw[s] >= m_Krb.startBlk[0]) {
            dbgprintf("m_endRaw[socket]=%d,m_dwKRBStartBlk[0]=%d", int(m_endRaw[s]), int(m_Krb.startBlk[0]));
            Raise(553, __LINE__, kFile, "Too many bad blocks in RAW Persitence Partition\n");
            return 0;
        }
        for (UL k = 0; k < 3; ++k) map[logical + k] = m_startRaw[s] + k;
        // The walk writes the information page through the logical RAW start.
        m_flashapi_p->BlockEnableSet(1, logical, 1);

        for (UL j = 0; j < m_NumKrb; ++j) {
            const UL c = m_Krb.startBlk[j];
            if (c >= m_dev_blocks) {
                dbgprintf("Not Flash KRB data!!!!\n");
                continue;
            }
            SkipMapArea(s, c, m_KrbAreaBlocks);
            const UL end = MapOf(s, m_Krb.endBlk[j]);
            if (end >= c + m_KrbAreaBlocks) {
                dbgprintf("m_dwKRBEndBlk[%d] = %d, m_dwBlockMap[socket] = %d\n", int(j), int(m_Krb.endBlk[j]),
                          int(end));
                Raise(553, __LINE__, kFile, "Too many bad blocks in KRB Partition\n");
                return 0;
            }
        }
        for (UL j = 0; j < m_NumArmDsp; ++j) {
            const UL c = m_ArmDsp.startBlk[j];
            if (c >= m_dev_blocks) continue;
            SkipMapArea(s, c, m_ArmDspAreaBlocks);
            if (MapOf(s, m_ArmDspC.endBlk[j]) >= c + m_ArmDspAreaBlocks) {
                std::snprintf(msg, sizeof msg, "Too many bad blocks in ARM DSP instance %d Partition\n", int(j));
                Raise(553, __LINE__, kFile, msg);
                return 0;
            }
        }
        // A bad block the areas do not pass by stays without data on this
        // socket, and no two logical blocks of the job share a block.
        for (UL i = 0; i < listed; ++i)
            if (list[i].block < m_dev_blocks && map[list[i].block] == list[i].block) map[list[i].block] = kNone;
        if ((active & (1u << s)) && !CheckRoom(s)) {
            m_flashapi_p->BlockEnableCommit();
            return 1;
        }
        HostWords& raw = m_RawRecord[s];
        raw[0] = m_startRaw[s];
        raw[1] = m_endRaw[s];
        raw[2] = m_AfterArmDsp[s];
        raw[3] = m_LastBlock[s];
    }
    m_flashapi_p->BlockEnableCommit();
    return 0;
}

void BBMgr_Mixed_ZT4471::BuildBootPage(int i) {
    UL* h = m_BootHeader[i].w;
    std::memset(h, 0, kHeaderWords * 4);
    h[0] = kBootMagic;
    h[1] = m_StartBootAddr;
    h[2] = m_Boot.sizePage[UL(i)];
    h[3] = m_Boot.startBlk[UL(i)];
    h[4] = 1;
    h[5] = 0x40900000;
    h[6] = 0x12345678;
    h[7] = 0xA1ACEDEF;
    std::memcpy(h + 8, kBootWords[m_BootHeaderVersion], sizeof kBootWords[0]);
    UC* page = m_BootPage[i]->bytes();
    for (UL k = 0; k < m_NumHeaderWords; ++k) bo::store_le32(page + 4 * k, h[k]);
}

void BBMgr_Mixed_ZT4471::BuildInfoPage(int s) {
    UC* p = m_InfoPage[s]->bytes();
    std::memset(p, 0xFF, m_page_sz_bytes);
    auto put = [p](UL at, UL v) { bo::store_le32(p + at, v); };
    for (UL k = 0; k < 4; ++k) put(kRawRecordAt + 4 * k, m_RawRecord[s][k]);
    for (UL j = 0; j < m_NumKrb; ++j) {
        const UL e = kKrbEntryAt + kKrbEntryBytes * j;
        put(e, m_Krb.attr[j]);
        for (UL k = 0; k < 3; ++k) put(e + 4 + 4 * k, m_KrbCompanion[j][k]);
        put(e + 16, MapOf(s, m_Krb.startBlk[j]));
        put(e + 20, m_Krb.startPage[j]);
        put(e + 24, m_Krb.sizePage[j]);
        put(e + 28, m_Krb.sizeByte[j]);
        put(kKrbCountAt, m_NumKrb);
    }
    for (UL j = 0; j < m_NumArmDsp; ++j) {
        const UL e = kArmDspEntryBytes * j, c = e + kArmDspCompanionAt;
        put(e, MapOf(s, m_ArmDsp.startBlk[j]));
        put(e + 4, m_ArmDsp.sizePage[j]);
        put(e + 8, m_ArmDsp.sizeByte[j]);
        put(e + 12, m_ArmDspChecksum[j]);
        put(c, MapOf(s, m_ArmDspC.startBlk[j]));
        put(c + 4, 0);
        put(c + 8, m_ArmDspC.sizePage[j]);
        put(c + 12, m_ArmDspC.sizeByte[j]);
        put(c + 16, 1);
        put(c + 20, 1);
        put(kInfoMagicAt, kInfoMagic);
    }
}

BBMgr_Mixed_ZT4471::PagePlan BBMgr_Mixed_ZT4471::Plan(UL block, UL page) const {
    PagePlan plan{SRC_IMAGE, page};
    if (block == 0) plan = page == m_pages_per_blk - 1 ? PagePlan{SRC_INFO, 0} : PagePlan{SRC_NONE, 0};
    else if (block <= 3) plan = page == 0 ? PagePlan{SRC_BOOT, 0} : PagePlan{SRC_IMAGE, page - 1};
    if (block == m_RawStartSet) plan = page == 0 ? PagePlan{SRC_INFO, 0} : PagePlan{SRC_NONE, 0};
    // The KRB and ARM DSP areas always take the image's own pages.
    bool area = m_NumKrb && block >= m_Krb.startBlk[0] && block <= m_Krb.startBlk[0] + m_KrbAreaBlocks;
    for (UL j = 0; j < m_NumArmDsp && !area; ++j)
        area = block >= m_ArmDsp.startBlk[j] && block <= m_ArmDsp.startBlk[j] + m_ArmDspAreaBlocks;
    if (area) plan = PagePlan{SRC_IMAGE, page};
    return plan;
}

void BBMgr_Mixed_ZT4471::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) {
        Raise(40, __LINE__, kFile, nullptr);
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const PagePlan plan = Plan(block, page);
    bool perSocket = block >= 1 && block <= 3;
    switch (plan.src) {
        case SRC_IMAGE:
            if (plan.page != page) BadBlockMgr::PageDataGet(block, plan.page, mode, buf, impi);
            break;
        case SRC_NONE:
            mode = DATA_MODE_GANG;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = nullptr;
            return;
        case SRC_INFO:
            perSocket = true;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_InfoPage[s] ? m_InfoPage[s]->bytes() : nullptr;
            break;
        case SRC_BOOT:
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_BootPage[block - 1]->bytes();
            break;
    }
    // A socket without the block (a bad block among 1-3 or outside the
    // areas) gets nothing.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        if (MapOf(s, block) == kNone) buf[s] = nullptr, perSocket = true;
    if (perSocket) mode = DATA_MODE_PER_SOCKET;
}

// A page is read back into the image where its programmed bytes came from;
// generated and unwritten pages are not image data.
void BBMgr_Mixed_ZT4471::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    const PagePlan plan = Plan(block, page);
    buf = nullptr;
    if (plan.src == SRC_IMAGE) BadBlockMgr::PageDataGetRead(block, plan.page, buf, impi);
}
