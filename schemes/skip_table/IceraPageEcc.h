// The two spare-area codes of the ICERA header and bitmap pages, applied to a
// whole page in its natural byte order (a 16-bit part's page is swapped by the
// caller before and after): chunks of 528 bytes from page byte 0, as many as
// the page holds, the check bytes of chunk j at main + 8 + 16j. The last chunk
// reaches into the spare area over the earlier chunks' check bytes, so chunks
// are coded, and checked, in order, each chunk's check bytes in place before
// the next chunk is computed.
#pragma once
#include "types.h"

namespace icera_page {

enum class Code {
    Chunk16,  // mphalnand_ECCCalculate over 528 bytes, its own 2 check bytes zeroed, little-endian
    Bch4,     // Calculate4bitECC: 528 bytes, the last chunk 520, 8 check bytes
};

constexpr UL kChunkBytes = 528;

// Chunks of a page of `pageBytes` bytes.
inline UL Chunks(UL pageBytes) { return pageBytes / kChunkBytes; }
// True when the page holds at least one chunk and every check field of the code.
bool Fits(Code code, UL mainBytes, UL pageBytes);

// Stores the check bytes of every chunk, in chunk order; nothing when the
// code does not fit the page.
void Set(Code code, UC* page, UL mainBytes, UL pageBytes);

// The first chunk whose stored check bytes disagree with the computed ones.
struct Mismatch {
    int chunk = -1;               // -1: the page is accepted
    UL stored = 0, computed = 0;  // Chunk16: the 16-bit values
};
// Checks the page in chunk order as the writer coded it, leaving each
// chunk's computed check bytes in place before the next chunk (an accepted
// page is left as it was). Bch4 keeps the spare area as read in `spareCopy`
// (pageBytes - mainBytes bytes) to compare with. A page the code does not
// fit, or Bch4 without the copy, is refused (chunk 0).
Mismatch Check(Code code, UC* page, UL mainBytes, UL pageBytes, UC* spareCopy = nullptr);

}  // namespace icera_page
