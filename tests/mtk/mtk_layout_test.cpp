// "MTK File Trans format" (0x63) and "MTK NAND FDM 4.5" (0x9D) through the
// scheme harness: the code area, the FS regions placed from the image's
// table, the generated pages byte for byte, the socket failures and refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "LayoutChecker.h"
#include "MtkLayout.h"

using namespace testkit;
using namespace testkit::mtkrows;
using Bytes = std::vector<u8>;

namespace {

constexpr UL kNone = 0xFFFFFFFF;

Geometry geo(UL mainWords = 2048, UL spareWords = 64, UL imgBlocks = 64) {
    Geometry g;
    g.devBlocks = 1024;
    g.imgBlocks = imgBlocks;
    g.pagesPerBlk = 4;
    g.maxBadBlks = 20;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    return g;
}

BadSets sets(std::set<UL> a, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) {
    return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
}
std::set<UL> range(UL from, UL count) {
    std::set<UL> s;
    for (UL i = 0; i < count; ++i) s.insert(from + i);
    return s;
}
u16 le16(const Bytes& b, UL at) { return u16(b[at] | b[at + 1] << 8); }
void put(Bytes& b, UL at, const Bytes& v) { std::memcpy(&b[at], v.data(), v.size()); }
UL good(const std::set<UL>& bad, UL from, UL i) { return goodFrom(bad, from, i); }

// A job: partitions, the FS table's values at image block `table`, and for
// FDM 4.5 "Version" and "Feature set".
struct Job {
    UL id = 0x63;
    std::vector<Part> parts;
    UL table = 0;
    std::vector<UL> values;
    UL version = 0, feature = 1;
};

// The usual layout: partition 1 [0, 8) marked, 2 [8, 12) marked, 3 [12, 14),
// the FS at 16 with R regions and L logical blocks (values 0, 1, ...).
Job usual(UL R = 1, UL L = 8, UL id = 0x63) {
    Job j;
    j.id = id;
    j.parts = {{0, 8, 1, 1}, {8, 4, 1, 1}, {12, 2, 1, 0}, {16, 256 * R, 0, L, L}};
    j.table = 16 + L + R;
    for (UL l = 0; l < L; ++l) j.values.push_back(l);
    return j;
}

class Mtk : public SchemeFixture {
protected:
    SchemeHarness& built(const Job& j, const Geometry& g = geo()) {
        setParts(host, j.parts, j.id == 0x9D, j.version, j.feature);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        const UL table = j.table;
        const std::vector<UL> values = j.values;
        hh.editImage = [table, values](UL b, Bytes& bytes) {
            if (b == table && table) putTable(bytes, values);
        };
        host.setImage(hh.editedImage());
        m_built = hh.build(j.id);
        return hh;
    }
    SchemeHarness& up(const Job& j, const BadSets& bad = {}, const Geometry& g = geo(), int result = 0) {
        SchemeHarness& hh = built(j, g);
        EXPECT_TRUE(m_built) << lastError();
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), result) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    UL phys(UL block, int s) { return h->translate(block).value()[size_t(s)]; }
    // The generated page (block, page) of socket s in a program walk, or empty.
    static Bytes generated(const Layout& L, int s, UL block, UL page) {
        auto t = L.translation.find(block);
        if (t == L.translation.end()) return {};
        auto it = L.phys[s].find(t->second[s]);
        if (it == L.phys[s].end()) return {};
        for (auto& w : it->second)
            if (w.logical == block && w.pages[page].kind == PageSource::Generated) return w.pages[page].bytes;
        return {};
    }
    // The code-page spare of the first layout on a 2048 + 64 page, worked here.
    static void codeSpare(Bytes& p) {
        for (UL k = 0; k < 4; ++k) put(p, 2048 + 44 + 4 * k, refEcc512(&p[512 * k]));
        const u16 sum = refSpareSum(&p[2048], 64);
        p[2048 + 62] = u8(sum), p[2048 + 63] = u8(sum >> 8);
    }
    bool m_built = false;
};

}  // namespace

// ---- the code area ----

TEST_F(Mtk, WithoutAnFsAreaThePartIsOneSkipSequenceAndNothingIsDeselected) {
    Job j;
    j.parts = {{0, 10, 1, 0}};
    const u32 commits = host.commits();
    SchemeHarness& hh = up(j, sets({3}, {}, {7, 100}));
    EXPECT_EQ(host.commits(), commits);
    for (UL b = 0; b < hh.geo.imgBlocks; ++b) EXPECT_TRUE(host.selected(1, b)) << b;
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 1024u - 20u);
    for (UL b : {0u, 2u, 3u, 6u, 7u, 99u, 500u, 1003u})
        for (int s = 0; s < 4; ++s) EXPECT_EQ(phys(b, s), good(hh.bad[size_t(s)], 0, b)) << b << " " << s;
}

TEST_F(Mtk, NoPartitionWithCodeFlagZeroMakesTheWholePartCodeArea) {
    Job j;
    for (UL i = 0; i < 16; ++i) j.parts.push_back({i, 1, 1, 0});
    SchemeHarness& hh = up(j, sets({5}));
    EXPECT_EQ(phys(1000, 0), good(hh.bad[0], 0, 1000));
    EXPECT_EQ(phys(1000, 1), 1000u);
}

TEST_F(Mtk, ABadBlockZeroFailsItsSocketAndEveryMapIsStillBuilt) {
    SchemeHarness& hh = up(usual(), sets({}, {0}));
    EXPECT_EQ(hh.failedMask(), 0x2);
    const auto v = host.socketVerdict(1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
    EXPECT_EQ(v->value, 1u);
    EXPECT_EQ(phys(0, 1), 1u);
    EXPECT_EQ(phys(16, 1), 17u);  // the FS area's map too
    EXPECT_EQ(phys(16, 0), 17u);
}

TEST_F(Mtk, ACodeBlockThatReachesTheFsAreaFailsItsSocket) {
    Job j = usual();
    j.parts[2] = {12, 4, 1, 0};  // the code area ends at the FS start
    SchemeHarness& hh = up(j, sets({}, {}, {5}));
    EXPECT_EQ(hh.failedMask(), 0x4);
    EXPECT_TRUE(host.logContains("FS Image start after 16, on DUT2, currently 16 \n"));
    EXPECT_EQ(host.socketVerdict(2)->value, 1u);
    // A gap before the FS area takes the push: the socket passes.
    SchemeHarness& h2 = up(usual(), sets({}, {}, {5}));
    EXPECT_EQ(h2.failedMask(), 0);
}

TEST_F(Mtk, SelectionEnablesStartsAndPatternsAndLeavesOutGapAndTail) {
    Job j = usual(2, 8);
    SchemeHarness& hh = built(j);
    ASSERT_TRUE(m_built) << lastError();
    for (UL b = 0; b < hh.geo.imgBlocks; ++b) {
        const bool want = b < 14 || (b >= 16 && b < 16 + 8 + 2);
        EXPECT_EQ(host.selected(1, b), want) << b;
    }
    // The FS partition first: no gap before it is left out.
    Job f;
    f.parts = {{4, 256, 0, 8}};
    f.table = 4 + 8 + 1;
    for (UL l = 0; l < 8; ++l) f.values.push_back(l);
    SchemeHarness& h2 = built(f);
    ASSERT_TRUE(m_built) << lastError();
    for (UL b = 0; b < 13; ++b) EXPECT_TRUE(host.selected(1, b)) << b;
    EXPECT_FALSE(host.selected(1, 13));
    (void)h2;
}

TEST_F(Mtk, AnUnmappedBlockTranslatesToAllOnesWithItsTrace) {
    SchemeHarness& hh = up(usual());
    (void)hh;
    const auto t = h->translate(30);  // past the FS table
    ASSERT_TRUE(t);
    for (int s = 0; s < 4; ++s) EXPECT_EQ((*t)[size_t(s)], kNone);
    EXPECT_NE(debugText().find("unused 30 blk in 3 has called\n"), std::string::npos);
}

// ---- the header page ----

TEST_F(Mtk, HeaderEntriesAreTheFirstBlocksOnEachSocket) {
    struct Case {
        UL size0;
        std::vector<UL> socket0, others;
    };
    for (const Case& c :
         {Case{10, {1, 2, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}}, Case{4, {1, 2, 4, 0, 0, 0}, {1, 2, 3, 0, 0, 0}}}) {
        SCOPED_TRACE(c.size0);
        Job j = usual();
        j.parts[0].size = c.size0;
        j.parts[1] = {10, 2, 1, 1};
        up(j, sets({3}));
        const Layout L = h->program();
        for (int s = 0; s < 4; ++s) {
            const Bytes b = generated(L, s, 0, 0);
            ASSERT_FALSE(b.empty());
            for (UL copy = 0; copy < 8; ++copy)
                for (UL e = 0; e < 6; ++e)
                    EXPECT_EQ(le16(b, 64 * copy + 50 + 2 * e), (s == 0 ? c.socket0 : c.others)[e]) << s << " " << e;
        }
    }
}

TEST_F(Mtk, HeaderPageByteForByte) {
    up(usual(), sets({3}));
    const Layout L = h->program();
    Bytes want = h->imagePage(0, 0);
    for (UL copy = 0; copy < 8; ++copy)
        for (UL e = 0; e < 6; ++e) {
            const UL v = (e + 1) < 3 ? e + 1 : e + 2;  // block 3 is bad on socket index 0
            want[64 * copy + 50 + 2 * e] = u8(v), want[64 * copy + 51 + 2 * e] = 0;
        }
    codeSpare(want);
    EXPECT_EQ(generated(L, 0, 0, 0), want);
}

// ---- mark and list pages ----

TEST_F(Mtk, MarkPageEntriesTagsAndCount) {
    Job j = usual();
    j.parts[2].mflag = 1;
    up(j, sets({}, {5}));
    const Layout L = h->program();
    for (int s : {0, 1}) {
        Bytes want = h->imagePage(8, 3);
        put32(want, 8, 8 + (s == 1));  // partition 2's first block
        std::memcpy(&want[12], "ENFB", 4);
        put32(want, 8 + 16, 12 + (s == 1));  // partition 3
        std::memcpy(&want[12 + 16], "ENFB", 4);
        for (UL e = 2; e < 10; ++e) put32(want, 8 + 16 * e, 0);
        want[160] = 2, want[161] = 0;
        codeSpare(want);
        EXPECT_EQ(generated(L, s, 8, 3), want) << s;
    }
}

TEST_F(Mtk, BlockListPagesCarryEveryEntryAlsoWhenTheyEndAtThePagesEnd) {
    // 512 + 16 pages: 128 entries a page; partition 2 of exactly 128 blocks.
    Job j;
    j.parts = {{0, 4, 1, 0}, {4, 128, 1, 1}};
    const Geometry g = geo(512, 16, 140);
    SchemeHarness& hh = up(j, sets({}, {50, 51}), g);
    const Layout L = h->program();
    for (int s : {0, 1}) {
        Bytes want = hh.imagePage(4, 0);
        for (UL k = 0; k < 128; ++k) put32(want, 4 * k, good(hh.bad[size_t(s)], 0, 4 + k + 1));
        put(want, 512 + 8, refEcc512(want.data()));
        const u16 sum = refSpareSum(&want[512], 16);
        want[526] = u8(sum), want[527] = u8(sum >> 8);
        EXPECT_EQ(generated(L, s, 4, 0), want) << s;
    }
    // Page 1 holds no entry: the image's bytes with a fresh spare.
    Bytes want = hh.imagePage(4, 1);
    put(want, 512 + 8, refEcc512(want.data()));
    const u16 sum = refSpareSum(&want[512], 16);
    want[526] = u8(sum), want[527] = u8(sum >> 8);
    EXPECT_EQ(generated(L, 0, 4, 1), want);
    EXPECT_TRUE(generated(L, 0, 4, 2).empty());
}

// ---- the FS area ----

TEST_F(Mtk, FsAllowanceIs244RegionsLessTheLogicalBlocks) {
    // R = 1, L = 240: four bad blocks allowed in blocks 16 .. 271.
    Job j = usual(1, 240);
    up(j, sets(range(20, 4), range(20, 5), {20, 21, 22, 23, 272}), geo(2048, 64, 260));
    EXPECT_EQ(h->failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Found too many bad blocks in FS area: 5, on DUT3, max allowed is 4 \n"));
    const auto v = host.socketVerdict(1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->op, AlgorithmTypes::READ);
    EXPECT_EQ(v->address, 0u);
    EXPECT_EQ(v->value, 0u);
    // Socket index 0: the 240 logical blocks on 244 good blocks after the pattern block.
    EXPECT_EQ(phys(16, 0), 17u);
    EXPECT_EQ(phys(16 + 239, 0), 16u + 244u);
}

TEST_F(Mtk, PatternPageCountsTheRegionsBadBlocks) {
    // Region 1 (blocks 272 .. 527) with two bad blocks: 14 at bytes 64 and 320.
    SchemeHarness& hh = up(usual(2, 8), sets({300, 301}));
    const Layout L = h->program();
    Bytes want = hh.imagePage(16 + 8 + 1, 0);
    put32(want, 64, 14);
    put32(want, 320, 14);
    put32(want, 2048 + 4, 14);
    put(want, 2048 + 8, refEcc512(&want[0]));
    put(want, 2048 + 24, refEcc512(&want[512]));
    EXPECT_EQ(generated(L, 0, 25, 0), want);
    EXPECT_EQ(le32(generated(L, 1, 25, 0), 64), 12u);
    EXPECT_EQ(le32(generated(L, 0, 24, 0), 320), 12u);
}

TEST_F(Mtk, ABadRegionBaseMovesItsPatternAndItsFirstLogicalBlock) {
    up(usual(2, 8), sets({16, 272}));
    EXPECT_EQ(phys(24, 0), 17u);  // pattern of region 0
    EXPECT_EQ(phys(16, 0), 18u);  // its first FS logical block
    EXPECT_EQ(phys(25, 0), 273u);
    EXPECT_EQ(phys(24, 1), 16u);
    EXPECT_EQ(phys(16, 1), 17u);
}

TEST_F(Mtk, TableValuesNameRegionsByTheirCapacitySums) {
    // 0, 0, 500 over capacities 244, 488, 732: region 1 keeps its pattern block only.
    Job j = usual(3, 3);
    j.values = {0, 0, 500};
    up(j);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(phys(16, s), 17u);
        EXPECT_EQ(phys(17, s), 18u);
        EXPECT_EQ(phys(18, s), 16u + 512 + 1);
        EXPECT_EQ(phys(19, s), 16u);
        EXPECT_EQ(phys(20, s), 16u + 256);
        EXPECT_EQ(phys(21, s), 16u + 512);
    }
}

TEST_F(Mtk, FsFaultsFailTheSocket) {
    struct Case {
        const char* name;
        std::vector<UL> values;
        BadSets bad;
        const char* line;
    };
    const Case cases[] = {
        // Capacity 243 on socket index 1: the value 243 names no region there.
        {"no region",
         {0, 243},
         sets({}, {100}),
         "FS table value 243 of logical block 1 names no region (capacity 243), on DUT3 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job j = usual(1, UL(c.values.size()));
        j.values = c.values;
        up(j, c.bad);
        EXPECT_EQ(h->failedMask(), 0x2);
        EXPECT_TRUE(host.logContains(c.line));
        EXPECT_EQ(host.socketVerdict(1)->value, 0u);
    }
    // 250 logical blocks on one region: 249 bad-free positions after the
    // pattern block fit, the 256th block does not.
    Job j = usual(2, 250);
    j.values.assign(250, 0);
    j.table = 16 + 250 + 2;
    up(j, sets({}, {}, range(20, 6)), geo(2048, 64, 280));
    EXPECT_EQ(h->failedMask(), 0x4);
    EXPECT_TRUE(host.logContains("FS region 0 has no block left for logical block 249, on DUT2 \n"));
    EXPECT_EQ(phys(16 + 249, 0), 16u + 250);
}

// ---- refusals ----

TEST_F(Mtk, Refusals) {
    struct Case {
        const char* name;
        std::function<void(Job&)> edit;
        UL code;
        const char* message;
        UL imgBlocks = 64;
    };
    const Case cases[] = {
        {"start beyond the device",
         [](Job& j) {
             j.parts.resize(6);
             j.parts[5] = {1025, 0, 1, 0};
         },
         553, "Partition Address exceeds device size."},
        {"more logical blocks than 244 R", [](Job& j) { j.parts[3].mflag = 245; }, 553,
         "FS logical blocks 245 exceed 244 x 1 FS regions."},
        {"regions beyond the device", [](Job& j) { j.parts[3].size = 256 * 4; }, 553,
         "FS area of 4 regions from block 16 exceeds device size."},
        {"descending table", [](Job& j) { j.values = {0, 5, 4, 6, 7, 8, 9, 10}; }, 552,
         "FS table value 4 of logical block 2 is below the one before it (5)."},
        {"short image", [](Job&) {}, 552, "FS table of 8 values at image offset 211200 is cut short: 0 of 32 bytes.",
         24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job j = usual();
        c.edit(j);
        built(j, geo(2048, 64, c.imgBlocks));
        EXPECT_FALSE(m_built);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, c.code);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
    // A start equal to the device's block count passes.
    Job j = usual();
    j.parts.resize(6);
    j.parts[5] = {1024, 0, 1, 0};
    built(j);
    EXPECT_TRUE(m_built) << lastError();
}

TEST_F(Mtk, AMissingFdm45SettingIsRefused) {
    // "Version", then "Feature set", are read after the partitions.
    setParts(host, usual().parts, false);
    for (UL i = 1; i <= 16; ++i) {
        const std::string n = "MTK Partition " + std::to_string(i) + " ";
        host.setValue(n + "MRFlag", 0);
        host.setValue(n + "Max blocks", 0);
    }
    for (const char* missing : {"Version", "Feature set"}) {
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(geo());
        host.setImage(hh.editedImage());
        EXPECT_FALSE(hh.build(0x9D)) << missing;
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, std::string("Missing parameter: ") + missing);
        host.setValue("Version", 2);
    }
}

TEST_F(Mtk, AFailedAllocationIsRefused) {
    setParts(host, usual().parts, false);
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = harness(geo());
    host.setImage(hh.editedImage());
    host.failAllocAt(1);
    EXPECT_FALSE(hh.build(0x63));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
    hh.destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// ---- FDM 4.5 ----

TEST_F(Mtk, Fdm45WithFeatureBitOneLaysOutAsTheFileTransferFormat) {
    Job a = usual(2, 8);
    a.parts[2].mflag = 1;
    Job b = a;
    b.id = 0x9D;
    b.feature = 0xFFFFFFFF;  // bits other than bit 0 are ignored
    const BadSets bad = sets({3, 17}, {9, 300}, {}, {0});
    up(a, bad);
    const Layout La = h->program();
    up(b, bad);
    const Layout Lb = h->program();
    EXPECT_EQ(La.translation, Lb.translation);
    for (int s = 0; s < 3; ++s)
        for (const auto& [block, page] :
             std::vector<std::pair<UL, UL>>{{0, 0}, {8, 3}, {8, 0}, {0, 1}, {24, 0}, {25, 0}}) {
            Bytes x = generated(La, s, block, page), y = generated(Lb, s, block, page);
            ASSERT_EQ(x.empty(), y.empty()) << block << " " << page;
            if (block == 8 && page == 3) {
                // The count as u32 (3 code partitions - 1), the code spare over it.
                EXPECT_EQ(le32(y, 160), 2u);
                x[162] = 0, x[163] = 0;
                codeSpare(x);
            }
            EXPECT_EQ(x, y) << s << " " << block << " " << page;
        }
}

TEST_F(Mtk, Fdm45ChainKeepsAReservedExtent) {
    // Partitions 1, 2, 3 (max 20, size 10) and 4: partition 4 starts 20
    // blocks after partition 3's first block, whatever its bad blocks.
    Job j;
    j.id = 0x9D;
    j.feature = 0;
    j.parts = {{0, 4, 1, 1}, {4, 4, 1, 1}, {8, 10, 1, 0, 20}, {18, 4, 1, 0}, {40, 256, 0, 0, 8}};
    j.table = 40 + 8 + 1;
    for (UL l = 0; l < 8; ++l) j.values.push_back(l);
    up(j, sets({}, {10, 12}, {2}));
    EXPECT_EQ(phys(8, 0), 8u);
    EXPECT_EQ(phys(18, 0), 28u);
    EXPECT_EQ(phys(17, 1), 19u);
    EXPECT_EQ(phys(18, 1), 28u);
    EXPECT_EQ(phys(8, 2), 9u);
    EXPECT_EQ(phys(18, 2), 29u);
    EXPECT_EQ(phys(22, 0), kNone);  // past the chain
    EXPECT_EQ(h->failedMask(), 0);
    // More bad blocks than the extent takes: the socket fails.
    up(j, sets({}, range(9, 11)));
    EXPECT_EQ(h->failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Partition 3 needs 21 blocks, more than its 20 reserved blocks, on DUT3 \n"));
}

TEST_F(Mtk, Fdm45ChainWithoutExtentsIsOneSkipSequence) {
    Job j;
    j.id = 0x9D;
    j.feature = 0;
    j.parts = {{0, 4, 1, 1, 7}, {4, 4, 1, 1}, {8, 10, 1, 0}, {18, 4, 1, 0}, {40, 256, 0, 0, 8}};
    j.table = 40 + 8 + 1;
    for (UL l = 0; l < 8; ++l) j.values.push_back(l);
    SchemeHarness& hh = up(j, sets({1, 9}));
    for (UL b = 0; b < 22; ++b) EXPECT_EQ(phys(b, 0), good(hh.bad[0], 0, b)) << b;
}

TEST_F(Mtk, Fdm45PagesOfPartition2ByteForByte) {
    // Three code partitions, feature bit 0 clear, "Version" 2; partition 5's
    // flag 2 tags RESB, flag 3 keeps the image's bytes.
    Job j;
    j.id = 0x9D;
    j.feature = 0;
    j.version = 2;
    j.parts = {{0, 4, 1, 1}, {4, 4, 1, 1}, {8, 6, 1, 2, 8}, {16, 256, 0, 3, 8}, {kUnused, 0, 0, 2}, {kUnused, 0, 0, 3}};
    j.table = 16 + 8 + 1;
    for (UL l = 0; l < 8; ++l) j.values.push_back(l);
    SchemeHarness& hh = up(j, sets({5, 10}));
    const Layout L = h->program();
    auto ver2Code = [](Bytes& p) {
        for (UL i = 0; i < 4; ++i) {
            put(p, 2048 + 16 * i + 8, refEcc256(&p[512 * i]));
            put(p, 2048 + 16 * i + 11, refEcc256(&p[512 * i + 256]));
        }
    };
    // Page 0: the FOTA header, the image's spare.
    Bytes want = hh.imagePage(4, 0);
    std::memcpy(want.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(generated(L, 0, 4, 0), want);
    // Page 1: the partition table; partition 3 = {9, 15 (past bad block 10), 9 + 8 - 1}.
    want = hh.imagePage(4, 1);
    fotaTable(want, 1, {9, 15, 16});
    ver2Code(want);
    EXPECT_EQ(generated(L, 0, 4, 1), want);
    // Page 2: the mark page, entries from partition 3.
    want = hh.imagePage(4, 2);
    put32(want, 8, 9);
    std::memcpy(&want[12], "RESB", 4);
    for (UL e = 1; e < 10; ++e) put32(want, 8 + 16 * e, 0);
    std::memcpy(&want[12 + 16 * 2], "RESB", 4);  // partition 5
    put32(want, 160, 1);
    ver2Code(want);
    EXPECT_EQ(generated(L, 0, 4, 2), want);
    // The pattern page: the count in the main area only, no value in the spare.
    want = hh.imagePage(16 + 8, 0);
    put32(want, 64, 12);
    put32(want, 320, 12);
    for (UL i = 0; i < 2; ++i) {
        put(want, 2048 + 16 * i + 8, refEcc256(&want[512 * i]));
        put(want, 2048 + 16 * i + 11, refEcc256(&want[512 * i + 256]));
        put(want, 2048 + 16 * i + 14, refEcc8(&want[2048 + 16 * i]));
    }
    EXPECT_EQ(generated(L, 0, 24, 0), want);
    // The header page: "Version" 2's spare, no sum.
    want = hh.imagePage(0, 0);
    for (UL copy = 0; copy < 8; ++copy)
        for (UL e = 0; e < 6; ++e)
            want[64 * copy + 50 + 2 * e] = u8(e < 3 ? e + 1 : 0), want[64 * copy + 51 + 2 * e] = 0;
    ver2Code(want);
    EXPECT_EQ(generated(L, 0, 0, 0), want);
}
