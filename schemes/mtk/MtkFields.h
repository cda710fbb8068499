// Little-endian fields of the MTK pages and tables: the target reads every
// multi-byte field least significant byte first, whatever the host's order.
// A field that does not fit the buffer is neither read nor written.
#pragma once
#include <span>

#include "byteorder.h"
#include "types.h"

namespace mtk {

inline bool Fits(std::span<const u8> buf, std::size_t at, std::size_t bytes) {
    return at <= buf.size() && bytes <= buf.size() - at;
}
inline void PutU16(std::span<u8> buf, std::size_t at, u16 v) {
    if (Fits(buf, at, 2)) bo::store_le16(buf.data() + at, v);
}
inline void PutU32(std::span<u8> buf, std::size_t at, u32 v) {
    if (Fits(buf, at, 4)) bo::store_le32(buf.data() + at, v);
}
inline u16 GetU16(std::span<const u8> buf, std::size_t at) {
    return Fits(buf, at, 2) ? bo::load_le16(buf.data() + at) : 0;
}
inline u32 GetU32(std::span<const u8> buf, std::size_t at) {
    return Fits(buf, at, 4) ? bo::load_le32(buf.data() + at) : 0;
}
}  // namespace mtk
