// "MTK RLB/TF4/JM8 Style V310" (0xe8) in a whole job on this part's pages
// (4096 + 224 bytes, eight 528-byte sectors and a 96-byte tail) with an IM-file
// image built here: every page of every part against the placement and pages
// worked from the layout rules (tests/mtk/support/V310Rows; generated sectors
// checked by the reference BCH decoder), the read-back, and a second power-up
// that finds each part's re-mark block by the page-check scan and keeps the
// layout (erased and programmed again).
#include <gtest/gtest.h>

#include <map>

#include "BoardJob.h"
#include "V310Rows.h"

namespace {

using e2e::BoardJob;
using namespace testkit::v310;
using Bytes = std::vector<u8>;

class V310BoardJob : public BoardJob {
protected:
    static constexpr u32 D = 256, P = 8;
    // The job of the rows on D blocks of P pages, "bad block detection" 2 (the
    // value a job of this scheme needs), started with the parts' bad blocks.
    void startJob() {
        geometry(D, P, 16);
        g.devBlocks = D, g.imgBlocks = 16, g.pagesPerBlk = P, g.maxBadBlks = 16;
        g.mainWords = e2e::kMain, g.spareWords = e2e::kSpare;
        j = standardJob(g);
        host.setValue("Bad block handling type", kScheme);
        host.setValue("BB: max allowed", 16);
        host.setValue("bad block detection", 2);
        Bytes img = patternImage(16);
        for (u32 b = 0; b < 16; ++b) {
            Bytes block(img.begin() + std::ptrdiff_t(b * blockBytes()),
                        img.begin() + std::ptrdiff_t((b + 1) * blockBytes()));
            putImage(g, j, b, block);
            std::copy(block.begin(), block.end(), img.begin() + std::ptrdiff_t(b * blockBytes()));
        }
        start(img);
    }
    bool logged(const std::string& l) const {
        return std::find(host.eventLog().begin(), host.eventLog().end(), l) != host.eventLog().end();
    }
    // The blocks the last power-up listed as bad, per socket index.
    std::array<std::set<u32>, 4> listed() const {
        std::array<std::set<u32>, 4> out;
        const u8* info = static_cast<StdNand*>(alg)->m_PrimaryBadBlockInfo_p;
        for (u32 b = 0; b < D; ++b)
            for (u32 s = 0; s < 4; ++s)
                if (info[b] & (1u << s)) out[s].insert(b);
        return out;
    }
    static constexpr const char* kFellBack = "Use BBMARK_DEFAULT BB mark style As error met\n";
    testkit::Geometry g;
    Job j;
};

TEST_F(V310BoardJob, EveryPageOfEveryPartReadBackAndPoweredUpAgain) {
    // Factory-marked blocks read 0x00 also at the controller's indicator bytes.
    cfg.part.moreMarkOffsets = {512, 513};
    const UL F = 3 * D / 4;
    // Socket index 0: code image 0's fixed position 4 bad; 1: the mapped block
    // F bad (patched region data); 3: the last block bad (re-mark on D - 2).
    bad = {{{4}, {F}, {}, {200, D - 1}}};
    startJob();
    EXPECT_TRUE(host.verdicts().empty());
    const std::string fellBack = kFellBack;
    EXPECT_TRUE(logged(fellBack));  // fresh parts: the factory marks
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << lastError();

    std::array<Placement, 4> placed;
    for (u32 s = 0; s < 4; ++s) {
        SCOPED_TRACE("socket index " + std::to_string(s));
        const Placement pl = place(g, j, std::set<UL>(bad[s].begin(), bad[s].end()));
        placed[s] = pl;
        ASSERT_FALSE(pl.fails);
        std::map<u32, u32> holds;
        for (auto [l, q] : pl.map) holds[q] = l;
        for (u32 q = 0; q < nBlocks; ++q) {
            const auto h = holds.find(q);
            if (h == holds.end()) {
                EXPECT_TRUE(bad[s].count(q) ? untouched(s, q) : erased(s, q)) << "block " << q;
                continue;
            }
            for (u32 pg = 0; pg < nPages; ++pg) {
                bool gen = false;
                const Bytes want = expectedPage(g, j, pl, h->second, pg, imagePage(h->second, pg), gen);
                std::string why;
                ASSERT_TRUE(samePage(g, content(s, q, pg), want, gen, &why))
                    << "block " << q << " (image block " << h->second << ") page " << pg << ": " << why;
            }
        }
        const Bytes back = read(s);
        for (auto [l, q] : pl.map)
            for (u32 pg = 0; pg < nPages; ++pg)
                ASSERT_TRUE(imagePage(back, l, pg) == content(s, q, pg)) << "read block " << l << " page " << pg;
    }
    // Worked by hand: the re-mark blocks, code image 0's replacement on
    // socket index 0 (position 4 bad: position 6), the patched row 1 at data
    // offset 0 of the first data block on socket index 1.
    EXPECT_EQ(placed[0].map.at(0), D - 1);
    EXPECT_EQ(placed[3].map.at(0), D - 2);
    EXPECT_EQ(placed[0].map.at(4), 6u);
    EXPECT_EQ(content(3, D - 2, 0)[512], 0x34);
    EXPECT_EQ(content(3, D - 2, 0)[513], 0x12);
    EXPECT_EQ(placed[1].map.at(15), F + 2);
    const Bytes fs = content(1, placed[1].map.at(13), 0);
    EXPECT_EQ(fs[0], 0x01);
    EXPECT_EQ(fs[1], 0x00);
    EXPECT_EQ(content(0, placed[0].map.at(13), 0), testkit::v310::convert(g, imagePage(13, 0)));
    for (u32 i = 4224; i < e2e::kPageBytes; ++i) ASSERT_EQ(content(2, placed[2].map.at(4), 0)[i], 0xFF);

    // Powered up again: every part is re-marked, the page-check scan gives the
    // bad blocks, and the parts take the same layout again.
    host.clearEventLog();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_FALSE(logged(fellBack));  // the page-check scan's answer is taken
    for (const auto& line : host.eventLog()) EXPECT_EQ(line.find("BYTE"), std::string::npos) << line;
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << lastError();
    for (u32 s = 0; s < 4; ++s)
        for (auto [l, q] : placed[s].map) {
            bool gen = false;
            const Bytes want = expectedPage(g, j, placed[s], l, 0, imagePage(l, 0), gen);
            ASSERT_TRUE(samePage(g, content(s, q, 0), want, gen)) << "socket " << s << " image block " << l;
        }
    finish();
}

// Parts whose factory bad blocks carry their mark at the first spare byte only
// (the indicator bytes 512-513 read 0xFFFF there, as on a factory bad block of
// this part), one of them the last block: after programming, the page-check
// scan of the next power-up lists every factory bad block again and finds the
// re-mark block below the bad last block, so the parts take the same layout
// and pass the power-down check and a second program.
TEST_F(V310BoardJob, ReMarkedPartsKeepTheirFactoryBadBlocks) {
    bad = {{{1, 2, 5}, {200, 7, 20}, {}, {1, 2, 5, D - 1}}};
    startJob();
    const auto first = listed();
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(first[s], bad[s]) << "socket index " << s;
    eraseProgramVerify();
    ASSERT_TRUE(host.verdicts().empty()) << lastError();
    std::array<Placement, 4> placed;
    for (u32 s = 0; s < 4; ++s) placed[s] = place(g, j, std::set<UL>(bad[s].begin(), bad[s].end()));
    EXPECT_EQ(placed[3].map.at(0), D - 2);

    ASSERT_TRUE(host.callVoid([&] { alg->PowerDown(); })) << lastError();
    host.clearEventLog();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty()) << lastError();
    EXPECT_FALSE(logged(kFellBack));  // the page-check scan's answer is taken
    EXPECT_EQ(listed(), first);
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty()) << lastError();
    for (u32 s = 0; s < 4; ++s) {
        for (u32 q : bad[s]) EXPECT_TRUE(untouched(s, q)) << "socket index " << s << " block " << q;
        for (auto [l, q] : placed[s].map) {
            bool gen = false;
            const Bytes want = expectedPage(g, j, placed[s], l, 0, imagePage(l, 0), gen);
            ASSERT_TRUE(samePage(g, content(s, q, 0), want, gen)) << "socket " << s << " image block " << l;
        }
    }
    finish();
}

}  // namespace
