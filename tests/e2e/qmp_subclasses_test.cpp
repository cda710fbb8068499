// Whole jobs of the QMP subclass with a user mark, the on-die ECC partition
// schemes and the page-skipping partition schemes, each part checked page by
// page against placements worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <utility>

#include "NandPart.h"
#include "PartitionJob.h"

namespace {

using e2e::kMain;
using e2e::kPageBytes;
using e2e::kSpare;
using e2e::Partition;

using PageSet = std::set<std::pair<u32, u32>>;  // (logical block, page)

class SubJob : public e2e::PartitionJob {
protected:
    u8* at(std::vector<u8>& img, u32 b, u32 p) const { return img.data() + (size_t(b) * nPages + p) * kPageBytes; }
    // Every placed page is the image's, except `left` (erased, never
    // programmed); a bad block is untouched; nothing else is written.
    void expectLayout(u32 s, const std::map<u32, u32>& place, const std::set<u32>& badBlocks, const PageSet& left) {
        const std::vector<u8> blank(kPageBytes, 0xFF);
        expectParts(s, place, badBlocks, [&](u32 l, u32 p) { return left.count({l, p}) ? blank : imagePage(l, p); });
        for (const auto& [l, p] : left)
            EXPECT_EQ(board->part(s).programCount(place.at(l) * nPages + p), 0u) << l << " " << p;
    }
};

const std::vector<Partition> kTwo = {{0, 9, 7}, {10, 21, 8}};

// "QMP with Special BB Mark" with "bad block detection": a user mark in the
// main area of a mark page makes the block bad on that socket only; the image
// keeps its mark bytes erased, so the power-down scan finds the same blocks.
TEST_F(SubJob, SpecialMarkMakesTheBlockBadOnItsSocketOnly) {
    geometry(32, 8, 4);
    settings(0xdb, kTwo);
    host.setValue("bad block detection", 1);
    host.setValue("BBM location in Main Area", 100);
    std::vector<u8> img = patternImage(18);
    for (u32 b = 0; b < 18; ++b)
        for (u32 p = 0; p < 2; ++p) at(img, b, p)[100] = 0xFF;
    // Marks: socket index 1 block 4 page 1, socket index 2 block 12 page 0.
    // Socket index 0 has bytes beside the mark (block 2) and on a page that
    // is no mark page (block 3): its blocks stay good.
    struct Byte {
        u32 s, block, page, at;
    };
    const std::vector<Byte> marks = {{1, 4, 1, 100}, {2, 12, 0, 100}}, strays = {{0, 2, 0, 101}, {0, 3, 2, 100}};
    beforePowerUp = [&] {
        for (const auto& list : {marks, strays})
            for (const Byte& m : list) {
                std::vector<u8> page(kPageBytes, 0xFF);
                page[m.at] = 0x00;
                board->part(m.s).writePage(m.block * nPages + m.page, page);
            }
    };
    start(img);
    EXPECT_TRUE(host.logContains("BBM Use BBMARK_PAGECHECK BB mark style\n"));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    for (u32 s = 0; s < 4; ++s) {
        std::set<u32> found;
        for (const Byte& m : marks)
            if (m.s == s) found.insert(m.block);
        const std::map<u32, u32> place = placeOver(found, kTwo);
        expectParts(s, place, found, [&](u32 l, u32 p) { return imagePage(l, p); });
        for (const Byte& m : marks)
            if (m.s == s) {
                EXPECT_EQ(content(s, m.block, m.page)[100], 0x00);  // the mark is kept
            }
    }
    // Hand-worked: the marked blocks push their partition's image one block on.
    EXPECT_EQ(placeOver({4}, kTwo).at(4), 5u);
    EXPECT_EQ(placeOver({12}, kTwo).at(12), 13u);
    EXPECT_EQ(placeOver({12}, kTwo).at(11), 11u);
    finish();
    EXPECT_TRUE(host.verdicts().empty());
}

struct EccCase {
    const char* name;
    u32 scheme;
    u32 eccFrom;  // first image block written with on-die ECC on
    std::vector<std::pair<const char*, u32>> settings;
};

void PrintTo(const EccCase& c, std::ostream* os) { *os << c.name; }

class EccJob : public SubJob, public ::testing::WithParamInterface<EccCase> {};

// Blocks from the scheme's ECC start carry the part's on-die ECC parity in
// every sector's spare share; blocks before it hold the image as given.
TEST_P(EccJob, OnDieEccStatePerProgrammedBlock) {
    geometry(48, 4, 8);
    const std::vector<Partition> parts = {{0, 9, 7}, {10, 21, 8}, {24, 39, 10}};
    bad = {{{9, 10}, {3, 21, 24}, {}, {30}}};
    settings(GetParam().scheme, parts);
    for (auto [n, v] : GetParam().settings) host.setValue(n, v);
    start(patternImage(34));
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    for (auto& v : board->protocolViolations()) ADD_FAILURE() << v;
    for (u32 s = 0; s < 4; ++s) {
        const std::map<u32, u32> place = placement(s, parts);
        for (auto [l, q] : place) {
            const bool ecc = l >= GetParam().eccFrom;
            for (u32 p = 0; p < nPages; ++p) {
                SCOPED_TRACE("socket index " + std::to_string(s) + " block " + std::to_string(l) + " page " +
                             std::to_string(p));
                const std::vector<u8> got = content(s, q, p), want = imagePage(l, p);
                if (!ecc) {
                    ASSERT_TRUE(got == want);
                    continue;
                }
                expectOnDieParity(got, want);
                if (HasFatalFailure()) return;
            }
        }
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(Schemes, EccJob,
                         ::testing::Values(EccCase{"MpfIecc", 0x101, 12, {{"Internal ECC Starting Block #", 12}}},
                                           EccCase{"SkipWithMixedEcc", 0x103, 10, {}}),
                         [](const auto& i) { return std::string(i.param.name); });

// "Multiple Parition Skip for MLC": all-0xFF pages stay erased on every part
// and verify passes; a page whose only data is in its spare area is written.
TEST_F(SubJob, MlcLeavesAllFFPagesErased) {
    geometry(32, 8, 4);
    bad = {{{1}, {}, {12, 13}, {5}}};
    settings(0x99, kTwo);
    std::vector<u8> img = patternImage(18);
    const PageSet left = {{2, 3}, {11, 5}, {11, 6}, {11, 7}};
    for (const auto& [b, p] : left) std::fill(at(img, b, p), at(img, b, p) + kPageBytes, u8(0xFF));
    std::fill(at(img, 5, 2), at(img, 5, 2) + kMain, u8(0xFF));  // spare data only, clear of the mark byte
    at(img, 5, 2)[kMain + 100] = 0x5A;
    start(img);
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    for (u32 s = 0; s < 4; ++s) {
        const std::map<u32, u32> place = placement(s, kTwo);
        expectLayout(s, place, bad[s], left);
        EXPECT_EQ(board->part(s).programCount(place.at(5) * nPages + 2), 1u);
    }
    finish();
}

// "Tovenna Multiple Partition V2 style": partition 5's last image block keeps
// pages 0 to v; the cut pages stay erased through program and verify, and a
// read job reads them back erased.
TEST_F(SubJob, V2CutPagesStayErasedAndAreRead) {
    geometry(32, 8, 4);
    const std::vector<Partition> parts = {{0, 3, 3}, {4, 7, 3}, {8, 11, 3}, {12, 15, 3}, {16, 23, 4}};
    bad = {{{17}, {}, {16, 18}, {19}}};
    settings(0xdd, parts);
    host.setValue("QMP Partition 5 validpagecnt", 3 * 8 + 5);  // v = 5: pages 6 and 7 of block 19 cut
    start(patternImage(20));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    const PageSet left = {{19, 6}, {19, 7}};
    const std::vector<u8> blank(kPageBytes, 0xFF);
    for (u32 s = 0; s < 4; ++s) {
        const std::map<u32, u32> place = placement(s, parts);
        expectLayout(s, place, bad[s], left);
        const std::vector<u8> back = read(s);
        for (auto [l, q] : place)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == (left.count({l, p}) ? blank : imagePage(l, p)))
                    << "read, socket index " << s << " block " << l << " page " << p;
    }
    finish();
}

}  // namespace
