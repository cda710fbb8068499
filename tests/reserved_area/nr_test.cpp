// The NR relocation-table schemes: "Monahans BBM" (0x6C), "Monahans with
// AtmelECC" (0xC9), "Monahans with BCH ECC" (0xF8), "Boot Rom" (0xE1),
// "Monahans with InternalECC" (0xE6) and its V2 (0xE9), "BBM_Reserve_BBT"
// (0x11E): settings and refusals, the reserve and its replacements, the table
// page on both bus widths, the spare-area codes against references worked out
// here, the translation of failed sockets, and a job on the board.
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "../flash_software/FlashSoftware.h"
#include "BoardHarness.h"
#include "NrRows.h"
#include "RefBch.h"
#include "RefParity.h"
#include "Registered.h"
#include "reserved_area/BBMgr_BootRom.h"
#include "reserved_area/BBMgr_Monahans.h"
#include "reserved_area/BBMgr_Reserve_BBT.h"

using namespace testkit;
using Bytes = std::vector<u8>;

namespace {


// 2048 + 64-byte pages, 64 pages a block, 4096 blocks; the base allowance
// above any N of these tests, so that the scheme's own count check shows.
Geometry nrPart(UC width = 8, UL mainBytes = 2048, UL spareBytes = 64) {
    Geometry g = nrGeometry(width);
    g.maxBadBlks = 100;
    // The geometry counts in bus words, not bytes, so 2048 main bytes are 2048 words on the 8-bit
    // bus and 1024 on the 16-bit one. The page keeps the same byte size on both.
    g.mainWords = mainBytes / (width / 8);
    g.spareWords = spareBytes / (width / 8);
    return g;
}

// One list of bad blocks per socket index, 0 to 3. The log counts the sockets the other way round:
// index 0 appears as DUT4 and index 2 as DUT2, while the failure masks use bit 0 and bit 2.
BadSets sets(std::set<UL> a, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) {
    return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
}
BadSets on0(std::set<UL> bad) { return sets(std::move(bad)); }

// The blocks are consecutive from `from`, which need not be 0: firstBlocks(1, 17) gives 1 to 17,
// and firstBlocks(2990, 9) gives 2990 to 2998.
std::set<UL> firstBlocks(UL from, UL count) {
    std::set<UL> s;
    for (UL b = from; b < from + count; ++b) s.insert(b);
    return s;
}

// Reaches the replacement engine inside the scheme, so that tests can read its state directly. A
// cast also succeeds for a class derived from the one named. Another scheme ends in an exception
// rather than in a null reference.
nr::NrRemap& engine(SchemeHarness& hh) {
    BadBlockMgr* m = hh.scheme();
    if (auto* p = dynamic_cast<BBMgr_Monahans*>(m)) return p->m_nr;
    if (auto* p = dynamic_cast<BBMgr_BootRom*>(m)) return p->m_nr;
    if (auto* p = dynamic_cast<BBMgr_Reserve_BBT*>(m)) return p->m_nr;
    throw std::logic_error("not a scheme these tests look into");
}

// ---- references of the spare-area codes, from their definitions ----

ref::BlockParity parity(const u8* x) { return ref::blockParity(x, 256, 1, false); }

// The Monahans 6-byte code: the even and the odd bits of each 16-bit word as
// two byte sequences, 22 parities each, interleaved E, O.
std::array<u8, 6> ref6(const u8* d, int width) {
    // e and o collect one byte per 16-bit word, so a 512-byte sector becomes two sequences of 256
    // bytes. The width is in bytes, 1 or 2, not the 8 or 16 used for the geometry.
    u8 e[256], o[256];
    for (int w = 0; w < 256; ++w) {
        // Width 1 takes the byte at the lower address as the low half of the word, width 2 as the
        // high half. That is why 0x01 in byte 0 at width 2 has the same code as 0x01 in byte 1 at
        // width 1.
        const unsigned D = width == 1 ? d[2 * w] | d[2 * w + 1] << 8 : d[2 * w] << 8 | d[2 * w + 1];
        e[w] = o[w] = 0;
        for (int k = 0; k < 8; ++k) {
            // Bit 2k of the word goes to bit k of e, and bit 2k + 1 to bit k of o. For example,
            // 0x80 in byte 1 at width 1 is bit 15 of the word, so it ends up as bit 7 of o[0].
            e[w] |= u8(((D >> (2 * k)) & 1) << k);
            o[w] |= u8(((D >> (2 * k + 1)) & 1) << k);
        }
    }
    const ref::BlockParity pe = parity(e), po = parity(o);
    // The even-numbered parities come first, then the odd-numbered ones. A single bit 0 in byte 0
    // sets just the first eleven of e, which land on bits 0, 2, up to 20 of the result: 55 55 15.
    const char* order[] = {"CP0", "CP2", "CP4", "LP0", "LP2", "LP4", "LP6", "LP8", "LP10", "LP12", "LP14",
                           "CP1", "CP3", "CP5", "LP1", "LP3", "LP5", "LP7", "LP9", "LP11", "LP13", "LP15"};
    // The 22 parities of both sequences fill 44 bits, so the upper four bits of the sixth byte
    // stay 0.
    u64 v = 0;
    for (int i = 0; i < 22; ++i)
        v |= u64(ref::bitOf(pe, order[i])) << (2 * i) | u64(ref::bitOf(po, order[i])) << (2 * i + 1);
    std::array<u8, 6> out{};
    for (int k = 0; k < 6; ++k) out[k] = u8(v >> (8 * k));
    return out;
}

// Compute256: the line and column parities of 256 bytes, complemented.
Bytes refCompute256(const u8* x) {
    // The parities are inverted, so 256 zero bytes give FF FF FF. The two lowest bits of the third
    // byte are fixed at 1 and carry no parity.
    return ref::pack(parity(x), {"~LP15 ~LP14 ~LP13 ~LP12 ~LP11 ~LP10 ~LP9 ~LP8",
                                 "~LP7 ~LP6 ~LP5 ~LP4 ~LP3 ~LP2 ~LP1 ~LP0", "~CP5 ~CP4 ~CP3 ~CP2 ~CP1 ~CP0 1 1"});
}
// Two Compute256 codes, each over a half with its byte pairs exchanged.
std::array<u8, 6> refAtmel(const u8* sector) {
    std::array<u8, 6> out{};
    for (int h = 0; h < 2; ++h) {
        u8 half[256];
        // i ^ 1 exchanges neighbours: half[0] is sector[1] and half[1] is sector[0]. A bit set in
        // sector byte 0 is therefore coded at line address 1, which turns the second code byte
        // from AA into A9.
        for (int i = 0; i < 256; ++i) half[i] = sector[256 * h + (i ^ 1)];
        const Bytes c = refCompute256(half);
        for (int i = 0; i < 3; ++i) out[size_t(3 * h + i)] = c[size_t(i)];
    }
    return out;
}

// Bytes 0 to 2109 of a page (2080 data bytes, then the 30 code bytes as the
// table page stores them from spare byte 32), each from bit 0, from the
// highest power down: a codeword of the boot-ROM code.
bool bootRomCodeword(const Bytes& page) {
    // The word has 2110 * 8 = 16880 bits, well below the 32767 a field of degree 15 allows, so
    // this is a shortened code. Sixteen times the degree gives 240 code bits, the 30 bytes at the
    // end.
    const refbch::Field f(15, 0x8003);  // x^15 + x + 1
    refbch::Word w(16880);
    // Bit 0 of byte 0 becomes the coefficient of x^16879, and bit 7 of byte 2109 that of x^0
    // (16879 - 8 * 2109 - 7 = 0). Turning the bits round within a byte would describe another
    // word.
    for (std::size_t j = 0; j < 2110; ++j)
        for (int b = 0; b < 8; ++b) w[16879 - 8 * j - std::size_t(b)] = (page[j] >> b) & 1;
    return refbch::isCodeword(f, w, 16);
}

// Works on its own copy, so the caller's bytes stay in bus order. Exchanging twice gives the first
// order back, which makes this the conversion in both directions.
Bytes swapped(Bytes b) {
    fsw::swapPairs(b);
    return b;
}

// Common steps for the scheme tests. The order matters: settings go into the host first, then
// built() runs Initialize, which reads them, and up() adds the bad blocks and the power-up.
// Settings changed after that need a new build.
class Nr : public SchemeFixture {
protected:
    // All four sockets are made active before the harness exists. A failed build is reported with
    // EXPECT, because the ASSERT macros return without a value and this method has to return a
    // reference.
    SchemeHarness& built(UL id, const Geometry& g = nrPart()) {
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << lastError();
        return hh;
    }
    // The bad blocks are given after the build and before the power-up, where they are turned into
    // replacements. A test can later assign hh.bad again and call powerUp() once more on the same
    // build. A socket failing for its bad blocks still leaves powerUp() with a value.
    SchemeHarness& up(UL id, const BadSets& bad, const Geometry& g = nrPart()) {
        SchemeHarness& hh = built(id, g);
        hh.bad = bad;
        EXPECT_TRUE(hh.powerUp().has_value()) << lastError();
        return hh;
    }
    void mon(UL n) { host.setValue("MON: Number of Reserved blocks", n); }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    // Refused at Initialize with 553 and this message, every buffer returned.
    void expectRefused(UL id, const Geometry& g, const std::string& message, const std::string& file) {
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(id));
        // Stops here when no error was recorded, because back() on an empty list is undefined.
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, message);
        EXPECT_EQ(host.errors().back().file, file);
        // The harness goes first, and the allocations are counted afterwards: whatever a refused
        // Initialize had already allocated must be returned by then.
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // The table page each socket gets (block 0, last page).
    fsw::Page tablePage(SchemeHarness& hh, fsw::Window& w) {
        // The caller supplies the window and keeps it, so that it can compare the page handed out
        // with the image bytes the window holds.
        return fsw::pageOf(*hh.scheme(), hh.geo, w, 0, hh.geo.pagesPerBlk - 1);
    }
    // Entries (bad block, replacement) of a table page in the 8-bit layout.
    static std::vector<std::pair<UL, UL>> entries(const Bytes& p8) {
        // Bytes 2 and 3 hold the count, low byte first, and entry j takes the four bytes from 4 +
        // 4j. So 4E 52 02 00 05 00 FF 0F starts a table of two entries, the first (5, 4095). The
        // page must have bytes: a failed socket's page is empty. A 16-bit page is exchanged
        // pairwise before it comes here.
        std::vector<std::pair<UL, UL>> v;
        const UL count = UL(p8[2] | p8[3] << 8);
        for (UL j = 0; j < count; ++j)
            v.push_back({UL(p8[4 + 4 * j] | p8[5 + 4 * j] << 8), UL(p8[6 + 4 * j] | p8[7 + 4 * j] << 8)});
        return v;
    }
};

}  // namespace

// The text after the bar is also the file that a scheme's errors carry, and several refusal tests
// cut it out of this string. A change here changes what they expect.
TEST(NrRegistry, NamesAndFileTexts) {
    EXPECT_EQ(registered(0x6C), "Monahans BBM | ..\\BBMgr_Monahans");
    EXPECT_EQ(registered(0xC9), "Monahans with AtmelECC | ..\\BBMgr_Monahans_AtmelECC");
    EXPECT_EQ(registered(0xF8), "Monahans with BCH ECC | ..\\BBMgr_Monahans_with_BCH_ECC");
    EXPECT_EQ(registered(0xE1), "Boot Rom | ..\\BBMgr_BootRom");
    EXPECT_EQ(registered(0xE6), "Monahans with InternalECC | ..\\BBMgr_Monahans_InternalECC");
    EXPECT_EQ(registered(0xE9), "Monahans with InternalECC V2 | ..\\BBMgr_Monahans_InternalECC_V2");
    EXPECT_EQ(registered(0x11E), "BBM_Reserve_BBT | ..\\BBMgr_Reserve_BBT");
}

// Pins the reference codes to known results first, since the later tests compare the schemes with
// these references. Each sector is zero except for one byte; at = -1 leaves it all zero.
TEST(NrReferences, WorkedVectors) {
    struct Case {
        int at, value, width;
        std::array<u8, 6> six;
    } six[] = {
        {-1, 0, 1, {0, 0, 0, 0, 0, 0}},
        {0, 0x01, 1, {0x55, 0x55, 0x15, 0, 0, 0}},
        {1, 0x80, 1, {0x80, 0xAA, 0xAA, 0x0A, 0, 0}},
        {1, 0x01, 1, {0x45, 0x55, 0x15, 0x04, 0, 0}},
        {0, 0x01, 2, {0x45, 0x55, 0x15, 0x04, 0, 0}},
        {511, 0x80, 1, {0, 0, 0x80, 0xAA, 0xAA, 0x0A}},
    };
    for (const Case& c : six) {
        Bytes d(512, 0);
        if (c.at >= 0) d[size_t(c.at)] = u8(c.value);
        EXPECT_EQ(ref6(d.data(), c.width), c.six) << c.at;
    }
    Bytes ff(512, 0xFF);
    // With every bit set, each parity covers an even number of ones, so the code is zero, the same
    // as for an all-zero sector.
    EXPECT_EQ(ref6(ff.data(), 1), (std::array<u8, 6>{}));
    struct Atmel {
        int at, value;
        std::array<u8, 6> code;
    } atmel[] = {
        {-1, 0, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {1, 0x01, {0xAA, 0xAA, 0xAB, 0xFF, 0xFF, 0xFF}},
        {0, 0x01, {0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}},
        {256, 0x80, {0xFF, 0xFF, 0xFF, 0xAA, 0xA9, 0x57}},
    };
    for (const Atmel& c : atmel) {
        Bytes d(512, 0);
        if (c.at >= 0) d[size_t(c.at)] = u8(c.value);
        EXPECT_EQ(refAtmel(d.data()), c.code) << c.at;
    }
}

// ---- settings, checks and refusals ----

TEST_F(Nr, InitializeRefusals) {
    // N and Next are taken for 4096 blocks of 2048 + 64 bytes. The table needs 4N + 4 bytes and
    // must stay below the 2048 main bytes: 510 blocks need 2044 and pass, 511 need 2048 and are
    // refused. N = 4096 passes the range check and fails on this size.
    struct Case {
        const char* name;
        std::function<void(sim::Host&)> set;
        Geometry g;
        std::string message;
    } cases[] = {
        {"N missing", [](sim::Host&) {}, nrPart(), "Missed Special Feature 'MON: Number of Reserved blocks'"},
        {"N above the device", [](sim::Host& h) { h.setValue("MON: Number of Reserved blocks", 4097); }, nrPart(),
         "the value of 'MON: Number of Reserved blocks' is over range!"},
        {"N the device's blocks: no room for the table",
         [](sim::Host& h) { h.setValue("MON: Number of Reserved blocks", 4096); }, nrPart(),
         "No Enough space for the BB table\n"},
        {"4N + 4 = 2048", [](sim::Host& h) { h.setValue("MON: Number of Reserved blocks", 511); }, nrPart(),
         "No Enough space for the BB table\n"},
        {"Next above the device",
         [](sim::Host& h) {
             // 4097 is the first value refused. Next is the block after the reserve, so 4096, the
             // device's end, is still valid.
             h.setValue("MON: Number of Reserved blocks", 16);
             h.setValue("MON: Next Block of Reserved Area", 4097);
         },
         nrPart(), "the value of 'MON: Next Block of Reserved Area' is over range!"},
        {"Next below N",
         [](sim::Host& h) {
             // The reserve covers Next - N to Next - 1. With N = 16, Next = 15 would start it at
             // block -1, while Next = 16 starts it at block 0.
             h.setValue("MON: Number of Reserved blocks", 16);
             h.setValue("MON: Next Block of Reserved Area", 15);
         },
         nrPart(), "the value of 'MON: Next Block of Reserved Area' is over range!"},
        {"this part (224 spare bytes)", [](sim::Host& h) { h.setValue("MON: Number of Reserved blocks", 16); },
         partGeometry(), "Only Large page devices supportted by this BBM now"},
        {"4096 + 64", [](sim::Host& h) { h.setValue("MON: Number of Reserved blocks", 16); }, nrPart(8, 4096, 64),
         "Only Large page devices supportted by this BBM now"},
        {"512 + 16", [](sim::Host& h) { h.setValue("MON: Number of Reserved blocks", 16); }, nrPart(8, 512, 16),
         "Only Large page devices supportted by this BBM now"},
    };
    // "Boot Rom" is left out of this list because it takes its count and start from settings of
    // its own; BootRomRefusals covers it.
    for (UL id : {0x6Cu, 0xC9u, 0xE6u, 0xE9u, 0x11Eu, 0xF8u})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on " + registered(id));
            // Each case sets just what it needs, so values left from the previous one would hide a
            // missing setting.
            host.clearSettings();
            c.set(host);
            const std::string file = registered(id).substr(registered(id).find("..\\"));
            expectRefused(id, c.g, c.message, file);
        }
}

TEST_F(Nr, AcceptedEdges) {
    struct Case {
        // These are the last accepted values next to the refusals above, with 0 standing for a
        // Next that is left unset.
        UL n, next;  // next 0: not set
        Geometry g;
    } cases[] = {
        {510, 0, nrPart()},            // 4N + 4 = 2044
        {16, 16, nrPart()},            // the reserve from block 0
        {16, 4096, nrPart()},          // the device's top
        {16, 0, nrPart(16)},           // 16-bit bus
        {16, 0, nrPart(8, 1024, 64)},  // two sectors
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        host.clearSettings();
        mon(c.n);
        if (c.next) host.setValue("MON: Next Block of Reserved Area", c.next);
        built(0x6C, c.g);
        EXPECT_EQ(engine(*h).m_ReservedBlkNum, c.n);
        // Without the setting the reserve ends at the device's top, so Next becomes 4096.
        EXPECT_EQ(engine(*h).m_ReservedNextBlk, c.next ? c.next : 4096);
    }
    // The boot-ROM code covers 2048 + 32 bytes: a smaller page is refused.
    for (UL id : {0xF8u, 0xE1u}) {
        host.clearSettings();
        mon(16);
        // 0xF8 reads its count from the MON setting and 0xE1 from this one. With both present,
        // neither is refused for a missing count, and the page size is what remains to refuse.
        host.setValue("RBA area: Number of blocks", 16);
        expectRefused(id, nrPart(8, 1024, 64), "Only Large page devices supportted by this BBM now",
                      registered(id).substr(registered(id).find("..\\")));
    }
}

// The reserve must not be handled as ordinary blocks of the job, so the build takes it out of the
// selection. For 0x6C the range is Next - N up to Next, for example 3000 - 16 = 2984; for 0xE1 it
// is Start up to Start + N.
TEST_F(Nr, TheReserveUsedIsDeselected) {
    struct Case {
        UL id;
        std::vector<std::pair<const char*, UL>> settings;
        UL lo, hi;  // deselected [lo, hi)
    } cases[] = {
        {0x6C, {{"MON: Number of Reserved blocks", 16}}, 4080, 4096},
        {0x6C, {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 3000}}, 2984, 3000},
        {0xE1, {{"RBA area: Number of blocks", 16}}, 4080, 4096},
        {0xE1, {{"RBA area: Number of blocks", 16}, {"RBA area: Start block", 4000}}, 4000, 4016},
        {0xE1, {{"RBA area: Number of blocks", 16}, {"RBA area: Start block", 4080}}, 4080, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        host.clearSettings();
        for (auto& [n, v] : c.settings) host.setValue(n, v);
        // Everything is selected before the build, so each block found deselected afterwards was
        // taken out by the scheme.
        host.selectDefault(1, true);
        for (UL b = 0; b < 4096; ++b) host.select(1, b, true);
        built(c.id);
        // The check starts at 2900, below the lowest reserve of these cases (2984), so it also
        // sees blocks wrongly deselected in front of the range.
        for (UL b = 2900; b < 4096; ++b) EXPECT_EQ(host.selected(1, b), b < c.lo || b >= c.hi) << b;
        // The changed selection must also be committed to the host.
        EXPECT_GT(host.commits(), 0u);
    }
}

// ---- the table page and the replacements ----

TEST_F(Nr, TablePageAndReplacements) {
    // Replacements are handed out from 4095 downwards, in ascending order of the bad blocks, and
    // bad blocks of the reserve are passed over. With 5, 700 and 4095 bad, 5 gets 4094 and 700
    // gets 4093. A bad block inside the reserve is listed with FFFF as its replacement.
    struct Case {
        const char* name;
        std::set<UL> bad;
        std::vector<std::pair<UL, UL>> entries;
        Bytes head;  // the 8-bit layout's first bytes
    } cases[] = {
        {"no bad blocks", {}, {}, {0x4E, 0x52, 0, 0}},
        {"5 and 700", {5, 700}, {{5, 4095}, {700, 4094}}, {0x4E, 0x52, 2, 0, 5, 0, 0xFF, 0x0F, 0xBC, 2, 0xFE, 0x0F}},
        {"4095 too", {5, 700, 4095}, {{5, 4094}, {700, 4093}, {4095, 0xFFFF}}, {}},
        {"the reserve's first block", {5, 4080}, {{5, 4095}, {4080, 0xFFFF}}, {}},
    };
    for (UC width : {UC(8), UC(16)})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (width == 16 ? " x16" : " x8"));
            host.clearSettings();
            mon(16);
            const Geometry g = nrPart(width);
            SchemeHarness& hh = up(0x6C, on0(c.bad), g);
            EXPECT_EQ(hh.failedMask(), 0u);
            fsw::Window w(g, 0);
            const fsw::Page p = tablePage(hh, w);
            ASSERT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
            const Bytes& got = p.bytes[0];
            // On the 16-bit bus the two bytes of each word arrive exchanged. Bringing them into
            // the 8-bit layout lets both widths share one set of expected entries.
            const Bytes p8 = width == 16 ? swapped(got) : got;
            if (width == 16) {
                EXPECT_EQ(fsw::slice(got, 0, 2), fsw::bytes({0x52, 0x4E}));
            }
            EXPECT_EQ(entries(p8), c.entries);
            if (!c.head.empty()) {
                EXPECT_EQ(fsw::slice(p8, 0, c.head.size()), c.head);
            }
            // With N = 16 the table area ends at 4 * 16 + 4 = 68. Unused entries must read FF, not
            // bytes of the image or of an earlier table.
            for (std::size_t i = 4 + 4 * c.bad.size(); i < 68; ++i) ASSERT_EQ(p8[i], 0xFF) << i;
            // From 4N + 4 on, spare area included, the image's bytes.
            const std::size_t last = std::size_t(63) * g.pageBytes();
            // Compares the page as it was handed out, not the exchanged copy, because the image is
            // in bus order too.
            for (std::size_t i = 68; i < g.pageBytes(); ++i) ASSERT_EQ(got[i], w.bytes[last + i]) << i;
            // Sockets without bad blocks: count 0.
            EXPECT_EQ(entries(width == 16 ? swapped(p.bytes[1]) : p.bytes[1]).size(), 0u);
            // The translation agrees with the table.
            for (auto [b, r] : c.entries)
                if (r != 0xFFFF) {
                    // The table on the part and the translation used for programming must name the
                    // same block. Entries with FFFF are skipped, as they name no replacement.
                    EXPECT_EQ((*hh.translate(b))[0], r);
                }
            // Block 6 is good and must stay where it is, although its neighbour 5 is moved.
            EXPECT_EQ((*hh.translate(6))[0], 6u);
        }
}

// Sixteen bad blocks use up the reserve of 16 exactly, and the seventeenth has no block left.
// Socket index 1 has one bad block of its own and must work in both cases.
TEST_F(Nr, TooManyBadBlocks) {
    struct Case {
        UL count;
        bool fails;
    } cases[] = {{16, false}, {17, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        host.clearSettings();
        host.clearEventLog();
        mon(16);
        SchemeHarness& hh = up(0x6C, sets(firstBlocks(1, c.count), {3}));
        EXPECT_EQ(hh.failedMask(), c.fails ? 1u : 0u);
        EXPECT_EQ(host.logContains("Found too many bad blocks: 17, on DUT4, max allowed is 16 \n"), c.fails);
        // The failed socket keeps every block in place: nothing past its 16
        // replacements, no error ending the walk for the others.
        const auto t = hh.translate(16);
        ASSERT_TRUE(t.has_value()) << lastError();
        // Block 16 is the sixteenth on the list, so it gets 4095 - 15 = 4080, the lowest block of
        // the reserve.
        EXPECT_EQ((*t)[0], c.fails ? 16u : 4080u);
        EXPECT_EQ((*hh.translate(3))[1], 4095u);
    }
}

// The first power-up moves block 5 to 4095. The second has too many bad blocks and assigns
// nothing, so the earlier replacement must be gone and not be used for a socket that failed.
TEST_F(Nr, NoStaleReplacementsAfterANewPowerUp) {
    mon(16);
    SchemeHarness& hh = up(0x6C, on0({5}));
    EXPECT_EQ((*hh.translate(5))[0], 4095u);
    std::set<UL> many = firstBlocks(1, 17);
    hh.bad = on0(many);
    ASSERT_TRUE(hh.powerUp().has_value());
    EXPECT_EQ(hh.failedMask(), 1u);
    EXPECT_EQ((*hh.translate(5))[0], 5u);
    fsw::Window w(hh.geo, 0);
    EXPECT_TRUE(tablePage(hh, w).bytes[0].empty());  // the failed socket gets no table
}

TEST_F(Nr, NextBelowTheDevice) {
    // The reserve 2984 to 2999: replacements counted down from 2999; a block
    // listed above the reserve is replaced and listed like any other.
    mon(16);
    host.setValue("MON: Next Block of Reserved Area", 3000);
    SchemeHarness& hh = up(0x6C, on0({5, 2990, 3500}));
    fsw::Window w(hh.geo, 0);
    const Bytes p8 = tablePage(hh, w).bytes[0];
    // 2990 is shown as FFFF but still uses up a place in the count. The places go 2999 for 5, 2998
    // for 2990 and 2997 for 3500.
    EXPECT_EQ(entries(p8), (std::vector<std::pair<UL, UL>>{{5, 2999}, {2990, 0xFFFF}, {3500, 2997}}));
    EXPECT_EQ((*hh.translate(3500))[0], 2997u);
    // Sixteen listed, nine of them in the reserve: the seven above it would
    // be replaced below the reserve, in programmed blocks. The socket fails,
    // naming the 25 blocks of the reserve its list takes, and keeps its blocks
    // in place.
    host.clearEventLog();
    // Nine blocks from 2990 to 2998 and seven from 3500 to 3506 make sixteen entries, which alone
    // would fit. They need sixteen good blocks, and the nine bad ones in the reserve are passed
    // over, so the count is 16 + 9 = 25.
    std::set<UL> crowd = firstBlocks(2990, 9);
    for (UL b = 3500; b < 3507; ++b) crowd.insert(b);
    hh.bad = on0(crowd);
    ASSERT_TRUE(hh.powerUp().has_value());
    EXPECT_EQ(hh.failedMask(), 1u);
    EXPECT_TRUE(host.logContains("Found too many bad blocks: 25, on DUT4, max allowed is 16 \n"));
    EXPECT_EQ((*hh.translate(3506))[0], 3506u);
}

// Just the value 1 turns the blank pages on; 0 and 2 both leave the image in place. The blank
// pages run from 40 up to the page before the table.
TEST_F(Nr, BlankPagesInFrontOfTheTable) {
    for (UL force : {0u, 1u, 2u}) {
        SCOPED_TRACE(force);
        host.clearSettings();
        mon(16);
        host.setValue("MON: Force filling FF to reserved bad block tables", force);
        SchemeHarness& hh = up(0x6C, {});
        fsw::Window w(hh.geo, 0);
        // 38 and 39 lie just before the limit, 40 is the first blank page, and 62 is the last one
        // before the table page 63.
        for (UL page : {38u, 39u, 40u, 50u, 62u}) {
            const fsw::Page p = fsw::pageOf(*hh.scheme(), hh.geo, w, 0, page);
            const bool blank = force == 1 && page >= 40;
            for (int s = 0; s < MAX_SOCKET_NUM; ++s) EXPECT_EQ(p.bytes[s].empty(), blank) << page;
            if (!blank) {
                // A page that is not blank is handed out as a pointer into the image itself, not
                // as a copy.
                EXPECT_EQ(p.ptr[0], w.bytes.data() + std::size_t(page) * hh.geo.pageBytes());
            }
        }
        // Only block 0.
        fsw::Window w1(hh.geo, 1);
        EXPECT_FALSE(fsw::pageOf(*hh.scheme(), hh.geo, w1, 1, 45).bytes[0].empty());
        // "Boot Rom" has no blank pages.
    }
}

// Reading asks for a place to put the data. For the table page too, this is the page's own place
// in the image, not the buffer that holds the generated table.
TEST_F(Nr, ReadPlacesTheTablePageAtItsImagePlace) {
    mon(16);
    SchemeHarness& hh = up(0x6C, on0({5}));
    fsw::Window w(hh.geo, 0);
    UC* buf = nullptr;
    hh.scheme()->PageDataGetRead(0, 63, buf, w.info);
    EXPECT_EQ(buf, w.bytes.data() + std::size_t(63) * hh.geo.pageBytes());
}

TEST_F(Nr, PageRequestsOutOfRange) {
    mon(16);
    SchemeHarness& hh = up(0x6C, {});
    fsw::Window w(hh.geo, 0);
    // Page 64 is one past the last page of a block, which is 63.
    EXPECT_THROW(fsw::pageOf(*hh.scheme(), hh.geo, w, 0, 64), HostError);
    EXPECT_EQ(host.errors().back().code, 40u);
    // Block 48 is refused although the device has 4096 blocks, so the limit for a page request is
    // not the device's size.
    EXPECT_THROW(fsw::pageOf(*hh.scheme(), hh.geo, w, 48, 0), HostError);
    EXPECT_EQ(host.errors().back().code, 40u);
}

// ---- the spare-area codes of the table page ----

TEST_F(Nr, SpareCodes) {
    struct Case {
        UL id;
        UC width;
        std::vector<std::pair<const char*, UL>> settings;
        // Six and Atmel put 6 bytes per 512-byte sector at spare 40 to 63, exchanged in pairs on
        // the 16-bit bus; AtmelInOrder leaves them in order there. OnDie leaves FF where the chip
        // writes its own code. The two Bch kinds put 30 bytes at spare 32. None keeps the image's
        // spare area.
        enum { Six, Atmel, AtmelInOrder, OnDie, Bch, BchOverExchanged, None } code;
    } cases[] = {
        {0x6C, 8, {{"Spare area", 1}}, Case::Six},
        {0x6C, 16, {{"Spare area", 1}}, Case::Six},
        {0x6C, 8, {{"Spare area", 0}}, Case::None},
        {0x6C, 8, {}, Case::None},
        {0x11E, 8, {{"Spare area", 1}}, Case::Six},
        {0x11E, 16, {{"Spare area", 1}}, Case::Six},
        {0xE9, 8, {{"Spare area", 1}}, Case::Six},
        {0xE9, 16, {{"Spare area", 1}, {"OMAP ECC Block Cnt", 3}}, Case::Six},
        {0xE9, 8, {{"Spare area", 1}, {"OMAP ECC Block Cnt", 0}}, Case::OnDie},
        {0xE9, 8, {}, Case::None},
        {0xE6, 8, {{"Spare area", 1}}, Case::OnDie},
        {0xE6, 16, {{"Spare area", 1}}, Case::OnDie},
        {0xE6, 8, {{"Spare area", 0}}, Case::None},
        {0xC9, 8, {{"Spare area", 1}}, Case::Atmel},
        {0xC9, 8, {{"Spare area", 1}, {"ECC Byte Swap Enable", 1}}, Case::Atmel},
        {0xC9, 16, {{"Spare area", 1}}, Case::Atmel},
        {0xC9, 16, {{"Spare area", 1}, {"ECC Byte Swap Enable", 1}}, Case::AtmelInOrder},
        {0xF8, 8, {{"Spare area", 1}}, Case::Bch},
        {0xF8, 16, {{"Spare area", 1}}, Case::BchOverExchanged},
        {0xF8, 8, {}, Case::None},
        {0xE1, 8, {}, Case::Bch},
        {0xE1, 16, {}, Case::Bch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(registered(c.id) + (c.width == 16 ? " x16 " : " x8 ") + std::to_string(c.settings.size()));
        host.clearSettings();
        mon(16);
        // Both counts are set for every case, because 0xE1 reads this one and the others read the
        // MON setting.
        host.setValue("RBA area: Number of blocks", 16);
        for (auto& [n, v] : c.settings) host.setValue(n, v);
        const Geometry g = nrPart(c.width);
        // Socket index 0 has two entries, index 1 none and index 2 one, so the three pages differ
        // and each needs a code of its own.
        SchemeHarness& hh = up(c.id, sets({5, 700}, {}, {9}), g);
        fsw::Window w(g, 0);
        const fsw::Page p = tablePage(hh, w);
        const Bytes image = fsw::slice(w.bytes, std::size_t(63) * g.pageBytes(), g.pageBytes());
        const bool bus16 = c.width == 16;
        for (int s : {0, 1, 2}) {
            const Bytes& b = p.bytes[s];
            ASSERT_EQ(b.size(), 2112u);
            Bytes want = b;  // the main area as handed; the spare area worked out here
            std::copy(image.begin() + 2048, image.end(), want.begin() + 2048);
            switch (c.code) {
                case Case::Six:
                case Case::Atmel:
                case Case::AtmelInOrder:
                    for (int k = 0; k < 4; ++k) {
                        const std::array<u8, 6> e = c.code == Case::Six ? ref6(b.data() + 512 * k, bus16 ? 2 : 1)
                                                                        : refAtmel(b.data() + 512 * k);
                        // On the 16-bit bus i ^ 1 writes code byte 0 to offset 41 and byte 1 to
                        // offset 40, so that the word on the bus has them in the right halves. The
                        // swap setting of 0xC9 takes this exchange away, and on the 8-bit bus it
                        // changes nothing.
                        const bool exchange = bus16 && c.code != Case::AtmelInOrder;
                        for (int i = 0; i < 6; ++i)
                            want[size_t(2048 + 40 + 6 * k + i)] = e[size_t(exchange ? i ^ 1 : i)];
                    }
                    break;
                case Case::OnDie:
                    // The 64 spare bytes are four groups of 16, one per sector. The last 8 of
                    // each, for example 8 to 15 in the first, are left at FF.
                    for (int k = 0; k < 4; ++k) std::fill_n(want.begin() + 2048 + 16 * k + 8, 8, u8(0xFF));
                    break;
                case Case::Bch:
                case Case::BchOverExchanged: {
                    // The code's 30 bytes at spare 32 to 61 (checked below); the rest is the image's.
                    std::copy(b.begin() + 2048 + 32, b.begin() + 2048 + 62, want.begin() + 2048 + 32);
                    const bool exchanged = c.code == Case::BchOverExchanged;
                    // The bytes in the code's order: on 0xF8's 16-bit bus every pair
                    // exchanged over the whole page; on "Boot Rom" the page as it is,
                    // only the code bytes pairwise (spare 32 + 2i holds ecc[28 - 2i]).
                    Bytes order = exchanged ? swapped(b) : b;
                    // Only the 30 code bytes are exchanged here, while the data keeps its bus
                    // order. In the other case the whole page has already been exchanged above.
                    if (bus16 && !exchanged)
                        for (std::size_t i = 2048 + 32; i < 2048 + 62; i += 2) std::swap(order[i], order[i + 1]);
                    EXPECT_TRUE(bootRomCodeword(order)) << "socket " << s;
                    // One flipped data bit breaks it.
                    order[100] ^= 4;
                    EXPECT_FALSE(bootRomCodeword(order));
                    break;
                }
                case Case::None: break;
            }
            // For the Bch kinds the 30 code bytes were copied from the page itself, so this line
            // checks just the rest of the spare area there; the codeword test is what proves the
            // code.
            EXPECT_EQ(fsw::slice(b, 2048, 64), fsw::slice(want, 2048, 64)) << "socket " << s;
        }
        // The code is the table page's: the sockets differ in their tables.
        if (c.code != Case::None && c.code != Case::OnDie) {
            // None and OnDie are left out because their spare bytes do not depend on the table, so
            // two sockets may well have equal ones.
            EXPECT_NE(fsw::slice(p.bytes[0], 2048, 64), fsw::slice(p.bytes[1], 2048, 64));
        }
    }
}

TEST_F(Nr, CopyForTheSixteenBitBchCodeCannotBeAllocated) {
    mon(16);
    host.setValue("Spare area", 1);
    SchemeHarness& hh = up(0xF8, {}, nrPart(16));
    fsw::Window w(hh.geo, 0);
    // The failure is set after the power-up, so it hits the first allocation of the page request,
    // not one of Initialize. This request needs a copy of the page because the code runs over
    // exchanged bytes.
    host.failAllocAt(1);
    EXPECT_THROW(tablePage(hh, w), HostError);
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "No Enough memory allocated\n");
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Monahans_with_BCH_ECC");
}

// Lets the first to the eighth allocation of a build fail in turn. In each case the build must
// stop with the same error, and the buffers it got before must be returned.
TEST_F(Nr, BuffersCannotBeAllocated) {
    for (UL n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        host.clearSettings();
        mon(16);
        SchemeHarness& hh = harness(nrPart());
        // Set after the harness exists and just before the build, so that n counts the allocations
        // of the build.
        host.failAllocAt(n);
        ASSERT_FALSE(hh.build(0x6C));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, "No Enough memory allocated\n");
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Monahans");
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

// ---- "Boot Rom" ----

TEST_F(Nr, BootRomReplacements) {
    // The direction setting 1 counts down from the end of the reserve, which is also the default;
    // 0 and 2 count up from its start. Without a start block the reserve is the last N blocks,
    // here from 4080.
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, UL>> settings;
        std::set<UL> bad;
        std::vector<std::pair<UL, UL>> entries;
        // The block after the reserve: Start + N, so 4000 + 16 = 4016, or 4096 when the reserve
        // lies at the top. It does not depend on the direction.
        UL next;
    } cases[] = {
        {"up from 4000, a bad block in the reserve",
         {{"Reserved block direction", 0}, {"RBA area: Start block", 4000}},
         {5, 4001},
         {{5, 4000}, {4001, 0xFFFF}},
         4016},
        {"up from 4000",
         {{"Reserved block direction", 0}, {"RBA area: Start block", 4000}},
         {5, 700},
         {{5, 4000}, {700, 4001}},
         4016},
        {"direction 2 counts up",
         {{"Reserved block direction", 2}, {"RBA area: Start block", 4000}},
         {5, 700},
         {{5, 4000}, {700, 4001}},
         4016},
        {"down from 4015",
         {{"Reserved block direction", 1}, {"RBA area: Start block", 4000}},
         {5, 700},
         {{5, 4015}, {700, 4014}},
         4016},
        {"start 4080: the reserve at the top", {{"RBA area: Start block", 4080}}, {5}, {{5, 4095}}, 4096},
        {"down by default", {}, {5, 4095}, {{5, 4094}, {4095, 0xFFFF}}, 4096},
        {"up without a start: from the last N blocks",
         {{"Reserved block direction", 0}},
         {5, 700},
         {{5, 4080}, {700, 4081}},
         4096},
        // Only the reserve's own blocks show FF FF: 4050 lies above [4000, 4016),
        // is programmed into its replacement, and its entry names 4003.
        {"up, a bad block above the reserve",
         {{"Reserved block direction", 0}, {"RBA area: Start block", 4000}},
         {5, 4001, 4050},
         {{5, 4000}, {4001, 0xFFFF}, {4050, 4003}},
         4016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        host.setValue("RBA area: Number of blocks", 16);
        for (auto& [n, v] : c.settings) host.setValue(n, v);
        SchemeHarness& hh = up(0xE1, on0(c.bad));
        EXPECT_EQ(engine(hh).m_ReservedNextBlk, c.next);
        EXPECT_EQ(hh.failedMask(), 0u);
        fsw::Window w(hh.geo, 0);
        // In the last case 5 takes 4000. 4001 is itself bad, so its place moves on to 4002,
        // although the entry shows FFFF. 4050 then gets 4003.
        EXPECT_EQ(entries(tablePage(hh, w).bytes[0]), c.entries);
        for (auto [b, r] : c.entries)
            if (r != 0xFFFF && b < 48) {
                // Translation is asked just for blocks below 48. For the higher ones, such as 700
                // with 4001, the comparison of the entries above is the check.
                EXPECT_EQ((*hh.translate(b))[0], r);
            }
    }
    // The last case is the only one with three bad blocks, so this text must come from it.
    EXPECT_NE(debugText().find("m_usBadBlkFound[skt] 3"), std::string::npos);
}

// Start 4081 with 16 blocks would end at 4097, one past the device, while 4080 is accepted in
// BootRomReplacements. 511 blocks need 4 * 511 + 4 = 2048 bytes, which leaves the table no room.
TEST_F(Nr, BootRomRefusals) {
    struct Case {
        std::vector<std::pair<const char*, UL>> settings;
        std::string message;
    } cases[] = {
        {{}, "Missed Special Feature 'RBA area: Number of blocks'"},
        {{{"RBA area: Number of blocks", 4097}}, "the value of 'RBA area: Number of blocks' is over range!"},
        {{{"RBA area: Number of blocks", 511}}, "No Enough space for the BB table\n"},
        {{{"RBA area: Number of blocks", 16}, {"RBA area: Start block", 4081}},
         "the value of 'RBA area: Start block' is over range!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        host.clearSettings();
        for (auto& [n, v] : c.settings) host.setValue(n, v);
        expectRefused(0xE1, nrPart(), c.message, "..\\BBMgr_BootRom");
    }
    host.clearSettings();
    // No setting is present here, yet the page size is what gets reported, so that check comes
    // before the one for the missing count.
    expectRefused(0xE1, partGeometry(), "Only Large page devices supportted by this BBM now", "..\\BBMgr_BootRom");
}

TEST_F(Nr, BootRomAndBchTooManyBadBlocks) {
    for (UL id : {0xE1u, 0xF8u}) {
        host.clearSettings();
        host.clearEventLog();
        mon(16);
        host.setValue("RBA area: Number of blocks", 16);
        SchemeHarness& hh = up(id, sets({}, {}, firstBlocks(1, 17)));
        // The seventeen bad blocks are on socket index 2, so the mask is 1 << 2 = 4 and the log
        // names DUT2.
        EXPECT_EQ(hh.failedMask(), 4u);
        EXPECT_TRUE(host.logContains("Found too many bad blocks: 17, on DUT2, max allowed is 16 \n"));
        // Block 3 is on the list but is not moved, because the failed socket gets no replacements.
        EXPECT_EQ((*hh.translate(3))[2], 3u);
    }
}

// ---- on-die ECC ----

TEST_F(Nr, OnDieEccPerBlock) {
    // On 0xE9 the blocks below the count answer 0 and those from the count on answer 15. Without
    // the setting it acts like a count of 1, so just block 0 answers 0. This agrees with
    // SpareCodes, where a count of 0 switches the table page in block 0 to the on-die layout.
    struct Case {
        UL id;
        // A long of 64 bits keeps 0xFFFFFFFF, which is passed on as a setting, apart from the -1
        // that means no setting.
        long cnt;                                 // "OMAP ECC Block Cnt", -1: not set
        std::vector<std::pair<int, int>> states;  // block, answer
    } cases[] = {
        {0xE6, -1, {{0, 15}, {1, 15}, {4095, 15}}},
        {0xE9, -1, {{0, 0}, {1, 15}, {47, 15}}},
        {0xE9, 0, {{0, 15}, {1, 15}}},
        {0xE9, 4, {{0, 0}, {3, 0}, {4, 15}}},
        {0xE9, 0xFFFFFFFF, {{0, 15}, {5, 15}}},  // negative
        {0x6C, -1, {{0, 0}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(registered(c.id) + " " + std::to_string(c.cnt));
        host.clearSettings();
        mon(16);
        if (c.cnt >= 0) host.setValue("OMAP ECC Block Cnt", UL(c.cnt));
        SchemeHarness& hh = built(c.id);
        for (auto [b, want] : c.states) EXPECT_EQ(hh.scheme()->QueryExpOnChipECCState(b), want) << b;
    }
}

// ---- "BBM_Reserve_BBT" ----

TEST_F(Nr, Block4015MustBeGood) {
    // A bad block 4015 fails the socket on its own, even when the reserve has room for it. With N
    // = 81 the reserve starts at 4096 - 81 = 4015, so there the entry shows FFFF. The neighbours
    // 4014 and 4016 are replaced as usual and fail nothing.
    struct Case {
        const char* name;
        UL n;
        std::set<UL> bad;  // socket index 0
        std::vector<std::string> log;
        // Each reason gives its own verdict, so a socket with a bad 4015 and 17 bad blocks gets
        // two.
        size_t verdicts;
        std::vector<std::pair<UL, UL>> entries;  // the table still built
    } cases[] = {
        {"12 and 4015", 16, {12, 4015}, {"Block 4015 is bad on Skt4 \n"}, 1, {{12, 4095}, {4015, 4094}}},
        {"4015 inside the reserve", 81, {4015}, {"Block 4015 is bad on Skt4 \n"}, 1, {{4015, 0xFFFF}}},
        {"and too many",
         16,
         [] {
             std::set<UL> s = firstBlocks(1, 16);
             s.insert(4015);
             return s;
         }(),
         {"Block 4015 is bad on Skt4 \n", "Found too many bad blocks: 17, on DUT4, max allowed is 16 \n"},
         2,
         {}},
        {"4014 and 4016", 16, {4014, 4016}, {}, 0, {{4014, 4095}, {4016, 4094}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        // The log and the verdicts are compared as a whole, so entries of the previous case must
        // go first.
        host.clearEventLog();
        host.clearVerdicts();
        mon(c.n);
        SchemeHarness& hh = up(0x11E, on0(c.bad));
        std::vector<std::string> log;
        for (const auto& l : host.eventLog())
            if (l.rfind("Block 4015", 0) == 0 || l.rfind("Found too many", 0) == 0) log.push_back(l);
        EXPECT_EQ(log, c.log);
        size_t verdicts = 0;
        for (const auto& v : host.verdicts()) verdicts += v.mask == 1 && int(v.op) == 6;
        EXPECT_EQ(verdicts, c.verdicts);
        if (!c.entries.empty()) {
            // The table is read from the engine directly: the page request gives a failed socket
            // no bytes, as NoStaleReplacementsAfterANewPowerUp shows for 0x6C, but here the table
            // is built even so.
            const UC* t = engine(hh).TablePage(0);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(entries(Bytes(t, t + 2112)), c.entries);
        }
    }
}

// Several ids share a trace: 0xF8 has the same texts as 0x6C, and 0x11E the same as 0xC9. The
// class name in the trace therefore does not tell which scheme was chosen.
TEST_F(Nr, TracesOfEachClass) {
    struct Case {
        UL id;
        const char *init, *dtor;
    } cases[] = {
        {0x6C, "BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans: dtor\n"},
        {0xF8, "BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans: dtor\n"},
        {0xC9, "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans_AtmelECC: dtor\n"},
        {0x11E, "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans_AtmelECC: dtor\n"},
        {0xE1, "BBMgr_BootRom::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_BootRom: dtor\n"},
        {0xE6, "BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #1Byte\n",
         "BBMgr_Monahans_InternalECC: dtor\n"},
        {0xE9, "BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #1Byte\n",
         "BBMgr_Monahans_InternalECC_V2: dtor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(registered(c.id));
        // The debug channel is one instance for the whole program, so text left from an earlier
        // case or test could satisfy the searches below.
        ose::DebugChannel::instance().clear();
        host.clearSettings();
        mon(16);
        host.setValue("RBA area: Number of blocks", 16);
        SchemeHarness& hh = built(c.id);
        EXPECT_NE(debugText().find(c.init), std::string::npos);
        EXPECT_NE(debugText().find("Number of Reserved blocks=#16\n"), std::string::npos);
        // The destructor's text can be looked for only after this call.
        hh.destroy();
        EXPECT_NE(debugText().find(c.dtor), std::string::npos);
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

// ---- on the board ----

class NrBoard : public HostFixture {};

TEST_F(NrBoard, JobOnTheBoardPutsTheTableAndTheReplacementsOnThePart) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        // Each bus width gets a host of its own, so settings, errors and memory checks of the
        // first run cannot reach the second.
        sim::Host hostB;
        hostB.setValue("MON: Number of Reserved blocks", 16);
        hostB.setValue("Spare area", 1);
        Geometry g = nrPart(width);
        // Replaces the 100 of nrPart() by 16, the same number as the reserve.
        g.maxBadBlks = 16;
        BoardHarness hh(hostB, g);
        // Index 0 gets two bad blocks that the image uses, index 1 none, and index 2 one inside
        // the reserve itself. So the three kinds of table appear on the parts.
        hh.bad = sets({5, 40}, {}, {4095});
        ASSERT_TRUE(hh.start(0x6C));
        ASSERT_TRUE(hh.powerUp().has_value());
        Layout L;
        SchemeRow row(0x6C);
        row.geo = g;
        // Every difference the walk returns is reported as a failure of its own; an empty list
        // passes.
        for (const auto& f : hh.walkAndCheck(row, L)) ADD_FAILURE() << f;
        // The parts, in the 8-bit layout.
        auto part8 = [&](int s, UL b, UL p) {
            // The part holds the bytes in bus order, so a 16-bit page is exchanged before it is
            // compared with the 8-bit layout.
            Bytes v = hh.partPage(s, b, p);
            if (width == 16) fsw::swapPairs(v);
            return v;
        };
        EXPECT_EQ(fsw::slice(part8(0, 0, 63), 0, 12),
                  fsw::bytes({0x4E, 0x52, 2, 0, 5, 0, 0xFF, 0x0F, 40, 0, 0xFE, 0x0F}));
        // 4095 belongs to the reserve, so it is listed with FFFF and no data is moved for it.
        EXPECT_EQ(fsw::slice(part8(2, 0, 63), 0, 8), fsw::bytes({0x4E, 0x52, 1, 0, 0xFF, 0x0F, 0xFF, 0xFF}));
        EXPECT_EQ(fsw::slice(part8(1, 0, 63), 0, 5), fsw::bytes({0x4E, 0x52, 0, 0, 0xFF}));
        // Image blocks 5 and 40 of socket index 0 in 4095 and 4094, byte for byte.
        const std::size_t pageBytes = g.pageBytes(), blockBytes = 64 * pageBytes;
        // A replacement holds the data of the logical block, not of its own number. Page 63 of
        // block 5 starts at (5 * 64 + 63) * 2112 = 808896 in the image and must be found in block
        // 4095. The first and the last page of the block are compared.
        for (auto [logical, phys] : {std::pair<UL, UL>{5, 4095}, {40, 4094}})
            for (UL p : {0u, 63u}) {
                const Bytes want(hh.image.begin() + std::ptrdiff_t(logical * blockBytes + p * pageBytes),
                                 hh.image.begin() + std::ptrdiff_t(logical * blockBytes + (p + 1) * pageBytes));
                // Both sides are in bus order here, so nothing is exchanged on either width.
                EXPECT_EQ(hh.partPage(0, phys, p), want) << logical << " page " << p;
            }
        // The table's spare code, read off the part, against the reference.
        const Bytes t = hh.partPage(0, 0, 63);
        for (int k = 0; k < 4; ++k) {
            // The reference gets the page as it lies on the part and sorts out the byte order
            // itself by its width, while the stored code bytes must be exchanged back before the
            // comparison.
            const std::array<u8, 6> e = ref6(t.data() + 512 * k, width == 16 ? 2 : 1);
            const Bytes spare8 = width == 16 ? swapped(fsw::slice(t, 2048, 64)) : fsw::slice(t, 2048, 64);
            EXPECT_EQ(fsw::slice(spare8, 40 + 6 * std::size_t(k), 6), Bytes(e.begin(), e.end())) << k;
        }
        // The whole job must also have run without a memory error recorded by this host.
        EXPECT_TRUE(hostB.memoryErrors().empty());
    }
}
