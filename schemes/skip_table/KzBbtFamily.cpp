#include "skip_table/KzBbtFamily.h"

#include <cstdio>
#include <cstring>

#include "BchHostFaces.h"
#include "LM_Phapi.h"
#include "MtdBbtPage.h"
#include "ParityCodes.h"
#include "TableBlocks.h"
#include "byteorder.h"
#include "dbg.h"
#include "SettingNames.h"

// The settings looked up here.
static const setting_names::Declare kSettingNames{"Hardware ECC", "QMP Partition %d Attribute"};

namespace {
constexpr UL kNone = tableblocks::kNone;
u16 ActiveSockets() {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}
constexpr const char* kAllocText = "Malloc is not successful.";
}  // namespace

template <class Tag>
BBMgr_KzBbt<Tag>::BBMgr_KzBbt(BBM_CTOR_PARAMS)
    : BBMgr_Skip(BBM_CTOR_ARGS),
      m_MainBytes(m_bytes_per_word * m_mainarea_sz_words),
      m_SpareBytes(m_bytes_per_word * m_spare_sz_words),
      m_PageBytes(m_bytes_per_word * (m_mainarea_sz_words + m_spare_sz_words)),
      m_BlockBytes(m_bytes_per_word * m_pages_per_blk * (m_mainarea_sz_words + m_spare_sz_words)),
      m_HwEcc(0),
      m_WorkSpace(nullptr),
      m_TmpPhys{},
      m_MsgBuf{},
      m_BbtHdrFound0{},
      m_BbtHdrFound1{},
      m_mpf(*this, kMember.file, kMember.layout == kzbbt::Layout::Skip ? 0 : 16),
      m_readPages(*this, kMember.file),
      m_readback(*this, kMember.file, m_readPages) {
    if (!kMember.only2048Words) return;
    if (m_mainarea_sz_words == 2048) m_BadBlkmarkOffset = 48;
    else Raise(553, __LINE__, kMember.file, "Not supported NAND GEOMETRY ");
}

template <class Tag>
void BBMgr_KzBbt<Tag>::Initialize() {
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    const UL dev = m_dev_blocks;
    const char* file = kMember.file;
    m_MsgBuf[0] = '\0';
    // The table read's information array (and its page copies).
    if (kMember.layout == kzbbt::Layout::Gaps) m_readback.Allocate(__LINE__, kAllocText);
    if (kMember.mapFitCheck && m_MainBytes < dev / 4) {
        std::snprintf(m_MsgBuf, sizeof m_MsgBuf,
                      "Current only support BBT 1 page,Device block is %d, page main area size is %d\n", int(dev),
                      int(m_MainBytes));
        api->EvtLogPost(m_MsgBuf);
        Raise(553, __LINE__, file, m_MsgBuf);
        return;
    }
    if (kMember.hwEccSetting) {
        m_HwEcc = 0;
        SFValueGetPrivate("Hardware ECC", &m_HwEcc, __LINE__, file);
        std::snprintf(m_MsgBuf, sizeof m_MsgBuf, "ECC config for BBT %d \n", int(m_HwEcc));
        api->EvtLogPost(m_MsgBuf);
    }

    const PartitionEngine::Names names{.fourth = "QMP Partition %d Attribute"};
    switch (kMember.layout) {
        case kzbbt::Layout::Skip:
            m_mpf.AllocMaps(kAllocText);
            if (dev >= 2) {
                api->BlockEnableSet(1, dev - 1, 1);
                api->BlockEnableSet(1, dev - 2, 1);
            }
            api->BlockEnableCommit();
            break;
        case kzbbt::Layout::Partitions:
            m_mpf.ReadPartitions(names);
            m_mpf.AllocMaps(kAllocText);
            m_mpf.SelectImageAreas(
                [this, file](UL p) {
                    const UL start = m_mpf.m_PartStart[p];
                    if (s32(start) < 0 || start > m_dev_blocks)
                        Raise(553, __LINE__, file, "Partition Start Address is invalid value.");
                    // Summed whole: a Length that wraps the sum past zero is refused too.
                    if (u64(start) + m_mpf.m_PartLength[p] > m_dev_blocks)
                        Raise(553, __LINE__, file, "Partition Length is invalid value.");
                    m_mpf.RefuseUnsound(p);
                },
                {dev - 1, dev - 2});
            break;
        case kzbbt::Layout::Gaps:
            m_mpf.ReadPartitions(names, {}, [this](UL p) { m_mpf.RefuseUnsound(p); });
            m_mpf.AllocMaps("No engoht memory for m_dwBlockMap\n", 545);
            m_mpf.DeselectGaps();
            if (kMember.selectTables) {
                api->BlockEnableSet(1, dev - 1, 1);
                api->BlockEnableSet(1, dev - 2, 1);
            }
            if (kMember.buildTables) api->BlockEnableCommit();
            break;
    }
    if (kMember.buildTables) {
        const u64 need = u64(kzbbt::kSetPages) * MAX_SOCKET_NUM * m_PageBytes;
        m_WorkSpace = tableblocks::WorkSpace(*this, need, __LINE__, file, m_MsgBuf).data();
    }
    std::memset(m_BbtHdrFound0, 0, sizeof m_BbtHdrFound0);
    std::memset(m_BbtHdrFound1, 0, sizeof m_BbtHdrFound1);
}

template <class Tag>
UC* BBMgr_KzBbt<Tag>::SetPage(int s, UL k) const {
    return m_WorkSpace ? m_WorkSpace + (UL(s) * kzbbt::kSetPages + k) * m_PageBytes : nullptr;
}

template <class Tag>
void BBMgr_KzBbt<Tag>::PutWordIntoWorkspace(UL value, UL offset) {
    if (m_WorkSpace) bo::store_le32(m_WorkSpace + offset, value);
}

template <class Tag>
void BBMgr_KzBbt<Tag>::SetMarkerInBBT0_and_BBT1(UC mark, UL block, UL offset) {
    if (!m_WorkSpace) return;
    UC* map0 = m_WorkSpace + offset;
    // Only the main area holds the map: a block beyond it has no place.
    if (!MtdBbtPage::MarkBad({map0, m_MainBytes}, block, MtdBbtPage::Plain(), MtdBbtPage::BadCode(mark & 3))) return;
    map0[2 * m_PageBytes + block / 4] = map0[block / 4];
}

template <class Tag>
void BBMgr_KzBbt<Tag>::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    const UL dev = m_dev_blocks;
    if (dev >= 2 && block >= dev - 2 && block < dev && page < kMember.servedPages && m_WorkSpace) {
        const UL k = (block == dev - 1 ? 0 : 2) + page % 2;
        mode = DATA_MODE_PER_SOCKET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = SetPage(s, k);
        m_mpf.WithholdUnmapped(block, mode, buf);
        return;
    }
    mode = DATA_MODE_GANG;
    m_mpf.PageDataGet(block, page, mode, buf, impi);
}

template <class Tag>
void BBMgr_KzBbt<Tag>::NewDevicesNotify() {
    BadBlockMgr::NewDevicesNotify();
    for (auto& b : m_readback.m_TableFoundBlock) b = 0;
    m_readback.m_FoundMask = 0;
    if (!kMember.buildTables || !m_WorkSpace) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL k = 0; k < kzbbt::kSetPages; ++k) {
            UC* page = SetPage(s, k);
            std::memset(page, 0xFF, m_PageBytes);
            if (k % 2 == 0) std::memset(page, 0, kMember.zeroRun);
        }
}

template <class Tag>
int BBMgr_KzBbt<Tag>::BadBlocksReadNotify() {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result) return result;
    MapBlocks();
    if (!kMember.buildTables) return 0;
    const UL dev = m_dev_blocks;
    if (dev < 2) return 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = m_mpf.m_dwBlockMap[s];
        if (!map) continue;
        map[dev - 1] = tableblocks::NthNotListed(*this, s, 0, dev - 1, tableblocks::Toward::Down, 0);  // BBT0
        map[dev - 2] = tableblocks::NthNotListed(*this, s, 1, dev - 1, tableblocks::Toward::Down, 0);  // BBT1
    }
    // No selected image block may land on a socket's table block.
    tableblocks::GuardTableBlocks(*this, dev,
                                  [this](int s, UL l) {
                                      return m_mpf.m_dwBlockMap[s] ? m_mpf.m_dwBlockMap[s][l] : tableblocks::kNone;
                                  },
                                  {dev - 1, dev - 2});
    BuildTables();
    return 0;
}

template <class Tag>
void BBMgr_KzBbt<Tag>::MapBlocks() {
    const UL dev = m_dev_blocks;
    if (kMember.layout != kzbbt::Layout::Skip) {
        PartitionEngine::MapRule rule;
        rule.budgetMessage = "Not enough blocks in partition %d on DUT%d \n";
        m_mpf.MapBlocks(rule);
        return;
    }
    for (UL* map : m_mpf.m_dwBlockMap)
        if (map)
            for (UL b = 0; b < dev; ++b) map[b] = PartitionEngine::kAllOnes;
    // Device blocks - max bad to device blocks - 3 keep no block.
    const UL data = dev > m_BlkBadMax ? dev - m_BlkBadMax : 0;
    for (UL j = 0; j < data; ++j) {
        BBMgr_Skip::BlockNumTranslate(j, m_TmpPhys, 0);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (UL* map = m_mpf.m_dwBlockMap[s]) map[j] = m_TmpPhys[s];
    }
    // Selected blocks there are not programmed: the job says which.
    UL first = kNone, last = 0;
    for (UL j = data; j + 2 < dev; ++j) {
        if (!m_flashapi_p->BlockEnableGet(1, j)) continue;
        if (first == kNone) first = j;
        last = j;
    }
    if (first != kNone)
        Postf("Image blocks %u-%u have no block on the part and are not programmed", unsigned(first), unsigned(last));
}

template <class Tag>
void BBMgr_KzBbt<Tag>::BuildTables() {
    if (!m_WorkSpace) return;
    const UL mapLength = kMember.fixedMapLength ? 512 : m_dev_blocks / 4;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL listed = list ? m_BadBlkListed[s] : 0;
        const UL set = UL(s) * kzbbt::kSetPages * m_PageBytes;
        for (UL copy = 0; copy < 2; ++copy) {
            const UL hdr = set + 2 * copy * m_PageBytes;
            PutWordIntoWorkspace(kzbbt::kHeaderSignature, hdr);
            PutWordIntoWorkspace(0, hdr + 4);
            PutWordIntoWorkspace(copy, hdr + 8);
            PutWordIntoWorkspace(mapLength, hdr + 12);
            PutWordIntoWorkspace(listed, hdr + 16);
        }
        for (UL i = 0; i < listed; ++i) SetMarkerInBBT0_and_BBT1(0, list[i].block, set + m_PageBytes);
        for (UL k = 0; k < kzbbt::kSetPages; ++k) {
            UC* page = SetPage(s, k);
            if (kMember.ecc == kzbbt::Ecc::Hamming && m_HwEcc == 0) {
                GeneratedPages::EccField fields[8];
                for (UL c = 0; c < 8; ++c) fields[c] = {c * m_MainBytes / 8, 256, 2 * c, 2};
                GeneratedPages::PlaceEcc(page, m_MainBytes, m_SpareBytes, fields, [](const UC* d, UL, UC* ecc, UL) {
                    bo::store_le16(ecc, kz_bbt::Hamming256Ecc2(d));
                });
            } else if (kMember.ecc == kzbbt::Ecc::Bch18) {
                if (!Bch18Ecc1k::GenEccReConstruct(m_flashapi_p, page)) {
                    Raise(553, __LINE__, kMember.file, kAllocText);
                    return;
                }
            }
        }
    }
}

template <class Tag>
int BBMgr_KzBbt<Tag>::BB_InitialHandleBBMark() {
    if (!kMember.tableOps) return BadBlockMgr::BB_InitialHandleBBMark();
    // A scan starts with no table taken on any socket.
    m_readback.Begin();
    std::memset(m_BbtHdrFound0, 0, sizeof m_BbtHdrFound0);
    std::memset(m_BbtHdrFound1, 0, sizeof m_BbtHdrFound1);
    return 1;
}

template <class Tag>
int BBMgr_KzBbt<Tag>::BB_TableQueryPage(int index, int& block, int& page) {
    static constexpr UL kPages[] = {0, 1};  // header, map
    if (!kMember.tableOps) return 0;
    return TableReadback::QueryTopPage(m_dev_blocks, UL(BB_TableGetNumPages()) / 2, kPages, index, block, page);
}

template <class Tag>
int BBMgr_KzBbt<Tag>::BB_TableAnalyzeResult(int index, US** data) {
    if (!kMember.tableOps || index < 0 || index >= BB_TableGetNumPages()) return 0;
    const u16 active = ActiveSockets();
    const UL dev = m_dev_blocks;
    // Blocks are read in pairs of header and map page, from the top down.
    UC* found = (index / 2) % 2 == 0 ? m_BbtHdrFound0 : m_BbtHdrFound1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s)) || m_readback.FoundOn(s) || !data || !data[s]) continue;
        const US* e = data[s];
        if (index % 2 == 0) {
            // One entry per bus word: a 16-bit part's words never read as these four.
            found[s] = e[0] == 0x42 && e[1] == 0x42 && e[2] == 0x54 && e[3] == 0 ? 1 : 0;
            continue;
        }
        if (!found[s]) continue;
        const UL own = TableReadback::TopBlock(dev, 2, index);
        const UC* page = m_readback.CopyOut(s, e, false);
        if (!page) continue;
        // Only the block the map was read from is passed over: a bad top block
        // it names stays bad.
        const MtdBbtPage::Reader r{MtdBbtPage::Plain(), m_MainBytes, dev, 0, MtdBbtPage::PAIR_00, own};
        MtdBbtPage::Read({page, m_PageBytes}, r, [this, s](UL b) { m_readback.MarkBad(s, b); });
        m_readback.Found(s, own, index);
    }
    return (active & 0xF) ? 1 : 0;
}

template <class Tag>
int BBMgr_KzBbt<Tag>::BB_GetBadBlockInfo(UC* info) {
    return kMember.tableOps ? m_readback.GetBadBlockInfo(info) : 0;
}

template <class Tag>
BBMgr_KzBbt<Tag>::~BBMgr_KzBbt() {
    dbgprintf("%s", kMember.dtor);
}

template class BBMgr_KzBbt<kzbbt::KzBbt>;
template class BBMgr_KzBbt<kzbbt::KzBbtMpf>;
template class BBMgr_KzBbt<kzbbt::KzBbtMpfV2>;
template class BBMgr_KzBbt<kzbbt::KzBbtMpfV2_2PBBT>;
template class BBMgr_KzBbt<kzbbt::KzBbtMpfBch4>;
template class BBMgr_KzBbt<kzbbt::KzBbtMpfBch8>;
