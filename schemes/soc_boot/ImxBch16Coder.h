// BCH-16 boot pages of the i.MX6 boot area: 10 metadata bytes, chunk j's 512
// data bytes at 10 + 538j with its 26 ECC bytes at 522 + 538j (chunk 0's code
// covers the metadata too), then 6 zero bytes. The code is the controller's
// binary BCH (t = 16 over GF(2^13)) of BCH_ECC_IMX; each page is coded in an
// 8192-byte work buffer taken from the host.
#pragma once
#include <memory>

#include "BCH_ECC_iMX.h"
#include "ImxBootArea.h"

namespace imxboot {

class Bch16Coder : public PageCoder {
public:
    static constexpr UL kMeta = 10, kData = 512, kEcc = 26, kStride = kData + kEcc, kTail = 6, kWork = 8192;

    // `malloc`: the message of a work buffer the host cannot give (553).
    Bch16Coder(BadBlockMgr& owner, const char* file, const char* malloc);

    // The code object, when the scheme has not made it.
    void SetUp() override;
    bool KnownAnswer() override;
    bool Fits(UL pageBytes) const override;
    UL EntriesEnd() const override { return kMeta + kData; }
    void EncodePage(UC* page, UL pageBytes) override { BCH16_ECC26_Page(page, pageBytes); }
    const UC* LastCode(const UC* page, UL pageBytes, UL& bytes) const override;

    static UL Chunks(UL pageBytes) { return pageBytes / 512; }
    // Rewrites every ECC field of the raw page and the 6 zero bytes after the last.
    void BCH16_ECC26_Page(UC* page, UL pageBytes);

    // Made by the scheme's constructor with its host interface.
    std::unique_ptr<BCH_ECC_IMX> m_pBchEcc;

private:
    BadBlockMgr& m_owner;
    const char* m_file;
    const char* m_malloc;
};

}  // namespace imxboot
