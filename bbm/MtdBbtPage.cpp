/*
 * Packs block states into a bad-block table page and reads them back, keeping no state between
 * calls. A block number splits into a table byte (block / 4) and a bit pair inside it, and the
 * Layout function turns that byte into a page offset for MarkBad and Read alike. Writer and reader
 * therefore need the same layout, and a pair rule that matches the code written.
 */
#include "MtdBbtPage.h"

#include <cstring>

namespace MtdBbtPage {

const UC* Signature(int copy) {
    if (copy == COPY_MAIN) return kMainSignature;
    if (copy == COPY_MIRROR) return kMirrorSignature;
    return nullptr;
}

bool IsBad(UC pair, PairRule rule) {
    pair &= 3;
    switch (rule) {
        case PAIR_00: return pair == 0;
        case PAIR_10: return pair == 2;
        case PAIR_NOT_11: return pair != 3;
    }
    return false;
}

Layout Plain() {
    return [](UL n) { return n; };
}

Layout Units(UL data, UL gap) {
    return [data, gap](UL n) -> UL {
        // With (512, 16), byte 511 stays at 511 and byte 512 lands at 528. The sum is taken in 64
        // bits so that a too large offset becomes kNone and does not wrap to a low one; data must
        // not be 0.
        const u64 at = u64(n) + u64(gap) * (n / data);
        return at < kNone ? UL(at) : kNone;
    };
}

bool MarkBad(std::span<UC> page, UL block, const Layout& layout, BadCode code) {
    const UL at = layout(block / 4);
    if (at == kNone || at >= page.size()) return false;
    // Block 6 lies in table byte 1 at shift 4, so BAD_00 turns 0xFF into 0xCF and BAD_10 turns it
    // into 0xEF.
    const unsigned shift = 2 * (block % 4);
    page[at] = UC((page[at] & ~(3u << shift)) | (unsigned(code) << shift));
    return true;
}

bool MarkList(std::span<UC> page, const BB_LIST_ENTRY* list, UL listed, const Layout& layout, BadCode code, UL first,
              UL blocks) {
    bool all = true;
    for (UL i = 0; list && i < listed; ++i) {
        const UL b = list[i].block;
        if (b < first || u64(b) - first >= blocks) continue;
        // MarkBad stands before "&& all" so that later blocks are still written after one had no
        // place.
        all = MarkBad(page, b - first, layout, code) && all;
    }
    return all;
}

bool PutDescriptor(std::span<UC> page, UL at, int copy, UL pad, UC version) {
    const UC* sig = Signature(copy);
    if (!sig || at > page.size() || u64(5) + pad > page.size() - at) return false;
    std::memcpy(&page[at], sig, 4);
    page[at + 4] = version;
    std::memset(&page[at + 5], 0xFF, pad);
    return true;
}

int DescriptorAt(std::span<const UC> page, UL at, UL pad, UC version) {
    if (at > page.size() || u64(5) + pad > page.size() - at) return 0;
    if (page[at + 4] != version) return 0;
    for (UL k = 0; k < pad; ++k)
        if (page[at + 5 + k] != 0xFF) return 0;
    for (int copy : {COPY_MAIN, COPY_MIRROR})
        if (std::memcmp(&page[at], Signature(copy), 4) == 0) return copy;
    return 0;
}

void Read(std::span<const UC> page, const Reader& r, const std::function<void(UL block)>& bad,
          const std::function<void(UL block)>& onOwn) {
    for (UL n = 0; n < r.tableBytes && u64(4) * n < r.blocks; ++n) {
        const UL at = r.layout(n);
        if (at == kNone || at >= page.size()) return;
        const UC v = page[at];
        if (v == 0xFF) continue;
        for (UL j = 0; j < 4; ++j) {
            const u64 rel = u64(4) * n + j;
            // The last byte can hold pairs past the table: with 6 blocks, byte 1 counts only for j
            // = 0 and 1.
            if (rel >= r.blocks || !IsBad(UC(v >> (2 * j)), r.rule)) continue;
            const UL b = UL(r.first + rel);
            if (b == r.own) {
                if (onOwn) onOwn(b);
            } else if (bad) {
                bad(b);
            }
        }
    }
}

}  // namespace MtdBbtPage
