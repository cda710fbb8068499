/*
 * Works out parities and CRCs straight from their definitions, one bit at a time. blockParity
 * gathers the parity sums of a block, bitOf picks one of them by its token, and pack joins eight
 * such bits into each code byte. randomBytes and crcBitSerial stand apart and keep no state
 * between calls.
 */
#include "RefParity.h"

#include <random>
#include <sstream>
#include <stdexcept>

namespace ref {

BlockParity blockParity(const u8* data, std::size_t n, int unitBytes, bool bigEndian) {
    BlockParity p;
    p.unitBits = 8 * unitBytes;
    for (std::size_t i = 0; i < n; ++i)
        for (int j = 0; j < 8; ++j) {
            if (!((data[i] >> j) & 1)) continue;
            const u32 u = u32(i / unsigned(unitBytes));
            const int byteInUnit = int(i % unsigned(unitBytes));
            // Two-byte units, big-endian, byte 5, bit 3: u = 2, the byte is the unit's last and so
            // least significant, q = 3 and a = 2 * 16 + 3 = 35.
            const u32 q = u32(j + 8 * (bigEndian ? unitBytes - 1 - byteInUnit : byteInUnit));
            const u32 a = u * u32(p.unitBits) + q;
            p.total ^= 1;
            // A set bit flips exactly one of the two sums for every k, so lp[0][k] ^ lp[1][k]
            // equals total.
            for (int k = 0; k < 32; ++k) p.lp[(u >> k) & 1][k] ^= 1;
            for (int k = 0; k < 5; ++k) p.cp[(q >> k) & 1][k] ^= 1;
            for (int k = 0; k < 32; ++k) p.ap[(a >> k) & 1][k] ^= 1;
        }
    return p;
}

int bitOf(const BlockParity& p, const std::string& token) {
    // Prefixes recurse on the rest of the token, so they can be stacked.
    if (token[0] == '~') return 1 ^ bitOf(p, token.substr(1));
    if (token[0] == '!') return (p.total ? 0 : 1) ^ bitOf(p, token.substr(1));
    if (token == "0") return 0;
    if (token == "1") return 1;
    if (token == "T") return p.total;
    if (token.rfind("LP", 0) == 0) {
        // The low bit picks the half and the rest the index: LP5 is lp[1][2].
        const int n = std::stoi(token.substr(2));
        return p.lp[n & 1][std::size_t(n >> 1)];
    }
    if (token.rfind("CP", 0) == 0) {
        const int n = std::stoi(token.substr(2));
        return p.cp[n & 1][std::size_t(n >> 1)];
    }
    if (token.size() > 3 && token[0] == 'P' && token[2] == '.')
        return p.ap[token[1] - '0'][std::size_t(std::stoi(token.substr(3)))];
    throw std::invalid_argument("unknown code bit " + token);
}

std::vector<u8> pack(const BlockParity& p, const std::vector<const char*>& bytes) {
    std::vector<u8> out;
    for (const char* spec : bytes) {
        std::istringstream in(spec);
        std::string tok;
        int v = 0, count = 0;
        while (in >> tok) {
            v = v << 1 | bitOf(p, tok);
            ++count;
        }
        if (count != 8) throw std::invalid_argument(std::string("not eight bits: ") + spec);
        out.push_back(u8(v));
    }
    return out;
}

std::vector<u8> randomBytes(std::size_t n, unsigned seed) {
    // The standard fixes this generator's output, so a seed gives the same bytes everywhere.
    std::mt19937 rng(seed);
    std::vector<u8> b(n);
    for (auto& v : b) v = u8(rng());
    return b;
}

u32 crcBitSerial(const u8* data, std::size_t n, unsigned width, u32 poly, u32 init, bool reflected, u32 xorOut) {
    // Shifting a 32-bit 1 by 32 is undefined, hence the separate case.
    const u32 mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    u32 rpoly = 0;
    // The right-shifting register needs the polynomial mirrored: 0x8005 at width 16 becomes
    // 0xA001.
    for (unsigned i = 0; i < width; ++i) rpoly |= ((poly >> i) & 1) << (width - 1 - i);
    u32 reg = init;
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            if (reflected) {
                const u32 in = (data[i] >> b) & 1;
                reg = ((reg ^ in) & 1) ? (reg >> 1) ^ rpoly : reg >> 1;
            } else {
                const u32 in = (data[i] >> (7 - b)) & 1;
                const u32 top = ((reg >> (width - 1)) & 1) ^ in;
                reg = (reg << 1) & mask;
                if (top) reg ^= poly;
            }
        }
    return (reg ^ xorOut) & mask;
}

}  // namespace ref
