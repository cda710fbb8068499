#include "TableBlocks.h"

#include <string>

namespace tableblocks {

UL NthNotListed(const BadBlockMgr& scheme, int s, UL n, UL from, Toward dir, UL bound) {
    const BB_LIST_ENTRY* list = scheme.m_BadBlkList_p[s].get();
    const UL listed = list ? scheme.m_BadBlkListed[s] : 0;
    return NthNotListed([list](UL i) { return list[i].block; }, listed, n, from, dir, bound);
}

UL NthGoodFromTop(const BadBlockMgr& scheme, int s, UL n, UL top, UL floor) {
    return NthNotListed(scheme, s, n, top, Toward::Down, floor);
}

u64 GeometryBytes(const BadBlockMgr& scheme, u64 blocks, u64 pages) {
    return (blocks * scheme.m_pages_per_blk + pages) * scheme.m_page_sz_bytes;
}

std::span<UC> WorkSpace(BadBlockMgr& scheme, u64 need, US line, const char* file, const char* prefix) {
    UC* space = nullptr;
    const UL size = scheme.m_flashapi_p->WorkSpaceGet(&space);
    if (!space || size < need) {
        const std::string text = std::string(prefix ? prefix : "") + "Work Space not large enough, check Database !!!";
        scheme.Raise(545, line, file, text.c_str());
        return {};
    }
    return {space, size};
}

}  // namespace tableblocks
