#include "BchHostFaces.h"

#include <array>
#include <optional>
#include <vector>

#include "HostBuffer.h"
#include "BchEncoder.h"

namespace Bch4Ecc7 {
int ecc_caculator(FlashProgAPI* host, const char* file, const u8* data, int n, u8* parity) {
    if (n < 0 || n > 520) return -1;
    const ecc::BchEncoder& code = *ecc::bchCode(13, 0x201B, 4);
    const HostBuffer rem(host, u32(code.words() * sizeof(u32)));
    if (!rem) {
        host->ExceptionThrow(553, __LINE__, file, "Malloc is not successful.");
        return -1;
    }
    return ecc_caculator(data, n, parity);
}
}  // namespace Bch4Ecc7

namespace Bch18Ecc1k {
namespace {

// The storage of one sector encoding, in the order it is taken.
constexpr std::array<u32, 12> kStorage = {8192, 8448, 1056, 252, 252, 252, 252, 252, 252, 8444, 8444, 8444};

class SectorStorage {
public:
    explicit SectorStorage(FlashProgAPI* host) {
        for (std::size_t i = 0; i < kStorage.size() && m_ok; ++i) m_ok = bool(m_bufs[i].emplace(host, kStorage[i]));
    }
    explicit operator bool() const { return m_ok; }

private:
    std::array<std::optional<HostBuffer>, kStorage.size()> m_bufs;
    bool m_ok = true;
};

}  // namespace

bool Ecc_bch_1kIn_Out32Byte(FlashProgAPI* host, u8* sector, u8* ecc) {
    const SectorStorage storage(host);
    if (!storage) return false;
    Ecc_bch_1kIn_Out32Byte(static_cast<const u8*>(sector), ecc);
    return true;
}

bool pageImage(FlashProgAPI* host, u8* page, std::size_t sectors, std::size_t pageBytes) {
    if (pageBytes < sectors * kCodedBytes) return false;
    std::vector<u8> eccs(sectors * kEccBytes);
    for (std::size_t i = 0; i < sectors; ++i)
        if (!Ecc_bch_1kIn_Out32Byte(host, page + kSectorBytes * i, eccs.data() + kEccBytes * i)) return false;
    placeSectors(page, sectors, pageBytes, eccs.data());
    return true;
}

bool GenEccReConstruct(FlashProgAPI* host, u8* page) { return pageImage(host, page, 2, 2 * kCodedBytes); }

}  // namespace Bch18Ecc1k

namespace ImxBch4Page {
bool make_ecc_512_4bit_v31(FlashProgAPI* host, u8* sector) {
    const HostBuffer message(host, 8 * 520), parity(host, 52);
    if (!message || !parity) return false;
    make_ecc_512_4bit_v31(sector);
    return true;
}
}  // namespace ImxBch4Page
