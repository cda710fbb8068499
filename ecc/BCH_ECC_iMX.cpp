#include "BCH_ECC_iMX.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>

#include "BchEncoder.h"
#include "dbg.h"

namespace {

constexpr const char* kFile = "..\\BCH_ECC_iMX";

// Default primitive polynomials by field degree 5 .. 15.
constexpr u32 kDefaultPrim[16] = {0,     0,     0,     0,     0,      0x25,   0x43,   0x83,
                                  0x11D, 0x211, 0x409, 0x805, 0x1053, 0x201B, 0x402B, 0x8003};

// A host buffer, returned to the host when it goes out of scope.
class HostBuf {
public:
    HostBuf(FlashProgAPI* host, u32 size) : m_host(host), m_p(host->MemAlloc(size)) {}
    ~HostBuf() {
        if (m_p) m_host->MemFree(m_p);
    }
    HostBuf(const HostBuf&) = delete;
    HostBuf& operator=(const HostBuf&) = delete;
    template <class T>
    T* as() const {
        return static_cast<T*>(m_p);
    }
    explicit operator bool() const { return m_p != nullptr; }

private:
    FlashProgAPI* m_host;
    void* m_p;
};

// The code for (m, t, prim); prim 0 takes the default polynomial of m.
// nullptr unless 5 <= m <= 15, t >= 1, m * t < 2^m - 1 and prim is primitive.
const ecc::BchEncoder* init_bch(int m, int t, u32 prim) {
    if (m < 5 || m > 15 || t < 1 || m * t >= (1 << m) - 1) return nullptr;
    return ecc::bchCode(m, prim ? prim : kDefaultPrim[m], t);
}

// Parity of data (least significant bit of every byte first) into ecc, highest
// power first, each byte filled from bit 0. False when the host has no memory
// for the running remainder.
bool encode_bch_imx(FlashProgAPI* host, const ecc::BchEncoder& code, const u8* data, unsigned len, u8* ecc,
                    unsigned eccBytes) {
    HostBuf rem(host, u32(code.words() * sizeof(u32)));
    if (!rem) {
        dbgprintf("encode_bch(): memory allocation failed.\n");
        return false;
    }
    imxBchParity(code, std::span<u32>(rem.as<u32>(), code.words()), data, len, ecc, eccBytes);
    return true;
}

}  // namespace

void imxBchParity(const ecc::BchEncoder& code, std::span<u32> rem, const u8* data, std::size_t len, u8* ecc,
                  std::size_t eccBytes) {
    if (rem.size() < code.words())
        throw std::length_error("imxBchParity: a remainder of " + std::to_string(rem.size()) +
                                " words; the code needs " + std::to_string(code.words()));
    if (len > code.maxMessageBits() / 8)
        throw std::length_error("imxBchParity: a message of " + std::to_string(len) + " bytes; a codeword takes " +
                                std::to_string(code.maxMessageBits()) + " message bits");
    std::fill(rem.begin(), rem.end(), 0u);
    code.update(rem, std::span<const u8>(data, len), ecc::BitOrder::LsbFirst);
    code.pack(rem, std::span<u8>(ecc, eccBytes), {.highFirst = true, .bits = ecc::BitOrder::LsbFirst});
}

void BCH_ECC_IMX::BCHx_ECCx(const u8* data, unsigned len, unsigned eccBytes, u8* out) {
    HostBuf buf(m_host, (len + 3) & ~3u);
    if (!buf) {
        m_host->ExceptionThrow(553, __LINE__, kFile, "Malloc pDatBigEn failed!.");
        return;
    }
    u8* copy = buf.as<u8>();
    std::memcpy(copy, data, len);
    std::memset(copy + len, 0, ((len + 3) & ~3u) - len);

    const ecc::BchEncoder* code = nullptr;
    if (eccBytes == 26) code = init_bch(13, 16, 0);
    else if (eccBytes == 13) code = init_bch(13, 8, 0);
    if (!code) {
        m_host->ExceptionThrow(553, __LINE__, kFile, "init_bch failed!.");
        return;
    }
    if (!encode_bch_imx(m_host, *code, copy, len, out, eccBytes))
        m_host->ExceptionThrow(553, __LINE__, kFile, "encode_bch failed!.");
}
