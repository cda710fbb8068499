#include "soc_boot/ImxWorkSpace.h"

#include <cstdio>
#include <cstring>

#include "PartitionEngine.h"
#include "LM_Phapi.h"
#include "TableBlocks.h"
#include "byteorder.h"

namespace imxws {

void MapSockets(BBMgr_Skip& m, UL* const (&maps)[MAX_SOCKET_NUM], UL top) {
    const UL d = m.m_dev_blocks, body = d > m.m_BlkBadMax ? d - m.m_BlkBadMax : 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL b = 0; maps[s] && b < d; ++b) maps[s][b] = kNone;
    UL phys[MAX_SOCKET_NUM];
    for (UL j = 0; j < body; ++j) {
        m.BBMgr_Skip::BlockNumTranslate(j, phys, 0);
        for (int s = 0; s < MAX_SOCKET_NUM; ++s)
            if (maps[s]) maps[s][j] = phys[s];
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL k = 0; maps[s] && k < top && k < d; ++k)
            maps[s][d - 1 - k] = tableblocks::NthGoodFromTop(static_cast<const BadBlockMgr&>(m), s, k, d - 1, 0);
}

void AllocMaps(BadBlockMgr& m, const char* file, UL* (&maps)[MAX_SOCKET_NUM]) {
    for (auto& map : maps) {
        if (map) continue;
        map = static_cast<UL*>(m.m_flashapi_p->MemAlloc(4 * m.m_dev_blocks));
        if (!map) {
            m.Raise(553, __LINE__, file, "No Enough memory allocated\n");
            return;
        }
        for (UL b = 0; b < m.m_dev_blocks; ++b) map[b] = kNone;
    }
}

void FreeMaps(BadBlockMgr& m, UL* (&maps)[MAX_SOCKET_NUM]) {
    for (auto& map : maps) {
        if (map && m.m_flashapi_p) m.m_flashapi_p->MemFree(map);
        map = nullptr;
    }
}

void Translate(const BadBlockMgr& m, UL* const (&maps)[MAX_SOCKET_NUM], UL block, UL* phys) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = maps[s] && block < m.m_dev_blocks ? maps[s][block] : kNone;
}

int Guard(BadBlockMgr& m, UL* const (&maps)[MAX_SOCKET_NUM], std::initializer_list<UL> tables) {
    const u16 failed = tableblocks::GuardTableBlocks(
        m, m.m_dev_blocks, [&](int s, UL b) { return maps[s] && b < m.m_dev_blocks ? maps[s][b] : kNone; }, tables);
    if (!failed) return 0;
    return (LM_Phapi::ActiveDUTMaskGet() & 0xF) ? 0 : 1;
}

WorkSpace::WorkSpace(BBMgr_Skip& owner, const char* file, Format f)
    : m_SktBlockMap_p{}, m_PhysBlk{}, m_WsEntry{}, m_WorkSpace_p(nullptr), m_m(owner), m_file(file), m_f(f) {}

WorkSpace::~WorkSpace() { FreeMaps(m_m, m_SktBlockMap_p); }

void WorkSpace::AllocMaps() { imxws::AllocMaps(m_m, m_file, m_SktBlockMap_p); }

void WorkSpace::ReadTemplate() {
    const std::span<UC> space = tableblocks::WorkSpace(m_m, u64(m_f.size) * 5, __LINE__, m_file);
    m_WorkSpace_p = space.data();
    if (!m_WorkSpace_p) return;
    const UL d = m_m.m_dev_blocks;
    const u64 at = tableblocks::GeometryBytes(m_m, d >= 4 ? d - 4 : 0);
    UC* dst = m_WorkSpace_p;
    if (m_m.m_flashapi_p->ImageBufGet(at, &dst, m_f.size) < m_f.size)
        m_m.Raise(552, __LINE__, m_file, "The image ends before the boot work space in block D - 4 does.");
}

UL WorkSpace::EntryAt(UL j) const {
    const UL e = 96 + 48 * j;
    return e > 512 ? e + m_f.spareGap : e;
}

void WorkSpace::ReadEntries(const std::function<void(UL j)>& each) {
    for (UL j = 0; j < kEntries; ++j) {
        const UL e = EntryAt(j);
        m_WsEntry[j].selector = bo::load_le32(m_WorkSpace_p + e + 4);
        m_WsEntry[j].block = bo::load_le32(m_WorkSpace_p + e + 8);
        if (m_WsEntry[j].selector != kFreeEntry && m_WsEntry[j].block >= m_m.m_dev_blocks) {
            char msg[96];
            std::snprintf(msg, sizeof msg, "Boot work space entry %u names block %u, beyond the device.", unsigned(j),
                          unsigned(m_WsEntry[j].block));
            m_m.Raise(552, __LINE__, m_file, msg);
            return;
        }
        if (each) each(j);
    }
}

void WorkSpace::FreshCopies() {
    if (!m_WorkSpace_p) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) std::memcpy(Copy(s), m_WorkSpace_p, m_f.size);
}

int WorkSpace::Build(const std::function<void(int s, UC* copy)>& patch) {
    MapSockets(m_m, m_SktBlockMap_p, 4);
    const UL d = m_m.m_dev_blocks, first = d - m_m.m_BlkBadMax - 4;  // the first block after the image body
    for (int s = 0; m_WorkSpace_p && s < MAX_SOCKET_NUM; ++s) {
        if (!m_SktBlockMap_p[s]) continue;
        UC* copy = Copy(s);
        bo::store_le32(copy + 52, first < d ? m_SktBlockMap_p[s][first] : kNone);
        bo::store_le32(copy + 68, m_m.m_BadBlkListed[s]);
        for (UL j = 0; j < kEntries; ++j)
            if (m_WsEntry[j].selector != kFreeEntry)
                bo::store_le32(copy + EntryAt(j) + 8, m_SktBlockMap_p[s][m_WsEntry[j].block]);
        if (patch) patch(s, copy);
    }
    return Guard(m_m, m_SktBlockMap_p, {d - 4, d - 3, d - 2, d - 1});
}

void WorkSpace::Translate(UL block, UL* phys) {
    imxws::Translate(m_m, m_SktBlockMap_p, block, phys);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_PhysBlk[s] = phys[s];
}

bool WorkSpace::IsCopyPage(UL block, UL page) const {
    return m_WorkSpace_p && block + 4 >= m_m.m_dev_blocks && block < m_m.m_dev_blocks && page < m_f.copyPages;
}

void WorkSpace::CopyPages(UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf) const {
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) buf[s] = Copy(s) + page * m_m.m_page_sz_bytes;
}

}  // namespace imxws
