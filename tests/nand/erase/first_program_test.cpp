// The duties of a program call that stand apart from its page loop: the fill
// of bad blocks, the marking for identifier 88, pre-program blocks, free-page
// skipping and the check of the image's mark pages.
#include <gtest/gtest.h>

#include "EraseFixture.h"

namespace {

using erasetest::config;
using erasetest::EraseFixture;
using erasetest::kBlockBytes;
using erasetest::kBlocks;
using erasetest::kMain;
using erasetest::kPageBytes;
using erasetest::kPages;
using erasetest::patternImage;

TEST_F(EraseFixture, FillWithZerosErasesAndWritesTheBadSocketsOnly) {
    cfg.badBlocks = {{{12}, {}, {}, {12}}};
    host.setValue("Bad block handling type", erasetest::kProbeId);
    host.setValue("Fill bad block with zero", 1);
    config().eraseBeforeFill = 1;
    start();
    for (u32 s = 0; s < 4; ++s) writePage(s, 12, 2, u8(0x30 + s));
    for (u32 s : {1u, 2u})
        for (u32 p : {0u, 1u}) writePage(s, 12, p, 0x77);
    setImage(patternImage(1));
    ASSERT_EQ(program(0, 1), 0);

    const std::vector<u8> zeros(kPageBytes, 0x00);
    for (u32 s : {0u, 3u}) {
        EXPECT_EQ(content(s, 12, 0), zeros) << s;
        EXPECT_EQ(content(s, 12, 1), zeros) << s;
        EXPECT_EQ(page(s, 12, 2), nullptr) << s;  // erased first
    }
    for (u32 s : {1u, 2u}) {
        EXPECT_EQ(content(s, 12, 0), std::vector<u8>(kPageBytes, 0x77)) << s;
        EXPECT_EQ(content(s, 12, 1), std::vector<u8>(kPageBytes, 0x77)) << s;
        EXPECT_EQ(content(s, 12, 2), std::vector<u8>(kPageBytes, u8(0x30 + s))) << s;
    }
    EXPECT_TRUE(board->protocolViolations().empty());
    EXPECT_TRUE(host.verdicts().empty());
}

TEST_F(EraseFixture, Identifier88RefusesThisPartsPageSize) {
    host.setValue("Bad block handling type", 0x58);
    start();
    setImage(patternImage(1));
    EXPECT_EQ(program(0, 1), std::nullopt);
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "MarkBadBlock() can only run with large page device!");
}

struct FreeCase {
    const char* setting;
    bool middlePageSkipped;
};

class FreePages : public EraseFixture, public ::testing::WithParamInterface<FreeCase> {};

TEST_P(FreePages, FreePagesAreLeftUnwrittenAndStillBlank) {
    host.setValue(GetParam().setting, 1);
    start();
    std::vector<u8> img = patternImage(2);
    auto blank = [&](u32 b, u32 p) {
        std::fill_n(img.begin() + std::ptrdiff_t(b * kBlockBytes + p * kPageBytes), kPageBytes, u8(0xFF));
    };
    blank(0, 3);                                   // inside block 0
    for (u32 p = 5; p < kPages; ++p) blank(1, p);  // the tail of block 1
    setImage(img);
    ASSERT_EQ(program(0, 2), 0);
    EXPECT_TRUE(host.verdicts().empty());
    for (u32 b = 0; b < 2; ++b) {
        for (u32 p = 0; p < kPages; ++p) {
            const bool tail = b == 1 && p >= 5;
            const bool skipped = tail || (b == 0 && p == 3 && GetParam().middlePageSkipped);
            for (u32 s = 0; s < 4; ++s) {
                EXPECT_EQ(board->part(s).programCount(b * kPages + p), skipped ? 0u : 1u) << b << "/" << p;
                EXPECT_EQ(content(s, b, p), imagePage(b, p)) << b << "/" << p;
            }
        }
    }
    // Verify does not skip them: they read as the image's 0xFF.
    ImagePageInfo w;
    w.beg_data_p = image.data();
    w.end_data_p = image.data() + 2 * kBlockBytes - 1;
    w.num_sectors = 2;
    EXPECT_EQ(host.call([&] { return nand->Verify(w); }), 0);
    EXPECT_TRUE(host.verdicts().empty());
}

INSTANTIATE_TEST_SUITE_P(Settings, FreePages,
                         ::testing::Values(FreeCase{"Skip Free Pages", true}, FreeCase{"Skip Last Free Space", false}),
                         [](const auto& i) { return std::string(i.param.middlePageSkipped ? "AllFree" : "LastFree"); });

struct MarkCase {
    const char* name;
    std::vector<US> descriptor;
    const char* logged;
    const char* message;
};

// A descriptor of one code per spare word (224 here) without its end code:
// the first word tested, then words read and ignored. What follows it in
// memory is not the descriptor's; here more skip codes, then an end code.
std::vector<US> withoutEndCode() {
    std::vector<US> d(224 + 5000, 0);
    d[0] = 3;
    d.back() = 15;
    return d;
}

class ImageMark : public EraseFixture, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ImageMark, AnImageWithAMarkInAMarkPageIsRefused) {
    host.setValue("Bad block handling type", erasetest::kProbeId);
    config().special = GetParam().descriptor;
    start();
    std::vector<u8> img = patternImage(2);
    img[kBlockBytes + kMain] = 0x00;  // block 1, page 0: the first spare byte
    setImage(img);
    EXPECT_EQ(program(0, 2), std::nullopt);
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, GetParam().message);
    EXPECT_TRUE(host.logContains(GetParam().logged));
    // Nothing of block 1 went to the parts; block 0 did.
    EXPECT_EQ(page(0, 1, 0), nullptr);
    EXPECT_EQ(content(0, 0, 0), imagePage(0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ImageMark,
    ::testing::Values(
        MarkCase{"FactoryPosition",
                 {},
                 "Datafile has invalid bad block mark: blk=1, page=0\n",
                 "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n"},
        MarkCase{"Descriptor",
                 {2, 15},
                 "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  1\n",
                 "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  1\n"},
        // The walk ends with the spare area's words: no verdict, a bad mark.
        MarkCase{"DescriptorWithoutItsEndCode", withoutEndCode(),
                 "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  224\n",
                 "Datafile has invalid bad block mark: blk=1, page=0 BBmark != NULL i =  224\n"}),
    [](const auto& i) { return std::string(i.param.name); });

// The device map the pass reads: the sector groups of this part, or a sector
// table (DEVSECTORS) that describes the same sectors. With a table the pass
// reads a block's start and size as the OTP area does: entry k holds sector
// k's start and its size in bus words. (Read as an end, the size of block 20
// came out negative and the block was written erased instead of with its
// image data.)
class PreProgramJob : public EraseFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(PreProgramJob, BlocksAreWrittenBeforeTheImage) {
    host.setValue("Bad block handling type", erasetest::kProbeId);
    // Image block 20 on physical blocks of the scheme's choosing past the
    // image's own; block 26 lies past the user data and is written erased
    // although the host left it out.
    config().preProg = {{20, {27, 26, 27, 27}}, {26, {25, 25, 25, 25}}};
    host.setJobInfo(18, std::to_string(22 * kBlockBytes));
    host.select(1, 26, false);
    start();
    std::vector<DEVSECTORS> table(nand->m_DevParms_p->num_sectors, DEVSECTORS{0, 0});
    for (u32 k = 0; k < kBlocks; ++k) table[k] = {k * kBlockBytes, kBlockBytes};
    for (u32 k = 0; k < 30; ++k) table[kBlocks + k] = {kBlocks * kBlockBytes + k * kPageBytes, kPageBytes};
    if (GetParam()) nand->m_DevSectors_p = table.data();
    setImage(patternImage(kBlocks));
    ASSERT_EQ(program(0, 22), 0);
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(board->protocolViolations().empty());
    // Where the skip translation would have put image block 20 on each socket.
    const u32 skipped20[4] = {21, 22, 20, 21};
    for (u32 s = 0; s < 4; ++s) {
        const u32 phys = s == 1 ? 26 : 27;
        for (u32 p = 0; p < kPages; ++p) {
            EXPECT_EQ(content(s, phys, p), imagePage(20, p)) << s << "/" << p;
            EXPECT_EQ(content(s, 25, p), std::vector<u8>(kPageBytes, 0xFF)) << s << "/" << p;
            EXPECT_EQ(board->part(s).programCount(25 * kPages + p), 1u);
            // The main pass left the block to the pre-program pass.
            EXPECT_EQ(page(s, skipped20[s], p), nullptr) << s << "/" << p;
        }
    }
    // The block taken out of the job comes back at the next power-up.
    EXPECT_FALSE(host.selected(1, 20));
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); }));
    EXPECT_TRUE(host.selected(1, 20));
    EXPECT_TRUE(host.memoryErrors().empty());
    nand->m_DevSectors_p = nullptr;
}

INSTANTIATE_TEST_SUITE_P(DeviceMap, PreProgramJob, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "SectorTable" : "SectorGroups"); });

TEST_F(EraseFixture, APreProgramBlockOutsideThePartIsRefused) {
    host.setValue("Bad block handling type", erasetest::kProbeId);
    config().preProg = {{40, {40, 40, 40, 40}}};
    host.setJobInfo(18, std::to_string(kBlocks * kBlockBytes));
    start();
    setImage(patternImage(1));
    EXPECT_EQ(program(0, 1), std::nullopt);
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 40u);
    // Nothing was written in its place (image block 0 least of all).
    for (u32 s = 0; s < 4; ++s)
        for (u32 b = 0; b < kBlocks; ++b)
            for (u32 p = 1; p < kPages; ++p) EXPECT_EQ(page(s, b, p), nullptr) << s << "/" << b << "/" << p;
}

}  // namespace
