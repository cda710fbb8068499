#include "UbiLayout.h"

#include <cstdio>
#include <cstring>

#include "BrcmBch.h"
#include "LM_Phapi.h"
#include "byteorder.h"
#include "dbg.h"

namespace ubi {
using bo::load_le32;
using bo::store_be32;

namespace {
constexpr UL kCountAt = 4, kRecordsAt = 512, kFlagsAt = 752, kRecordBytes = 16;
constexpr UL kSector = 512, kParityAt = 9, kParityStride = 16, kParityBytes = 7;
}  // namespace

std::array<u8, kHeaderBytes> EcHeader(const u8 seq[4]) {
    std::array<u8, kHeaderBytes> h{};
    store_be32(&h[0], 0x55424923);  // "UBI#"
    h[4] = 1;                       // version; erase counter 0
    store_be32(&h[16], 2048);       // VID header offset
    store_be32(&h[20], 4096);       // data offset
    std::memcpy(&h[24], seq, 4);
    store_be32(&h[60], kHeaderCrc(std::span<const u8>(h.data(), 60)));
    return h;
}

UbiLayout::UbiLayout(BadBlockMgr& owner, const Member& member)
    : m_PartTable{},
      m_Blank_info{},
      m_num_partitions(0),
      m_tot_img_blks(1),
      m_tot_real_img_blks(1),
      m_HeaderBlocks(1),
      IsUBIFS{},
      blankdatacheck(0),
      currentblocknum(0),
      m_UseLastBlock(0),
      m_TemplatePage{},
      m_owner(owner),
      m_member(member),
      m_mpf(owner, member.file, 0),
      m_records(0) {}

UbiLayout::~UbiLayout() {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    for (auto& page : m_TemplatePage) {
        if (page && api) api->MemFree(page);
        page = nullptr;
    }
}

void UbiLayout::Raise(UL code, US line, const char* message) const {
    m_owner.Raise(code, line, m_member.file, message);
}

void UbiLayout::ReadImage(u64 offset, UC* dst, UL len) {
    UC* to = dst;
    const UL got = m_owner.m_flashapi_p->ImageBufGet(offset, &to, len);
    if (got < len)
        m_owner.Raisef(552, __LINE__, m_member.file, "Image Error: the image holds %u of the %u bytes at offset %llu.",
                       unsigned(got), unsigned(len), static_cast<unsigned long long>(offset));
}

// ---- Initialize ----

void UbiLayout::Initialize() {
    for (auto& r : m_Blank_info) r = {};
    blankdatacheck = currentblocknum = 0;
    m_UseLastBlock = 0;
    ReadHeader();
    CheckRecords();
    Select();
    m_mpf.AllocHostMaps(m_mpf.m_dwBlockMap, m_owner.m_img_blocks);
    for (UL i = 0; i < m_records; ++i) {
        if (!IsUbi(i)) {
            dbgprintf("Partition %d is not a UBI partition\n", int(i));
            continue;
        }
        if (m_TemplatePage[i]) continue;
        UC* page = NewPage();
        if (!page) return;
        m_TemplatePage[i] = page;
        if (m_member.buildPage) {
            m_member.buildPage(*this, i, page);
        } else {
            const u64 stride = m_member.copyStride ? m_member.copyStride : PageBytes();
            ReadImage(stride * (i + 1), page, PageBytes());
        }
    }
    if (!m_TemplatePage[kRecords]) m_TemplatePage[kRecords] = NewPage();
}

void UbiLayout::ReadHeader() {
    UC word[4] = {}, records[kRecords * kRecordBytes] = {};
    ReadImage(kCountAt, word, 4);
    m_num_partitions = load_le32(word);
    if (m_num_partitions > kRecords) {
        m_owner.Raisef(552, __LINE__, m_member.file, "Image Error: Number of Partitions %u exceeds %u.",
                       unsigned(m_num_partitions), unsigned(kRecords));
        return;
    }
    ReadImage(kRecordsAt, records, sizeof records);
    ReadImage(kFlagsAt, IsUBIFS, kRecords);
    if (m_owner.m_bytes_per_word == 2)
        for (UL i = 0; i + 1 < sizeof records; i += 2) std::swap(records[i], records[i + 1]);
    m_HeaderBlocks = 1;
    m_tot_img_blks = 1;
    m_records = 0;
    // Records after the first without image blocks are left out altogether.
    for (UL i = 0; i < m_num_partitions; ++i) {
        const UC* r = records + kRecordBytes * i;
        m_PartTable[i] = Record{load_le32(r), load_le32(r + 4), load_le32(r + 8), load_le32(r + 12)};
        if (m_PartTable[i].LSize == 0) break;
        m_tot_img_blks += m_PartTable[i].LSize;
        ++m_records;
    }
    if (m_num_partitions == 0) Raise(553, m_member.countLine, "Image Error: Number of Partitions set to 0.");
    m_tot_real_img_blks = m_tot_img_blks;
}

// Each record before use: its data follow the previous record's, fit its
// device range, and lie inside the maps and the device.
void UbiLayout::CheckRecords() {
    const u64 dev = m_owner.m_dev_blocks, img = m_owner.m_img_blocks;
    u64 next = 0;
    for (UL i = 0; i < m_records; ++i) {
        const Record& r = m_PartTable[i];
        if (r.LStart != next)
            m_owner.Raisef(
                552, __LINE__, m_member.file,
                "Image Error: partition %u data start at image block %u, not at %llu after the data before it.",
                unsigned(i), unsigned(r.LStart), static_cast<unsigned long long>(next));
        else if (r.LSize > r.PSize)
            m_owner.Raisef(552, __LINE__, m_member.file,
                           "Image Error: partition %u holds %u image blocks in %u device blocks.", unsigned(i),
                           unsigned(r.LSize), unsigned(r.PSize));
        else if (u64(r.PStart) + r.PSize > dev)
            m_owner.Raisef(
                552, __LINE__, m_member.file,
                "Image Error: partition %u (device blocks %u, %u blocks) reaches beyond the device (%u blocks).",
                unsigned(i), unsigned(r.PStart), unsigned(r.PSize), unsigned(dev));
        else if (m_member.block0Taken && r.PStart == 0)
            m_owner.Raisef(552, __LINE__, m_member.file,
                           "Image Error: partition %u starts at device block 0, which holds the boot record.",
                           unsigned(i));
        else if (1 + u64(r.LStart) + r.LSize > img)
            m_owner.Raisef(552, __LINE__, m_member.file,
                           "Image Error: partition %u (image blocks %u, %u blocks) reaches beyond the %u image blocks.",
                           unsigned(i), unsigned(1 + r.LStart), unsigned(r.LSize), unsigned(img));
        else {
            next += r.LSize;
            continue;
        }
        return;
    }
}

void UbiLayout::Select() {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    const UL img = m_owner.m_img_blocks;
    for (UL b = 0; b < m_member.leadOut; ++b) api->BlockEnableSet(1, b, 0);  // the header block
    api->BlockEnableCommit();
    for (UL i = 0; i < m_records; ++i) {
        if (!IsUbi(i)) continue;  // plain partitions keep the host's selection
        const Record& r = m_PartTable[i];
        for (UL b = 1 + r.LStart; b < 1 + r.LStart + r.LSize; ++b) api->BlockEnableSet(1, b, 1);
        api->BlockEnableCommit();
        const UL dwSt = m_tot_img_blks;
        UL dwEnd = dwSt + (r.PSize - r.LSize);
        if (!(dwSt < img)) {
            Raise(32, m_member.startLine, "assert failed: dwSt < m_img_blocks");
            return;
        }
        if (m_member.lastBlock) {
            if (dwEnd > img) {
                m_UseLastBlock = 1;
                api->BlockEnableSet(1, 0, 1);
                api->BlockEnableCommit();
                dwEnd = img;
            }
            if (!(dwEnd <= img)) {
                Raise(32, m_member.endLine, "assert failed: dwEnd <= m_img_blocks");
                return;
            }
        } else if (!(dwEnd < img)) {
            Raise(32, m_member.endLine, "assert failed: dwEnd < m_img_blocks");
            return;
        }
        m_Blank_info[i] = {dwSt, dwEnd};
        for (UL b = dwSt; b < dwEnd; ++b) api->BlockEnableSet(1, b, 1);
        api->BlockEnableCommit();
        m_tot_img_blks += r.PSize - r.LSize;
    }
    if (m_member.reselectBlock0) {
        api->BlockEnableSet(1, 0, 1);
        api->BlockEnableCommit();
    }
    if (!m_member.deselectTail) return;
    for (UL b = m_tot_img_blks; b < img; ++b) api->BlockEnableSet(1, b, 0);
    api->BlockEnableCommit();
}

UC* UbiLayout::NewPage() {
    UC* page = static_cast<UC*>(m_owner.m_flashapi_p->MemAlloc(PageBytes()));
    if (!page) {
        Raise(553, __LINE__, "Malloc is not successful.");
        return nullptr;
    }
    std::memset(page, 0xFF, PageBytes());
    return page;
}

void UbiLayout::SpareBch4(UC* page) const {
    const UL main = m_owner.m_mainarea_sz_bytes, sectors = (main + kSector - 1) / kSector;
    // Every sector is read whole and its parity lands inside the spare area.
    if (main % kSector || u64(sectors) * kParityStride > m_owner.m_spare_sz_bytes) {
        m_owner.Raisef(553, __LINE__, m_member.file,
                       "Page Size is not supported: %u + %u bytes hold no spare parity per 512-byte sector.",
                       unsigned(main), unsigned(m_owner.m_spare_sz_bytes));
        return;
    }
    UC msg[kSector + kParityAt];
    for (UL i = 0; i < sectors; ++i) {
        std::memcpy(msg, page + kSector * i, kSector);
        std::memset(msg + kSector, 0xFF, kParityAt);
        BRCM_bch(msg, page + main + kParityStride * i + kParityAt, 14, 4224, 4168, 4, int(sizeof msg), kParityBytes);
    }
}

void UbiLayout::SwapPagePairs(UC* page) const {
    for (UL i = 0; i + 1 < PageBytes(); i += 2) std::swap(page[i], page[i + 1]);
}

// ---- maps ----

int UbiLayout::BadBlocksReadNotify() {
    int result = m_owner.BadBlockMgr::BadBlocksReadNotify();
    if (result == 0) {
        m_socketsLeft = true;
        MapBlocks();
        if (!m_socketsLeft) result = 1;
    }
    blankdatacheck = currentblocknum = 0;
    return result;
}

void UbiLayout::MapBlocks() {
    const UL dev = m_owner.m_dev_blocks, img = m_owner.m_img_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        UL* map = Map(s);
        if (!map) continue;
        for (UL b = 0; b < img; ++b) map[b] = kAllOnes;
        const BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
        const UL n = list ? m_owner.m_BadBlkListed[s] : 0;
        auto badAt = [list](UL i) { return list[i].block; };
        for (UL p = 0; p < m_records; ++p) {
            const Record& r = m_PartTable[p];
            if (PartitionEngine::CountInRange(badAt, n, r.PStart, r.PStart + r.PSize - 1) > r.PSize - r.LSize &&
                !m_owner.FailSocketf(s, "Not enough blocks in partition %d on SKT %d \n", int(p),
                                     int(BadBlockMgr::SocketNumChange(UL(s) + 1))))
                m_socketsLeft = false;
            if (1 + u64(r.LStart) + r.LSize >= dev) {
                ExcErrorMsg(32, m_member.mapLine, m_member.file, "assert failed: endPart<m_dev_blocks");
                return;  // without a host the raise returns; nothing is mapped past the device
            }
            m_mpf.SkipWalkFrom(map, 1 + r.LStart, r.LStart + r.LSize, r.PStart, r.PStart, badAt, n, false,
                               [](UL q) { return q; });
        }
        // Free block k of a partition: its good block LSize + k, inside the partition only.
        for (UL p = 0; p < m_records; ++p) {
            if (!IsUbi(p)) continue;
            const Record& r = m_PartTable[p];
            for (UL v = m_Blank_info[p].dwSt; v < m_Blank_info[p].dwEnd; ++v) {
                const UL q = m_owner.SkipTranslateSocket(s, r.PStart + r.LSize + (v - m_Blank_info[p].dwSt), r.PStart);
                map[v] = u64(q) >= u64(r.PStart) + r.PSize ? kAllOnes : q;
            }
        }
        // Logical 0 on the last device block, unless a partition's block already lies there.
        if (m_UseLastBlock) {
            map[0] = n == 0 ? dev - 1 : kAllOnes;
            for (UL v = 1; v < img && map[0] != kAllOnes; ++v)
                if (map[v] == dev - 1) map[0] = kAllOnes;
        }
        if (m_member.socketMapped) m_member.socketMapped(*this, s);
    }
}

void UbiLayout::Translate(UL block, UL* phys) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = Entry(s, block);
    if (block < m_tot_img_blks && block + 10 >= m_tot_img_blks)
        dbgprintf("UBI block %u -> %08X %08X %08X %08X\n", unsigned(block), unsigned(phys[0]), unsigned(phys[1]),
                  unsigned(phys[2]), unsigned(phys[3]));
}

// ---- pages ----

UL UbiLayout::DataPartition(UL block) const {
    for (UL p = 0; p < m_records; ++p) {
        const Record& r = m_PartTable[p];
        if (IsUbi(p) && block >= 1 + r.LStart && block < 1 + r.LStart + r.LSize) return p;
    }
    return kRecords;
}

UL UbiLayout::FreePartition(UL block) const {
    for (UL p = 0; p < m_records; ++p)
        if (IsUbi(p) && block >= m_Blank_info[p].dwSt && block < m_Blank_info[p].dwEnd) return p;
    return kRecords;
}

bool UbiLayout::AllFF(const UC* page) const {
    return page && m_TemplatePage[kRecords] && std::memcmp(page, m_TemplatePage[kRecords], PageBytes()) == 0;
}

void UbiLayout::PageDataGet(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    auto all = [buf](UC* p) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = p;
    };
    if (m_UseLastBlock && block == 0) {
        // Logical 0 carries one more free block: the header page of the
        // partition whose free blocks reach the last logical block.
        const UL p = FreePartition(m_owner.m_img_blocks - 1);
        mode = BadBlockMgr::DATA_MODE_GANG;
        all(page == 0 && p < kRecords ? m_TemplatePage[p] : nullptr);
    } else {
        m_owner.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
        if (block < m_tot_real_img_blks) {
            const UL p = m_member.emptyPageTest ? DataPartition(block) : kRecords;
            if (p < kRecords) {
                if (block != currentblocknum) blankdatacheck = currentblocknum = 0;
                if (page == 0 && AllFF(buf[0])) {
                    all(m_TemplatePage[p]);
                    blankdatacheck = 1;
                    currentblocknum = block;
                } else if (blankdatacheck == 1 && block == currentblocknum && page != 0) {
                    all(nullptr);
                }
            }
        } else if (const UL p = FreePartition(block); p < kRecords) {
            const bool blank = !m_member.emptyPageTest || AllFF(buf[0]);
            all(page == 0 && blank ? m_TemplatePage[p] : nullptr);
        }
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (Entry(s, block) != kAllOnes) continue;
        buf[s] = nullptr;
        mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    }
}

}  // namespace ubi
