// What the tests of the "Bbt0"/"1tbB" skip schemes check their pages
// against, worked out apart from the code under test: the BCH-18 sector code
// through the reference decoder, the ECC of an erased sector as a worked
// vector, and the bit map of a socket's bad blocks; and two helpers of their
// harness tests.
#pragma once
#include <set>
#include <vector>

#include "RefBch.h"
#include "SchemeHarness.h"
#include "types.h"

namespace bbtref {

// GF(2^14) of x^14 + x^5 + x^3 + x + 1.
inline const refbch::Field& gf14() {
    static const refbch::Field f(14, 0x402B);
    return f;
}

// True when 1024 sector bytes and their 32 ECC bytes form a codeword of the
// t = 18 code: codeword entry i (the sector's bits from bit 0 of byte 0, then
// the 252 parity bits likewise) is the coefficient of x^(8443 - i); the four
// bits after the parity must be 0.
inline bool IsBch18Codeword(const u8* sector, const u8* ecc) {
    refbch::Word w(8444, 0);
    for (std::size_t i = 0; i < 8192; ++i) w[8443 - i] = u8((sector[i / 8] >> (i % 8)) & 1);
    for (std::size_t j = 0; j < 252; ++j) w[8443 - 8192 - j] = u8((ecc[j / 8] >> (j % 8)) & 1);
    return (ecc[31] & 0xF0) == 0 && refbch::isCodeword(gf14(), w, 18);
}

// The ECC bytes of an erased (all 0xFF) sector, ECC byte 0 first.
inline const std::vector<u8>& ErasedEcc() {
    static const std::vector<u8> v{0x4e, 0x58, 0x0c, 0x7d, 0x69, 0x8f, 0x04, 0x46, 0x3c, 0x7c, 0xc2,
                                   0x8e, 0x2a, 0x3e, 0xe1, 0xba, 0xef, 0x92, 0xdd, 0xec, 0xe5, 0x65,
                                   0x8c, 0xc8, 0x8e, 0xf1, 0x65, 0xc0, 0x03, 0x33, 0xd9, 0x00};
    return v;
}

// `bytes` bytes of 0xFF with the pair of every block of `bad` cleared (block
// b in byte b / 4, bits 2 (b mod 4) and up).
inline std::vector<u8> BitMap(const std::set<UL>& bad, std::size_t bytes) {
    std::vector<u8> m(bytes, 0xFF);
    for (UL b : bad) m[b / 4] = u8(m[b / 4] & ~(3u << (2 * (b % 4))));
    return m;
}

// An uncoded two-sector page (2112 bytes) in the coded layout: sector 0 at 0,
// its ECC at 1024, sector 1 at 1056, its ECC at 2080.
inline std::vector<u8> Sectors(const std::vector<u8>& s0, const std::vector<u8>& e0, const std::vector<u8>& s1,
                               const std::vector<u8>& e1) {
    std::vector<u8> p;
    p.insert(p.end(), s0.begin(), s0.end());
    p.insert(p.end(), e0.begin(), e0.end());
    p.insert(p.end(), s1.begin(), s1.end());
    p.insert(p.end(), e1.begin(), e1.end());
    return p;
}

// Bad sets of the four sockets.
inline testkit::BadSets Sets(std::set<UL> a, std::set<UL> b = std::set<UL>(), std::set<UL> c = std::set<UL>(),
                             std::set<UL> d = std::set<UL>()) {
    return {a, b, c, d};
}

// Page `page` of logical block `logical` as the program walk handed it to socket s.
inline const testkit::PageSource* Handed(const testkit::Layout& L, int s, UL logical, UL page) {
    for (auto& [phys, writes] : L.phys[s])
        for (auto& w : writes)
            if (w.logical == logical) return &w.pages[page];
    return nullptr;
}

}  // namespace bbtref
