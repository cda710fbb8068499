#include "ImxBch16Coder.h"

#include <cstring>

namespace imxboot {

namespace {
// A later chunk of 512 bytes 0xFF codes to these 26 bytes.
constexpr UC kAllOnes26[26] = {0xA6, 0x14, 0x08, 0x76, 0xEE, 0xFE, 0x20, 0x10, 0x9F, 0xA3, 0xC5, 0x06, 0x6D,
                               0xDB, 0xF4, 0x51, 0xBF, 0x38, 0x65, 0xF8, 0xD8, 0xC2, 0x87, 0xFB, 0xF1, 0x8B};
}  // namespace

bool Bch16Coder::KnownAnswer() {
    SetUp();
    UC chunk[kData], ecc[kEcc] = {};
    std::memset(chunk, 0xFF, sizeof chunk);
    m_pBchEcc->BCHx_ECCx(chunk, kData, kEcc, ecc);
    return std::memcmp(ecc, kAllOnes26, kEcc) == 0;
}

bool Bch16Coder::Fits(UL pageBytes) const {
    const UL c = Chunks(pageBytes);
    return c > 0 && pageBytes <= kWork && kMeta + kStride * c + kTail <= pageBytes;
}

void Bch16Coder::BCH16_ECC26_Page(UC* page, UL pageBytes) {
    if (!Fits(pageBytes)) return;  // Initialize refuses such pages
    SetUp();
    FlashProgAPI* api = m_owner.m_flashapi_p;
    UC* work = static_cast<UC*>(api->MemAlloc(kWork));
    if (!work) {
        m_owner.Raise(553, __LINE__, m_file, m_malloc);
        return;
    }
    struct Release {
        FlashProgAPI* api;
        UC* p;
        ~Release() { api->MemFree(p); }
    } release{api, work};
    std::memcpy(work, page, pageBytes);
    // Chunk 0 with its metadata, behind 6 zero bytes (leading zeros leave the parity as it is).
    UC first[6 + kMeta + kData] = {};
    std::memcpy(first + 6, work, kMeta + kData);
    m_pBchEcc->BCHx_ECCx(first, sizeof first, kEcc, work + kMeta + kData);
    const UL c = Chunks(pageBytes);
    for (UL j = 1; j < c; ++j)
        m_pBchEcc->BCHx_ECCx(work + kMeta + kStride * j, kData, kEcc, work + kMeta + kData + kStride * j);
    std::memset(work + kMeta + kStride * c, 0, kTail);
    std::memcpy(page, work, pageBytes);
}

}  // namespace imxboot
