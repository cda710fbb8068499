// Explicit byte-order helpers. Every multi-byte value that reaches a part,
// an image or a register view goes through one of these.
#pragma once
#include "types.h"

namespace bo {

// Builds and splits 16-, 32- and 64-bit values byte by byte with shifts, so results do not depend
// on the processor's own byte order and pointers need no alignment. The be forms keep the most
// significant byte at the lowest address, the le forms the least significant. Nothing checks
// pointer or length: the caller provides 2, 4 or 8 bytes.
constexpr u16 bswap16(u16 v) { return static_cast<u16>((v >> 8) | (v << 8)); }
constexpr u32 bswap32(u32 v) { return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24); }

inline u16 load_be16(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    return static_cast<u16>((b[0] << 8) | b[1]);
}
inline u32 load_be32(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    // Each byte is widened to u32 first; as a signed int, a byte of 0x80 or more would overflow
    // when shifted by 24.
    return (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | u32(b[3]);
}
inline u16 load_le16(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    return static_cast<u16>(b[0] | (b[1] << 8));
}
inline u32 load_le32(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    return u32(b[0]) | (u32(b[1]) << 8) | (u32(b[2]) << 16) | (u32(b[3]) << 24);
}
inline u64 load_be64(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    // The high word is widened before the shift, since shifting a u32 by 32 is undefined.
    return (u64(load_be32(b)) << 32) | load_be32(b + 4);
}
inline u64 load_le64(const void* p) {
    const u8* b = static_cast<const u8*>(p);
    return (u64(load_le32(b + 4)) << 32) | load_le32(b);
}

inline void store_be16(void* p, u16 v) {
    u8* b = static_cast<u8*>(p);
    b[0] = u8(v >> 8);
    b[1] = u8(v);
}
inline void store_be32(void* p, u32 v) {
    u8* b = static_cast<u8*>(p);
    b[0] = u8(v >> 24);
    b[1] = u8(v >> 16);
    b[2] = u8(v >> 8);
    b[3] = u8(v);
}
inline void store_le16(void* p, u16 v) {
    u8* b = static_cast<u8*>(p);
    b[0] = u8(v);
    b[1] = u8(v >> 8);
}
inline void store_le32(void* p, u32 v) {
    u8* b = static_cast<u8*>(p);
    b[0] = u8(v);
    b[1] = u8(v >> 8);
    b[2] = u8(v >> 16);
    b[3] = u8(v >> 24);
}
inline void store_be64(void* p, u64 v) {
    // High word first: 0x0102030405060708 is stored as 01 02 03 04, then 05 06 07 08.
    store_be32(p, u32(v >> 32));
    store_be32(static_cast<u8*>(p) + 4, u32(v));
}
inline void store_le64(void* p, u64 v) {
    store_le32(p, u32(v));
    store_le32(static_cast<u8*>(p) + 4, u32(v >> 32));
}

}  // namespace bo
