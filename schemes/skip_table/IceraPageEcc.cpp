#include "IceraPageEcc.h"

#include <cstring>

#include "BchCodes.h"
#include "ParityCodes.h"
#include "byteorder.h"

namespace icera_page {

namespace {
UL FieldBytes(Code code) { return code == Code::Chunk16 ? 2 : 8; }
UL FieldAt(UL mainBytes, UL j) { return mainBytes + 8 + 16 * j; }

// Chunk j's 16-bit value with its own check bytes zeroed.
US Chunk16Value(UC* page, UL mainBytes, UL j) {
    bo::store_le16(page + FieldAt(mainBytes, j), 0);
    return icera::mphalnand_ECCCalculate(page + kChunkBytes * j, kChunkBytes);
}
}  // namespace

bool Fits(Code code, UL mainBytes, UL pageBytes) {
    const UL n = Chunks(pageBytes);
    return n > 0 && u64(FieldAt(mainBytes, n - 1)) + FieldBytes(code) <= pageBytes;
}

void Set(Code code, UC* page, UL mainBytes, UL pageBytes) {
    if (!Fits(code, mainBytes, pageBytes)) return;
    if (code == Code::Bch4) {
        IceraBch4Ecc::Calculate4bitECC(page, mainBytes, pageBytes);
        return;
    }
    for (UL j = 0; j < Chunks(pageBytes); ++j)
        bo::store_le16(page + FieldAt(mainBytes, j), Chunk16Value(page, mainBytes, j));
}

Mismatch Check(Code code, UC* page, UL mainBytes, UL pageBytes, UC* spareCopy) {
    Mismatch m;
    if (!Fits(code, mainBytes, pageBytes) || (code == Code::Bch4 && !spareCopy)) {
        m.chunk = 0;
        return m;
    }
    if (code == Code::Chunk16) {
        for (UL j = 0; j < Chunks(pageBytes); ++j) {
            UC* field = page + FieldAt(mainBytes, j);
            const US stored = bo::load_le16(field);
            const US computed = Chunk16Value(page, mainBytes, j);
            bo::store_le16(field, computed);
            if (stored != computed) return Mismatch{int(j), stored, computed};
        }
        return m;
    }
    // The spare area as read against the spare with the check bytes recomputed.
    std::memcpy(spareCopy, page + mainBytes, pageBytes - mainBytes);
    IceraBch4Ecc::Calculate4bitECC(page, mainBytes, pageBytes);
    for (UL j = 0; j < Chunks(pageBytes); ++j)
        if (std::memcmp(page + FieldAt(mainBytes, j), spareCopy + FieldAt(0, j), 8) != 0) return Mismatch{int(j), 0, 0};
    return m;
}

}  // namespace icera_page
