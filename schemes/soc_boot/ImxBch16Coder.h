// BCH-16 boot pages of the i.MX6 boot area: 10 metadata bytes, chunk j's 512
// data bytes at 10 + 538j with its 26 ECC bytes at 522 + 538j (chunk 0's code
// covers the metadata too), then 6 zero bytes. The code is the controller's
// binary BCH (t = 16 over GF(2^13)) of BCH_ECC_IMX; each page is coded in an
// 8192-byte work buffer taken from the host.
#pragma once
#include "ImxBchCoder.h"

namespace imxboot {

class Bch16Coder : public ImxBchCoder {
public:
    static constexpr UL kMeta = 10, kEcc = 26, kStride = kData + kEcc, kTail = 6, kWork = 8192;

    Bch16Coder(BadBlockMgr& owner, const char* file, const char* malloc)
        : ImxBchCoder(owner, file, malloc, kMeta, kEcc) {}

    bool KnownAnswer() override;
    bool Fits(UL pageBytes) const override;
    void EncodePage(UC* page, UL pageBytes) override { BCH16_ECC26_Page(page, pageBytes); }

    // Rewrites every ECC field of the raw page and the 6 zero bytes after the last.
    void BCH16_ECC26_Page(UC* page, UL pageBytes);
};

}  // namespace imxboot
