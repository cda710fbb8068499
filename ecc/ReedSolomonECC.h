// Ten-byte Reed-Solomon sector code over GF(2^10) (x^10 + x^3 + 1, roots alpha^1 ..
// alpha^8): 512 data bytes, one symbol each, data byte 0 the highest coefficient;
// the eight check symbols from x^0 up, each from bit 0, into ten bytes filled from
// bit 0, nothing inverted.
#pragma once
#include <array>

#include "GaloisField.h"
#include "RsEncoder.h"
#include "types.h"

// The ten check bytes of data[0 .. 511] into ecc[0 .. 9].
void Compute512_ReedSolomon(const unsigned char* data, unsigned char* ecc);

// GF(2^10) with the primitive polynomial 0x409 and alpha = x.
class BinaryGaloisField {
public:
    static constexpr u32 kPolynomial = 0x409;
    static constexpr u32 kAlpha = 2;
    static constexpr u32 kFieldSize = 1024;

    BinaryGaloisField();

    // a * b, a taken in its bits 0 to 15, reduced modulo the polynomial.
    u32 Multiply(u32 a, u32 b) const;
    // alpha^(i mod 1023).
    u32 AlphaFromIndex(u32 i) const { return m_field->exp(i); }
    // Index of the highest set bit of v; 0 for v = 0 or 1.
    static u32 Order(u32 v);

private:
    const ecc::GaloisField* m_field;
};

// The code's parameters and generator g(x) = g[0] + g[1] x + ... + g[8] x^8.
class ReedSolomonECC {
public:
    static constexpr ecc::RsCode kCode{10, BinaryGaloisField::kPolynomial, 1, 8};
    static constexpr int n = 520;
    static constexpr int k = 512;
    static constexpr int t = 4;

    ReedSolomonECC();

    const std::array<u32, 2 * t + 1>& Generator() const { return m_g; }
    const BinaryGaloisField& Field() const { return m_field; }
    // The ten check bytes of one sector's data[0 .. 511] into check[0 .. 9].
    void Encode(const unsigned char* data, unsigned char* check) const { Compute512_ReedSolomon(data, check); }

private:
    std::array<u32, 2 * t + 1> m_g{};
    BinaryGaloisField m_field;
};
