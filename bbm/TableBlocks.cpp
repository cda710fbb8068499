#include "TableBlocks.h"

namespace tableblocks {

UL NthGoodFromTop(const BadBlockMgr& scheme, int s, UL n, UL top, UL floor) {
    const BB_LIST_ENTRY* list = scheme.m_BadBlkList_p[s].get();
    const UL listed = list ? scheme.m_BadBlkListed[s] : 0;
    return NthGoodFromTop([list](UL i) { return list[i].block; }, listed, n, top, floor);
}

}  // namespace tableblocks
