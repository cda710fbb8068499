#include "BBMgr_MPF_Uboot.h"

#include <cstring>
#include <new>

#include "MtdBbtPage.h"
#include "PartitionEngine.h"
#include "Rs9Ecc519.h"
#include "TableBlocks.h"

namespace {
const char* const kFile = "..\\BBMgr_MPF_Uboot";
constexpr UL kChunk = 512, kShare = 16, kSector = kChunk + kShare;
constexpr UL kMarkAt[] = {512, 517, 2048};

template <class T>
std::unique_ptr<T[]> Alloc(UL n) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}
}  // namespace

BBMgr_MPF_Uboot::BBMgr_MPF_Uboot(BBM_CTOR_PARAMS) : BBMgr_GenericMPF(BBM_CTOR_ARGS) {
    const UL bytes = m_page_sz_bytes;
    m_BlankPage_p = Alloc<UC>(bytes);
    for (auto& p : m_TablePage_p) p = Alloc<UC>(bytes);
    m_MarkExpected_p = Alloc<US>(bytes);
    m_MarkMask_p = Alloc<US>(bytes);
    m_BadBlockInfo_p = Alloc<UC>(m_dev_blocks);
    bool ok = m_BlankPage_p && m_MarkExpected_p && m_MarkMask_p && m_BadBlockInfo_p;
    for (auto& p : m_TablePage_p) ok = ok && p;
    if (!ok) {
        Raise(553, __LINE__, kFile, "Not Enough Available memory.");
        return;
    }
    std::memset(m_BlankPage_p.get(), 0xFF, bytes);
    for (auto& p : m_TablePage_p) std::memset(p.get(), 0xFF, bytes);
    for (UL i = 0; i < bytes; ++i) {
        m_MarkExpected_p[i] = 0x00FF;
        m_MarkMask_p[i] = 0x00FF;  // not compared
    }
    for (UL at : kMarkAt)
        if (at < bytes) m_MarkMask_p[at] = 0;  // every bit compared
    std::memset(m_BadBlockInfo_p.get(), 0, m_dev_blocks);
}

BadBlockMgr* BBMgr_MPF_Uboot::Construct(BB_SCHEME_PARAMS* p) { return BBSchemeNew<BBMgr_MPF_Uboot>(p); }

void BBMgr_MPF_Uboot::Initialize() {
    // The mark positions and the rearrangement are those of a 2048 + 64-byte
    // page of an 8-bit part; elsewhere they would fall on image data.
    if (m_data_width != 8 || m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64)
        Raise(553, __LINE__, kFile, "Multiple Partition Uboot supports only 8-bit parts of 2048 + 64-byte pages.");
    BBMgr_GenericMPF::Initialize();
    if (m_dev_blocks / 4 > m_mainarea_sz_bytes)
        Raise(553, __LINE__, kFile, "Bad block manager does not support creating tables larger than 1 page.");
    for (UL b : {m_dev_blocks - 2, m_dev_blocks - 1}) {
        m_flashapi_p->BlockEnableSet(1, b, 1);
        m_flashapi_p->BlockEnableCommit();
    }
}

int BBMgr_MPF_Uboot::BadBlocksReadNotify() {
    const int result = BBMgr_GenericMPF::BadBlocksReadNotify();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        const UL listed = list ? m_BadBlkListed[s] : 0;
        for (UL i = 0; i < listed; ++i) {
            if (list[i].block + 4 < m_dev_blocks) continue;
            Postf("Device failed due to bad block in table area: skt:%d blkNum:%d", s, int(list[i].block));
            m_flashapi_p->SocketFailSet(AlgorithmTypes::BB_SCAN, 1u << s, 0, 0);
            break;
        }
    }
    if (result == 0) {
        // Image blocks the partitions push onto a table block would be overwritten there.
        const UL dev = m_dev_blocks;
        tableblocks::GuardTableBlocks(*this, dev,
                                      [this, dev](int s, UL b) {
                                          if (b + 2 >= dev) return b;
                                          return m_mpf.m_dwBlockMap[s] ? m_mpf.m_dwBlockMap[s][b]
                                                                       : PartitionEngine::kAllOnes;
                                      },
                                      {dev - 2, dev - 1});
    }
    return result;
}

void BBMgr_MPF_Uboot::BlockNumTranslate(UL block, UL* phys) {
    if (block + 2 < m_dev_blocks) {
        BBMgr_GenericMPF::BlockNumTranslate(block, phys);
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = block;
}

void BBMgr_MPF_Uboot::PageDataGet(UL block, UL page, DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block + 2 < m_dev_blocks) {
        BBMgr_GenericMPF::PageDataGet(block, page, mode, buf, impi);
        return;
    }
    if (page != 0) {
        GetBlankPage(mode, buf);
        return;
    }
    GetBBTable(int(m_dev_blocks - block), mode, buf);
    for (auto& p : m_TablePage_p) InsertECCInPage(p.get());
}

void BBMgr_MPF_Uboot::GetBlankPage(DATA_MODE_E& mode, UC** buf) {
    mode = DATA_MODE_GANG;
    buf[0] = m_BlankPage_p.get();
}

void BBMgr_MPF_Uboot::GetBBTable(int copy, DATA_MODE_E& mode, UC** buf) {
    mode = DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* list = m_BadBlkList_p[s].get();
        GenerateBBTable(copy, m_TablePage_p[s].get(), list, list ? m_BadBlkListed[s] : 0);
        buf[s] = m_TablePage_p[s].get();
    }
}

void BBMgr_MPF_Uboot::GenerateBBTable(int copy, UC* page, const BB_LIST_ENTRY* list, UL count) {
    const std::span<UC> bytes(page, m_page_sz_bytes);
    std::memset(page, 0xFF, m_page_sz_bytes);
    if (MtdBbtPage::PutDescriptor(bytes, m_mainarea_sz_bytes, copy, 2)) page[m_mainarea_sz_bytes + 7] = 0x00;
    MtdBbtPage::MarkList(bytes, list, count, MtdBbtPage::Plain(), MtdBbtPage::BAD_00, 0, m_dev_blocks);
}

void BBMgr_MPF_Uboot::InsertECCInPage(UC* page) {
    UC sector[Rs9Ecc519::kProtectedBytes];
    UC spare[kShare];
    for (UL c = 0; c < m_mainarea_sz_bytes / kChunk; ++c) {
        PopulateSubPageBuffer(c, page, sector);
        std::memset(spare, 0xFF, sizeof spare);
        Rs9Ecc519::calc_ecc(sector, spare);
        CopyECCToPageBuffer(c, page, spare);
    }
    RearrangePageBuffer(page);
}

void BBMgr_MPF_Uboot::PopulateSubPageBuffer(UL chunk, const UC* page, UC* sector) {
    std::memcpy(sector, page + chunk * kChunk, kChunk);
    std::memcpy(sector + kChunk, page + m_mainarea_sz_bytes + chunk * kShare, 7);
}

void BBMgr_MPF_Uboot::CopyECCToPageBuffer(UL chunk, UC* page, const UC* spare) {
    std::memcpy(page + m_mainarea_sz_bytes + chunk * kShare + 7, spare + 7, 9);
}

void BBMgr_MPF_Uboot::RearrangePageBuffer(UC* page) {
    UC spare[4 * kShare];
    std::memcpy(spare, page + 4 * kChunk, sizeof spare);
    for (int s = 3; s >= 0; --s) {
        std::memmove(page + s * kSector, page + s * kChunk, kChunk);
        std::memcpy(page + s * kSector + kChunk, spare + s * kShare, kShare);
    }
}

int BBMgr_MPF_Uboot::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p.get(), 0, m_dev_blocks);
    return 1;
}

// Two checks of page 0: the three positions against 0xFF, then the part's
// factory mark (spare byte 0, the third position) against 0x00.
int BBMgr_MPF_Uboot::BB_MarkQueryPage(int index, int /*block*/, int& page, US* expect, US* mask) {
    page = 0;
    if (index == 0) {
        std::memcpy(expect, m_MarkExpected_p.get(), m_page_sz_words * sizeof(US));
        std::memcpy(mask, m_MarkMask_p.get(), m_page_sz_words * sizeof(US));
    } else {
        for (UL i = 0; i < m_page_sz_words; ++i) mask[i] = 0xFFFF;
        FactoryMarkExpect(expect, mask);
    }
    return 1;
}

int BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int index, int block, US* result) {
    if (block < 0 || UL(block) >= m_dev_blocks) return 0;
    // Bad where all three positions differ, or where the factory mark is set.
    const US w = index == 0 ? US(result[kMarkAt[0]] & result[kMarkAt[1]] & result[kMarkAt[2]] & 0xF)
                            : FactoryMarkRead(result);
    m_BadBlockInfo_p[block] = UC(m_BadBlockInfo_p[block] | w);
    return 0;
}

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int /*block*/) { return 2; }

int BBMgr_MPF_Uboot::BB_GetBadBlockInfo(UC* info) {
    if (!info) return 0;
    std::memcpy(info, m_BadBlockInfo_p.get(), m_dev_blocks);
    return 1;
}

BBMgr_MPF_Uboot::~BBMgr_MPF_Uboot() = default;

BBM_REGISTER_SCHEME("Multiple Partition Uboot", 0xB8, "..\\BBMgr_MPF_Uboot", &BBMgr_MPF_Uboot::Construct)
