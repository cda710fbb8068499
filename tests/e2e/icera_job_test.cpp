// "BBM ICERA" and "BBM ICERA 4bit ECC" in whole jobs on parts of this part's
// pages (4096 + 224 bytes, 64 pages a block): every page of every part
// against the layout and the header and bitmap pages worked out from their
// formats, the read back, and a second power-up that takes the bitmaps the
// parts carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BoardJob.h"
#include "IceraRows.h"

namespace {

using e2e::BoardJob;
using e2e::kMain;
using e2e::kPageBytes;
using testkit::icera_ref::skipFrom;

class IceraJob : public BoardJob, public ::testing::WithParamInterface<UL> {
protected:
    // Partition 0: 16-27 (spare 28-31), partition 1: 32-57 (the blocks programmed end at 58).
    static bool imageBlock(u32 l) { return l < 8 || (l >= 16 && l < 28) || (l >= 32 && l < 58); }
    u32 phys(u32 s, u32 l) const {
        if (l < 4) return l;
        if (l < 16) return skipFrom(bad[s], 4, l);
        return skipFrom(bad[s], l < 32 ? 16 : 32, l);
    }
    std::string countOf(const std::string& line) const {
        return std::to_string(std::count(host.eventLog().begin(), host.eventLog().end(), line));
    }
};

std::string idName(const ::testing::TestParamInfo<UL>& i) {
    return i.param == testkit::kIcera ? "Icera" : "Icera4bitEcc";
}

TEST_P(IceraJob, ProgramVerifyReadAndPowerUpAgain) {
    geometry(64, 64, 6);
    bad = {{{}, {5, 20}, {9, 30, 40}, {16, 17, 33, 57, 62}}};
    host.setValue("Bad block handling type", GetParam());
    host.setValue("ICERA: Filesystem 1st Partition Blocks", 12);
    host.setValue("ICERA: Filesystem 2nd Partition Start Block", 32);
    host.setValue("bad block detection", 2);
    start(patternImage(64));
    // Blank parts carry no bitmap: the factory marks are scanned.
    EXPECT_EQ(countOf("Use BBMARK_DEFAULT BB mark style As error met\n"), "1");
    ASSERT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    const testkit::icera_ref::Layout layout;
    const bool fifth = GetParam() == testkit::kIcera4bitEcc;
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket " + std::to_string(s));
        const std::set<UL> badSet(bad[s].begin(), bad[s].end());
        std::set<u32> used;
        for (u32 l = 0; l < 64; ++l) {
            if (!imageBlock(l)) continue;
            const u32 q = phys(s, l);
            used.insert(q);
            for (u32 p = 0; p < nPages; ++p) {
                const std::vector<u8> got = content(s, q, p);
                if (l < 4 && p < 2) {
                    const std::vector<u8> want = p == 0 ? testkit::icera_ref::headerPage(imagePage(l, 0), l, 64, badSet,
                                                                                         layout, fifth)
                                                        : testkit::icera_ref::bitmapPage(badSet, kMain, kPageBytes);
                    EXPECT_EQ(testkit::icera_ref::pageFault(GetParam(), got, want, kMain), "") << l << " " << p;
                } else {
                    ASSERT_TRUE(got == imagePage(l, p)) << l << " " << p;
                }
            }
        }
        for (u32 q = 0; q < nBlocks; ++q) {
            if (used.count(q)) continue;
            EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << q;
        }
        const std::vector<u8> back = read(s);
        for (u32 l = 0; l < 64; ++l) {
            if (!imageBlock(l)) continue;
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_TRUE(imagePage(back, l, p) == content(s, phys(s, l), p)) << l << " " << p;
        }
    }
    // Powered up again: every socket's bitmaps are taken.
    host.clearEventLog();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_EQ(countOf("Use BBMARK_DEFAULT BB mark style As error met\n"), "0");
    EXPECT_FALSE(host.logContains("BB_TableAnalyzeResult ECC mismatch!\n"));
    EXPECT_TRUE(host.verdicts().empty());
    finish();
}

// One bad header block allowed: the socket where block 2 is bad gets nothing
// there, and the blank check leaves that socket out of block 2, so its factory
// mark does not fail it; the other header copies carry the full pages.
TEST_P(IceraJob, BadHeaderBlockLeftOutOfBlankCheckAndProgram) {
    geometry(64, 64, 6);
    bad = {{{}, {2}, {}, {}}};
    host.setValue("Bad block handling type", GetParam());
    host.setValue("ICERA: Max BB in Header Area", 1);
    start(patternImage(32));
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(untouched(1, 2));
    const testkit::icera_ref::Layout layout;
    const bool fifth = GetParam() == testkit::kIcera4bitEcc;
    for (u32 s = 0; s < 4; ++s)
        for (u32 h = 0; h < 4; ++h) {
            if (bad[s].count(h)) continue;
            const std::set<UL> badSet(bad[s].begin(), bad[s].end());
            EXPECT_EQ(testkit::icera_ref::pageFault(GetParam(), content(s, h, 0),
                                                    testkit::icera_ref::headerPage(imagePage(h, 0), h, 64, badSet,
                                                                                   layout, fifth),
                                                    kMain),
                      "")
                << s << " " << h;
            EXPECT_EQ(testkit::icera_ref::pageFault(GetParam(), content(s, h, 1),
                                                    testkit::icera_ref::bitmapPage(badSet, kMain, kPageBytes), kMain),
                      "")
                << s << " " << h;
        }
    finish();
}

INSTANTIATE_TEST_SUITE_P(Schemes, IceraJob, ::testing::Values(testkit::kIcera, testkit::kIcera4bitEcc), idName);

}  // namespace
