// The Movro block-map sector: signature, sequence, page number, 120 map
// entries, 16 zero bytes and the word-sum checksum, all little-endian.
#pragma once
#include "types.h"

namespace movro {
constexpr u32 kEntriesPerSector = 120;
constexpr u32 kSectorBytes = 512;
// Entry values: a free block, a bad block, a map block; any other value is the
// number of the bad block this block replaces.
constexpr u32 kFree = 0x00FFFFFF, kBad = 0x00FFFFF9, kMapBlock = 0x00FFFFFC;

// The sector of map page `page` into sector[0 .. 511]: entries 120 x page ..
// 120 x page + 119 of the `count` entries of `map`, FF FF FF FF past them.
void BuildMapSector(u8* sector, u32 sequence, u32 page, const u32* map, u32 count);
}  // namespace movro
