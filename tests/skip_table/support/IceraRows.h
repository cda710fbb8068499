// Rows and page checks of the ICERA schemes, "BBM ICERA" (0x98) and "BBM
// ICERA 4bit ECC" (0xF0): header pages and bad-block bitmap pages in page 0
// and 1 of the header blocks, worked here from their formats, and their
// spare-area codes checked from the codes' definitions (the 16-bit chunk
// code bit by bit, the BCH chunks as codewords by the reference decoder).
#pragma once
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

constexpr UL kIcera = 0x98, kIcera4bitEcc = 0xF0;

// The rows, in registry order.
void iceraRows(std::vector<SchemeRow>& rows);

namespace icera_ref {
// The layout the settings give (defaults as the scheme has them).
struct Layout {
    UL H = 4, B = 1, N = 4, F = 16;
};
// Physical block of logical l (at or after `from`) when bad blocks are skipped from `from`.
UL skipFrom(const std::set<UL>& bad, UL from, UL l);
// The checksum of the header page: b2 + 256 b0 + 65536 b1 per 4-byte group,
// halves folded by OR, complemented.
u32 checksum(const u8* p, std::size_t n);
// The 16-bit value of a 528-byte chunk from the XOR of its bytes and the
// positions of its bytes of odd weight.
u16 chunk16(const u8* chunk);
// The header page (natural byte order, check fields as in `image`) of
// header block h on a socket with bad blocks `bad`.
std::vector<u8> headerPage(std::vector<u8> image, UL h, UL devBlocks, const std::set<UL>& bad, const Layout& l,
                           bool fifthPointer);
// The bitmap page (check fields 0xFF).
std::vector<u8> bitmapPage(const std::set<UL>& bad, UL mainBytes, UL pageBytes);
// "" when `got` (natural byte order) has `want`'s bytes outside the check
// fields and the check fields of the scheme's code, else the first fault.
std::string pageFault(UL id, const std::vector<u8>& got, const std::vector<u8>& want, UL mainBytes);
}  // namespace icera_ref

}  // namespace testkit
