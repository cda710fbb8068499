/*
 * Builds one 512-byte Movro map sector in place, with the checksum last because it is computed
 * from the filled sector.
 */
#include "MovroMapSector.h"

#include <cstring>

#include "Checksums.h"

namespace movro {
namespace {
void putLe32(u8* p, u32 v) {
    for (int i = 0; i < 4; ++i) p[i] = u8(v >> (8 * i));
}
constexpr u8 kSignature[] = {0x0E, 0xC7, 0xB3, 0x5D};
}  // namespace

void BuildMapSector(u8* sector, u32 sequence, u32 page, const u32* map, u32 count) {
    std::memcpy(sector, kSignature, 4);
    putLe32(sector + 4, sequence);
    putLe32(sector + 8, page);
    for (u32 k = 0; k < kEntriesPerSector; ++k) {
        // Page 2 starts at entry 240; the 64-bit product keeps a large page number from wrapping
        // back into the map.
        const u64 x = u64(kEntriesPerSector) * page + k;
        putLe32(sector + 12 + 4 * k, x < count ? map[x] : 0xFFFFFFFFu);
    }
    std::memset(sector + 492, 0, 16);
    putLe32(sector + 508, calc_checksum(sector));
}
}  // namespace movro
