// "T8100 Multiple Partition style" through the scheme harness on 1024 blocks
// of 2048 + 64-byte pages, 8 and 16 bits: the signature and bad-block pages
// of the last logical block (their BCH-4 fields checked by the reference
// decoder and the worked values), the four-in-a-row and last-block rules,
// the mark descriptor and the refusals.
#include <algorithm>

#include "PartitionPageRows.h"
#include "RefBch.h"
#include "TableTestKit.h"
#include "partition_table/BBMgr_T8100_MPF_BBT.h"

using namespace testkit;
using namespace tabletest;
using mpftest::kNone;

namespace {

constexpr UL kId = 0x75;
constexpr const char* kRefusal =
    "T8100 Multiple Partition style supports only parts of at most 1024 blocks of 2048 + 64-byte pages.";

// All sixteen settings are written each time, so a shorter list leaves nothing behind from an
// earlier call on the same host.
void setSmp(sim::Host& host, const std::vector<mpftest::Part>& parts) {
    for (UL n = 1; n <= 16; ++n) {
        const std::string p = "SMP Partition " + std::to_string(n);
        const mpftest::Part q = n <= parts.size() ? parts[n - 1] : mpftest::Part{kNone, kNone, 0};
        host.setValue(p + " Start", q.start);
        host.setValue(p + " End", q.end);
        host.setValue(p + " Length", q.length);
    }
}

// Takes its page by value, so the caller's bytes stay as the part got them. On 8 bits the page
// comes back unchanged.
Bytes unswapped(Bytes p, UC width) {
    if (width == 16)
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
    return p;
}

// Counts entries equal to the whole text, so the trailing space and newline of a message matter.
std::size_t linesWith(const sim::Host& host, const std::string& text) {
    return std::size_t(std::count(host.eventLog().begin(), host.eventLog().end(), text));
}

// Fixture whose built() overloads put the settings into the host, build the scheme from them and
// then set the bad blocks, ready for powerUp().
class T8100 : public SchemeFixture {
protected:
    SchemeHarness& built(const Geometry& g) { return built(g, BadSets()); }
    SchemeHarness& built(const Geometry& g, const BadSets& bad) {
        // These partitions reach block 899, so tests on 64 blocks pass their own.
        return built(g, bad, std::vector<mpftest::Part>{{0, 99, 80}, {100, 899, 700}});
    }
    SchemeHarness& built(const Geometry& g, const BadSets& bad, const std::vector<mpftest::Part>& parts) {
        setSmp(host, parts);
        SchemeHarness& hh = harness(g);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(hh.build(kId)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = bad;
        return hh;
    }
    // The cast holds only after built(), which has the harness create this scheme by kId.
    BBMgr_T8100_MPF_BBT& scheme() { return *static_cast<BBMgr_T8100_MPF_BBT*>(h->scheme()); }
};

}  // namespace

TEST_F(T8100, RegistryRow) {
    mpftest::expectRegistryRow(kId, "T8100 Multiple Partition style", "..\\BBMgr_T8100_MPF_BBT");
}

// The worked values, judged by the reference decoder first, then in the pages.
TEST_F(T8100, WorkedCheckBytes) {
    // GF(2^13), the same field t8100PageFault uses; four correctable errors take 4 * 13 = 52 check
    // bits.
    const refbch::Field gf(13, 0x201B);
    Bytes ff(512, 0xFF), abc(512, 0), spare(29, 0xFF);
    abc[0] = 'a', abc[1] = 'b', abc[2] = 'c';
    const Bytes ffCheck{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}, abcCheck{0xBC, 0x2E, 0xEA, 0x96, 0xF2, 0xDE, 0x80},
        spareCheck{0x13, 0x42, 0xA4, 0x88, 0xA1, 0x01, 0xD0};
    // The literals are judged first, so a mistake in them shows up apart from a mistake in the
    // scheme's pages.
    EXPECT_TRUE(refbch::isCodeword(gf, refbch::msbFirstWord(ff.data(), 512, ffCheck.data(), 52), 4));
    EXPECT_TRUE(refbch::isCodeword(gf, refbch::msbFirstWord(abc.data(), 512, abcCheck.data(), 52), 4));
    EXPECT_TRUE(refbch::isCodeword(gf, refbch::msbFirstWord(spare.data(), 29, spareCheck.data(), 52), 4));

    built(page2k(1024));
    const Bytes sig(scheme().m_SigPage_p.get(), scheme().m_SigPage_p.get() + 2112);
    // Field 0 is left out because the signature page has data of its own there, at byte 3 and from
    // byte 28. Fields 1 to 3 are all 0xFF and share one check value.
    for (UL k = 1; k < 4; ++k) EXPECT_EQ(Bytes(&sig[519 * k + 512], &sig[519 * k + 519]), ffCheck) << k;
    EXPECT_EQ(Bytes(&sig[2105], &sig[2112]), spareCheck);
    Bytes page(2112, 0xFF);
    // The text goes into field 1, which starts at 519, so its check bytes are expected at 519 +
    // 512 = 1031.
    std::copy(abc.begin(), abc.end(), page.begin() + 519);
    scheme().MakeSpare(page.data());
    EXPECT_EQ(Bytes(&page[1031], &page[1038]), abcCheck);
}

// Bad blocks 10, 255 and 256 on socket index 0: entries at bytes 21, 511 and 520.
TEST_F(T8100, PagesOfTheLastBlockOnBothWidths) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        // Socket index 0 tests the entries, index 1 a moved last block, and indexes 2 and 3 have
        // no bad blocks.
        SchemeHarness& hh = built(page2k(1024, width, 4), BadSets{{{10, 255, 256}, {1023}, {}, {}}});
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors.front();
        const Bytes sig = t8100Page(nullptr);
        // The arguments after the layout are socket index, physical block, logical block and page.
        const Bytes p1 = unswapped(handed(L, 0, 1023, 1023, 1), width);
        EXPECT_EQ(t8100PageFault(p1, t8100Page(&hh.bad[0])), "");
        for (UL at : {21u, 511u, 520u}) EXPECT_EQ(p1[at], 0x3F) << at;
        // The check sees one flipped check bit and one lost entry.
        Bytes bent = p1;
        // Byte 2105 is the first check byte of the spare field, which the byte comparison skips,
        // so only the codeword test can catch this flip.
        bent[2105] ^= 0x10;
        EXPECT_NE(t8100PageFault(bent, t8100Page(&hh.bad[0])), "");
        bent = p1;
        // Byte 511 is the entry of block 255, a data byte, so the plain comparison reports it.
        bent[511] = 0xFF;
        EXPECT_NE(t8100PageFault(bent, t8100Page(&hh.bad[0])), "");
        // The range takes in the check bytes of the first four fields too, so none of those may be
        // 0x3F for this bad set.
        EXPECT_EQ(std::count(p1.begin(), p1.begin() + 2076, 0x3F), 3);
        // A socket without bad blocks: the spare signature and the check bytes only.
        EXPECT_EQ(t8100PageFault(unswapped(handed(L, 2, 1023, 1023, 1), width), t8100Page(&hh.bad[2])), "");
        // Page 0 alike on every socket; socket index 1's last block on 1022.
        const Bytes p0 = handed(L, 0, 1023, 1023, 0);
        EXPECT_EQ(t8100PageFault(unswapped(p0, width), sig), "");
        // Compared as handed over, without unswapping: the page must be the same on each socket,
        // even where it went to another block.
        EXPECT_EQ(handed(L, 1, 1022, 1023, 0), p0);
        EXPECT_EQ(handed(L, 3, 1023, 1023, 0), p0);
        EXPECT_EQ(L.translation.at(1023), (std::array<UL, 4>{1023, 1022, 1023, 1023}));
        EXPECT_TRUE(host.selected(1, 1023));
        // Page 2 on carries the image's data.
        EXPECT_EQ(handed(L, 0, 1023, 1023, 2), Bytes{});  // an image page, not a generated one
        EXPECT_EQ(L.phys[0].at(1023).front().pages[2].kind, PageSource::Image);
        // The offset follows the logical block: 1023 blocks of 4 pages plus 2 pages, each of 2112
        // bytes, is 8646528.
        EXPECT_EQ(L.phys[0].at(1023).front().pages[2].imageOffset, (1023ull * 4 + 2) * 2112);
    }
}

TEST_F(T8100, FourBadBlocksInARowFailTheSocket) {
    struct Case {
        std::set<UL> bad;
        bool fails;
    };
    // Three in a row pass, four fail, and a good block at 12 breaks the run. The last case has the
    // run between other bad blocks.
    for (const Case& c : std::vector<Case>{{{10, 11, 12}, false},
                                           {{10, 11, 12, 13}, true},
                                           {{10, 11, 13, 14}, false},
                                           {{5, 10, 11, 12, 13, 20}, true}}) {
        SCOPED_TRACE(*c.bad.begin());
        SchemeHarness& hh = built(page2k(1024), BadSets{{{}, c.bad, {}, {}}});
        // Drops what was logged up to here, so the count below covers power-up only.
        host.clearEventLog();
        // Power-up itself still returns 0; a failing socket shows only in failedMask, where 0x2 is
        // socket index 1.
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.fails ? 0x2 : 0);
        // The message counts sockets from the other end: index 1 is SKT 3 here, and index 0 is SKT
        // 4 in the next test.
        EXPECT_EQ(linesWith(host, "There are 4 bad blocks straight on SKT 3 \n"), c.fails ? 1u : 0u);
        if (c.fails) expectVerdict(host, 1, AlgorithmTypes::READ, 0, 1);
    }
}

// The last block searches down from the top; each block below the last four costs a line.
TEST_F(T8100, LastBlockGoesToTheHighestGoodOfTheLastFour) {
    struct Case {
        std::set<UL> bad;
        UL phys;
        std::size_t lines;
    };
    // With 1019 to 1023 bad the search passes 1019 and ends on 1018, two blocks below the last
    // four, hence two lines. The two failing cases also have four bad blocks in a row, so the line
    // count is what singles out this rule.
    for (const Case& c : std::vector<Case>{{{1023}, 1022, 0},
                                           {{1021, 1022, 1023}, 1020, 0},
                                           {{1020, 1021, 1022, 1023}, 1019, 1},
                                           {{1019, 1020, 1021, 1022, 1023}, 1018, 2},
                                           {{1022}, 1023, 0}}) {
        SCOPED_TRACE(c.phys);
        SchemeHarness& hh = built(page2k(1024), BadSets{{c.bad, {}, {}, {}}});
        host.clearEventLog();
        SchemeHarness::setActive(0xF);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.translate(1023)->at(0), c.phys);
        EXPECT_EQ(linesWith(host, "There is no block for the bad block table on SKT 4. \n"), c.lines);
        EXPECT_EQ(hh.failedMask(), c.lines ? 0x1 : 0);
    }
}

TEST_F(T8100, ImageBlockPushedOntoTheTableBlockFailsTheSocket) {
    // The image takes logical 40 to 62. Bad block 41 moves everything from 41 on up by one, so 62
    // needs block 63, which holds the tables. One image block fewer would still fit.
    SchemeHarness& hh = built(page2k(64), BadSets{{{41}, {}, {}, {}}}, {{40, 63, 23}});
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x1);  // logical 62 lands on 63
}

TEST_F(T8100, MarkDescriptor) {
    // The plain case comes first, because the marker settings made below stay in the host for the
    // later builds.
    built(page2k(64), BadSets(), {{0, 9, 8}});
    mpftest::expectDescriptor(scheme(), 64, {{0, 3}});
    host.setValue("Special BB Mark Valid", 1);
    host.setValue("Bad Block Marker Offset", 2);
    built(page2k(64), BadSets(), {{0, 9, 8}});
    mpftest::expectDescriptor(scheme(), 64, {{0, 3}, {2, 3}});
    built(page2k(64, 16), BadSets(), {{0, 9, 8}});
    mpftest::expectDescriptor(scheme(), 64, {{0, 1}, {2, 1}});
    // An offset on the end entry or past it.
    for (UL offset : {63u, 64u, 1000u}) {
        host.setValue("Bad Block Marker Offset", offset);
        // built() expects success, so the refused offsets set up the host and the harness by hand.
        setSmp(host, {{0, 9, 8}});
        EXPECT_FALSE(harness(page2k(64)).build(kId));
        EXPECT_EQ(host.errors().back().code, 553u);
    }
}

TEST_F(T8100, Refusals) {
    struct Case {
        const char* name;
        Geometry g;
        std::vector<mpftest::Part> parts;
        const char* message;
    };
    // A null message means that only the refusal and its code are checked, not the wording.
    const std::vector<Case> cases{
        {"this part", partGeometry(), {{0, 99, 80}}, kRefusal},
        {"1025 blocks", page2k(1025), {{0, 99, 80}}, kRefusal},
        {"512 + 16-byte pages", mpftest::small(512, 16, 8), {{0, 9, 8}}, kRefusal},
        {"4096 + 224-byte pages", mpftest::small(4096, 224, 8), {{0, 9, 8}}, kRefusal},
        {"end past the device", page2k(64), {{0, 65, 8}}, "Partition End Address exceeds device size."},
        {"partition 1 unused", page2k(64), {{kNone, kNone, 0}, {10, 19, 8}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSmp(host, c.parts);
        EXPECT_FALSE(harness(c.g).build(kId));
        // Fatal, since back() on an empty error list is undefined.
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        if (c.message) {
            EXPECT_EQ(host.errors().back().message, c.message);
        }
    }
}

TEST_F(T8100, SelectionAndNothingLeftWithTheHost) {
    SchemeHarness& hh = built(page2k(64), BadSets(), {{0, 9, 8}, {10, 39, 20}});
    // Only the image part of each partition is selected, 0 to 7 and 10 to 29, plus block 63 for
    // the tables; the rest of each partition stays out.
    for (UL b = 0; b < 64; ++b) EXPECT_EQ(host.selected(1, b), b < 8 || (b >= 10 && b < 30) || b == 63) << b;
    ASSERT_EQ(hh.powerUp(), 0);
    mpftest::expectDestroyedWithTraces(hh, {"BBMgr_T8100_MPF_BBT: dtor\n"});
}
