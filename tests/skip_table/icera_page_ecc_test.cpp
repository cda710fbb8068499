// The ICERA page codes over whole pages: the chunk vectors in place, every
// chunk checked from the codes' definitions (the 16-bit value bit by bit, the
// BCH chunks as codewords by the reference decoder in their reflected bit
// order), the last chunk over the earlier check fields, and the check that
// leaves each computed value in place before the next chunk.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "IceraRows.h"
#include "skip_table/IceraPageEcc.h"

using namespace testkit;
using icera_page::Code;

namespace {

using Bytes = std::vector<u8>;

Bytes randomPage(UL bytes, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes p(bytes);
    for (auto& b : p) b = u8(rng());
    return p;
}
Bytes field(const Bytes& p, UL at, UL n) { return Bytes(p.begin() + at, p.begin() + at + n); }
Bytes coded(Code c, Bytes p, UL main) {
    icera_page::Set(c, p.data(), main, UL(p.size()));
    return p;
}

}  // namespace

// The chunk vectors, as check field 0 (or 1) of a page of this part.
TEST(IceraPageEcc, ChunkVectorsInPlace) {
    struct Case {
        const char* name;
        Code code;
        UL at;     // page byte set
        u8 value;  // to this, the rest of the page `fill`
        u8 fill;
        UL field;  // check field
        Bytes want;
    } cases[] = {
        {"16-bit zero", Code::Chunk16, 0, 0x00, 0x00, 0, {0x00, 0x00}},
        {"16-bit 0xFF", Code::Chunk16, 0, 0xFF, 0xFF, 0, {0x00, 0x00}},
        {"16-bit byte 0 = 01", Code::Chunk16, 0, 0x01, 0x00, 0, {0x0D, 0x00}},
        {"16-bit byte 5 = 80 of chunk 1", Code::Chunk16, 528 + 5, 0x80, 0x00, 1, {0x53, 0x00}},
        {"BCH zero", Code::Bch4, 0, 0x00, 0x00, 0, Bytes(8, 0)},
        {"BCH byte 0 = 01", Code::Bch4, 0, 0x01, 0x00, 0, {0x08, 0x20, 0xD4, 0xB9, 0xFA, 0x70, 0x06, 0x00}},
        {"BCH 0xFF", Code::Bch4, 0, 0xFF, 0xFF, 0, {0xF8, 0x1F, 0x48, 0x9E, 0xF8, 0x77, 0x0C, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes p(4320, c.fill);
        p[c.at] = c.value;
        p = coded(c.code, p, 4096);
        EXPECT_EQ(field(p, 4096 + 8 + 16 * c.field, UL(c.want.size())), c.want);
    }
    // A zero page: every field zero under both codes (the last chunk sees zero fields).
    for (Code c : {Code::Chunk16, Code::Bch4}) EXPECT_EQ(coded(c, Bytes(4320, 0), 4096), Bytes(4320, 0));
}

// Random pages of four and eight chunks, both widths' byte counts: the bytes
// outside the check fields kept, every field the chunk's code.
TEST(IceraPageEcc, EveryChunkCodedFromItsDefinition) {
    for (auto [M, P] : {std::pair{4096u, 4320u}, {2048u, 2112u}, {512u, 528u}, {4096u, 4224u}}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const Bytes page = randomPage(P, seed * P);
            EXPECT_EQ(icera_ref::pageFault(kIcera, coded(Code::Chunk16, page, M), page, M), "") << P;
            EXPECT_EQ(icera_ref::pageFault(kIcera4bitEcc, coded(Code::Bch4, page, M), page, M), "") << P;
        }
    }
}

// On a 4320-byte page the last chunk runs from 3696: the 16-bit code's to
// 4223 over all eight fields (4104-4217, its own zeroed), the BCH code's to
// 4215, before its own field (4216-4223); bytes from 4224 are in no chunk.
TEST(IceraPageEcc, LastChunkOverTheCheckFields) {
    const Bytes page = randomPage(4320, 7);
    const Bytes a = coded(Code::Chunk16, page, 4096);
    Bytes q = page;
    q[0] ^= 1;  // chunk 0 and so its field, which the last chunk covers
    const Bytes b = coded(Code::Chunk16, q, 4096);
    EXPECT_NE(field(a, 4104, 2), field(b, 4104, 2));
    EXPECT_NE(field(a, 4216, 2), field(b, 4216, 2));
    for (UL j = 1; j < 7; ++j) EXPECT_EQ(field(a, 4104 + 16 * j, 2), field(b, 4104 + 16 * j, 2)) << j;
    q = page;
    q[4216] ^= 0xFF;  // the last chunk's own field: zeroed before it is computed
    EXPECT_EQ(coded(Code::Chunk16, q, 4096), a);

    const Bytes c = coded(Code::Bch4, page, 4096);
    q = page;
    q[4215] ^= 1;  // the last byte of the last BCH chunk
    const Bytes d = coded(Code::Bch4, q, 4096);
    EXPECT_NE(field(c, 4216, 8), field(d, 4216, 8));
    q = page;
    q[4216] ^= 1;  // its own field, written over
    EXPECT_EQ(coded(Code::Bch4, q, 4096), c);
    for (UL at : {4224u, 4319u}) {  // bytes of no chunk
        q = page;
        q[at] ^= 1;
        Bytes e = coded(Code::Bch4, q, 4096);
        e[at] ^= 1;
        EXPECT_EQ(e, c) << at;
    }
    q = page;
    q[4300] ^= 1;
    Bytes e = coded(Code::Chunk16, q, 4096);
    e[4300] ^= 1;
    EXPECT_EQ(e, a);
}

// The check: a coded page is accepted and left as it was; it goes chunk by
// chunk, the first chunk whose stored value differs refuses the page.
TEST(IceraPageEcc, CheckInChunkOrder) {
    for (Code c : {Code::Chunk16, Code::Bch4}) {
        SCOPED_TRACE(int(c));
        const Bytes good = coded(c, randomPage(4320, 11), 4096);
        Bytes spare(224);
        Bytes p = good;
        EXPECT_EQ(icera_page::Check(c, p.data(), 4096, 4320, spare.data()).chunk, -1);
        EXPECT_EQ(p, good);
        struct Case {
            UL at;
            int chunk;
        } cases[] = {{5, 0}, {528 * 3 + 1, 3}, {4096 + 8 + 16 * 5, 5}, {4000, 7}, {4100, 7}};
        for (const Case& k : cases) {
            p = good;
            p[k.at] ^= 0x40;
            const Bytes read = p;
            const icera_page::Mismatch m = icera_page::Check(c, p.data(), 4096, 4320, spare.data());
            EXPECT_EQ(m.chunk, k.chunk) << k.at;
            if (c == Code::Chunk16 && m.chunk >= 0) {
                const UL at = 4104 + 16 * UL(m.chunk);
                EXPECT_EQ(m.stored, UL(read[at] | read[at + 1] << 8)) << k.at;
                EXPECT_EQ(m.computed, UL(p[at] | p[at + 1] << 8)) << k.at;  // left in place
                EXPECT_NE(m.stored, m.computed);
            }
        }
        // An erased page carries no valid check bytes.
        p = Bytes(4320, 0xFF);
        EXPECT_EQ(icera_page::Check(c, p.data(), 4096, 4320, spare.data()).chunk, 0);
    }
    Bytes p = coded(Code::Bch4, Bytes(4320, 0), 4096);
    EXPECT_EQ(icera_page::Check(Code::Bch4, p.data(), 4096, 4320, nullptr).chunk, 0);  // no spare copy
}

TEST(IceraPageEcc, FitsThePage) {
    EXPECT_TRUE(icera_page::Fits(Code::Chunk16, 4096, 4320));
    EXPECT_TRUE(icera_page::Fits(Code::Bch4, 512, 528));
    EXPECT_FALSE(icera_page::Fits(Code::Bch4, 2048, 2080));
    EXPECT_FALSE(icera_page::Fits(Code::Chunk16, 256, 264));
    Bytes small(264, 0x5A);
    icera_page::Set(Code::Chunk16, small.data(), 256, 264);
    EXPECT_EQ(small, Bytes(264, 0x5A));
}
