// "Skip_iMX51_2Kpage" (0xc5): the byte-address partition settings and the
// selection they make, the two table pages per socket (two bits a block, the
// signatures, the 8-byte BCH code against worked values and the code's
// definition), the two highest good blocks under them, the refusals, and the
// layouts over the standard patterns on both bus widths.
#include <gtest/gtest.h>

#include <string>

#include "BchCodes.h"
#include "ImxBootRows.h"
#include "LayoutChecker.h"
#include "soc_boot/BBMgr_Skip_iMX51_2Kpage.h"

using namespace testkit;
using namespace testkit::imxboot;

namespace {

constexpr UL kId = 0xc5;
const char* const kFile = "..\\BBMgr_Skip_iMX51_2Kpage";

using Hex = std::vector<u8>;

// One partition setting triple, in bytes.
struct Part {
    // `end` is inclusive: a partition covering blocks 0 and 1 of S bytes ends at 2 * S - 1.
    // `length` is the image area and may stop short of `end` or run past it.
    u32 start, end, length;
};

class TableFixture : public SchemeFixture {
protected:
    // Bytes of one block's main areas.
    static u32 blockMain(const Geometry& g) { return g.pagesPerBlk * g.mainWords * (g.dataWidth / 8); }
    // A `count` of 0 stands for the number of triples, so a stored count of 0 has to be set by the
    // caller afterwards. A count above `parts.size()` leaves the later partitions without
    // settings. Names are numbered from 1.
    void partitions(const std::vector<Part>& parts, UL count = 0) {
        host.setValue("SMP Partition Number", count ? count : UL(parts.size()));
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const std::string n = "SMP Partition " + std::to_string(p + 1);
            host.setValue(n + " Start", parts[p].start);
            host.setValue(n + " End", parts[p].end);
            host.setValue(n + " Length", parts[p].length);
        }
    }
    // Enables all four sockets before the harness is made. A failed build is reported with the
    // host's last error but does not stop the test.
    SchemeHarness& built(const Geometry& g) {
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(kId)) << lastError();
        return hh;
    }
    SchemeHarness& up(const Geometry& g, const BadSets& bad) {
        SchemeHarness& hh = built(g);
        // The bad blocks go in before the power-up, so that the tables and the mapping are made
        // from them.
        hh.bad = bad;
        EXPECT_TRUE(hh.powerUp().has_value()) << lastError();
        return hh;
    }
    // The row's settings.
    void rowSettings(const Geometry& g) { findRow(kId)->setup(host, g); }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    // Checks the last error the host holds, then destroys the harness and expects no live
    // allocations, so a refused build must not leak. With no error at all the ASSERT leaves this
    // helper only, and the caller carries on.
    void expectRefused(const Geometry& g, UL code, const std::string& message) {
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(kId));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, code);
        EXPECT_EQ(host.errors().back().message, message);
        EXPECT_EQ(host.errors().back().file, kFile);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // Page 0 of `logical` as written on socket s.
    static Hex tablePage(const Layout& L, int s, UL logical) {
        // Only a write whose first page is Generated counts; one taken from the image is passed
        // over. An empty result means no table was written for that logical block.
        for (const auto& [phys, writes] : L.phys[s])
            for (const auto& w : writes)
                if (w.logical == logical && !w.pages.empty() && w.pages[0].kind == PageSource::Generated)
                    return w.pages[0].bytes;
        return {};
    }
    // A page shorter than from + n gives an empty vector, so a missing table shows up as a failed
    // comparison and not as a read past the end.
    static Hex at(const Hex& page, std::size_t from, std::size_t n) {
        return page.size() < from + n
                   ? Hex{}
                   : Hex(page.begin() + std::ptrdiff_t(from), page.begin() + std::ptrdiff_t(from + n));
    }
};

TEST(Imx51TableRegistry, NameIdentifierAndFileText) {
    BadBlockMgr::BBQueryFunc f = nullptr;
    // ASSERT, because `f` is called below and would still be null if the lookup failed.
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(kId), &f));
    const char* name = nullptr;
    void* file = nullptr;
    BadBlockMgr::BBSchemeGetName(f, &name);
    f(BadBlockMgr::BBQ_FILE_NAME, &file);
    EXPECT_STREQ(name, "Skip_iMX51_2Kpage");
    EXPECT_STREQ(static_cast<const char*>(file), kFile);
}

// The worked vectors of the 8-byte code, and the test's codeword check agreeing with them.
TEST(Imx51TableCodes, EightByteVectorsAndTheCodewordCheck) {
    // 520 bytes is what the code covers in a table page: 512 bytes of table, then the signature,
    // the byte 1 and three FF bytes. The code itself follows at offset 520.
    Hex counting(520);
    // The cast wraps at 256, so byte 256 is 0 again and the last one, 519, is 7.
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = u8(i);
    const struct {
        const char* what;
        Hex data, want;
    } vecs[] = {
        {"FF", Hex(520, 0xFF), Hex(8, 0xFF)},
        {"zero", Hex(520, 0x00), {0xFB, 0x9B, 0x27, 0xE6, 0x89, 0x1E, 0xFF, 0xCF}},
        {"counting", counting, {0x0F, 0x24, 0x93, 0x80, 0x14, 0xCC, 0xFF, 0x2F}},
    };
    for (const auto& v : vecs) {
        Hex out(8);
        Mx51Bch4Ecc8::ECC_Skip_iMX51_8BYTE(v.data.data(), out.data());
        EXPECT_EQ(out, v.want) << v.what;
        EXPECT_TRUE(mx51Codeword(v.data.data(), 520, v.want.data(), 4)) << v.what;
        // One flipped bit in the code must make the check fail; otherwise a check that accepts
        // everything would pass the line above.
        Hex off = v.want;
        off[0] ^= 0x01;
        EXPECT_FALSE(mx51Codeword(v.data.data(), 520, off.data(), 4)) << v.what;
    }
}

TEST_F(TableFixture, PagesOfASocketWithoutBadBlocksFromWorkedValues) {
    const Geometry g = imx51_2kGeometry();
    rowSettings(g);
    // With two bits a block, block b has bits 2 * (b % 4) and up of byte b / 4. Blocks 4, 5 and 6
    // clear bits 0 to 5 of byte 1, FF less 3F, and block 7 keeps the top two.
    SchemeHarness& hh = up(g, {std::set<UL>{4, 5, 6}, {}, {}, {}});
    const Layout L = hh.program();
    const UL d = g.devBlocks;
    // Starts at 1 because socket 0 has the bad blocks. The other three have equal tables and so
    // must have equal codes.
    for (int s = 1; s < 4; ++s) {
        // Signature, the byte 1, three FF bytes, then the code over bytes 0 to 519. The two pages
        // differ in their signature alone, which is enough to give them different codes.
        EXPECT_EQ(at(tablePage(L, s, d - 2), 512, 16),
                  (Hex{'1', 't', 'b', 'B', 1, 0xFF, 0xFF, 0xFF, 0x25, 0x50, 0x13, 0xAD, 0x3D, 0x2D, 0xFF, 0x4F}))
            << s;
        EXPECT_EQ(at(tablePage(L, s, d - 1), 512, 16),
                  (Hex{'B', 'b', 't', '0', 1, 0xFF, 0xFF, 0xFF, 0x53, 0x63, 0xF5, 0x8A, 0xC1, 0x18, 0xFF, 0x8F}))
            << s;
        EXPECT_EQ(at(tablePage(L, s, d - 2), 0, 512), Hex(512, 0xFF)) << s;
    }
    // Bad blocks 4, 5 and 6: table byte 1 is C0 on both pages of that socket only.
    EXPECT_EQ(at(tablePage(L, 0, d - 2), 0, 3), (Hex{0xFF, 0xC0, 0xFF}));
    EXPECT_EQ(at(tablePage(L, 0, d - 1), 0, 3), (Hex{0xFF, 0xC0, 0xFF}));
    std::vector<std::string> faults;
    imx51_2kTables(hh, L, faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
}

TEST_F(TableFixture, SecondPowerUpRebuildsEachTable) {
    const Geometry g = imx51_2kGeometry();
    rowSettings(g);
    SchemeHarness& hh = up(g, {std::set<UL>{4, 5, 6}, std::set<UL>{9}, {}, {}});
    hh.program();
    // Socket 0 loses its bad blocks and socket 1 trades block 9 for 1 and 17, so marks left over
    // from the first power-up would show.
    hh.bad = {std::set<UL>{}, std::set<UL>{1, 17}, {}, {}};
    ASSERT_TRUE(hh.powerUp().has_value());
    const Layout L = hh.program();
    // The code a socket without bad blocks has on this page, so the marks of 4, 5 and 6 are gone
    // from the table as well.
    EXPECT_EQ(at(tablePage(L, 0, g.devBlocks - 2), 520, 8), (Hex{0x25, 0x50, 0x13, 0xAD, 0x3D, 0x2D, 0xFF, 0x4F}));
    // Block 1 is bits 2 and 3 of byte 0, and block 17 the same bits of byte 17 / 4 = 4, hence F3
    // in both. Byte 2, where block 9 was marked, is back to FF.
    EXPECT_EQ(at(tablePage(L, 1, g.devBlocks - 1), 0, 5), (Hex{0xF3, 0xFF, 0xFF, 0xFF, 0xF3}));
    std::vector<std::string> faults;
    imx51_2kTables(hh, L, faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
}

TEST_F(TableFixture, TableBlocksOnTheTwoHighestGoodBlocks) {
    const Geometry g = imx51_2kGeometry();
    const UL d = g.devBlocks, m = g.maxBadBlks;
    rowSettings(g);
    // One socket each with the top block bad, the one below it bad, two bad blocks just under the
    // table pair, and none.
    SchemeHarness& hh = up(g, {std::set<UL>{d - 1}, std::set<UL>{d - 2}, std::set<UL>{d - 4, d - 3}, {}});
    const UL want[4][2] = {{d - 3, d - 2}, {d - 3, d - 1}, {d - 2, d - 1}, {d - 2, d - 1}};  // {D - 2, D - 1}
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ((*hh.translate(d - 2))[size_t(s)], want[s][0]) << s;
        EXPECT_EQ((*hh.translate(d - 1))[size_t(s)], want[s][1]) << s;
        // Logical blocks D - m to D - 3 have no physical block, even on the socket without bad
        // blocks; both ends of that range are checked.
        EXPECT_EQ((*hh.translate(d - m))[size_t(s)], 0xFFFFFFFFu) << s;
        EXPECT_EQ((*hh.translate(d - 3))[size_t(s)], 0xFFFFFFFFu) << s;
    }
    EXPECT_EQ(hh.failedMask(), 0);
}

// Image blocks reaching the table blocks: the socket fails, naming the block.
TEST_F(TableFixture, SocketWhoseImageReachesATableBlockFails) {
    const Geometry g = imx51_2kGeometry();
    const u32 s = blockMain(g);
    // With 64 blocks and 6 allowed bad, the image fills blocks 0 to 57. Bad blocks 1 to 6 move
    // each block from 1 on up by six, so 55 goes to 61 and 56 to 62, the lower table block.
    partitions({{0, 58 * s - 1, 58 * s}});
    std::set<UL> low;
    for (UL b = 1; b <= g.maxBadBlks; ++b) low.insert(b);
    SchemeHarness& hh = up(g, {low, {}, {}, {}});
    EXPECT_EQ(hh.failedMask(), 0x1);
    // The log calls socket index 0, bit 0 of the failed mask, DUT4.
    EXPECT_TRUE(host.logContains("Block 56 lands on the table block 62 on DUT4"));
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(kId))) ADD_FAILURE() << f;
}

TEST_F(TableFixture, PartitionBytesToBlocksAndTheSelection) {
    const Geometry g = imx51_2kGeometry();
    const UL d = g.devBlocks;
    const u32 s = blockMain(g);
    // The cases fit a last block of (End + 1) / S - 1 in 32 bits: S - 2 gives 0 - 1, and all ones
    // wraps to 0 and also gives -1. Start S + 5 is block 1 and Length S + 1 is two blocks, so 1
    // and 2 are selected and 3 to 5 are not.
    struct Case {
        const char* what;
        std::vector<Part> parts;
        std::vector<UL> on, off, kept;  // blocks selected, deselected, left as the host had them
    } cases[] = {
        {"End = 2S - 1 is block 1", {{0, 2 * s - 1, s}}, {0, d - 2, d - 1}, {1, 2, d - 3}, {}},
        {"End = S - 2 is block -1: no blocks", {{0, s - 2, 0}}, {d - 2, d - 1}, {0, 1, d - 3}, {}},
        {"Length rounded up, Start rounded down", {{s + 5, 6 * s - 1, s + 1}}, {1, 2, d - 1}, {3, 5, 6, d - 3}, {0}},
        {"a gap between partitions keeps the host's selection",
         {{0, 4 * s - 1, 4 * s}, {10 * s, 20 * s - 1, 5 * s}},
         {0, 3, 10, 14, d - 2},
         {15, 19, 20, d - 3},
         {4, 9}},
        {"End all ones is block -1 too", {{0, 0xFFFFFFFF, 0}}, {d - 2, d - 1}, {0, d - 3}, {}},
        {"an image area past End reaches on", {{0, 2 * s - 1, 4 * s}}, {0, 3}, {4, d - 3}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise a second partition from an earlier case would still be set.
        host.clearSettings();
        partitions(c.parts);
        // Selecting every other block beforehand makes untouched blocks recognisable: in the gap,
        // 4 must stay selected and 9 deselected, which neither clearing nor selecting the whole
        // device would give.
        for (UL b = 0; b < d; ++b) host.select(1, b, b % 2 == 0);
        SchemeHarness& hh = built(g);
        (void)hh;
        for (UL b : c.on) EXPECT_TRUE(host.selected(1, b)) << "block " << b;
        for (UL b : c.off) EXPECT_FALSE(host.selected(1, b)) << "block " << b;
        for (UL b : c.kept) EXPECT_EQ(host.selected(1, b), b % 2 == 0) << "block " << b;
    }
}

TEST_F(TableFixture, Refusals) {
    const Geometry g = imx51_2kGeometry();
    const u32 s = blockMain(g);
    const struct Case {
        const char* what;
        std::vector<Part> parts;
        UL count;
        UL code;
        const char* message;
    } cases[] = {
        {"no partitions", {}, 0, 553, "SMP Partition Number must lie between 1 and 16."},
        {"seventeen", {}, 17, 553, "SMP Partition Number must lie between 1 and 16."},
        {"a missing setting", {{0, 2 * s - 1, s}}, 2, 553, "Missing parameter: SMP Partition 2 Start"},
        {"End at the device's end", {{0, 64 * s + s - 1, s}}, 1, 553, "Partition End Address exceeds device size."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearSettings();
        partitions(c.parts, c.count);
        // `partitions` reads a count of 0 as "use the number of triples", so the zero is written
        // here, over its value.
        if (c.count == 0) host.setValue("SMP Partition Number", 0);
        expectRefused(g, c.code, c.message);
    }
    host.removeSetting("SMP Partition Number");
    expectRefused(g, 553, "Missing parameter: SMP Partition Number");
    // The last block's End is accepted.
    host.clearSettings();
    // End 64 * S - 1 is block 63, the last one; the refused End above is block 64.
    partitions({{0, 64 * s - 1, s}});
    EXPECT_TRUE(built(g).build(kId)) << lastError();
    // Main areas other than 2048 bytes, after the partitions are read.
    expectRefused(mx51Geometry(), 40, "");
    // The refusal carries code 40 and an empty message, so its reason can only be checked in the
    // log.
    EXPECT_TRUE(host.logContains("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n"));
    host.clearSettings();
    // Same geometry, now without settings: the missing parameter is reported and not the page
    // size, which pins the order of the two checks.
    expectRefused(mx51Geometry(), 553, "Missing parameter: SMP Partition Number");
    // More blocks than the table's 512 bytes hold.
    Geometry big = g;
    // 512 bytes at four blocks a byte hold 2048 blocks, so 2049 is the first count refused and
    // 2048 below must still build.
    big.devBlocks = big.imgBlocks = 2049;
    partitions({{0, 2 * s - 1, s}});
    expectRefused(big, 553, "BBM Skip_iMX51_2Kpage supports devices of at most 2048 blocks.");
    big.devBlocks = big.imgBlocks = 2048;
    EXPECT_TRUE(built(big).build(kId)) << lastError();
}

TEST_F(TableFixture, MarkerOffsetSetting) {
    const Geometry g = imx51_2kGeometry();
    rowSettings(g);
    EXPECT_EQ(built(g).scheme()->GetBadBlockMarkOffset(), 0u);
    // The scheme is built again after the change, so the offset is checked on a build that had the
    // setting from the start.
    host.setValue("Bad Block Marker Offset", 7);
    EXPECT_EQ(built(g).scheme()->GetBadBlockMarkOffset(), 7u);
}

TEST_F(TableFixture, LayoutsOnBothWidths) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        const Geometry g = imx51_2kGeometry(width);
        const SchemeRow& row = *findRow(kId);
        for (const auto& pattern : standardPatterns(g, row)) {
            SCOPED_TRACE(pattern.name);
            // Each pattern starts from the row's settings alone, with nothing carried over from
            // the pattern or width before.
            host.clearSettings();
            rowSettings(g);
            SchemeHarness& hh = up(g, pattern.bad);
            const Layout L = hh.program();
            for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
        }
    }
}

}  // namespace
