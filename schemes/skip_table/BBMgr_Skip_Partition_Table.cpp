#include "BBMgr_Skip_Partition_Table.h"

#include <cstring>

#include "BchCodes.h"
#include "PartitionEngine.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"SPWT:Data Partition Start Block", "SPWT:Free Block Numer",
                                                  "SPWT:Table Partition Block Number",
                                                  "SPWT:Table Partition Start Block"};

namespace {
const char* const kFile = "..\\BBMgr_Skip_Partition_Table";
constexpr UL kAllOnes = 0xFFFFFFFFu;
constexpr const char* kNoMemory = "Malloc is not successful.";
// Even pages.
constexpr UL kSystemSlots = 12, kSystemCount = 24, kSystemFirst = 64;
constexpr UL kGroupSlotsEven = 1208, kGroupSlotsOdd = 16, kGroupCount = 8, kGroupBlocks = 16;
constexpr UL kOwnPair = 1804, kFreeCount = 2256, kFreeList = 2260, kGoodCount = 3284, kBadCount = 3288;
constexpr UL kSector = 512, kSpareShare = 16, kProtectedSpare = 3;
}  // namespace

BBMgr_Skip_Partition_Table::BBMgr_Skip_Partition_Table(BBM_CTOR_PARAMS)
    : BadBlockMgr(BBM_CTOR_ARGS),
      m_BlockMap{},
      m_TablePage_p(*this, kFile),
      m_dwDevPartitionSt{0, 64},
      m_dwDevPartitionLen{0, 3776},
      m_dwDataStartBlock(112),
      m_dwFreeBlockNum(208),
      m_SktGoodBlocks{},
      m_SktBadBlocks{},
      m_SktFreePairs{} {}

BadBlockMgr* BBMgr_Skip_Partition_Table::Construct(BB_SCHEME_PARAMS* p) {
    return BBSchemeNew<BBMgr_Skip_Partition_Table>(p);
}

void BBMgr_Skip_Partition_Table::Initialize() {
    m_TablePage_p.Allocate(MAX_SOCKET_NUM, m_page_sz_bytes, __LINE__, kNoMemory);
    for (UL*& map : m_BlockMap) {
        if (map) continue;
        map = static_cast<UL*>(m_flashapi_p->MemAlloc(m_dev_blocks * sizeof(UL)));
        if (!map) return Raise(553, __LINE__, kFile, kNoMemory);
    }
    m_dwDevPartitionSt[0] = 0;
    m_dwDevPartitionLen[0] = 0;
    m_flashapi_p->SFValueGet("SPWT:Table Partition Start Block", &m_dwDevPartitionSt[1]);
    m_flashapi_p->SFValueGet("SPWT:Table Partition Block Number", &m_dwDevPartitionLen[1]);
    m_flashapi_p->SFValueGet("SPWT:Data Partition Start Block", &m_dwDataStartBlock);
    m_flashapi_p->SFValueGet("SPWT:Free Block Numer", &m_dwFreeBlockNum);
    for (int i = 0; i < 2; ++i)
        Postf("Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start "
              "block = 0x%X\n",
              i, unsigned(m_dwDevPartitionSt[i]), unsigned(m_dwDevPartitionLen[i]), unsigned(m_dwFreeBlockNum),
              unsigned(m_dwDataStartBlock));
    const UL S = m_dwDevPartitionSt[1];
    // Blocks are taken in even/odd pairs, and the table partition lies below the free blocks.
    if (S % 2 || m_dwDataStartBlock % 2)
        return Raise(553, __LINE__, kFile,
                     "SPWT:Table Partition Start Block and SPWT:Data Partition Start Block must be even.");
    if (m_dwFreeBlockNum > m_dev_blocks || S > m_dev_blocks - m_dwFreeBlockNum)
        return Raise(553, __LINE__, kFile, "SPWT: the partitions exceed the device size.");
    for (int b = int(m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0]); b < int(S); ++b)
        m_flashapi_p->BlockEnableSet(1, UL(b), 0);
    m_flashapi_p->BlockEnableCommit();
    BadBlockMgr::Initialize();
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = MapEntry(s, block);
}

UL BBMgr_Skip_Partition_Table::NumBlocksProgGet() {
    const UL tail = m_dev_blocks - m_dwFreeBlockNum;
    return m_img_blocks < tail ? m_img_blocks : tail;
}

UL BBMgr_Skip_Partition_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

UL BBMgr_Skip_Partition_Table::NextGoodPair(int s, UL j, UL& l) const {
    const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
    const UL listed = list ? m_BadBlkListed[s] : 0;
    while (l < listed && u64(list[l].block) <= u64(j) + 1) {
        if (list[l].block == j || list[l].block == j + 1) j += 2;
        ++l;
    }
    return j;
}

void BBMgr_Skip_Partition_Table::MapBlocks() {
    const UL S = m_dwDevPartitionSt[1], tail = m_dev_blocks - m_dwFreeBlockNum;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_BlockMap[s];
        if (!map) continue;
        for (UL k = 0; k < m_dev_blocks; ++k) map[k] = kAllOnes;
        m_SktFreePairs[s] = 0;
        UL j = 0;
        for (int i = 0; i < 2; ++i) {
            const UL start = m_dwDevPartitionSt[i], end = i == 0 ? S : tail, limit = i == 0 ? S : m_dev_blocks;
            j = start;
            UL l = 0;
            for (UL k = start; k < end; k += 2) {
                j = NextGoodPair(s, j, l);
                map[k] = j;
                if (k + 1 < m_dev_blocks) map[k + 1] = j + 1;
                j += 2;
            }
            const UL len = m_dwDevPartitionLen[i];
            if (len == 0) continue;
            const UL last = MapEntry(s, u64(start) + len - 1);
            if (last < limit) continue;
            dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", int(start + len - 1), int(m_dev_blocks),
                      int(last));
            dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", int(start + len));
            Postf("Not enough blocks in partition %d on DUT%d \n", i, int(SocketNumChange(UL(s) + 1)));
            m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, 1);
        }
        // The free pairs behind the table partition.
        if (j >= m_dev_blocks || MapEntry(s, u64(S) + m_dwDevPartitionLen[1] - 1) >= m_dev_blocks) continue;
        UL l = 0;
        for (UL k = tail; k + 1 < m_dev_blocks; k += 2) {
            j = NextGoodPair(s, j, l);
            map[k] = j;
            map[k + 1] = j + 1;
            if (j >= m_dev_blocks) break;
            ++m_SktFreePairs[s];
            j += 2;
        }
    }
}

UL BBMgr_Skip_Partition_Table::MapEntry(int s, u64 x) const {
    return m_BlockMap[s] && x < m_dev_blocks ? m_BlockMap[s][x] : kAllOnes;
}

int BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
    if (const int r = BadBlockMgr::BadBlocksReadNotify()) return r;
    MapBlocks();
    const UL S = m_dwDevPartitionSt[1];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL listed = list ? m_BadBlkListed[s] : 0;
        UL pairs = 0;
        for (UL k = 0; k < listed; ++k) {
            if (list[k].block < S) continue;
            ++pairs;
            // An even bad block and its odd partner are one bad pair.
            if (list[k].block % 2 == 0 && k + 1 < listed && list[k + 1].block == list[k].block + 1) ++k;
        }
        m_SktBadBlocks[s] = 2 * pairs;
        m_SktGoodBlocks[s] = m_dev_blocks - S - m_SktBadBlocks[s];
    }
    return 0;
}

void BBMgr_Skip_Partition_Table::UpdateInfo(UC* slot, UL value) {
    slot[0] = UC(value);
    slot[1] = UC(value >> 8);
    slot[2] = 0;
    slot[3] = 0;
}

bool BBMgr_Skip_Partition_Table::Ecc_13B_BCH(const UC* data, UC* out, int length) {
    return SpwtBch13::Ecc_13B_BCH(data, out, length);
}

UC* BBMgr_Skip_Partition_Table::TablePageBuild(int s, UL block, UL page, const UC* src) {
    UC* p = m_TablePage_p.CopyOf(s, src, m_page_sz_bytes);
    if (!p) {
        Raise(553, __LINE__, kFile, kNoMemory);
        return nullptr;
    }
    const UL S = m_dwDevPartitionSt[1], P = m_pages_per_blk, M = m_mainarea_sz_bytes;
    const UL m = (block - S) / 2, h = page / 2, g = m * P / 2 + h;
    // Slots that would lie beyond the main area are left out.
    auto put = [&](UL at, UL value) {
        if (u64(at) + 4 <= M) UpdateInfo(p + at, value);
    };
    const UL D = m_dwDataStartBlock;
    for (UL i = 0; i < kGroupCount; ++i)
        put((page % 2 ? kGroupSlotsOdd : kGroupSlotsEven) + 4 * i, MapEntry(s, u64(D) + u64(kGroupBlocks) * g + 2 * i));
    bool freeListPage = false;
    if (page % 2 == 0) {
        for (UL i = 0; i < kSystemCount; ++i) put(kSystemSlots + 4 * i, MapEntry(s, kSystemFirst + 2 * i));
        put(kOwnPair, MapEntry(s, block & ~1u));
        freeListPage = m == 3 && s64(h) == 235 - 3 * s64(P) / 2;
        if (freeListPage) {
            put(kFreeCount, m_SktFreePairs[s]);
            const UL first = m_dev_blocks - m_dwFreeBlockNum;
            for (UL j = 0; j < m_SktFreePairs[s]; ++j) put(kFreeList + 4 * j, MapEntry(s, u64(first) + 2 * j));
        }
        put(kGoodCount, m_SktGoodBlocks[s]);
        put(kBadCount, m_SktBadBlocks[s]);
    }
    // Each coded sector with the first three bytes of its spare share.
    auto code = [](UC* data, UL, UC* spare, UL) {
        UC in[kSector + kProtectedSpare];
        std::memcpy(in, data, kSector);
        std::memcpy(in + kSector, spare, kProtectedSpare);
        Ecc_13B_BCH(in, spare + kProtectedSpare, int(sizeof in));
    };
    auto field = [](UL k) { return GeneratedPages::EccField{kSector * k, kSector, kSpareShare * k, kSpareShare}; };
    if (freeListPage) {
        for (UL k = 0; k < M / kSector; ++k) {
            const GeneratedPages::EccField f[] = {field(k)};
            GeneratedPages::PlaceEcc(p, M, m_spare_sz_bytes, f, code);
        }
    } else if (page % 2 == 0) {
        const GeneratedPages::EccField f[] = {field(0), field(2), field(3), field(6)};
        GeneratedPages::PlaceEcc(p, M, m_spare_sz_bytes, f, code);
    } else {
        const GeneratedPages::EccField f[] = {field(0)};
        GeneratedPages::PlaceEcc(p, M, m_spare_sz_bytes, f, code);
    }
    return p;
}

void BBMgr_Skip_Partition_Table::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
    const UL S = m_dwDevPartitionSt[1];
    if (block < S || block - S >= kTableBlocks) return;
    mode = DATA_MODE_PER_SOCKET;
    const UL m = (block - S) / 2, h = page / 2;
    if (m == 3 && s64(h) >= 236 - 3 * s64(m_pages_per_blk) / 2) return;
    const UC* src = buf[0];
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = TablePageBuild(s, block, page, src);
}

void BBMgr_Skip_Partition_Table::PageDataGetRead(UL block, UL page, UC*& buf, ImagePageInfo& impi) {
    BadBlockMgr::PageDataGetRead(block, page, buf, impi);
}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() {
    dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
    for (UL*& map : m_BlockMap) {
        if (map) m_flashapi_p->MemFree(map);
        map = nullptr;
    }
    m_TablePage_p.Release();
}

BBM_REGISTER_SCHEME("Skip in Partitions with Table", 0xB7, "..\\BBMgr_Skip_Partition_Table",
                    &BBMgr_Skip_Partition_Table::Construct)
