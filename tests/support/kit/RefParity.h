// Reference line/column parities worked one data bit at a time, and bit-serial
// CRC registers, for checking the spare-area codes against their definitions.
#pragma once
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "types.h"

namespace ref {

// A block read as units of unitBytes bytes (1, 2 or 4), each unit's bytes least
// or most significant first. For every data bit: its unit index u and its
// position q in the unit (0 = least significant); its address is u x 8 x
// unitBytes + q.
struct BlockParity {
    int unitBits = 8;
    std::array<int, 32> lp[2]{};  // lp[v][k]: parity of the bits whose unit index has bit k = v
    std::array<int, 5> cp[2]{};   // cp[v][k]: the same for bit k of the position
    std::array<int, 32> ap[2]{};  // ap[v][a]: the same for bit a of the address
    int total = 0;
};
BlockParity blockParity(const u8* data, std::size_t n, int unitBytes, bool bigEndian);

// One code bit named as in the tables of the formats: "LPn" (LP(2k + v) = the
// pair of unit-index bit k), "CPn" (the same for position bit k), "P0.a" /
// "P1.a" (address bit a), "T" (all bits), "0", "1"; a leading "~" complements,
// a leading "!" complements when T is 0.
int bitOf(const BlockParity& p, const std::string& token);
// Code bytes, each given as eight space-separated tokens from bit 7 down.
std::vector<u8> pack(const BlockParity& p, const std::vector<const char*>& bytes);

// n bytes from a seeded generator.
std::vector<u8> randomBytes(std::size_t n, unsigned seed);

// Bit-serial CRC register: width 16 or 32, poly most significant bit first;
// reflected: bits of each byte taken least significant first into a right-
// shifting register (init in that register's form).
u32 crcBitSerial(const u8* data, std::size_t n, unsigned width, u32 poly, u32 init, bool reflected, u32 xorOut);

}  // namespace ref
