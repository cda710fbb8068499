#include "mtk/MtkSpare.h"

#include "ParityCodes.h"
#include "mtk/MtkFields.h"

namespace mtk {

namespace {
constexpr UL kSector = 512;
}

bool SpareFits(const SpareLayout& l) {
    if (l.fourSectors) return l.mainBytes >= 4 * kSector && l.spareBytes >= 64 && l.fsSectors <= 4;
    return l.mainBytes >= kSector && l.spareBytes >= 16;
}

u16 SpareSum(std::span<const u8> spare) {
    u16 sum = 0;
    const std::size_t words = spare.size() / 2;
    for (std::size_t w = 0; w + 1 < words; ++w) sum = u16(sum + bo::load_le16(spare.data() + 2 * w));
    return sum;
}

bool SetSpareAreaValues(std::span<u8> page, const SpareLayout& l, bool fsPage, u32 value) {
    if (!SpareFits(l) || page.size() < std::size_t(l.mainBytes) + l.spareBytes) return false;
    u8* main = page.data();
    const std::span<u8> spare = page.subspan(l.mainBytes, l.spareBytes);
    if (!fsPage) {
        if (l.fourSectors)
            for (UL k = 0; k < 4; ++k) GetECCVal(main + kSector * k, spare.data() + 44 + 4 * k);
        else GetECCVal(main, spare.data() + 8);
        PutU16(spare, l.spareBytes - 2, SpareSum(spare));
    } else if (l.fourSectors) {
        if (l.fsValue) PutU32(spare, 4, value);
        for (UL k = 0; k < l.fsSectors; ++k) GetECCVal(main + kSector * k, spare.data() + 16 * k + 8);
    } else {
        GetECCVal(main, spare.data());
        if (l.fsValue) PutU32(spare, 12, value);
    }
    return true;
}

bool SetSpareAreaValues_Ver2(std::span<u8> page, const SpareLayout& l, bool fsPage) {
    if (!SpareFits(l) || page.size() < std::size_t(l.mainBytes) + l.spareBytes) return false;
    const u8* main = page.data();
    u8* spare = page.data() + l.mainBytes;
    const UL sectors = !l.fourSectors ? 1 : fsPage ? l.fsSectors : 4;
    for (UL k = 0; k < sectors; ++k) {
        u8* at = spare + 16 * k + 8;
        make_ecc_256_ECC2(at, main + kSector * k);
        make_ecc_256_ECC2(at + 3, main + kSector * k + 256);
        if (fsPage) make_ecc_8_ECC2(at + 6, spare + 16 * k);
    }
    return true;
}

}  // namespace mtk
