// The SMP partition skip schemes: page bounds rounded to blocks, the tail and
// outside deselection, the budget, the skip walk, the boot partition's copies,
// the special range's pairs, the mark descriptor, and every refusal.
#include <string>

#include "MpfTestKit.h"
#include "TestNames.h"
#include "partition/BBMgr_Skip_Partition.h"

using namespace testkit;
using namespace mpftest;

namespace {

// Partition bounds in pages.
struct Pages {
    UL start, end, length;
};

struct Smp {
    UL id;
    const char* file;
    UL partitions;
    US count, start, end, length, endCheck, width, assertEnd, assertStart;  // raise lines, 0: none
};
const Smp kSmp[] = {
    {0x42, "..\\BBMgr_Skip_Partition", 28, 271, 277, 278, 279, 300, 447, 607, 608},
    {0x78, "..\\BBMgr_Skip_Partition_OMAP_boot", 16, 225, 231, 232, 233, 254, 0, 424, 425},
    {0x95, "..\\BBMgr_Skip_Partition_NO_OMAP_boot", 16, 221, 227, 228, 229, 250, 0, 407, 408},
    {0xd7, "..\\BBMgr_Skip_Partition_V21", 28, 297, 303, 304, 305, 326, 473, 644, 645},
};
void PrintTo(const Smp& r, std::ostream* os) { *os << "0x" << std::hex << r.id << std::dec; }

PartitionEngine& engineOf(SchemeHarness& h) {
    PartitionEngine* e = engineAmong<BBMgr_SkipMPF, BBMgr_SkipMPF_OMAP, BBMgr_SkipMPF_No_OMAP, BBMgr_SkipMPF_V21>(
        h.scheme());
    if (!e) throw std::runtime_error("not an SMP scheme");
    return *e;
}

// Blocks given, in pages of the geometry.
std::vector<Pages> blocks(const Geometry& g, const std::vector<Part>& parts) {
    std::vector<Pages> v;
    for (const Part& p : parts)
        v.push_back({p.start * g.pagesPerBlk, (p.end + 1) * g.pagesPerBlk - 1, p.length * g.pagesPerBlk});
    return v;
}

class SmpSchemes : public SchemeFixture {
protected:
    void settings(const std::vector<Pages>& parts, UL count) {
        host.setValue("SMP Partition Number", count);
        for (UL n = 1; n <= parts.size(); ++n) {
            const std::string p = "SMP Partition " + std::to_string(n);
            host.setValue(p + " Start", parts[n - 1].start);
            host.setValue(p + " End", parts[n - 1].end);
            host.setValue(p + " Length", parts[n - 1].length);
        }
    }
    // The image's first block for the boot partition's copy (the harness's pattern).
    void firstBlock(const Geometry& g) {
        std::vector<u8> img(std::size_t(g.pagesPerBlk) * g.pageBytes());
        SchemeHarness::imageBytes(img.data(), img.size(), 0);
        host.setImage(img);
    }
    // Every block selected again, as a new job's host has it.
    void reselect(const Geometry& g) {
        for (UL b = 0; b < g.devBlocks; ++b) host.select(1, b, true);
        m_commits = host.commits();
    }
    UL commits() const { return host.commits() - m_commits; }
    SchemeHarness& built(UL id, const std::vector<Pages>& parts, const Geometry& g = part4096()) {
        settings(parts, UL(parts.size()));
        firstBlock(g);
        reselect(g);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << lastError();
        return hh;
    }
    SchemeHarness& builtBlocks(UL id, const std::vector<Part>& parts, const Geometry& g = part4096()) {
        return built(id, blocks(g, parts), g);
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    UL m_commits = 0;
};

class EachSmp : public SmpSchemes, public ::testing::WithParamInterface<Smp> {};

}  // namespace

// Start and End rounded down to blocks, Length rounded up; the blocks after
// the image area deselected; 6 bad blocks against a reserve of 6 pass, 7 fail
// the socket naming partition 0 and the shown socket.
TEST_P(EachSmp, PagesRoundToBlocksAndTheReserveHoldsSixBadBlocks) {
    const Smp& r = GetParam();
    struct Case {
        Pages pages;
        UL start, end, length;
    } cases[] = {
        {{0, 6399, 6000}, 0, 99, 94},
        {{70, 6470, 1}, 1, 101, 1},        // not block-aligned: truncated; one page takes a block
        {{64, 6463, 6336}, 1, 100, 99},    // exactly 99 blocks
        {{127, 6400, 6337}, 1, 100, 100},  // one page more: a block more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages.start);
        SchemeHarness& hh = built(r.id, {c.pages}, partGeometry());
        PartitionEngine& e = engineOf(hh);
        EXPECT_EQ(e.m_PartStart[0], c.start);
        EXPECT_EQ(e.m_PartEnd[0], c.end);
        // The boot partition's Length is its size less one.
        EXPECT_EQ(e.m_PartLength[0], r.id == 0x78 ? c.end - c.start : c.length);
        EXPECT_EQ(e.m_PartSize[0], c.end - c.start + 1);
        EXPECT_EQ(commits(), 1u);
    }
    SchemeHarness& hh = built(r.id, {{0, 6399, 6000}}, partGeometry());
    for (UL b = 0; b < 4096; ++b) {
        bool want = b < 94;                // main and V21: the image area only
        if (r.id == 0x95) want = true;     // partition 1 keeps its blocks, nothing outside is deselected
        if (r.id == 0x78) want = b != 99;  // the boot partition's last block is deselected
        ASSERT_EQ(host.selected(1, b), want) << b;
    }
    hh.bad[0] = {1, 20, 40, 60, 80, 99};
    hh.bad[1] = {1, 20, 40, 60, 80, 98, 99};
    ASSERT_EQ(hh.powerUp(), 0);
    if (r.id == 0x78) {
        EXPECT_EQ(hh.failedMask(), 0x3u);  // a reserve of one block
        return;
    }
    EXPECT_EQ(hh.failedMask(), 0x2u);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on DUT3 \n"));
    EXPECT_FALSE(host.logContains("on DUT4"));
    const auto t = *hh.translate(93);
    EXPECT_EQ(t[0], 98u);
    EXPECT_EQ(t[2], 93u);
}

// Bad blocks 20, 21 and 22 on one socket in a partition from block 18: one run
// passed in one go.
TEST_P(EachSmp, ARunOfBadBlocksIsPassedInOneGo) {
    const Smp& r = GetParam();
    SchemeHarness& hh = builtBlocks(r.id, {{0, 17, 10}, {18, 117, 90}});
    hh.bad[2] = {20, 21, 22};
    ASSERT_EQ(hh.powerUp(), 0);
    const std::pair<UL, UL> at[] = {{18, 18}, {19, 19}, {20, 23}, {21, 24}, {107, 110}};
    for (auto [l, q] : at) {
        const auto t = *hh.translate(l);
        EXPECT_EQ(t[2], q) << l;
        EXPECT_EQ(t[0], l) << l;
    }
    EXPECT_EQ(hh.failedMask(), 0u);
    for (const auto& f : checkLayout(hh, hh.program(), *findRow(r.id))) ADD_FAILURE() << f;
}

// Two partitions 0-99 and 200-299: the main and V21 members deselect 100-199
// and 300 on; OMAP and No_OMAP leave them selected without a block on any
// socket, and withhold every page there.
TEST_P(EachSmp, BlocksOutsideThePartitions) {
    const Smp& r = GetParam();
    SchemeHarness& hh = builtBlocks(r.id, {{0, 99, 90}, {200, 299, 95}});
    const bool outside = r.id == 0x42 || r.id == 0xd7;
    for (UL b : {100u, 150u, 199u, 300u, 4095u}) EXPECT_EQ(host.selected(1, b), !outside) << b;
    for (UL b : {89u, 200u, 294u}) EXPECT_TRUE(host.selected(1, b)) << b;
    // Partition 1's tail: kept by No_OMAP; the boot partition keeps all but its last block.
    for (UL b : {90u, 98u, 99u, 295u, 299u})
        EXPECT_EQ(host.selected(1, b), (r.id == 0x95 && b < 100) || (r.id == 0x78 && b < 99)) << b;
    hh.bad[1] = {150, 210};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(*hh.translate(150), (std::array<UL, 4>{kNone, kNone, kNone, kNone}));
    EXPECT_EQ((*hh.translate(209))[1], 209u);
    EXPECT_EQ((*hh.translate(210))[1], 211u);
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(r.id))) ADD_FAILURE() << f;
    if (!outside)
        for (int s = 0; s < 4; ++s) {
            ASSERT_TRUE(L.phys[s].count(kNone));
            for (const auto& w : L.phys[s].at(kNone)) EXPECT_FALSE(w.written()) << w.logical;
        }
    std::vector<std::string> errors;
    hh.read(&errors);
    for (const auto& e : errors) ADD_FAILURE() << "read: " << e;
}

// The destructor's trace, everything returned to the host.
TEST_P(EachSmp, RowAndDestructor) {
    const Smp& r = GetParam();
    expectRegistryRow(r.id, r.id == 0xd7 ? "Skip with Partition V21 style" : "Skip with Partition style", r.file);
    SchemeHarness& hh = builtBlocks(r.id, {{0, 99, 90}});
    EXPECT_NE(dynamic_cast<BBMgr_Skip*>(hh.scheme()), nullptr);
    EXPECT_EQ(dynamic_cast<BBMgr_Qualcomm*>(hh.scheme()), nullptr);
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4096u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 4096u);
    ASSERT_EQ(hh.powerUp(), 0);
    const char* dtor = r.id == 0x42   ? "BBMgr_SkipMPF: dtor\n"
                       : r.id == 0x78 ? "BBMgr_SkipMPF_OMAP: dtor\n"
                       : r.id == 0x95 ? "BBMgr_SkipMPF_No_OMAP: dtor\n"
                                      : "BBMgr_SkipMPF_V21: dtor\n";
    expectDestroyedWithTraces(hh, {dtor, "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"});
}

// Every raise at its own line with the scheme's file text; the mended settings
// refused with 553.
TEST_P(EachSmp, RaisesAndRefusals) {
    const Smp& r = GetParam();
    const Geometry g = part4096();
    struct Case {
        const char* what;
        std::function<void()> set;
        UL code;
        US line;  // 0: any
        std::string message;
    } cases[] = {
        {"missing count", [&] { host.removeSetting("SMP Partition Number"); }, 553, r.count,
         "Missing parameter: SMP Partition Number"},
        {"missing Start", [&] { host.removeSetting("SMP Partition 2 Start"); }, 553, r.start,
         "Missing parameter: SMP Partition 2 Start"},
        {"missing End", [&] { host.removeSetting("SMP Partition 2 End"); }, 553, r.end,
         "Missing parameter: SMP Partition 2 End"},
        {"missing Length", [&] { host.removeSetting("SMP Partition 2 Length"); }, 553, r.length,
         "Missing parameter: SMP Partition 2 Length"},
        {"End beyond the device", [&] { host.setValue("SMP Partition 2 End", 4097 * 2); }, 553, r.endCheck,
         "Partition End Address exceeds device size."},
        {"more partitions than the scheme holds", [&] { host.setValue("SMP Partition Number", r.partitions + 1); }, 553,
         0,
         "SMP Partition Number " + std::to_string(r.partitions + 1) + " exceeds the " + std::to_string(r.partitions) +
             " partitions this scheme holds."},
        {"Length above Size", [&] { host.setValue("SMP Partition 2 Length", 101 * 2); }, 553, 0,
         "Partition 1 Length (101 blocks) exceeds its size (100 blocks)."},
        {"overlap", [&] { host.setValue("SMP Partition 2 Start", 99 * 2); }, 553, 0,
         "Partition 1 overlaps partition 0."},
        {"out of order",
         [&] {
             host.setValue("SMP Partition 1 Start", 300 * 2);
             host.setValue("SMP Partition 1 End", 400 * 2 - 1);
         },
         553, 0, "Partition 1 (from block 100) starts before partition 0 ends (block 399)."},
        {"a failed map allocation", [&] { host.failAllocAt(1); }, 553, 0, "Malloc is not successful."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings(blocks(g, {{0, 99, 90}, {100, 199, 90}}), 2);
        firstBlock(g);
        c.set();
        EXPECT_FALSE(harness(g).build(r.id));
        host.failAllocAt(0);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, c.code);
        if (c.line) {
            EXPECT_EQ(host.errors().back().line, c.line);
        }
        EXPECT_EQ(host.errors().back().file, r.file);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
    // End equal to the device's block count passes here and is the map builder's assertion.
    settings(blocks(g, {{0, 99, 90}, {100, 4095, 90}}), 2);
    host.setValue("SMP Partition 2 End", 4096 * 2);
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(r.id)) << lastError();
    EXPECT_FALSE(hh.powerUp());
    EXPECT_EQ(host.errors().back().code, 32u);
    EXPECT_EQ(host.errors().back().line, r.assertEnd);
    EXPECT_EQ(host.errors().back().message, "assert failed: endPart<m_dev_blocks");
    // No partition: nothing of the device is programmed by the main member.
    settings({}, 0);
    reselect(g);
    SchemeHarness& none = harness(g);
    ASSERT_TRUE(none.build(r.id)) << lastError();
    EXPECT_EQ(host.selected(1, 0), r.id == 0x78 || r.id == 0x95);
}

INSTANTIATE_TEST_SUITE_P(Smp, EachSmp, ::testing::ValuesIn(kSmp), testnames::schemeId<Smp>);

// The 64-entry descriptor of the main and V21 members; the others have none.
TEST_F(SmpSchemes, MarkDescriptor) {
    // "Bad Block Mark Masks" 2 on a 16-bit part with 256-word pages, "Special BB Mark Valid" 1 at offset 3.
    for (UL id : {0x42u, 0xd7u}) {
        SCOPED_TRACE(id);
        host.setValue("Special BB Mark Valid", 1);
        host.setValue("Bad Block Marker Offset", 3);
        host.setValue("Bad Block Mark Masks", 2);
        const Geometry g16 = small(256, 8, 16);
        SchemeHarness& hh = builtBlocks(id, {{0, 63, 40}}, g16);
        EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
        expectDescriptor(*hh.scheme(), 64, {{0, 5}, {3, 5}, {5, 5}});
        // 8-bit, 512-byte pages: entries 0 and 5 and the offset.
        host.setValue("Bad Block Mark Masks", 0);
        builtBlocks(id, {{0, 63, 40}}, small(512, 16, 8));
        expectDescriptor(*h->scheme(), 64, {{0, 3}, {3, 3}, {5, 3}});
        // This part: entry 0 alone without a valid offset.
        host.setValue("Special BB Mark Valid", 0);
        builtBlocks(id, {{0, 63, 40}});
        expectDescriptor(*h->scheme(), 64, {{0, 3}});
        // An offset at the end entry or beyond.
        host.setValue("Special BB Mark Valid", 1);
        for (UL offset : {63u, 64u, 0xFFFFFFFFu}) {
            host.setValue("Bad Block Marker Offset", offset);
            settings(blocks(part4096(), {{0, 63, 40}}), 1);
            EXPECT_FALSE(harness(part4096()).build(id));
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, "Bad Block Marker Offset " + std::to_string(offset) +
                                                        " lies outside the mark descriptor (64 entries).");
        }
        host.setValue("Special BB Mark Valid", 0);
        // A failed descriptor allocation (after the four maps).
        settings(blocks(part4096(), {{0, 63, 40}}), 1);
        host.failAllocAt(5);
        EXPECT_FALSE(harness(part4096()).build(id));
        host.failAllocAt(0);
        EXPECT_EQ(host.errors().back().code, 553u);
        // A bus of neither width.
        Geometry g32 = small(512, 16, 8);
        g32.dataWidth = 32;
        settings(blocks(g32, {{0, 63, 40}}), 1);
        EXPECT_FALSE(harness(g32).build(id));
        EXPECT_EQ(host.errors().back().message, "device data width specified niether 16 nor 8!?");
        EXPECT_EQ(host.errors().back().line, id == 0x42 ? 447u : 473u);
    }
    for (UL id : {0x78u, 0x95u}) {
        SchemeHarness& hh = builtBlocks(id, {{0, 63, 40}});
        EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 0);
        EXPECT_EQ(hh.scheme()->GetSpecialBBmark(), nullptr);
    }
}

// The boot partition 0-3: blocks 0-2 selected and carrying the image's first
// block (the same page in every block), block 3 deselected; two bad blocks
// in it fail the socket.
TEST_F(SmpSchemes, OmapBootPartitionCarriesTheFirstImageBlock) {
    const Geometry g = part4096();
    SchemeHarness& hh = builtBlocks(0x78, {{0, 3, 1}, {4, 99, 90}});
    EXPECT_EQ(engineOf(hh).m_PartLength[0], 3u);
    for (UL b = 0; b < 5; ++b) EXPECT_EQ(host.selected(1, b), b != 3) << b;
    hh.bad[1] = {1};
    hh.bad[2] = {1, 2};
    hh.bad[3] = {3};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x4u);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on DUT2 \n"));
    EXPECT_EQ((*hh.translate(1))[1], 2u);
    EXPECT_EQ((*hh.translate(2))[1], 3u);
    EXPECT_EQ((*hh.translate(2))[3], 2u);
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(0x78))) ADD_FAILURE() << f;
    for (int s : {0, 1, 3}) {
        for (UL l = 0; l < 3; ++l) {
            const UL q = L.translation.at(l)[s];
            const auto& w = L.phys[s].at(q).at(0);
            ASSERT_EQ(w.logical, l);
            for (UL p = 0; p < g.pagesPerBlk; ++p) {
                ASSERT_EQ(w.pages[p].kind, PageSource::Generated) << s << " " << l;
                EXPECT_TRUE(w.pages[p].bytes == hh.imagePage(0, p)) << "socket " << s << " block " << l;
            }
        }
        // Block 4 on is the image's own.
        EXPECT_EQ(L.phys[s].at(L.translation.at(4)[s]).at(0).pages[0].imageOffset, 4u * 2 * g.pageBytes());
    }
}

// The copy needs a work space of a block and an image of one.
TEST_F(SmpSchemes, OmapBootCopyRefusals) {
    const Geometry g = part4096();
    const UL block = 2 * g.pageBytes();
    settings(blocks(g, {{0, 3, 1}}), 1);
    host.setWorkSpaceSize(block - 1);
    firstBlock(g);
    EXPECT_FALSE(harness(g).build(0x78));
    EXPECT_EQ(host.errors().back().code, 545u);
    EXPECT_EQ(host.errors().back().message, "The work space (8639 bytes) does not hold one image block (8640 bytes).");
    host.setWorkSpaceSize(block);
    host.setImage(std::vector<u8>(block - 1, 0x11));
    EXPECT_FALSE(harness(g).build(0x78));
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "The image's first block could not be read (8639 of 8640 bytes).");
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Skip_Partition_OMAP_boot");
    firstBlock(g);
    EXPECT_TRUE(harness(g).build(0x78)) << lastError();
}

// No_OMAP's partition 1 keeps all its blocks: its last logical blocks, skipped
// past its End, have no block on that socket (not partition 2's).
TEST_F(SmpSchemes, NoOmapFirstPartitionStopsAtItsEnd) {
    SchemeHarness& hh = builtBlocks(0x95, {{0, 9, 8}, {10, 19, 8}});
    for (UL b = 0; b < 10; ++b) EXPECT_TRUE(host.selected(1, b)) << b;
    EXPECT_FALSE(host.selected(1, 18));
    hh.bad[0] = {3};
    hh.bad[1] = {3, 4};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(8))[0], 9u);
    EXPECT_EQ((*hh.translate(9))[0], kNone);
    EXPECT_EQ((*hh.translate(8))[1], kNone);
    EXPECT_EQ((*hh.translate(9))[2], 9u);
    // Partition 2's tail keeps its walk (deselected).
    hh.bad[2] = {12};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(19))[2], 20u);
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(0x95))) ADD_FAILURE() << f;
    EXPECT_FALSE(L.phys[0].at(kNone).at(0).written());
    EXPECT_EQ(L.phys[0].at(10).size(), 1u);  // logical 10 only
}

// The special range (default 509-3708) laid out by pairs: a bad block skips
// its whole pair; a partition partly outside it walks single blocks.
TEST_F(SmpSchemes, V21PairsInTheSpecialRange) {
    struct Case {
        std::set<UL> bad;
        UL l600, l601, l602;
    } cases[] = {
        {{}, 600, 601, 602},         {{601}, 602, 603, 604},
        {{601, 603}, 604, 605, 606}, {{599, 600}, 602, 603, 604},  // a bad block below Start is passed
        {{602, 605}, 600, 601, 606},
    };
    for (const Case& c : cases) {
        SchemeHarness& hh = builtBlocks(0xd7, {{500, 599, 90}, {600, 699, 90}, {3700, 3711, 10}});
        EXPECT_EQ(static_cast<BBMgr_SkipMPF_V21*>(hh.scheme())->m_SpecialRangeStart, 509u);
        EXPECT_EQ(static_cast<BBMgr_SkipMPF_V21*>(hh.scheme())->m_SpecialRangeEnd, 3708u);
        hh.bad[1] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ((*hh.translate(600))[1], c.l600);
        EXPECT_EQ((*hh.translate(601))[1], c.l601);
        EXPECT_EQ((*hh.translate(602))[1], c.l602);
        EXPECT_EQ((*hh.translate(601))[0], 601u);
        EXPECT_EQ(hh.failedMask(), 0u);
    }
    // Partitions 1 and 3 reach outside the range: single blocks.
    SchemeHarness& hh = builtBlocks(0xd7, {{500, 599, 90}, {600, 699, 90}, {3700, 3711, 10}});
    hh.bad[0] = {509, 3701};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(508))[0], 508u);
    EXPECT_EQ((*hh.translate(509))[0], 510u);
    EXPECT_EQ((*hh.translate(3701))[0], 3702u);
    // The budget counts bad blocks: two in different pairs take four blocks.
    // Data pairs past End within the budget fail the socket.
    SchemeHarness& h2 = builtBlocks(0xd7, {{600, 609, 8}});
    h2.bad[3] = {601, 603};
    h2.bad[2] = {602, 603};  // one pair holds both: within the reserve
    ASSERT_EQ(h2.powerUp(), 0);
    EXPECT_EQ(h2.failedMask(), 0x8u);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 0 on DUT1 \n"));
    EXPECT_EQ((*h2.translate(605))[2], 607u);
    for (const auto& f : checkLayout(h2, h2.program(), *findRow(0xd7))) ADD_FAILURE() << f;
}

TEST_F(SmpSchemes, V21RangeAndPairRefusals) {
    const Geometry g = part4096();
    settings(blocks(g, {{600, 699, 90}}), 1);
    host.setValue("SWP: Special Range Start Block", 100);
    host.setValue("SWP: Special Range End Block", 200);
    EXPECT_FALSE(harness(g).build(0xd7));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().line, 202u);
    EXPECT_EQ(host.errors().back().message, "The special Range must have even number of blocks!");
    host.removeSetting("SWP: Special Range Start Block");
    host.removeSetting("SWP: Special Range End Block");
    // A pair-mode partition of an odd number of blocks.
    settings(blocks(g, {{600, 698, 90}}), 1);
    EXPECT_FALSE(harness(g).build(0xd7));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message,
              "Partition 0 (blocks 600 to 698) lies in the special range, laid out by pairs, with an odd number of "
              "blocks.");
    // Odd outside the range is single blocks: accepted.
    settings(blocks(g, {{100, 198, 90}}), 1);
    EXPECT_TRUE(harness(g).build(0xd7)) << lastError();
}

// At the partition edges and at the range's, with runs of bad blocks across
// each, every scheme keeps the layout invariants.
TEST_F(SmpSchemes, LayoutsHoldAtPartitionPairAndRangeEdges) {
    const Geometry g = part4096();
    auto sets = [](std::set<UL> a, std::set<UL> b, std::set<UL> c, std::set<UL> d) {
        return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
    };
    const std::vector<Part> parts = {{0, 3, 2}, {4, 508, 400}, {509, 608, 90}, {3609, 3708, 90}, {3709, 3799, 80}};
    const std::vector<BadSets> patterns = {
        sets({3, 4}, {508, 509}, {608, 609}, {3708, 3709}),
        sets({507, 508, 509, 510}, {509, 510, 512}, {3707, 3708}, {3609, 3610, 3612}),
        sets({2, 4, 5}, {600, 602, 604}, {3709, 3710, 3711}, {3608, 3609}),
    };
    for (UL id : {0x42u, 0x78u, 0x95u, 0xd7u}) {
        for (const BadSets& bad : patterns) {
            SCOPED_TRACE(id);
            SchemeHarness::setActive(0xF);
            SchemeHarness& hh = builtBlocks(id, parts, g);
            hh.bad = bad;
            ASSERT_EQ(hh.powerUp(), 0);
            const Layout L = hh.program();
            for (const auto& f : checkLayout(hh, L, *findRow(id))) ADD_FAILURE() << f;
            std::vector<std::string> errors;
            hh.read(&errors);
            for (const auto& e : errors) ADD_FAILURE() << "read: " << e;
        }
    }
}
