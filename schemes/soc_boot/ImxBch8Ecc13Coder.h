// BCH-8 behind 12 metadata bytes, coded by the shared i.MX BCH class: chunk
// j's 512 data bytes at 12 + 525j, its 13 ECC bytes at 524 + 525j; chunk 0's
// code covers the metadata too. Bytes after the last ECC field stay as they
// are. Each page is coded in two host work buffers (a copy and the ECC
// scratch).
#pragma once
#include <memory>

#include "BCH_ECC_iMX.h"
#include "ImxBootArea.h"

namespace imxboot {

class Bch8Ecc13Coder : public PageCoder {
public:
    static constexpr UL kMeta = 12, kData = 512, kEcc = 13, kStride = kData + kEcc;

    // `mallocText` is raised (553) when the host has no work buffer.
    Bch8Ecc13Coder(BadBlockMgr& owner, const char* file, const char* mallocText)
        : m_owner(owner), m_file(file), m_mallocText(mallocText) {}

    bool KnownAnswer() override { return true; }  // this code has no self-check
    bool Fits(UL pageBytes) const override { return pageBytes >= 512 && kMeta + kStride * Chunks(pageBytes) <= pageBytes; }
    UL EntriesEnd() const override { return kMeta + kData; }
    void EncodePage(UC* page, UL pageBytes) override { BCH8_ECC13_Page(page, pageBytes); }
    const UC* LastCode(const UC* page, UL pageBytes, UL& bytes) const override;

    static UL Chunks(UL pageBytes) { return pageBytes / 512; }
    // Rewrites every ECC field of the raw page.
    void BCH8_ECC13_Page(UC* page, UL pageBytes);

    // Made with the scheme's host interface by the scheme's constructor.
    std::unique_ptr<BCH_ECC_IMX> m_pBchEcc;

private:
    BadBlockMgr& m_owner;
    const char* m_file;
    const char* m_mallocText;
};

}  // namespace imxboot
