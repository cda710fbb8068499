/*
 * Fits the nine-byte sector code to the shared encoder: calc_ecc starts from sector bytes, while
 * calc_spare only packs check symbols its caller already has.
 */
#include "Rs9Ecc519.h"

#include <span>

#include "LM_Phapi.h"

namespace Rs9Ecc519 {
namespace {

constexpr const char* kFile = "..\\Rs9Ecc519";

}  // namespace

void sectorEcc(const unsigned char* sector, std::size_t streamBits, unsigned char* ecc) {
    // The byte count rounds up: 4158 bits need 520 bytes, so byte 519 must then be readable too.
    ecc::rsEncoder<kCode>().encode(std::span<const u8>(sector, (streamBits + 7) / 8),
                                   ecc::RsSymbols::bitStream(streamBits, true), std::span<u8>(ecc, kEccBytes),
                                   kPacking);
}

int calc_ecc(const unsigned char* sector, unsigned char* spare) {
    sectorEcc(sector, 8 * kProtectedBytes, spare + 7);
    return 0;
}

int calc_spare(int flag, int n, const unsigned int* parity, unsigned char* sector) {
    if (flag) return 0;
    if (n != 4) {
        // 9n/4 bytes from byte 519 fit the sector only for n = 4.
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: n==4");
        return -1;
    }
    // With n = 4, eight symbols of nine bits fill the nine bytes exactly.
    ecc::rsEncoder<kCode>().pack(std::span<const u32>(parity, 2 * std::size_t(n)),
                                 std::span<u8>(sector + kEccOffset, kEccBytes), kPacking);
    return 0;
}

}  // namespace Rs9Ecc519
