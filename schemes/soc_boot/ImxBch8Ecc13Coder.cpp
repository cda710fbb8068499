#include "ImxBch8Ecc13Coder.h"

#include <cstring>

#include "HostBuffer.h"

namespace imxboot {

void Bch8Ecc13Coder::BCH8_ECC13_Page(UC* page, UL pageBytes) {
    if (!Fits(pageBytes) || !m_pBchEcc) return;
    FlashProgAPI* api = m_owner.m_flashapi_p;
    HostBuffer work(api, pageBytes), scratch(api, pageBytes);
    if (!work || !scratch) {
        m_owner.Raise(553, __LINE__, m_file, m_malloc);
        return;
    }
    UC* w = work.get();
    std::memcpy(w, page, pageBytes);
    std::memset(scratch.get(), 0, pageBytes);
    for (UL j = 0; j < Chunks(pageBytes); ++j) {
        // Chunk 0 with the metadata in front of its data.
        const UC* data = j == 0 ? w : w + kMeta + kStride * j;
        m_pBchEcc->BCHx_ECCx(data, unsigned(j == 0 ? kMeta + kData : kData), unsigned(kEcc), scratch.get());
        std::memcpy(w + kMeta + kData + kStride * j, scratch.get(), kEcc);
    }
    std::memcpy(page, w, pageBytes);
}

}  // namespace imxboot
