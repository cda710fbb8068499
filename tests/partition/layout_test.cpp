// Layouts over whole programs: bad blocks on every partition boundary through
// the layout checker, a three-partition job on four sockets with different
// bad blocks (program and read-back), and the mark descriptor as the scan
// reads it.
#include <array>
#include <map>

#include "MpfTestKit.h"

using namespace testkit;
using namespace mpftest;

namespace {

// Each active, passing socket: every image block of every partition lands on
// the j-th good block of its partition (worked out block by block), whole,
// from its own image offset; nothing else is written.
void expectPartitionLayout(const SchemeHarness& h, const Layout& L, const std::vector<Part>& parts) {
    const u16 failed = h.failedMask();
    const UL dev = h.geo.devBlocks;
    std::set<UL> image;
    for (const Part& p : parts)
        for (UL j = 0; j < p.length; ++j) image.insert(p.start + j);
    EXPECT_EQ(std::set<UL>(L.selected.begin(), L.selected.end()), image);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (failed & (1u << s)) continue;
        std::map<UL, UL> want;  // physical -> logical
        for (const Part& p : parts)
            for (UL j = 0; j < p.length; ++j) {
                const UL phys = goodBlock(h.bad[s], p.start, j, dev);
                ASSERT_LE(phys, p.end) << "socket " << s << " logical " << p.start + j;
                want[phys] = p.start + j;
            }
        std::map<UL, UL> got;
        for (const auto& [phys, writes] : L.phys[s])
            for (const auto& w : writes) {
                if (!w.written()) continue;
                got[phys] = w.logical;
                for (UL pg = 0; pg < h.geo.pagesPerBlk; ++pg) {
                    const PageSource& src = w.pages[pg];
                    ASSERT_EQ(src.kind, PageSource::Image);
                    EXPECT_EQ(src.imageOffset, (u64(w.logical) * h.geo.pagesPerBlk + pg) * h.geo.pageBytes());
                    EXPECT_EQ(src.words, h.geo.mainWords + h.geo.spareWords);
                }
            }
        EXPECT_EQ(got, want) << "socket index " << s;
    }
}

class PartitionLayouts : public SchemeFixture {};

}  // namespace

// Bad blocks at, before and after every boundary of three partitions, up to
// and one past each reserve, on one socket at a time.
TEST_F(PartitionLayouts, BadBlocksOnEveryPartitionBoundary) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.maxBadBlks = 8;
    const std::vector<Part> parts = {{0, 15, 12}, {16, 31, 12}, {32, 63, 28}};  // reserves 4, 4, 4
    std::vector<std::set<UL>> patterns;
    for (UL b : {15u, 16u, 31u, 32u, 63u}) {
        patterns.push_back({b});
        patterns.push_back({b - 1, b});
        if (b + 1 < 64) patterns.push_back({b, b + 1});
    }
    for (const Part& p : parts) {
        std::set<UL> full, over;
        for (UL k = 0; k < 4; ++k) full.insert(p.end - k);  // the reserve's worth at the end
        over = full;
        over.insert(p.start + 1);
        patterns.push_back(full);
        patterns.push_back(over);
    }
    for (UL id : {0x1au, 0x74u, 0xdbu, 0xe7u, 0x101u, 0x103u, 0x99u, 0xddu}) {
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            for (int s : {0, 3}) {
                SCOPED_TRACE("scheme " + std::to_string(id) + " pattern " + std::to_string(i) + " socket " +
                             std::to_string(s));
                SchemeHarness::setActive(0xF);
                setParts(host, parts);
                SchemeHarness& hh = harness(g);
                ASSERT_TRUE(hh.build(id));
                hh.bad[s] = patterns[i];
                ASSERT_EQ(hh.powerUp(), 0);
                const bool over = i >= patterns.size() - 6 && (i - (patterns.size() - 6)) % 2 == 1;
                EXPECT_EQ(hh.failedMask(), over ? 1u << s : 0u);
                const Layout L = hh.program();
                SchemeRow row(id);
                for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
                expectPartitionLayout(hh, L, parts);
            }
        }
    }
}

// A three-partition job on the part of this system, four sockets with
// different bad blocks (socket index 3 over partition 2's reserve): program,
// then read back.
TEST_F(PartitionLayouts, ThreePartitionJobOnFourSockets) {
    Geometry g = partGeometry(20);
    const std::vector<Part> parts = {{0, 63, 56}, {64, 191, 120}, {192, 4095, 64}};
    SchemeHarness::setActive(0xF);
    setParts(host, parts);
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0x1a));
    hh.bad[0] = {5, 63, 64, 200};
    hh.bad[1] = {1, 2, 3, 4, 5, 6, 7, 8};  // exactly partition 1's reserve
    hh.bad[2] = {190, 191, 192, 4095};
    for (UL b = 100; b < 109; ++b) hh.bad[3].insert(b);  // 9 against a reserve of 8
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x8u);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 1 on SKT 1 \n"));

    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors[0];
    EXPECT_EQ(L.activeMask, 0x7u);
    SchemeRow row(0x1a);
    for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
    expectPartitionLayout(hh, L, parts);
    // A few blocks worked out by hand.
    const std::array<UL, 4> at55 = {56, 63, 55, 55}, at64 = {65, 64, 64, 64}, at192 = {192, 192, 193, 192};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(L.translation.at(55)[s], at55[s]) << s;
        EXPECT_EQ(L.translation.at(64)[s], at64[s]) << s;
        EXPECT_EQ(L.translation.at(192)[s], at192[s]) << s;
    }

    // Read-back: every selected page, stored at its own image offset, read from
    // the block the program wrote.
    std::vector<std::string> errors;
    const auto pages = hh.read(&errors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    EXPECT_EQ(pages.size(), std::size_t(56 + 120 + 64) * g.pagesPerBlk);
    for (const ReadPage& r : pages) {
        ASSERT_EQ(r.dest.kind, PageSource::Image);
        EXPECT_EQ(r.dest.imageOffset, (u64(r.block) * g.pagesPerBlk + r.page) * g.pageBytes());
        EXPECT_EQ(r.phys, L.translation.at(r.block));
    }
    hh.destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// The descriptor read as the scan reads it, over spare words worked out by
// hand: good value 0xFFFF, a mismatch where a compared bit differs.
TEST(MarkDescriptor, VerdictAsTheScanReadsIt) {
    using namespace SpecialBBMarkDesc;
    // Spare words of the four sockets (8-bit part: the byte in the low half).
    const std::array<std::vector<US>, 4> spare = {{
        {0x0000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},  // first byte marked
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFF00},  // sixth byte marked
        {0xFF00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000},  // both
        {0x00FF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x00FF},  // high halves only
    }};
    UL reads = 0;
    auto mismatch = [&](UL word, US mask) {
        ++reads;
        US m = 0;
        for (int s = 0; s < 4; ++s)
            if (US(~spare[s][word] & ~mask)) m = US(m | (1u << s));
        return m;
    };
    struct Case {
        std::vector<US> desc;
        US verdict;
        UL reads;
    } cases[] = {
        {{3, 0, 0, 0, 0, 3, 15}, 0x4, 6},  // low bytes, AND: both marks needed
        {{4, 0, 0, 0, 0, 4, 15}, 0x7, 6},  // low bytes, OR: either mark
        {{5, 0, 0, 0, 0, 5, 15}, 0x8, 6},  // high bytes, AND
        {{1, 0, 0, 0, 0, 1, 15}, 0xC, 6},  // whole words, AND
        {{3, 0, 15}, 0x5, 2},              // one position
        {{15}, 0x0, 0},                    // nothing to compare
        {{0, 3, 3, 15}, 0x0, 2},           // a 0 after an AND ends the walk early
    };
    for (const Case& c : cases) {
        reads = 0;
        EXPECT_EQ(Verdict(c.desc.data(), UL(c.desc.size()), mismatch), c.verdict);
        EXPECT_EQ(reads, c.reads);
    }
    // The walk never passes the bound given, even without an end code.
    const US open[] = {0, 0, 0, 0};
    reads = 0;
    Verdict(open, 2, mismatch);
    EXPECT_EQ(reads, 2u);
    EXPECT_EQ(CompareMask(BBMARK_POS_HIGH), 0xFF00);
    EXPECT_EQ(CompareMask(BBMARK_POS_LOW2), 0x00FF);
    EXPECT_EQ(CompareMask(BBMARK_POS_WORD), 0x0000);
}
