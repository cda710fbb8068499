#include "Fx3BmpPage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "ParityCodes.h"
#include "byteorder.h"

namespace {
constexpr UC kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
constexpr const char* kNoMemory = "Malloc is not successful.";
}  // namespace

namespace fx3 {
u32 BlockSizeCode(u32 blockBytes) {
    for (u32 code = 15; code <= 21; ++code)
        if (blockBytes == u32(1) << code) return code;
    return blockBytes;
}

UL MapTableLimit(UL mainBytes) {
    switch (mainBytes) {
        case 512: return 118;
        case 2048: return 502;
        case 4096: return 1014;
        default: return 0;
    }
}
}  // namespace fx3

Fx3BlockMapArea::Fx3BlockMapArea(BadBlockMgr& owner, const char* file)
    : m_LastBlock(owner.m_dev_blocks - 1), m_owner(owner), m_file(file), m_marks(owner, file, 0) {
    for (UL& b : m_BmpBlock) b = fx3::kNoBlock;
}

Fx3BlockMapArea::~Fx3BlockMapArea() = default;

void Fx3BlockMapArea::AreaRaise(UL code, US line, const char* message) const {
    m_owner.Raise(code, line, m_file, message);
}

void Fx3BlockMapArea::InsertParityBit(u16& value, int mode, int bit) {
    if (!datalight_v3::InsertParityBit(value, mode, bit)) AreaRaise(553, __LINE__, "parity bit location invalid");
}

void Fx3BlockMapArea::InsertParityBit(u32& value, int mode, int bit) {
    if (!datalight_v3::InsertParityBit(value, mode, bit)) AreaRaise(553, __LINE__, "parity bit location invalid");
}

void Fx3BlockMapArea::AreaInitialize(UL reserve, bool commit) {
    BadBlockMgr& m = m_owner;
    m_PageLen = m.m_page_sz_bytes;
    for (auto& copies : m_BmpPage_p)
        for (auto& p : copies)
            if (!p) p.reset(new (std::nothrow) UC[m_PageLen]);
    if (!m_BlankPage_p) m_BlankPage_p.reset(new (std::nothrow) UC[m_PageLen]);
    for (auto& copies : m_BmpPage_p)
        for (auto& p : copies)
            if (!p) return AreaRaise(553, __LINE__, kNoMemory);
    if (!m_BlankPage_p) return AreaRaise(553, __LINE__, kNoMemory);
    std::memset(m_BlankPage_p.get(), 0xFF, m_PageLen);

    m_RbaStart = m.m_dev_blocks - reserve;
    m_RbaBlocks = reserve;
    if (m.m_img_blocks > m.m_dev_blocks) return AreaRaise(553, __LINE__, "Image blks exceed device blks");
    // The image stands for the device with the reserve at its end: it must
    // reach into the reserve, and the map page must have an entry for every
    // reserved block.
    if (m.m_img_blocks < reserve) return AreaRaise(553, __LINE__, "Image blks below reserved area blks");
    if (reserve > MapEntries()) return AreaRaise(553, __LINE__, "Reserved area exceeds the block map page");
    m_DataBlocks = m.m_img_blocks - reserve;
    m.m_flashapi_p->BlockEnableSet(1, m_DataBlocks, 1);
    m.m_flashapi_p->BlockEnableSet(1, m_DataBlocks + 1, 1);
    if (commit) m.m_flashapi_p->BlockEnableCommit();
}

void Fx3BlockMapArea::InitializeV3() {
    BadBlockMgr& m = m_owner;
    const UL reserve = m.m_dev_blocks * 24 / 1024;
    m.m_BlkBadMax = reserve;
    m.BadBlockMgr::Initialize();
    for (UL& n : m.m_BadBlkListed) n = 0;
    AreaInitialize(reserve, true);
    MarkDescriptorMake();
    const u64 words = m.m_mainarea_sz_words + (m.m_bProgSpare == 1 ? m.m_spare_sz_words : 0);
    char line[96];
    std::snprintf(line, sizeof line, "Max user data size = %llu bytes",
                  static_cast<unsigned long long>(words * m.m_bytes_per_word * m_DataBlocks * m.m_pages_per_blk));
    m.m_flashapi_p->EvtLogPost(line);
}

void Fx3BlockMapArea::MarkDescriptorMake() {
    if (m_marks.m_SpecialBBMark_p || !m_owner.HasSpecialBBmark()) return;
    // Nine words from the host; the scan stops at the end code in entry 6.
    if (!m_marks.NewMarkDesc(7, 9, false)) return;
    m_marks.SetMark(0, SpecialBBMarkDesc::BBMARK_POS_HIGH);
    m_marks.SetMark(2, SpecialBBMarkDesc::BBMARK_POS_HIGH);
}

UL Fx3BlockMapArea::MapEntries() const {
    const UL main = m_owner.m_mainarea_sz_bytes;
    return main > fx3::kHeaderBytes ? (main - fx3::kHeaderBytes) / 4 : 0;
}

BB_LIST_ENTRY* Fx3BlockMapArea::Listed(int s, UL block) const {
    BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    for (UL i = 0; list && i < m_owner.m_BadBlkListed[s]; ++i)
        if (list[i].block == block) return &list[i];
    return nullptr;
}

void Fx3BlockMapArea::SocketReset(int s) {
    m_BmpBlock[s] = fx3::kNoBlock;
    BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    for (UL i = 0; list && i < m_owner.m_BadBlkListed[s]; ++i) list[i].replacement = fx3::kNoBlock;
}

void Fx3BlockMapArea::SocketFail(int s, bool& noSocket) {
    if (!m_owner.m_flashapi_p->SocketFailSet(AlgorithmTypes::READ, 1u << s, 0, 1)) noSocket = true;
}

void Fx3BlockMapArea::ReserveTooSmall(int s, bool& noSocket) {
    char line[96];
    std::snprintf(line, sizeof line, "Reserved block array too small, need:%d blocks on DUT%d \n",
                  int(m_owner.m_BadBlkListed[s]), s + 1);
    m_owner.m_flashapi_p->EvtLogPost(line);
    SocketFail(s, noSocket);
}

bool Fx3BlockMapArea::SocketChecks(int s, UL maxListed, bool& noSocket) {
    const UL listed = m_owner.m_BadBlkListed[s];
    bool passed = true;
    if (listed > maxListed || listed + 2 > m_RbaBlocks) {
        ReserveTooSmall(s, noSocket);
        passed = false;
    }
    const UL limit = fx3::MapTableLimit(m_owner.m_mainarea_sz_bytes);
    if (limit && listed > limit) {
        char line[96];
        std::snprintf(line, sizeof line, "Map table is too small for %d blocks on DUT%d \n", int(listed), s + 1);
        m_owner.m_flashapi_p->EvtLogPost(line);
        SocketFail(s, noSocket);
        passed = false;
    }
    return passed;
}

bool Fx3BlockMapArea::TopDownFill(int s, u32* map, UL entries, UL dataFrom, const std::function<u32(UL)>& value) {
    BB_LIST_ENTRY* list = m_owner.m_BadBlkList_p[s].get();
    const UL n = list ? m_owner.m_BadBlkListed[s] : 0, top = m_LastBlock;
    const UL bound = std::min(m_RbaBlocks, entries);
    UL k = 0;
    auto room = [&](UL more) { return k + more <= bound; };
    // Reserved bad blocks at the top, from the list's end: a good block right
    // above a bad one is given up with it.
    for (UL i = n; i-- > 0;) {
        const UL c = top - k, b = list[i].block;
        const UL run = b == c ? 1 : b + 1 == c ? 2 : 0;
        if (!run) break;
        if (!room(run)) return false;
        for (UL j = 0; j < run; ++j) map[k++] = fx3::kBad;
    }
    if (!room(2)) return false;
    map[k++] = fx3::kCopy;
    map[k++] = fx3::kCopy;
    m_BmpBlock[s] = top + 1 - k;
    // Data-area bad blocks in list (ascending) order, each on the next good block down.
    for (UL i = 0; i < n && list[i].block < m_RbaStart; ++i) {
        if (list[i].block < dataFrom) continue;
        while (room(1) && Listed(s, top - k)) map[k++] = fx3::kBad;
        if (!room(1)) return false;
        list[i].replacement = top - k;
        map[k++] = value(list[i].block);
    }
    return true;
}

int Fx3BlockMapArea::GenerateTopDown(u32* map, UL entries, const fx3::Header& h, UL dataFrom,
                                     const std::function<u32(UL)>& value, const std::function<void(int)>& decorate) {
    bool noSocket = false;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        SocketReset(s);
        // Only a socket that passed the checks gets its map.
        if (!SocketChecks(s, m_owner.m_BlkBadMax, noSocket)) continue;
        std::fill(map, map + entries, fx3::kFree);
        if (!TopDownFill(s, map, entries, dataFrom, value)) {
            // The top's bad blocks (two entries for each one below a good block)
            // and the replacements leave the reserve.
            SocketReset(s);
            ReserveTooSmall(s, noSocket);
            continue;
        }
        BuildPages(s, h, map, entries);
        if (decorate) decorate(s);
    }
    return noSocket ? 1 : 0;
}

void Fx3BlockMapArea::BuildPages(int s, const fx3::Header& h, const u32* map, UL entries) {
    const UL main = m_owner.m_mainarea_sz_bytes, shown = std::min(entries, MapEntries());
    u32 first = h.first, size = h.blockSize;
    u16 reserve = u16(h.reserve);
    InsertParityBit(first, 1, 31);
    InsertParityBit(size, 1, 15);
    InsertParityBit(reserve, 1, 15);
    for (int copy = 0; copy < 2; ++copy) {
        UC* p = m_BmpPage_p[s][copy].get();
        std::memset(p, 0xFF, m_PageLen);
        std::memcpy(p, kSignature, sizeof kSignature);
        for (UL at : {8u, 16u}) {
            bo::store_le32(p + at, first);
            bo::store_le16(p + at + 4, u16(size));
        }
        bo::store_le16(p + 14, copy ? 0xFFFF : 0x0000);
        bo::store_le16(p + 22, main <= 512 ? 512 : 2048);
        bo::store_le16(p + 26, reserve);
        bo::store_le16(p + 28, reserve);
        for (UL i = 0; i < shown; ++i) bo::store_le32(p + fx3::kHeaderBytes + 4 * i, map[i]);
        m_owner.BBMgr_SwapEndian(p, main, nullptr, UC(m_owner.m_data_width));
    }
}

void Fx3BlockMapArea::Translate(UL block, UL* phys) const {
    if (IsMapBlock(block)) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            phys[s] = m_BmpBlock[s] == fx3::kNoBlock ? fx3::kNoBlock : m_BmpBlock[s] + (block - m_DataBlocks);
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const BB_LIST_ENTRY* e = Listed(s, block);
        phys[s] = e ? e->replacement : block;
    }
}

bool Fx3BlockMapArea::PageData(UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf, ImagePageInfo& impi) {
    if (block < m_DataBlocks) {
        m_owner.BadBlockMgr::PageDataGet(block, page, mode, buf, impi);
        return false;
    }
    const UL copy = block - m_DataBlocks;
    if (copy >= 2) {
        ExcErrorMsg(32, __LINE__, m_file, "assert failed: bmp_copy<2 && bmp_copy>=0");
        return false;
    }
    if (page != 0) {
        mode = BadBlockMgr::DATA_MODE_GANG;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = m_BlankPage_p.get();
        return false;
    }
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        buf[s] = m_BmpBlock[s] == fx3::kNoBlock ? nullptr : m_BmpPage_p[s][copy].get();
    return true;
}

UL Fx3BlockMapArea::ProgWords(UL block) const {
    const BadBlockMgr& m = m_owner;
    return m.m_mainarea_sz_words + (m.m_bProgSpare || block >= m_DataBlocks ? m.m_spare_sz_words : 0);
}

UL Fx3BlockMapArea::ReadWords() const {
    const BadBlockMgr& m = m_owner;
    return m.m_mainarea_sz_words + (m.m_bProgSpare ? m.m_spare_sz_words : 0);
}
