// BCH-8 behind 12 metadata bytes, coded by the shared i.MX BCH class: chunk
// j's 512 data bytes at 12 + 525j, its 13 ECC bytes at 524 + 525j; chunk 0's
// code covers the metadata too. Bytes after the last ECC field stay as they
// are. Each page is coded in two host work buffers (a copy and the ECC
// scratch).
#pragma once
#include "ImxBchCoder.h"

namespace imxboot {

class Bch8Ecc13Coder : public ImxBchCoder {
public:
    static constexpr UL kMeta = 12, kEcc = 13, kStride = kData + kEcc;

    Bch8Ecc13Coder(BadBlockMgr& owner, const char* file, const char* malloc)
        : ImxBchCoder(owner, file, malloc, kMeta, kEcc) {}

    bool KnownAnswer() override { return true; }  // this code has no self-check
    bool Fits(UL pageBytes) const override {
        return pageBytes >= 512 && kMeta + kStride * Chunks(pageBytes) <= pageBytes;
    }
    void EncodePage(UC* page, UL pageBytes) override { BCH8_ECC13_Page(page, pageBytes); }

    // Rewrites every ECC field of the raw page.
    void BCH8_ECC13_Page(UC* page, UL pageBytes);
};

}  // namespace imxboot
