#include "ReedSolomonECC.h"

#include <algorithm>
#include <bit>
#include <span>

namespace {

constexpr ecc::RsPacking kPacking{.highFirst = false};

}  // namespace

void Compute512_ReedSolomon(const unsigned char* data, unsigned char* ecc) {
    ecc::rsEncoder<ReedSolomonECC::kCode>().encode(std::span<const u8>(data, ReedSolomonECC::k),
                                                   ecc::RsSymbols::bytes(), std::span<u8>(ecc, 10), kPacking);
}

BinaryGaloisField::BinaryGaloisField() : m_field(&ecc::rsEncoder<ReedSolomonECC::kCode>().field()) {}

u32 BinaryGaloisField::Multiply(u32 a, u32 b) const {
    // b reduced first (1 * b), so that the shift-and-reduce product stays exact.
    const u32 bm = ecc::gfMulSlow(1, b, 10, kPolynomial);
    return ecc::gfMulSlow(bm, a & 0xFFFF, 10, kPolynomial);
}

u32 BinaryGaloisField::Order(u32 v) { return v > 1 ? u32(std::bit_width(v) - 1) : 0; }

ReedSolomonECC::ReedSolomonECC() {
    const auto g = ecc::rsEncoder<ReedSolomonECC::kCode>().generator();
    std::copy(g.begin(), g.end(), m_g.begin());
}
