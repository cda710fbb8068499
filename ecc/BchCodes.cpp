/*
 * Computes BCH parity for a range of NAND page formats, each in its own namespace, differing in
 * polynomial, correction strength, message length and bit order. Most entry points pass their data
 * through msbStream, lsbStream or mx51 to a shared encoder, which is set up on first use and then
 * only read. SpwtBch13 and the BCH-8 i.MX functions keep a remainder of their own, and one format
 * hands over to BRCM_bch. ImxBch4Page, IceraBch4Ecc and Bch18Ecc1k also handle whole pages,
 * placing parity between the data or in the spare area.
 */
#include "BchCodes.h"

#include <cstring>
#include <span>
#include <vector>

#include "BCH_ECC_iMX.h"
#include "BrcmBch.h"
#include "BchEncoder.h"

namespace {

using ecc::BchEncoder;
using ecc::BitOrder;

constexpr u32 kPoly13 = 0x201B;  // x^13 + x^4 + x^3 + x + 1

// The encoders, built on first use and kept.
const BchEncoder& code(int m, u32 poly, int t) { return *ecc::bchCode(m, poly, t); }
// Any t other than 4 or 8 gets the t = 12 encoder, so callers must pass 4, 8 or 12. The first call
// looks up all three, whichever is asked for.
const BchEncoder& bch13(int t) {
    static const BchEncoder& t4 = code(13, kPoly13, 4);
    static const BchEncoder& t8 = code(13, kPoly13, 8);
    static const BchEncoder& t12 = code(13, kPoly13, 12);
    return t == 4 ? t4 : t == 8 ? t8 : t12;
}

constexpr ecc::ParityLayout kMsb{};
constexpr ecc::ParityLayout kLsb{.highFirst = true, .bits = BitOrder::LsbFirst};

void msbStream(const BchEncoder& c, const u8* data, std::size_t len, u8* out, std::size_t outLen) {
    c.encode(std::span<const u8>(data, len), BitOrder::MsbFirst, std::span<u8>(out, outLen), kMsb);
}
void lsbStream(const BchEncoder& c, const u8* data, std::size_t len, u8* out, std::size_t outLen) {
    c.encode(std::span<const u8>(data, len), BitOrder::LsbFirst, std::span<u8>(out, outLen), kLsb);
}

}  // namespace

namespace BlockGroupBch4 {
void BCH_4bits_m13(const u8* data, u8* output, int length, int outLength) {
    // Negative lengths are refused before the casts to size_t would make them huge. A refused call
    // leaves output untouched, and the caller gets no sign of it.
    static const BchEncoder& c = code(13, 0x2E91, 4);  // x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1
    if (length < 0 || outLength < 0 || std::size_t(length) > c.maxMessageBits() / 8) return;
    msbStream(c, data, std::size_t(length), output, std::size_t(outLength));
}
}  // namespace BlockGroupBch4

namespace Bch4Ecc7 {
int ecc_caculator(const u8* data, int n, u8* parity) {
    // The 52 parity bits leave 4 bits over in the 7 bytes. A length of 0 is accepted; a refused
    // one leaves parity untouched.
    if (n < 0 || n > 520) return -1;
    msbStream(bch13(4), data, std::size_t(n), parity, 7);
    return 0;
}
int CalculateECC(u8* output, const u8* data, int length) { return ecc_caculator(data, length, output); }
}  // namespace Bch4Ecc7

namespace PocketMoryBchEcc {
namespace {
const BchEncoder& pocketMory() {
    // The extra factor x + 1 gives every codeword an even number of ones, and makes the parity 53
    // bits instead of 52, which still fits 7 bytes.
    static const BchEncoder c(ecc::detail::binPolyMul({1, 1}, ecc::bchGenerator(13, kPoly13, 4)));
    return c;
}
}  // namespace
void enc_reg(int length, const u8* data, u8* out) {
    // A negative length is treated as an empty message.
    msbStream(pocketMory(), data, length > 0 ? std::size_t(length) : 0, out, 7);
}
void enc_mult(u8 f, u8* out) { msbStream(pocketMory(), &f, 1, out, 7); }
}  // namespace PocketMoryBchEcc

namespace ImxBch4Page {

// k counts bits and must be a whole number of bytes. Eight bytes of ecc are written although the
// parity fills only six and a half, so the buffer must hold eight.
bool CalcBCH4ECC7(int k, const u8* data, u8* ecc) {
    if (k < 8 || k % 8 || std::size_t(k) > bch13(4).maxMessageBits()) return false;
    lsbStream(bch13(4), data, std::size_t(k / 8), ecc, 8);
    return true;
}

void make_ecc_512_4bit_v31(u8* sector) {
    // The parity goes through a local buffer because its last half byte shares sector[526] with
    // four bits that must survive.
    u8 p[7];
    lsbStream(bch13(4), sector, 520, p, sizeof p);
    std::memcpy(sector + 520, p, 6);
    sector[526] = u8((sector[526] & 0xF0) | (p[6] & 0x0F));
}

namespace {
constexpr std::size_t kRawMax = 8192;
constexpr std::size_t kChunk = 512;
// An odd count: each parity shifts the stream by half a byte, and every second chunk brings it
// back to a byte boundary. Main sizes therefore go in steps of 1024.
constexpr int kParityNibbles = 13;  // 52 bits

// Appends half bytes to a bit stream read from bit 0 of each byte (out cleared).
struct NibbleStream {
    u8* out;
    std::size_t pos = 0;  // in half bytes
    void nibble(unsigned v) {
        // The first half byte goes to the low four bits. Bits are only ORed in, which is why the
        // output must start as zeros.
        out[pos / 2] |= u8((v & 0xF) << (4 * (pos & 1)));
        ++pos;
    }
    void bytes(const u8* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            nibble(p[i]);
            nibble(p[i] >> 4u);
        }
    }
    void parity(const u8* ecc) {
        // Stops after the low half of ecc[6]; its high half is not part of the parity.
        for (int i = 0; i < kParityNibbles; ++i) nibble(ecc[i / 2] >> (4 * (i & 1)));
    }
};

// The stream's length in bytes, 0 for a layout the format leaves open.
std::size_t layoutBytes(std::size_t mainBytes, std::size_t rawBytes, std::size_t marker) {
    const std::size_t n = mainBytes / kChunk;
    if (mainBytes == 0 || mainBytes % 1024 || rawBytes > kRawMax) return 0;
    // 4176 + 52 bits for chunk 0, 4096 + 52 for each further one.
    const std::size_t streamBytes = (8 * kMetaBytes + n * (8 * kChunk + 4 * kParityNibbles)) / 8;
    // For 4096 main bytes the stream is (80 + 8 * 4148) / 8 = 4158 bytes, so a smaller raw page is
    // refused. The marker must be exactly the position computed below.
    if (rawBytes < streamBytes || marker != markerOnSpare(mainBytes)) return 0;
    return streamBytes;
}
}  // namespace

std::size_t markerOnSpare(std::size_t mainBytes) {
    const std::size_t n = mainBytes / kChunk;
    if (mainBytes == 0 || mainBytes % 1024) return 0;
    // The last chunk (odd) starts 4 bits into a byte; the high half of its data
    // byte i lies at bit start + 8i + 4, which is bit 0 of raw byte mainBytes.
    const std::size_t chunkBits = 8 * kChunk + 4 * kParityNibbles;
    const std::size_t start = 8 * kMetaBytes + n * chunkBits - chunkBits;
    if (start + 4 > 8 * mainBytes) return 0;
    // For 4096 main bytes, start is 80 + 7 * 4148 = 29116, so i = (32768 - 4 - 29116) / 8 = 456
    // and the result is 7 * 512 + 456 = 4040.
    const std::size_t i = (8 * mainBytes - 4 - start) / 8;
    // The raw byte also takes the low half of data byte i + 1, so that byte must lie in the same
    // chunk.
    return i + 1 < kChunk ? (n - 1) * kChunk + i : 0;
}

// Builds the raw page in out, which must hold rawBytes and not overlap page; page holds the
// metadata followed by mainBytes of data. On false, out is untouched.
bool packPage(const u8* page, std::size_t mainBytes, std::size_t rawBytes, std::size_t marker, u8* out) {
    const std::size_t n = mainBytes / kChunk, streamBytes = layoutBytes(mainBytes, rawBytes, marker);
    if (!streamBytes) return false;

    const u8* data = page + kMetaBytes;
    u8 first[kMetaBytes + kChunk];
    std::memcpy(first, page, kMetaBytes);
    // Saves the two half bytes that the marker displaces, in place of the page's own first
    // metadata byte. With 0xAB at marker and 0xCD after it, first[0] becomes 0xDA, the very value
    // raw byte mainBytes would have held.
    first[0] = u8((data[marker + 1] << 4) | (data[marker] >> 4));
    std::memcpy(first + kMetaBytes, data, kChunk);

    std::memset(out, 0, streamBytes);
    NibbleStream s{out};
    u8 ecc[8];
    for (std::size_t k = 0; k < n; ++k) {
        const u8* chunk = k ? data + k * kChunk : first;
        const std::size_t len = k ? kChunk : sizeof first;
        if (k + 1 == n) {
            // The part reads the marker nibbles as ones (raw byte mainBytes is 0xFF).
            u8 last[kChunk];
            // There are at least two chunks, so the last one never carries the metadata and 512
            // bytes suffice.
            std::memcpy(last, chunk, kChunk);
            last[marker - k * kChunk] |= 0xF0;
            last[marker - k * kChunk + 1] |= 0x0F;
            CalcBCH4ECC7(int(8 * kChunk), last, ecc);
        } else {
            CalcBCH4ECC7(int(8 * len), chunk, ecc);
        }
        s.bytes(chunk, len);
        s.parity(ecc);
    }
    // Must follow the loop, which has put the real data bits into this byte.
    out[mainBytes] = 0xFF;
    std::memset(out + streamBytes, 0xFF, rawBytes - streamBytes);
    return true;
}

// Reverses packPage into kMetaBytes + mainBytes bytes of out. Parity is skipped without being
// compared with the data.
bool unpackPage(const u8* raw, std::size_t mainBytes, std::size_t rawBytes, std::size_t marker, u8* out) {
    const std::size_t n = mainBytes / kChunk;
    if (!layoutBytes(mainBytes, rawBytes, marker)) return false;
    auto nibble = [raw](std::size_t pos) { return unsigned(raw[pos / 2] >> (4 * (pos & 1))) & 0xFu; };
    std::size_t pos = 0, o = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t len = k ? kChunk : kMetaBytes + kChunk;
        for (std::size_t i = 0; i < len; ++i, pos += 2) out[o++] = u8(nibble(pos) | nibble(pos + 1) << 4);
        pos += kParityNibbles;
    }
    u8* data = out + kMetaBytes;
    // Puts the displaced half bytes back: 0xDA in out[0] returns 0xA to the high half of
    // data[marker] and 0xD to the low half of the next byte. out[0] itself keeps the saved value,
    // not the original metadata.
    data[marker] = u8((data[marker] & 0x0F) | (out[0] << 4));
    data[marker + 1] = u8((data[marker + 1] & 0xF0) | (out[0] >> 4));
    return true;
}

}  // namespace ImxBch4Page

namespace {
// The i.MX51 boot-block form of the codes over GF(2^13).
void mx51(int t, const u8* input, std::size_t len, u8* output, std::size_t outLen) {
    static constexpr ecc::MessageForm kForm{.bits = BitOrder::MsbFirst, .swap16 = true, .invert = true};
    // The padding is 12 bits for t = 4 (52 bits in 8 bytes) and 8 bits for t = 8 (104 in 14).
    // Message and parity lengths are even in both uses, so the 16-bit swaps meet only whole pairs.
    static constexpr ecc::ParityLayout kLayout{.complement = true, .padOnes = true, .words16Le = true};
    bch13(t).encode(std::span<const u8>(input, len), kForm, std::span<u8>(output, outLen), kLayout);
}
}  // namespace

namespace Mx51Bch4Ecc8 {
void ECC_Skip_iMX51_8BYTE(const u8* input, u8* output) { mx51(4, input, 520, output, 8); }
}  // namespace Mx51Bch4Ecc8

namespace Mx51Bch8Ecc14 {
void ECC_Skip_MX51_14BYTE(const u8* input, u8* output) { mx51(8, input, 524, output, 14); }
}  // namespace Mx51Bch8Ecc14

namespace Bch8Ecc512 {
void encode(const u8* data, u8* parity) { msbStream(bch13(8), data, 512, parity, 13); }
}  // namespace Bch8Ecc512

namespace SpwtBch13 {
bool Ecc_13B_BCH(const u8* data, u8* out, int length) {
    // The length must be odd: an even body, swapped in byte pairs, plus three spare bytes. A
    // length of 515 gives a body of 512.
    if (length < 3 || (length - 3) % 2) return false;
    const BchEncoder& c = bch13(8);
    const std::size_t body = std::size_t(length) - 3;
    ecc::BchEncoder::Remainder rem{};
    const std::span<u32> r(rem.data(), c.words());
    c.update(r, std::span<const u8>(data, body), ecc::MessageForm{.bits = BitOrder::LsbFirst, .swap16 = true});
    // The spare bytes enter in reverse order and continue the same remainder, so this update must
    // come after that of the body.
    const u8 spare[3] = {data[body + 2], data[body + 1], data[body]};
    c.update(r, spare, BitOrder::LsbFirst);
    c.pack(r, std::span<u8>(out, 13), {.highFirst = false, .bits = BitOrder::LsbFirst});
    return true;
}
}  // namespace SpwtBch13

namespace ImxBch8Encoder {
int CalcBCH8m3ECC(int maxErrors, int lengthBits, int selector, const u8* data, u8* parity) {
    // Only this one configuration is served; anything else returns -1 with parity untouched. A
    // message too long for the code is not caught here but raises std::length_error in
    // imxBchParity.
    if (maxErrors != 8 || selector != 0 || lengthBits < 0 || lengthBits % 8) return -1;
    const BchEncoder& c = bch13(8);
    ecc::BchEncoder::Remainder rem{};
    imxBchParity(c, std::span<u32>(rem.data(), c.words()), data, std::size_t(lengthBits / 8), parity, 13);
    return 0;
}
void BCH_8bits_m13(const u8* data, u8* ecc, int flag) {
    constexpr int kMeta = 10;
    // With flag 0 the message starts ten bytes before data, so those bytes must belong to the
    // caller's buffer.
    if (flag == 0) CalcBCH8m3ECC(8, 8 * (kMeta + 512), 0, data - kMeta, ecc);
    else CalcBCH8m3ECC(8, 8 * 512, 0, data, ecc);
}
}  // namespace ImxBch8Encoder

namespace Bch12Ecc518 {
void encode(const u8* chunk, u8* parity) { msbStream(bch13(12), chunk, 518, parity, 20); }
}  // namespace Bch12Ecc518

namespace IceraBch4Ecc {
int CalculateParity(const u8* data, u32 length, u8* ecc) {
    static const BchEncoder& c = code(13, 0x25AF, 4);
    constexpr u32 kMaxDataBits = 8191 - 52;
    // The widening to 64 bits keeps a huge length from wrapping past the limit. The longest
    // accepted message is 1016 bytes, the last multiple of 4 within 8139 bits.
    if (length % 4 || u64(length) * 8 > kMaxDataBits) return -1;
    lsbStream(c, data, length, ecc, 8);
    return 0;
}
int Calculate4bitECC(u8* page, u32 mainBytes, u32 pageBytes) {
    constexpr u32 kChunk = 528, kLast = 520;
    const u32 n = pageBytes / kChunk;
    // The last parity must end within the page. With 2048 main and 2112 page bytes there are four
    // chunks, and their parities start at 2056, 2072, 2088 and 2104, the last ending at exactly
    // 2112.
    if (n == 0 || u64(mainBytes) + 8 + 16 * u64(n - 1) + 8 > pageBytes) return -1;
    // The order matters: in that example the last chunk spans bytes 1584 to 2103 and so covers the
    // first three parities, which must be in place before it is encoded. Its shorter length leaves
    // out its own parity.
    for (u32 j = 0; j < n; ++j)
        CalculateParity(page + kChunk * j, j + 1 == n ? kLast : kChunk, page + mainBytes + 8 + 16 * j);
    return 0;
}
}  // namespace IceraBch4Ecc

namespace Bch16Ecc1k {
void ECC_Calculate(const u8* data, u8* parity) {
    static const BchEncoder& c = code(14, 0x7303, 16);  // x^14 + x^13 + x^12 + x^9 + x^8 + x + 1
    msbStream(c, data, 1024, parity, 28);
}
}  // namespace Bch16Ecc1k

namespace Bch18Ecc1k {
void Ecc_bch_1kIn_Out32Byte(const u8* sector, u8* ecc) {
    static const BchEncoder& c = code(14, 0x402B, 18);  // x^14 + x^5 + x^3 + x + 1
    lsbStream(c, sector, kSectorBytes, ecc, kEccBytes);
}
void placeSectors(u8* page, std::size_t sectors, std::size_t pageBytes, const u8* eccs) {
    // From the last sector down, so that no sector is overwritten before it moves.
    for (std::size_t i = sectors; i-- > 0;) {
        // A sector's old and new places can overlap, hence memmove.
        std::memmove(page + kCodedBytes * i, page + kSectorBytes * i, kSectorBytes);
        std::memcpy(page + kCodedBytes * i + kSectorBytes, eccs + kEccBytes * i, kEccBytes);
    }
    // pageBytes must be at least sectors * kCodedBytes, or the subtraction wraps; pageImage checks
    // this before calling.
    std::memset(page + sectors * kCodedBytes, 0xFF, pageBytes - sectors * kCodedBytes);
}
bool pageImage(u8* page, std::size_t sectors, std::size_t pageBytes) {
    if (pageBytes < sectors * kCodedBytes) return false;
    std::vector<u8> eccs(sectors * kEccBytes);
    // All parities are computed while the sectors still lie back to back, before placeSectors
    // moves them.
    for (std::size_t i = 0; i < sectors; ++i)
        Ecc_bch_1kIn_Out32Byte(page + kSectorBytes * i, eccs.data() + kEccBytes * i);
    placeSectors(page, sectors, pageBytes, eccs.data());
    return true;
}
}  // namespace Bch18Ecc1k

namespace BcmReservedBch4 {
// The numbers fit together: 4224 - 4172 = 52 = 13 * 4 parity bits, and 521 + 7 = 528 bytes are
// 4224 bits.
int CalculateECC(const u8* data, u8* ecc) { return BRCM_bch(data, ecc, 13, 4224, 4172, 4, 521, 7); }
}  // namespace BcmReservedBch4
