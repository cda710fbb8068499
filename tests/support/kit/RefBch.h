// Reference binary BCH checking for tests, written apart from the codecs under
// test: syndromes of a received word and a plain Berlekamp-Massey decoder with a
// Chien search.
#pragma once
#include <optional>
#include <vector>

#include "types.h"

namespace refbch {

// GF(2^m) from the field polynomial (x^m bit included), tables by repeated
// multiplication by x.
struct Field {
    Field(int m, u32 poly);
    u32 mul(u32 a, u32 b) const;
    u32 inv(u32 a) const;
    u32 alphaPow(u64 e) const { return exp[e % n]; }
    int m;
    u32 n;
    std::vector<u32> exp, log;
};

// Received word: bits[i] = coefficient of x^i.
using Word = std::vector<u8>;

// r(alpha^j) for j = 1 .. count.
std::vector<u32> syndromes(const Field& f, const Word& bits, int count);
// True when the first 2t syndromes are zero.
bool isCodeword(const Field& f, const Word& bits, int t);
// Positions of at most t bit errors, ascending; nullopt when decoding fails.
std::optional<std::vector<std::size_t>> locateErrors(const Field& f, const Word& bits, int t);
// The received word of `n` data bytes followed by the first `parityBits` bits
// of `parity`, every byte from bit 7, the first bit the highest power.
Word msbFirstWord(const u8* data, std::size_t n, const u8* parity, std::size_t parityBits);
// A codeword of a code whose generator is (x + 1) times the t-error BCH
// generator: the word vanishes at 1 (even weight) and at alpha^1 .. alpha^2t.
bool isEvenCodeword(const Field& f, const Word& bits, int t);
// Binary polynomial (bit j = coefficient of x^j) evaluated at alpha^e.
u32 evalAt(const Field& f, const std::vector<int>& coeffs, u64 e);

}  // namespace refbch
