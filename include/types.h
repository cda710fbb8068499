// Shared fixed-width types of the algorithm.
// UL/US/UC are exactly 32/16/8 bits; the host's `unsigned long` (64 bits here)
// never stands in for UL.
#pragma once
#include <cstddef>
#include <cstdint>

using UL = std::uint32_t;
using US = std::uint16_t;
using UC = std::uint8_t;

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

static_assert(sizeof(UL) == 4 && sizeof(US) == 2 && sizeof(UC) == 1);

// Sockets handled at once.
constexpr int MAX_SOCKET_NUM = 4;
