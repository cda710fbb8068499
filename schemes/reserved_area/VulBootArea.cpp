#include "reserved_area/VulBootArea.h"

#include <cstdio>

#include "PartitionEngine.h"
#include "TableBlocks.h"

namespace vul {

namespace {
// Main-area words per page, pages per block, boot storage area blocks (A), pool blocks (R).
constexpr UL findNumBootBlocks[3][4] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};
constexpr UL kNone = 0xFFFFFFFFu;
}  // namespace

BootArea::BootArea(BadBlockMgr& m, const char* file, US notFoundLine, US poolLine)
    : m_m(m), m_file(file), m_poolLine(poolLine) {
    for (const auto& row : findNumBootBlocks)
        if (row[0] == m.m_mainarea_sz_words && row[1] == m.m_pages_per_blk) {
            m_BootAreaBlocks = row[2];
            m_PoolBlocks = row[3];
        }
    if (!m_BootAreaBlocks) {
        m.Raise(40, notFoundLine, file, "Device with these parameters is not found in table");
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        m_pBootMap[s] = std::make_unique<UL[]>(m_BootAreaBlocks);
        for (UL j = 0; j < m_BootAreaBlocks; ++j) m_pBootMap[s][j] = j;
    }
}

void BootArea::Select() {
    if (m_m.m_dev_blocks < m_BootAreaBlocks) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Device of %d blocks is smaller than the boot storage area of %d blocks.",
                      int(m_m.m_dev_blocks), int(m_BootAreaBlocks));
        m_m.Raise(553, __LINE__, m_file, msg);
        return;
    }
    FlashProgAPI* api = m_m.m_flashapi_p;
    for (UL b = m_BootAreaBlocks - m_PoolBlocks; b < m_m.m_dev_blocks; ++b) api->BlockEnableSet(1, b, 0);
    api->BlockEnableCommit();
}

int BootArea::MapSockets(int checked, const std::function<std::string(int s)>& overLimit) {
    int result = checked;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        const std::string line = overLimit(s);
        if (line.empty()) {
            MapSocket(s);
            continue;
        }
        Unmap(s);
        if (!m_m.FailSocketf(s, "%s", line.c_str())) result = 1;
    }
    return result;
}

void BootArea::MapSocket(int s) {
    UL* map = m_pBootMap[s].get();
    if (!map) return;
    const UL a = m_BootAreaBlocks, image = a - m_PoolBlocks;
    for (UL j = 0; j < a; ++j) map[j] = j;
    const BB_LIST_ENTRY* list = m_m.m_BadBlkList_p[s].get();
    for (UL k = 0; list && k < m_m.m_BadBlkListed[s]; ++k) {
        const UL j = list[k].block;
        if (j >= image) continue;
        const UL h = tableblocks::NthNotListed(m_m, s, k, a - 1, tableblocks::Toward::Down, image);
        if (h == tableblocks::kNone) {
            m_m.Raise(40, m_poolLine, m_file, "Too many bad blocks in Device");
            return;
        }
        map[j] = h;
    }
}

void BootArea::Unmap(int s) {
    if (UL* map = m_pBootMap[s].get())
        for (UL j = 0; j < m_BootAreaBlocks; ++j) map[j] = kNone;
}

void BootArea::Translate(UL block, UL* phys) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        phys[s] = block < m_BootAreaBlocks && m_pBootMap[s] ? m_pBootMap[s][block] : kNone;
}

UL BootArea::NumBlocksProg() const {
    const UL image = m_BootAreaBlocks - m_PoolBlocks;
    return m_m.m_img_blocks < image ? m_m.m_img_blocks : image;
}

}  // namespace vul
