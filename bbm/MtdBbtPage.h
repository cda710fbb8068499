// The flash bad-block table page: two bits per block (11 good), the main
// signature "Bbt0" and its mirror "1tbB" with a version byte. Pure functions
// over a page's bytes; each scheme gives its layout (where table byte n lies
// in the page), its bad code and its reader's pair rule.
#pragma once
#include <functional>
#include <span>

#include "BadBlockMgr.h"

namespace MtdBbtPage {
constexpr UL kNone = 0xFFFFFFFFu;
constexpr UC kVersion = 0x01;
enum Copy : int { COPY_MAIN = 1, COPY_MIRROR = 2 };
inline constexpr UC kMainSignature[4] = {0x42, 0x62, 0x74, 0x30};    // "Bbt0"
inline constexpr UC kMirrorSignature[4] = {0x31, 0x74, 0x62, 0x42};  // "1tbB"
// The signature of a copy; nullptr for any other value.
const UC* Signature(int copy);

// How a bad block is written: both bits of its pair cleared (00), or only
// the lower one (10).
enum BadCode : UC { BAD_00 = 0x0, BAD_10 = 0x2 };
// Which pairs the reader takes for bad.
enum PairRule { PAIR_00, PAIR_10, PAIR_NOT_11 };
bool IsBad(UC pair, PairRule rule);

// Where table byte n lies in the page (a byte offset), kNone where the
// layout has no place for it.
using Layout = std::function<UL(UL n)>;
// Table byte n at page byte n.
Layout Plain();
// Units of `data` table bytes each followed by `gap` other bytes: table byte
// n at n + gap * (n / data). 528-byte sectors are (512, 16), 540-byte units
// (512, 28).
Layout Units(UL data, UL gap);

// Clears the pair of `block` (relative to the table's first block): false,
// with nothing written, when its table byte has no place in the page.
bool MarkBad(std::span<UC> page, UL block, const Layout& layout, BadCode code = BAD_00);
// Clears the pairs of every listed block in [first, first + blocks), in
// list order. False when one of them had no place (the others are written).
bool MarkList(std::span<UC> page, const BB_LIST_ENTRY* list, UL listed, const Layout& layout, BadCode code = BAD_00,
              UL first = 0, UL blocks = kNone);

// The descriptor at page byte `at`: the copy's signature, the version, then
// `pad` bytes of 0xFF. False, with nothing written, when it does not fit.
bool PutDescriptor(std::span<UC> page, UL at, int copy, UL pad = 0, UC version = kVersion);
// The copy (COPY_MAIN or COPY_MIRROR) whose exact descriptor lies at `at`,
// else 0.
int DescriptorAt(std::span<const UC> page, UL at, UL pad = 0, UC version = kVersion);

// The reader: table bytes n = 0, 1, ... while n is below `tableBytes` and 4n
// below `blocks`, each at its layout place (the walk ends at the first place
// outside the page); 0xFF bytes are skipped. Every pair the rule takes for
// bad names block first + 4n + j, reported through `bad` for blocks below
// first + blocks; the table's own block (`own`) goes to `onOwn` instead.
struct Reader {
    Layout layout;
    UL tableBytes = 0;
    UL blocks = 0;
    UL first = 0;
    PairRule rule = PAIR_00;
    UL own = kNone;
};
void Read(std::span<const UC> page, const Reader& r, const std::function<void(UL block)>& bad,
          const std::function<void(UL block)>& onOwn = {});
}  // namespace MtdBbtPage
