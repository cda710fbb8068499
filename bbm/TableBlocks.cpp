/*
 * Finds good blocks by rank in a socket's bad-block list, sizes and fetches the host's work space,
 * and checks finished block maps for collisions. The ranking functions are thin adapters over the
 * header's template, which needs the list in ascending order. The guard takes the mapping as a
 * callback and changes neither map nor selection; its effect is to fail sockets.
 */
#include "TableBlocks.h"

#include <algorithm>
#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "PartitionEngine.h"

namespace tableblocks {

UL NthNotListed(const BadBlockMgr& scheme, int s, UL n, UL from, Toward dir, UL bound) {
    const BB_LIST_ENTRY* list = scheme.m_BadBlkList_p[s].get();
    const UL listed = list ? scheme.m_BadBlkListed[s] : 0;
    // A socket without a list passes a count of 0, so the lambda never dereferences the null
    // pointer.
    return NthNotListed([list](UL i) { return list[i].block; }, listed, n, from, dir, bound);
}

// With top 9 and block 8 listed, rank 0 is 9 and rank 1 is 7.
UL NthGoodFromTop(const BadBlockMgr& scheme, int s, UL n, UL top, UL floor) {
    return NthNotListed(scheme, s, n, top, Toward::Down, floor);
}

u64 GeometryBytes(const BadBlockMgr& scheme, u64 blocks, u64 pages) {
    // The u64 operands carry the whole product in 64 bits. Two blocks of 64 pages plus 3 pages
    // make 131 pages.
    return (blocks * scheme.m_pages_per_blk + pages) * scheme.m_page_sz_bytes;
}

std::span<UC> WorkSpace(BadBlockMgr& scheme, u64 need, US line, const char* file, const char* prefix) {
    UC* space = nullptr;
    const UL size = scheme.m_flashapi_p->WorkSpaceGet(&space);
    if (!space || size < need) {
        // A null prefix is replaced, because building a std::string from a null pointer is
        // undefined.
        const std::string text = std::string(prefix ? prefix : "") + "Work Space not large enough, check Database !!!";
        scheme.Raise(545, line, file, text.c_str());
        // If Raise returns, the caller gets an empty span and must check for it before writing.
        return {};
    }
    return {space, size};
}

u16 GuardTableBlocks(BadBlockMgr& scheme, UL blocks, const std::function<UL(int s, UL logical)>& phys,
                     std::initializer_list<UL> tables) {
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    const u16 active = LM_Phapi::ActiveDUTMaskGet();
    FlashProgAPI* api = scheme.m_flashapi_p;
    auto isTable = [&](UL b) { return std::find(tables.begin(), tables.end(), b) != tables.end(); };
    u16 failed = 0;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(active & (1u << s))) continue;
        std::vector<UL> tablePhys;
        // A table block may be kNone here without harm, since blocks mapped to kNone are skipped
        // before the comparison.
        for (UL t : tables) tablePhys.push_back(phys(s, t));
        const BB_LIST_ENTRY* list = scheme.m_BadBlkList_p[s].get();
        const UL listed = list ? scheme.m_BadBlkListed[s] : 0;
        auto listedBad = [&](UL q) {
            for (UL i = 0; i < listed; ++i)
                if (list[i].block == q) return true;
            return false;
        };
        const int shown = int(BadBlockMgr::SocketNumChange(UL(s) + 1));
        std::vector<UL> owner(scheme.m_dev_blocks, kNone);  // the selected block each physical block takes
        for (UL b = 0; b < blocks; ++b) {
            // Table blocks are left out because they would otherwise match their own landing
            // places.
            if (isTable(b) || !api->BlockEnableGet(1, b)) continue;
            const UL q = phys(s, b);
            if (q == kNone) continue;
            const char* fmt = nullptr;
            // The range test must come first: owner has one entry per device block and is indexed
            // with q further down.
            if (q >= scheme.m_dev_blocks) fmt = "Block %u lands beyond the device (block %u) on DUT%d\n";
            else if (std::find(tablePhys.begin(), tablePhys.end(), q) != tablePhys.end())
                fmt = "Block %u lands on the table block %u on DUT%d\n";
            else if (listedBad(q)) fmt = "Block %u lands on the bad block %u on DUT%d\n";
            else if (owner[q] != kNone) {
                // Handled apart from the other cases because its message takes a fourth value. If
                // blocks 5 and 9 both map to 12, the failure is reported for 9 and names 5.
                scheme.FailSocketf(s, "Block %u lands on the block %u that block %u takes on DUT%d\n", b, q, owner[q],
                                   shown);
                failed = u16(failed | (1u << s));
                break;
            }
            if (!fmt) {
                owner[q] = b;
                continue;
            }
            scheme.FailSocketf(s, fmt, b, q, shown);
            failed = u16(failed | (1u << s));
            break;
        }
    }
    // One bit per socket: sockets 0 and 2 failing give 5.
    return failed;
}

}  // namespace tableblocks
