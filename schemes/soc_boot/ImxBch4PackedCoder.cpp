#include "ImxBch4PackedCoder.h"

#include <cstring>
#include <utility>

#include "BchCodes.h"

namespace imxboot {

UL Bch4PackedCoder::MarkerOffset() const { return UL(ImxBch4Page::markerOnSpare(m_owner.m_mainarea_sz_bytes)); }

bool Bch4PackedCoder::Fits(UL pageBytes) const {
    const UL M = m_owner.m_mainarea_sz_bytes;
    if (M == 0 || M % 1024 != 0 || pageBytes > kWork) return false;
    // 4176 + 52 bits for chunk 0, 4096 + 52 for each further one.
    return (8 * kMeta + (M / 512) * (4096 + 52)) / 8 <= pageBytes;
}

const UC* Bch4PackedCoder::LastCode(const UC* page, UL /*pageBytes*/, UL& bytes) const {
    // The 52 bits end the stream; the last chunk is odd, so they start at bit 4.
    const UL M = m_owner.m_mainarea_sz_bytes;
    bytes = 7;
    return page + (8 * kMeta + (M / 512) * (4096 + 52)) / 8 - 7;
}

void Bch4PackedCoder::Gen_Ecc_Page(UC* page, UL pageBytes) {
    FlashProgAPI* api = m_owner.m_flashapi_p;
    UC* src = static_cast<UC*>(api->MemAlloc(kWork));
    UC* raw = static_cast<UC*>(api->MemAlloc(kWork));
    struct Release {
        FlashProgAPI* api;
        UC* a;
        UC* b;
        ~Release() {
            if (a) api->MemFree(a);
            if (b) api->MemFree(b);
        }
    } release{api, src, raw};
    if (!src || !raw) {
        m_owner.Raise(553, __LINE__, m_file, "malloc rawBuffer failed.\n");
        return;
    }
    const UL M = m_owner.m_mainarea_sz_bytes;
    std::memcpy(src, page, kMeta + M);
    if (!ImxBch4Page::packPage(src, M, pageBytes, m_marker, raw)) {
        // Initialize refuses every layout the packing cannot take.
        m_owner.Raise(553, __LINE__, m_file, "The page geometry or marker offset cannot be packed.");
        return;
    }
    std::memcpy(page, raw, pageBytes);
}

const UC* Bch4PackedCoder::ReadView(const UC* raw, UL page) {
    const UL P = m_owner.m_page_sz_bytes, M = m_owner.m_mainarea_sz_bytes;
    m_view.assign(raw, raw + P);
    // A 16-bit read gives the bytes of each word exchanged: the table page,
    // written swapped, comes back as built; the DBBT page, written as it is, does not.
    if (page == 0 && m_owner.m_bytes_per_word == 2)
        for (UL i = 0; i + 1 < P; i += 2) std::swap(m_view[i], m_view[i + 1]);
    std::vector<UC> data(P, 0xFF);
    if (!ImxBch4Page::unpackPage(m_view.data(), M, P, m_marker, data.data())) return raw;
    m_view.swap(data);
    return m_view.data();
}

}  // namespace imxboot
