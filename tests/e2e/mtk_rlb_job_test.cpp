// "MTK RLB/TF4/JM8 Style" (0xb2) and its V306 revision (0xb9) in whole jobs
// on this part's pages (4096 + 224 bytes) in layout modes 1 to 3 with FMD 4
// and FMD 5 images: every page of every part against the placement worked
// from the layout's rules and the generated pages worked from their format
// (tests/mtk/support/RlbRows), verified, then read back.
#include <gtest/gtest.h>

#include <map>

#include "BoardJob.h"
#include "RlbRows.h"

namespace {

using e2e::BoardJob;
using namespace testkit::rlb;
using Bytes = std::vector<u8>;

struct Case {
    const char* name;
    UL id;
    Job job;
    std::set<u32> programmed;  // the image blocks the job writes
    bool fsPages;              // generated file-system pages: their code sits on the spare's first byte here
};

Job mode3Job() {
    Job j;
    j.fmd = 0x400;
    j.feature = 3;
    j.parts = {{1, 1}, {2, 1, 0x02}, {3, 12, 0x01 | 0x08}};
    return j;
}
Job fmd4Board() {
    Job j = fmd4Job();
    j.mapTableOffset = e2e::kPageBytes;  // block 0 page 1: page 0 is the pattern page
    j.parts[3].attr = 0x01;
    return j;
}

std::vector<Case> cases() {
    const std::set<u32> m2f4 = {1, 2, 3, 4, 5, 6, 8, 10, 11, 12, 13, 14},
                        m2f5 = {1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15};
    const std::set<u32> m1 = {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15};
    std::set<u32> m3;
    for (u32 b = 1; b < 15; ++b) m3.insert(b);
    return {
        {"Fmd4", kScheme, fmd4Board(), m2f4, true},
        {"Fmd5", kScheme, fmd5Job(1024), m2f5, false},
        {"Mode3", kScheme, mode3Job(), m3, false},
        {"Mode1Fmd5", kScheme, mode1Job(e2e::kMain - 8, 0, 0x10), m1, true},
        {"V306Mode1Fmd5", kV306, mode1Job(e2e::kMain - 128, 0x10, 0x80), m1, true},
        {"V306Fmd4", kV306, fmd4Board(), m2f4, true},
    };
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class RlbBoardJob : public BoardJob, public ::testing::WithParamInterface<Case> {};

TEST_P(RlbBoardJob, EveryPageOfEveryPartAndTheReadBack) {
    const Case& c = GetParam();
    const Job& j = c.job;
    geometry(1024, 4, 16);
    testkit::Geometry g;
    g.devBlocks = 1024, g.imgBlocks = 16, g.pagesPerBlk = 4, g.maxBadBlks = 16;
    g.mainWords = e2e::kMain, g.spareWords = e2e::kSpare;
    bad = {{{2}, {5, 200}, {}, {7, 128, 202}}};
    setJob(host, j);
    host.setValue("Bad block handling type", c.id);
    host.setValue("BB: max allowed", 16);
    if (c.fsPages) host.setValue("Check BB Marker In DataFile", 0);
    Bytes img = patternImage(16);
    for (u32 b = 0; b < 16; ++b) {
        Bytes block(img.begin() + std::ptrdiff_t(b * blockBytes()),
                    img.begin() + std::ptrdiff_t((b + 1) * blockBytes()));
        putTables(g, j, b, block);
        std::copy(block.begin(), block.end(), img.begin() + std::ptrdiff_t(b * blockBytes()));
    }
    const ImageBytes image = [&img](u64 at, std::size_t n) {
        Bytes v(n, 0xFF);
        for (std::size_t i = 0; i < n && at + i < img.size(); ++i) v[i] = img[size_t(at + i)];
        return v;
    };
    start(img);
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << lastError();

    UL generatedPages = 0;
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const std::set<UL> listed(bad[s].begin(), bad[s].end());
        const Placement p = place(j, listed, 1024, 16);
        ASSERT_FALSE(p.fails);
        std::map<u32, u32> holds;
        for (u32 l : c.programmed) holds[p.map.at(l)] = l;
        for (u32 q = 0; q < nBlocks; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            for (u32 pg = 0; pg < nPages; ++pg) {
                const auto want = expectedPage(g, j, p, listed, h->second, pg, image, c.id == kV306);
                generatedPages += want ? 1 : 0;
                ASSERT_TRUE(content(s, q, pg) == (want ? *want : imagePage(h->second, pg)))
                    << "block " << q << " (image block " << h->second << ") page " << pg
                    << (want ? " (generated)" : "");
            }
        }
        const Bytes back = read(s);
        for (u32 l : c.programmed)
            for (u32 pg = 0; pg < nPages; ++pg)
                ASSERT_TRUE(imagePage(back, l, pg) == content(s, p.map.at(l), pg))
                    << "read block " << l << " page " << pg;
    }
    EXPECT_GE(generatedPages, 4u * 3u);
    // Worked by hand: FMD 5, socket index 1's bad data block 200 is replaced by
    // the region's entry 2 (202, group 0); FMD 4, socket index 3's bad block
    // 128 moves region 0's pattern block to 129 and its data blocks after it.
    if (j.fmd5() && !j.regions.empty()) {
        EXPECT_TRUE(content(1, 202, 0) == imagePage(12, 0));
        if (j.feature == 2) {
            EXPECT_TRUE(content(1, 207, 0) == imagePage(11, 0));  // the map block: the last group-0 entry
        }
    } else if (!j.fmd5() && j.feature == 2) {
        EXPECT_EQ(content(3, 129, 0).at(0x40), 12 + 2);  // the pattern page: region 0's bad blocks (128, 202) + 12
        EXPECT_TRUE(content(3, 130, 0) == imagePage(10, 0));
        EXPECT_TRUE(content(3, 385, 0) == imagePage(12, 0));  // value 300: region 1
    }
    finish();
}

INSTANTIATE_TEST_SUITE_P(Jobs, RlbBoardJob, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
