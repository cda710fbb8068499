// "Ruskara Bad Block Management" (0x76): the three skipped areas and their
// tables, the system block image and its eight pages of Reed-Solomon coded
// pieces (each checked with Debian's libfec), and what it refuses.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <cstring>
#include <functional>
#include <tuple>

#include "LayoutChecker.h"
#include "RuskaraLayout.h"
#include "reserved_area/BBMgr_RuskaraQ7_Skip.h"

using namespace testkit;

namespace {

// All bits set, so it is no block of these parts. phys() returns one less, 0xFFFFFFFE, for a
// translation that raised, so a failed lookup cannot equal an expected block number.
constexpr UL kNone = 0xFFFFFFFF;
using Bytes = std::vector<u8>;

// The defaults are values Initialize accepts. The 1100 image blocks fit the default data 2 size of
// 76: area 2 starts at 1024, and 1024 + 76 = 1100, so logical block 1099 is the last.
Geometry ruskara(UL mainWords = 2048, UL spareWords = 64, UL blocks = 4096) {
    Geometry g;
    g.devBlocks = blocks;
    g.imgBlocks = 1100;
    g.pagesPerBlk = 8;
    g.maxBadBlks = 16;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    return g;
}

// The arguments are the bad blocks of socket indexes 0 to 3 in that order, and a set left out
// means a socket with none.
BadSets sets(std::set<UL> a, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) {
    return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
}
// Lowest byte first: 6240 is 0x1860 and is stored as 60 18 00 00. The caller must leave four bytes
// of room at the offset.
void putLE(Bytes& b, std::size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = u8(v >> (8 * i));
}

// Tests go through built() or up() before they use phys(), pages() or tableWord(), because those
// read the scheme held by the current harness.
class Ruskara : public SchemeFixture {
protected:
    // The sizes are set before the build because build(0x76) already judges them. The check is an
    // EXPECT since gtest's ASSERT macros return without a value and cannot be used in a function
    // that returns a reference.
    SchemeHarness& built(long boot, long data1, long data2, const Geometry& g = ruskara()) {
        setRuskaraSizes(host, boot, data1, data2);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(0x76)) << lastError();
        return hh;
    }
    // The bad sets go in after the build and before power-up, the step that fails when an area
    // overflows. powerUp() gives an optional, and an empty one does not equal 0, so a raised error
    // fails the check too.
    SchemeHarness& up(const BadSets& bad, long boot = 10, long data1 = 20, long data2 = 76) {
        SchemeHarness& hh = built(boot, data1, data2);
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), 0) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    // The cast is unchecked, so it holds only while the harness was built with scheme 0x76.
    BBMgr_RuskaraQ7_Skip& scheme() const { return *static_cast<BBMgr_RuskaraQ7_Skip*>(h->scheme()); }
    UL phys(UL block, int s) {
        auto t = h->translate(block);
        return t ? (*t)[std::size_t(s)] : kNone - 1;
    }
    // Socket s's system pages and the image they carry.
    std::vector<Bytes> pages(int s) const {
        // The pages are copied, 2112 bytes each (2048 + 64, or four pieces of 528), so a test can
        // keep them apart from the scheme's own buffer.
        std::vector<Bytes> p;
        for (UL i = 0; i < 8; ++i) {
            const UC* at = scheme().SystemPages(s) + i * 2112;
            p.emplace_back(at, at + 2112);
        }
        return p;
    }
    // Joins four little-endian bytes. The top byte is widened to u32 before the shift, since a
    // value of 0x80 or more shifted by 24 as an int would reach the sign bit.
    u32 tableWord(int s, std::size_t at) const {
        const UC* img = scheme().SystemImage(s);
        return u32(img[at] | img[at + 1] << 8 | img[at + 2] << 16 | u32(img[at + 3]) << 24);
    }
};

// ---- Initialize ----

struct Refusal {
    const char* name;
    long boot, data1, data2;
    Geometry geo;
    const char* message;
};

TEST_F(Ruskara, InitializeRefusesSizesAndGeometriesItCannotHold) {
    // A table has its count at 2568, its entries from 2572 and its closing mark at 4600. That
    // leaves 2028 bytes, or 507 words, so 508 is the first number refused.
    Geometry manyBad = ruskara();
    manyBad.maxBadBlks = 508;
    const Refusal cases[] = {
        {"boot above 384", 385, 0, 0, ruskara(), "Too many bytes in Boot and DMSS Code"},
        {"data 1 above 640", 0, 641, 0, ruskara(), "Data 1 Size too large"},
        {"data 2 above 1023", 0, 0, 1024, ruskara(), "Data 2 Size too large"},
        {"4096 + 224 pages", 10, 0, 0, ruskara(4096, 224), "Only pages of 2048 + 64 bytes are supported by this BBM"},
        {"2048 + 128 pages", 10, 0, 0, ruskara(2048, 128), "Only pages of 2048 + 64 bytes are supported by this BBM"},
        {"512 + 16 pages", 10, 0, 0, ruskara(512, 16), "Only pages of 2048 + 64 bytes are supported by this BBM"},
        {"2047 blocks", 10, 0, 0, ruskara(2048, 64, 2047),
         "The device is smaller than the 2048 blocks of the Ruskara areas"},
        {"508 bad blocks allowed", 10, 0, 0, manyBad,
         "More bad blocks allowed than the 507 entries of a bad-block table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setRuskaraSizes(host, c.boot, c.data1, c.data2);
        SchemeHarness& hh = harness(c.geo);
        EXPECT_FALSE(hh.build(0x76));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_RuskaraQ7_Skip");
        // Destroy comes before the allocation count, so that a refused build is also held to
        // returning what it took.
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // The largest sizes, a part of 2048 blocks and 507 allowed bad blocks are taken.
    Geometry edge = ruskara(2048, 64, 2048);
    // Every limit is met exactly. Area 2 then covers 1024 to 2046, which still fits a part whose
    // last block is 2047.
    edge.maxBadBlks = 507;
    built(384, 640, 1023, edge);
}

TEST_F(Ruskara, InitializeLeavesTheAreaTailsOutAndSelectsBlock0) {
    // Every block starts selected, so a false below can only come from the scheme clearing it, and
    // a true at 2047 or 4095 shows that it left blocks past area 2 alone.
    for (UL b = 0; b < 4096; ++b) host.select(1, b, true);
    built(0, 20, 76);
    const std::pair<UL, bool> want[] = {{0, true},     {1, false},    {383, false}, {384, true},  {403, true},
                                        {404, false},  {1023, false}, {1024, true}, {1099, true}, {1100, false},
                                        {2046, false}, {2047, true},  {4095, true}};
    for (auto [b, on] : want) EXPECT_EQ(host.selected(1, b), on) << b;
    EXPECT_GE(host.commits(), 1u);
}

TEST_F(Ruskara, EveryHostAllocationIsCheckedAndReturned) {
    // Each round makes a different allocation fail. A k beyond the number of allocations made
    // changes nothing, so that round succeeds and skips the message checks, but it must still
    // return all its memory.
    for (u64 k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        setRuskaraSizes(host, 10, 20, 76);
        SchemeHarness& hh = harness(ruskara());
        host.failAllocAt(k);
        // Power-up runs only after a good build, so the failure may fall in either step and must
        // give the same message.
        const bool ok = hh.build(0x76) && hh.powerUp().has_value();
        host.failAllocAt(0);
        if (!ok) {
            ASSERT_FALSE(host.errors().empty());
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, "Not enough memory for the Ruskara buffers");
        }
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
        EXPECT_TRUE(host.memoryErrors().empty());
    }
}

// ---- maps and tables ----

struct MapCase {
    const char* name;
    // Data 2 is not listed because up() supplies 76, which makes area 2 cover logical blocks 1024
    // to 1099 in every case.
    long boot, data1;
    BadSets bad;
    std::vector<std::pair<UL, UL>> map;  // logical -> physical on socket index 0
    std::vector<u32> tables[3];          // entries on socket index 0
};

// Each area counts good blocks from its own start, so a bad block shifts only later blocks of the
// same area. With 1024, 1030 and 1031 bad, 1028 moves by one to 1029, 1029 passes two more to
// 1032, and 1099 ends at 1102. A table entry is the block number times 16 (5 gives 80), and bad
// blocks past the last one used are not listed.
TEST_F(Ruskara, AreasSkipBadBlocksAndTablesListTheSkippedOnes) {
    const MapCase cases[] = {
        {"boot 10, bad 5", 10, 20, sets({5}), {{0, 0}, {4, 4}, {5, 6}, {9, 10}, {384, 384}}, {{80}, {}, {}}},
        {"bad 384 with data 1 of 10", 10, 10, sets({384}), {{9, 9}, {384, 385}, {393, 394}}, {{}, {6144}, {}}},
        {"bad 200 in area 0's tail, bad 400",
         10,
         20,
         sets({200, 400}),
         {{9, 9}, {399, 399}, {400, 401}, {403, 404}},
         {{}, {6400}, {}}},
        {"area 2 skips from 1024",
         10,
         20,
         sets({1024, 1030, 1031}),
         {{1024, 1025}, {1028, 1029}, {1029, 1032}, {1099, 1102}},
         {{}, {}, {16384, 16480, 16496}}},
        {"bad 1023 in area 1's tail", 10, 20, sets({1023}), {{403, 403}, {1024, 1024}}, {{}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness& hh = up(c.bad, c.boot, c.data1);
        for (auto [l, p] : c.map) EXPECT_EQ(phys(l, 0), p) << "logical " << l;
        for (int t = 0; t < 3; ++t) {
            // The tables start at 2560, 4608 and 6656. Eight bytes of mark come first, then the
            // count at +8 and the entries from +12.
            const std::size_t at = std::size_t(2560 + 2048 * t);
            EXPECT_EQ(tableWord(0, at + 8), c.tables[t].size()) << "table " << t;
            for (std::size_t i = 0; i < c.tables[t].size(); ++i)
                EXPECT_EQ(tableWord(0, at + 12 + 4 * i), c.tables[t][i]);
        }
        // The other sockets map to themselves with empty tables.
        for (auto [l, p] : c.map) EXPECT_EQ(phys(l, 1), l);
        for (int t = 0; t < 3; ++t) EXPECT_EQ(tableWord(1, std::size_t(2568 + 2048 * t)), 0u);
        EXPECT_EQ(hh.failedMask(), 0);
    }
}

TEST_F(Ruskara, TranslatingAnAreaTailRaisesAndBoot0KeepsBlock0) {
    up({}, 0, 20, 76);
    // Boot size 0: block 0, which the scheme selects, holds the system block.
    EXPECT_EQ(h->translate(0), (std::array<UL, 4>{0, 0, 0, 0}));
    // These are the first and last blocks of two tails: 1 to 383 behind a boot size of 0, and 404
    // to 1023 behind 20 blocks of data 1.
    for (UL tail : {1u, 383u, 404u, 1023u}) {
        SCOPED_TRACE(tail);
        EXPECT_FALSE(h->translate(tail).has_value());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "A bad block (unused) padding sector is being translated.");
    }
    const Layout L = h->program();
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(L.errors.empty()) << L.errors.front();
    EXPECT_TRUE(checkLayout(*h, L, ruskaraRow()).empty());
}

TEST_F(Ruskara, AnAreaRunningPastItsBoundRaisesAtPowerUp) {
    // Both areas are full, so a single bad block pushes the last logical block over the bound: 383
    // would land on 384, and 1023 on 1024. One bad socket out of four is enough to raise.
    for (auto [boot, data1, bad] : {std::tuple{384L, 0L, 100u}, std::tuple{10L, 640L, 500u}}) {
        SchemeHarness& hh = built(boot, data1, 0);
        hh.bad = sets({}, {bad});
        EXPECT_FALSE(hh.powerUp().has_value());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "Device Block in block map exceeds device FS start.");
    }
}

// ---- the system block ----

TEST_F(Ruskara, SystemBlockImageFieldByField) {
    up(sets({}, {5, 7, 390, 1100}));
    // Filled with 0xFF first, so the full comparison also proves that the image holds 0xFF
    // wherever no field is written.
    Bytes want(16384, 0xFF);
    const char* version = "VEDLS_SYS_FAT_100S";
    // 19 bytes are the 18 characters and the closing zero. The second copy opens the last 512
    // bytes of the image.
    std::memcpy(want.data(), version, 19);
    std::memcpy(want.data() + 15872, version, 19);
    putLE(want, 512, 3), putLE(want, 516, 13), putLE(want, 520, 11);
    // Each row is an offset and two values. At 16 per block, as in the tables, the values are a
    // start and a length that join up: 16 + 6128 = 6144, 6144 + 10240 = 16384. The first start is
    // block 1, just after the system block.
    const u32 parts[3][4] = {{528, 16, 6128}, {692, 6144, 10240}, {856, 16384, 16384}};
    for (auto& p : parts) putLE(want, p[0], 0x00010001), putLE(want, p[0] + 4, p[1]), putLE(want, p[0] + 8, p[2]);
    // Each table is marked in its first and its last eight bytes, for example at 2560 and at 2560
    // + 2040 = 4600.
    for (std::size_t at : {2560u, 4600u, 4608u, 6648u, 6656u, 8696u}) std::memcpy(want.data() + at, "VEDLS1S0", 8);
    // Blocks 5 and 7 times 16 give 80 and 112 in table 0, and 390 gives 6240 in table 1.
    putLE(want, 2568, 2), putLE(want, 2572, 80), putLE(want, 2576, 112);
    putLE(want, 4616, 1), putLE(want, 4620, 6240);
    putLE(want, 6664, 0);  // 1100 lies past the last block area 2 uses (1099)
    const UC* img = scheme().SystemImage(1);
    EXPECT_EQ(Bytes(img, img + 16384), want);
    // Decoded from the pages the part receives, the same image.
    EXPECT_EQ(ruskaraImageFromPages(pages(1)), want);
}

TEST_F(Ruskara, PagesZeroAndOneCarrySliceBytes2000To2003InPieceZero) {
    up({});
    for (int s = 0; s < 4; ++s)
        for (UL i = 0; i < 8; ++i) {
            const Bytes p = pages(s)[i];
            const UC* slice = scheme().SystemImage(s) + 2048 * i;
            // Piece 0's input bytes 512-515 (reversed as one group) and piece 3's bytes 464-467.
            const Bytes tail0(p.begin() + 512, p.begin() + 516),
                mid3(p.begin() + 3 * 528 + 464, p.begin() + 3 * 528 + 468);
            if (i < 2) {
                // The bytes come out backwards because the piece coder reverses each group of
                // four.
                EXPECT_EQ(tail0, (Bytes{slice[2003], slice[2002], slice[2001], slice[2000]}));
                EXPECT_EQ(mid3, Bytes(4, 0xFF));
            } else {
                EXPECT_EQ(tail0, Bytes(4, 0xFF));
                EXPECT_EQ(mid3, (Bytes{slice[2003], slice[2002], slice[2001], slice[2000]}));
            }
            EXPECT_EQ(Bytes(p.begin() + 516, p.begin() + 520), Bytes(4, 0xFF));
        }
    // So the written bytes 2048-2051 are 0xFF on pages 0 and 1.
    for (UL i = 0; i < 2; ++i) {
        // Piece 3 starts at 1584, and 1584 + 464 = 2048, so these are the same bytes as mid3
        // above, seen as the first four after the page's 2048 main bytes.
        const Bytes p = pages(0)[i];
        EXPECT_EQ(Bytes(p.begin() + 2048, p.begin() + 2052), Bytes(4, 0xFF));
    }
}

// Symbols of a piece's data part as they enter the code: byte bit 0 -> symbol bit 9.
std::vector<unsigned> symbols(const u8* d, std::size_t n) {
    // The eight bits of a byte fill symbol bits 9 down to 2, and bits 1 and 0 stay zero: 0x01
    // becomes 0x200 and 0x80 becomes 0x004.
    std::vector<unsigned> s;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned v = 0;
        for (int j = 0; j < 8; ++j)
            if ((d[i] >> j) & 1) v |= 1u << (9 - j);
        s.push_back(v);
    }
    return s;
}
// The six check symbols from the eight parity bytes: four zero bits, then R0..R5 from bit 0.
std::vector<unsigned> checkSymbols(const u8* p) {
    std::vector<unsigned> r(6, 0);
    for (int k = 0; k < 60; ++k) {
        // Bits are counted from the top of each byte, while a symbol fills from its lowest bit. A
        // first byte of 0x0A has bits 4 and 6 set, which gives bits 0 and 2 of R0.
        const int bit = 4 + k;
        if ((p[bit / 8] >> (7 - bit % 8)) & 1) r[std::size_t(k / 10)] |= 1u << (k % 10);
    }
    return r;
}

TEST_F(Ruskara, EveryPieceOfEveryPageIsALibfecCodeword) {
    up(sets({3, 500}, {}, {1030}, {}));
    // GF(2^10) x^10 + x^3 + 1, roots alpha^0 .. alpha^5, 520 data symbols.
    void* rs = init_rs_int(10, 0x409, 0, 1, 6, 1023 - 6 - 520);
    ASSERT_NE(rs, nullptr);
    for (int s = 0; s < 4; ++s)
        for (UL i = 0; i < 8; ++i)
            for (UL c = 0; c < 4; ++c) {
                SCOPED_TRACE("socket " + std::to_string(s) + " page " + std::to_string(i) + " piece " +
                             std::to_string(c));
                const Bytes p = pages(s)[i];
                const u8* piece = p.data() + 528 * c;
                // checkSymbols() skips these four bits, so they need a check of their own.
                EXPECT_EQ(piece[520] & 0xF0, 0);
                std::vector<unsigned> data = symbols(piece, 520), parity(6);
                encode_rs_int(rs, data.data(), parity.data());
                EXPECT_EQ(checkSymbols(piece + 520), parity);
                // libfec finds nothing to correct in the codeword, and restores three errors.
                std::vector<unsigned> word = data;
                // Read back from the page, not taken from libfec's result, so the decoder judges
                // the bytes that are really stored.
                const std::vector<unsigned> got = checkSymbols(piece + 520);
                word.insert(word.end(), got.begin(), got.end());
                const std::vector<unsigned> clean = word;
                EXPECT_EQ(decode_rs_int(rs, word.data(), nullptr, 0), 0);
                // Six check symbols can correct three wrong ones, so this is the most the code can
                // repair. Two errors hit data and one, at 523, hits the check symbols. The decoder
                // returns the number corrected and repairs the word in place.
                word[7] ^= 0x155, word[300] ^= 1, word[523] ^= 0x3FF;
                EXPECT_EQ(decode_rs_int(rs, word.data(), nullptr, 0), 3);
                EXPECT_EQ(word, clean);
            }
    free_rs_int(rs);
}

TEST_F(Ruskara, PieceCodeWorkedVectors) {
    struct Row {
        const char* name;
        std::function<u8(std::size_t)> byte;
        Bytes parity;
    };
    const Row rows[] = {
        {"zeros", [](std::size_t) { return u8(0); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"0xFF", [](std::size_t) { return u8(0xFF); }, {0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}},
        {"i mod 256", [](std::size_t i) { return u8(i); }, {0x06, 0xDF, 0x47, 0x63, 0x80, 0x20, 0xF7, 0x41}},
        {"0x01 first", [](std::size_t i) { return u8(i == 0); }, {0x0A, 0xD0, 0x81, 0xD5, 0xD0, 0x98, 0x9E, 0x4D}},
        {"0x01 last", [](std::size_t i) { return u8(i == 519); }, {0x0F, 0x95, 0x91, 0xF0, 0xAC, 0xD0, 0xC7, 0x4B}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The output starts as 0xEE, which differs from the expected parity bytes, so one left
        // unwritten shows up.
        Bytes in(520), out(528, 0xEE);
        for (std::size_t i = 0; i < 520; ++i) in[i] = r.byte(i);
        BBMgr_RuskaraQ7_Skip::shm_gen_ecc520(in.data(), out.data());
        EXPECT_EQ(Bytes(out.begin() + 520, out.end()), r.parity);
        // Each group of four is stored last byte first, so the single 0x01 of input byte 0 lands
        // in output byte 3, and that of input byte 519 in output byte 516.
        for (std::size_t w = 0; w < 520; w += 4)
            for (std::size_t t = 0; t < 4; ++t) ASSERT_EQ(out[w + t], in[w + 3 - t]);
    }
    // The pieces of page 5 (image bytes 10240-12287) hold no field: each has the 0xFF parity.
    up({});
    // The last table ends at 8704 and the next field is at 15872, so page 5 is 0xFF throughout,
    // and its four pieces must match the 0xFF row above.
    const Bytes p5 = pages(0)[5];
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_EQ(Bytes(p5.begin() + std::ptrdiff_t(528 * c + 520), p5.begin() + std::ptrdiff_t(528 * c + 528)),
                  rows[1].parity);
}

// ---- pages handed out ----

TEST_F(Ruskara, Block0PagesZeroToSevenArePerSocketTheRestImage) {
    // Block 2 is bad on socket index 1 only. Table 0 lies in image bytes 2048 to 4095, so page 1
    // must differ between sockets.
    up(sets({}, {2}));
    const Layout L = h->program();
    EXPECT_TRUE(L.errors.empty());
    for (int s = 0; s < 4; ++s) {
        const auto& w = L.phys[s].at(0).front();
        for (UL p = 0; p < 8; ++p) {
            ASSERT_EQ(w.pages[p].kind, PageSource::Generated) << p;
            EXPECT_EQ(w.pages[p].bytes, pages(s)[p]);
        }
        EXPECT_EQ(L.phys[s].at(1).front().pages[0].kind, PageSource::Image);
    }
    EXPECT_NE(pages(0)[1], pages(1)[1]);  // socket index 1's table 0 lists block 2
    EXPECT_TRUE(checkLayout(*h, L, ruskaraRow()).empty());
}

TEST_F(Ruskara, PageDataGetOutOfRangeRaises40) {
    up({});
    ImagePageInfo w{};
    std::vector<u8> buf(8 * 2112);
    w.beg_data_p = buf.data();
    // The end pointer names the last byte of the buffer, not the one after it.
    w.end_data_p = buf.data() + buf.size() - 1;
    UC* out[4] = {};
    BadBlockMgr::DATA_MODE_E mode;
    // Block 1100 is the first past the image's last block, 1099, and page 9 lies past the eight
    // pages of a block, so each pair breaks one bound only.
    for (const auto& at : {std::pair<UL, UL>{1100, 0}, {0, 9}}) {
        SCOPED_TRACE(at.first);
        EXPECT_FALSE(host.callVoid([&] { scheme().PageDataGet(at.first, at.second, mode, out, w); }));
        EXPECT_EQ(host.errors().back().code, 40u);
    }
}

}  // namespace
