// A boot-page coder over the shared i.MX BCH class: `meta` metadata bytes,
// then 512-byte chunks each followed by its `ecc` ECC bytes (chunk 0's code
// covers the metadata too). The layouts differ in what else they write.
#pragma once
#include <memory>

#include "BCH_ECC_iMX.h"
#include "BadBlockMgr.h"
#include "ImxPageCoder.h"

namespace imxboot {

class ImxBchCoder : public PageCoder {
public:
    static constexpr UL kData = 512;

    // `malloc`: the message of a work buffer the host cannot give (553).
    ImxBchCoder(BadBlockMgr& owner, const char* file, const char* malloc, UL meta, UL ecc)
        : m_owner(owner), m_file(file), m_malloc(malloc), m_meta(meta), m_ecc(ecc) {}

    // The code object, when the scheme has not made it.
    void SetUp() override {
        if (!m_pBchEcc) m_pBchEcc = std::make_unique<BCH_ECC_IMX>(m_owner.m_flashapi_p);
    }
    UL EntriesEnd() const override { return m_meta + kData; }
    const UC* LastCode(const UC* page, UL pageBytes, UL& bytes) const override {
        bytes = m_ecc;
        const UL c = Chunks(pageBytes);
        return page + m_meta + kData + (kData + m_ecc) * (c ? c - 1 : 0);
    }

    static UL Chunks(UL pageBytes) { return pageBytes / 512; }

    // Made by the scheme's constructor with its host interface.
    std::unique_ptr<BCH_ECC_IMX> m_pBchEcc;

protected:
    BadBlockMgr& m_owner;
    const char* m_file;
    const char* m_malloc;
    const UL m_meta, m_ecc;
};

}  // namespace imxboot
