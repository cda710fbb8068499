// "Samsung PocketMory Filesystem" (0x6F): settings and refusals, the region
// maps in one, two and four banks, the VFL context, status page and spare
// bytes of the generated pages (codes by the reference BCH check), and the
// pages it withholds.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "FlashSoftware.h"
#include "PocketMoryLayout.h"
#include "flash_software/BBMgr_SAM_PocketMory.h"

using namespace testkit;

namespace {

// As a region end this is the largest value a UL setting can carry here. The refusal it causes
// reports 4294967296 blocks, so the size, end + 1, must not wrap to zero on the way to the check.
constexpr UL kNone = 0xFFFFFFFF;
using Bytes = std::vector<u8>;
using Pm = BBMgr_SAMSUNG_Pocketmory;

// One bank of 32 blocks: region 1 1-2, TOC 3-5 (one block), pairs 6-9 (two
// blocks), VFS area 10-15 (four), candidates 16-23, reserve 24-28 (four
// replacements), VFS area 29-31 (two). Two planes unless told.
PocketMoryLayout bank32(UL option = 0x00010000) {
    // The lists are region starts, inclusive ends and lengths. A length counts the blocks that
    // carry data and the rest of the region is padding: region 4 spans 10-15 with length 4, so
    // 10-13 hold data and 14-15 are pads.
    return PocketMoryLayout{{1, 3, 6, 10, 16, 24, 29}, {2, 5, 9, 15, 23, 28, 31}, {2, 1, 2, 4, 1, 0, 2}, option};
}

// The device grows by 32 blocks for each bank, to match the layout of bank32(). The default of 128
// pages matters: the status page is page 126 of a bank's first block, and 64-page blocks have
// none.
Geometry geo(UL banks = 1, UL pages = 128, UL main = 2048, UL spare = 64) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 32 * banks;
    g.pagesPerBlk = pages;
    g.maxBadBlks = 8;
    g.mainWords = main;
    g.spareWords = spare;
    return g;
}

BadSets sets(std::set<UL> a, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) {
    return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
}

// The sweep row's checks with the layout of the test.
SchemeRow rowFor(const PocketMoryLayout& l) {
    // Only the table check of the sweep row is replaced, since the row does not know the layout of
    // the test. The lambda keeps its own copy of the layout, as the row outlives the reference
    // passed in.
    SchemeRow r = pocketMoryRow();
    r.tables = [l](const SchemeHarness& h, const Layout& L, std::vector<std::string>& f) {
        pocketMoryTables(h, L, l, f);
    };
    return r;
}

class PocketMory : public SchemeFixture {
protected:
    // The layout is kept in the fixture because context() works out its expected bytes from it; it
    // must be the one the scheme was built with. The active sockets are shared by all harnesses,
    // so they are set to all four here in case an earlier test narrowed them.
    SchemeHarness& built(const PocketMoryLayout& l = bank32(), const Geometry& g = geo()) {
        layout = l;
        pocketMoryRowSetup(host, g, l);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(0x6F)) << lastError();
        return hh;
    }
    // The order matters: the bad blocks are set after the build and before powerUp(), which works
    // out the maps from them. A result of 0 means that sockets are left in the job, not that none
    // failed.
    SchemeHarness& up(const BadSets& bad, const PocketMoryLayout& l = bank32(), const Geometry& g = geo()) {
        SchemeHarness& hh = built(l, g);
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), 0) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    // The cast holds only after built() or up() has created scheme 0x6F.
    Pm& scheme() const { return *static_cast<Pm*>(h->scheme()); }
    UL phys(UL block, int s) const { return scheme().Map(s)[block]; }
    // The page the scheme hands socket s for (block, page).
    Bytes page(UL block, UL p, int s) {
        fsw::Window w(h->geo, block);
        fsw::Page got = fsw::pageOf(scheme(), h->geo, w, block, p);
        return got.bytes[s];
    }
    // The context of bank b as worked out from socket s's bad blocks, with its position.
    Bytes context(int s, UL bank, UL position = 3) const {
        Bytes c = pocketMoryContext(layout, h->bad[std::size_t(s)], bank, h->geo.devBlocks);
        c[140] = u8(position);
        return c;
    }
    PocketMoryLayout layout = bank32();
};

// ---- settings and refusals ----

TEST_F(PocketMory, EveryRegionSettingIsRequired) {
    for (const char* missing :
         {"PocketMory 1 Start", "PocketMory 4 Length", "PocketMory 7 End", "PocketMory 6 Option"}) {
        SCOPED_TRACE(missing);
        // All settings are written again in each pass, so exactly one is missing when the scheme
        // is built.
        setPocketMory(host, bank32());
        host.removeSetting(missing);
        SchemeHarness& hh = harness(geo());
        EXPECT_FALSE(hh.build(0x6F));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, std::string("Missing parameter: ") + missing);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

struct Refusal {
    const char* name;
    std::function<void(PocketMoryLayout&, Geometry&)> edit;
    const char* message;
};

TEST_F(PocketMory, LayoutsTheContextCannotHoldAreRefused) {
    // Each edit starts from a good layout and breaks one limit. Region 3 moved to block 3 meets
    // region 2's data block there; a length of 6 takes region 6 from 24 to 29, where region 7
    // starts; a length of 4 takes region 7 from 29 to 32, past its end at 31. The last case fails
    // because the context takes 2012 bytes.
    const Refusal cases[] = {
        {"region end past the device", [](PocketMoryLayout& l, Geometry&) { l.end[3] = 33; },
         "Partition End Address exceeds device size."},
        {"region 5 of 9 blocks", [](PocketMoryLayout& l, Geometry&) { l.start[5] = 25; },
         "PocketMory region 5 holds more than 8 blocks."},
        {"region 6 of 801 blocks",
         [](PocketMoryLayout& l, Geometry& g) {
             // The device is enlarged so that the region limit is what fails, not the check of the
             // region ends against the device.
             g.devBlocks = g.imgBlocks = 1024;
             // A region's size is counted up to the start of the next one, not to its own end:
             // moving region 7 to 825 makes region 6 hold 825 - 24 = 801 blocks. In the same way
             // region 5 has 9 blocks above although its end stays at 23.
             l.start[6] = 24 + 801, l.end[6] = 1000;
         },
         "PocketMory region 6 holds more than 800 blocks."},
        {"a bank above its physical span", [](PocketMoryLayout& l, Geometry&) { l.option |= 0x01000000; },
         "A bank of 32 blocks exceeds its 16 physical blocks."},
        {"last region end all ones", [](PocketMoryLayout& l, Geometry&) { l.end[6] = kNone; },
         "A bank of 4294967296 blocks exceeds its 32 physical blocks."},
        {"an image above the device", [](PocketMoryLayout&, Geometry& g) { g.imgBlocks = 33; },
         "Image blks exceed the device size."},
        {"16384 blocks", [](PocketMoryLayout&, Geometry& g) { g.devBlocks = 16384; },
         "Devices of 16384 blocks or more are not supported."},
        {"801 bad blocks allowed", [](PocketMoryLayout&, Geometry& g) { g.maxBadBlks = 801; },
         "More than 800 bad blocks allowed."},
        {"region 3 inside region 2", [](PocketMoryLayout& l, Geometry&) { l.start[2] = 3; },
         "PocketMory 3 Start lies inside region 2."},
        {"region 7 inside region 6", [](PocketMoryLayout& l, Geometry&) { l.length[5] = 6; },
         "PocketMory 7 Start lies inside region 6."},
        {"region 7's data past its end", [](PocketMoryLayout& l, Geometry&) { l.length[6] = 4; },
         "PocketMory 7 Length exceeds its region."},
        {"512-byte pages", [](PocketMoryLayout&, Geometry& g) { g.mainWords = 512, g.spareWords = 16; },
         "The VFL context does not fit in the main area."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PocketMoryLayout l = bank32();
        Geometry g = geo();
        c.edit(l, g);
        setPocketMory(host, l);
        SchemeHarness& hh = harness(g);
        EXPECT_FALSE(hh.build(0x6F));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_SAM_PocketMory");
        // A refused build must still give back what it had allocated once the harness is
        // destroyed.
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // The limits themselves are taken: region 5 of 8 and region 6 of 800 blocks, 800 bad blocks.
    PocketMoryLayout l = bank32();
    Geometry g = geo();
    g.devBlocks = g.imgBlocks = 1024;
    g.maxBadBlks = 800;
    // Region 6 now runs from 24 to 823, exactly 800 blocks, and region 5 keeps its 8. built()
    // itself reports a failure if either limit is off by one.
    l.start[6] = 824, l.end[6] = 1023, l.end[5] = 823;
    built(l, g);
}

TEST_F(PocketMory, PadsAreLeftOutAndContextAndFirstBlocksSelected) {
    // Every block starts out selected, so a pad found deselected afterwards was cleared on the way
    // and was not merely left alone.
    for (UL b = 0; b < 64; ++b) host.select(1, b, true);
    built(bank32(0x01010000), geo(2));
    // Bank-relative: 0 (first block), 1-2, 3, 6-7, 10-13, 16 (context), 29-30 selected;
    // 4-5, 8-9, 14-15, 17-23, 31 are pads; the reserve 24-28 the row's job leaves out.
    const std::set<UL> on = {0, 1, 2, 3, 6, 7, 10, 11, 12, 13, 16, 29, 30};
    for (UL b = 0; b < 64; ++b) EXPECT_EQ(host.selected(1, b), on.count(b % 32) != 0) << b;
    EXPECT_GE(host.commits(), 1u);
}

TEST_F(PocketMory, EveryHostAllocationIsCheckedAndReturned) {
    // The k-th allocation fails. Where k is beyond the number the build makes, the build succeeds,
    // and that is accepted too; in both outcomes the memory must come back without a host memory
    // error.
    for (u64 k = 1; k <= 12; ++k) {
        SCOPED_TRACE(k);
        setPocketMory(host, bank32(0x01000000));
        SchemeHarness& hh = harness(geo(2));
        host.failAllocAt(k);
        const bool ok = hh.build(0x6F);
        host.failAllocAt(0);
        if (!ok) {
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, "Not enough memory for the PocketMory buffers");
        }
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
        EXPECT_TRUE(host.memoryErrors().empty());
    }
}

// ---- maps and contexts, one bank ----

struct MapCase {
    const char* name;
    std::set<UL> bad;        // socket index 0's
    std::map<UL, UL> moved;  // logical -> physical where not in place
    UL position = 3;         // context field 140
    UL option = 0x00010000;  // two planes unless told
    bool fails = false;      // no good candidate: the socket fails with a line
};

TEST_F(PocketMory, OneBankMapsEachRegionByItsRule) {
    // A bad TOC block moves to the next good one in its region. Region 3 moves by pairs: with 7
    // bad, 6 and 7 go to 8 and 9. Regions 4 and 7 share one list, region 4 first, and the n-th
    // listed block takes block 24 + n, counted from 0. The context takes the first good block of
    // 16-19.
    const MapCase cases[] = {
        {"no bad block", {}, {}},
        {"TOC on the region's next good block", {3}, {{3, 4}}},
        {"TOC on E2 when the others are bad", {3, 4}, {{3, 5}}},
        {"a pair with one bad block is skipped whole", {7}, {{6, 8}, {7, 9}, {8, 8}, {9, 9}}},
        {"the third listed bad block of region 4 takes S6 + 2", {11, 12, 13}, {{11, 24}, {12, 25}, {13, 26}}},
        {"region 7 after region 4 in the list", {10, 30}, {{10, 24}, {30, 25}}},
        {"a bad reserve block is only marked", {25}, {}},
        {"first candidate bad: the context on S5 + 1", {16}, {{16, 17}}, 0},
        {"fourth candidate first good: S5 + 3", {16, 17, 18}, {{16, 19}}, 2},
        {"each candidate's status is its own block's: 16 and 17 bad give 18", {16, 17}, {{16, 18}}, 1},
        {"one plane: first candidate bad, the context on S5 + 1", {16}, {{16, 17}}, 0, 0},
        {"one plane: second candidate bad, the context stays on S5", {17}, {}, 3, 0},
        {"all four candidates bad: S5 kept, the socket failed", {16, 17, 18, 19}, {}, 3, 0x00010000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layout = bank32(c.option);
        up(sets(c.bad), layout);
        // The whole map is compared, so a block that moves without being listed fails the case.
        // Socket 1 has no bad blocks and must stay in place, which shows that one socket's list
        // does not reach another's map.
        for (UL b = 0; b < 32; ++b) {
            const auto m = c.moved.find(b);
            EXPECT_EQ(phys(b, 0), m == c.moved.end() ? b : m->second) << "logical " << b;
            EXPECT_EQ(phys(b, 1), b);
        }
        const Bytes cxt = page(16, 0, 0);
        EXPECT_EQ(Bytes(cxt.begin(), cxt.begin() + 2012), context(0, 0, c.position));
        EXPECT_EQ(Bytes(cxt.begin() + 2012, cxt.begin() + 2048), Bytes(36, 0));
        EXPECT_EQ(h->failedMask(), c.fails ? 1 : 0);
        // The line must also be absent when the case does not expect it. The failing case stands
        // last, so its line cannot be in the log for the others.
        EXPECT_EQ(host.logContains("No good block for the VFL context on DUT4 \n"), c.fails);
    }
}

TEST_F(PocketMory, ContextFieldsWorkedByHand) {
    // Two planes; bad 12 (region 4), 17 and 18 (candidates 1 and 2; of region 5
    // only the even blocks are counted), 26 (reserve), 30 (region 7).
    up(sets({12, 17, 18, 26, 30}));
    // The page starts as 0xFF and the known fields are written over it, so the bytes not set below
    // are expected to be 0xFF.
    Bytes c(2012, 0xFF);
    c[0] = c[1] = c[2] = c[3] = 0;
    // Ten 16-bit numbers, low byte first, fill bytes 4-23 with the values 14 to 23.
    for (int k = 0; k < 10; ++k) c[4 + 2 * std::size_t(k)] = u8(14 + k), c[5 + 2 * std::size_t(k)] = 0;
    c[134] = c[135] = 0;
    c[141] = c[142] = c[143] = 0;
    c[144] = 4, c[145] = 0;  // 12, 18, 26, 30
    c[146] = c[147] = c[148] = c[149] = 0;
    c[150] = 2, c[151] = 0;  // half of 4 with two planes
    // The list has 800 entries of two bytes, bytes 152-1751. This is where the limit of 800 blocks
    // for region 6 and of 800 allowed bad blocks comes from.
    std::fill(c.begin() + 152, c.begin() + 1752, 0);
    c[152] = 12, c[154] = 30;                            // the list: 12, then 30, over the reserve's entries 0 and 1
    c[152 + 4] = 0xFF, c[152 + 5] = 0xFF;                // entry 2: reserve block 26 is bad
    // One bit stands for eight blocks, counted from the top bit, so block b clears bit 7 - b / 8.
    // Bit 5, for blocks 16-23, stays set although 17 and 18 are bad. The byte is 0xAF.
    c[1752] = u8(0xFF & ~0x40 & ~0x10);                  // blocks 8-15 (bit 6) and 24-31 (bit 4) hold bad blocks
    c[2008] = 0, c[2009] = 1, c[2010] = 1, c[2011] = 0;  // candidates 16, 17, 18, 19
    c[140] = 3;                                          // candidate 0 in use: (0 + 3) mod 4
    const Bytes got = page(16, 0, 0);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 2012), c);
    EXPECT_EQ(phys(16, 0), 16u);
    EXPECT_EQ(phys(12, 0), 24u);
    EXPECT_EQ(phys(30, 0), 25u);
}

TEST_F(PocketMory, StatusPageAndSpareBytesOfBothGeneratedPages) {
    up(sets({}, {18}));
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Bytes status = page(0, 126, s), cxt = page(16, 0, s);
        Bytes main(2048, 0xFF);
        // The four bytes are the candidate states that the context also holds at 2008-2011. Block
        // 18 is bad on socket 1 only, so the other three sockets expect zeros.
        main[0] = main[1] = main[3] = 0, main[2] = s == 1 ? 1 : 0;  // block 18 is candidate 2
        EXPECT_EQ(Bytes(status.begin(), status.begin() + 2048), main);
        for (const auto& f : pocketMorySpareFaults(status.data(), 2048, status.data() + 2048, 64, 0))
            ADD_FAILURE() << f;
        for (const auto& f : pocketMorySpareFaults(cxt.data(), 2048, cxt.data() + 2048, 64, 1)) ADD_FAILURE() << f;
        // Worked vectors: status sectors 1-3 are all 0xFF, context sector 1 (list bytes) all zero.
        EXPECT_EQ(Bytes(status.begin() + 2048 + 24, status.begin() + 2048 + 31),
                  (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80}));
        EXPECT_EQ(Bytes(cxt.begin() + 2048 + 24, cxt.begin() + 2048 + 31), Bytes(7, 0));
        EXPECT_EQ(status[2048 + 8], 0xFF);  // mark 0
        EXPECT_EQ(cxt[2048 + 8], 0x00);     // mark 1
    }
}

TEST_F(PocketMory, FourKibibytePagesCarryEightSectorCodes) {
    up(sets({11}), bank32(), geo(1, 64, 4096, 224));
    const Bytes cxt = page(16, 0, 0);
    EXPECT_EQ(Bytes(cxt.begin(), cxt.begin() + 2012), context(0, 0));
    EXPECT_EQ(Bytes(cxt.begin() + 2012, cxt.begin() + 4096), Bytes(4096 - 2012, 0));
    for (const auto& f : pocketMorySpareFaults(cxt.data(), 4096, cxt.data() + 4096, 224, 1)) ADD_FAILURE() << f;
    // The context ends at byte 2012, inside sector 3, and the rest of the main area is zero. A
    // sector of zeros has a code of zeros, which gives a check that does not depend on the
    // reference routine.
    for (std::size_t k = 4; k < 8; ++k)  // sectors 4-7 are zero
        EXPECT_EQ(Bytes(cxt.begin() + 4096 + 24 + 8 * std::ptrdiff_t(k),
                        cxt.begin() + 4096 + 31 + 8 * std::ptrdiff_t(k)),
                  Bytes(7, 0));
    // Another spare size: only the first four bytes.
    up(sets({}), bank32(), geo(1, 64, 4096, 64));
    const Bytes other = page(16, 0, 0);
    Bytes want(64, 0xFF);
    want[1] = 0;
    EXPECT_EQ(Bytes(other.begin() + 4096, other.end()), want);
}

TEST_F(PocketMory, PagesWithheldAndPagesAlwaysWritten) {
    // built() is used instead of up() because the image edit has to be in place before powerUp()
    // and program() run.
    built();
    // Page 3 of block 1 and every page of block 16 erased in the image.
    h->editImage = [this](UL block, std::vector<u8>& bytes) {
        const std::size_t pb = h->geo.pageBytes();
        if (block == 1) std::fill(bytes.begin() + std::ptrdiff_t(3 * pb), bytes.begin() + std::ptrdiff_t(4 * pb), 0xFF);
        if (block == 16) std::fill(bytes.begin(), bytes.end(), 0xFF);
    };
    EXPECT_EQ(h->powerUp(), 0);
    const Layout L = h->program();
    for (int s = 0; s < 4; ++s) {
        const auto& b1 = L.phys[s].at(1).front().pages;
        EXPECT_EQ(b1[3].kind, PageSource::None);
        EXPECT_EQ(b1[2].kind, PageSource::Image);
        const auto& b16 = L.phys[s].at(16).front().pages;
        // Page 0 of block 16 is written although the image is erased there, because the context
        // comes from the scheme and not from the image. The erased pages after it are withheld.
        EXPECT_EQ(b16[0].kind, PageSource::Generated);
        EXPECT_EQ(b16[1].kind, PageSource::None);
        const auto& b0 = L.phys[s].at(0).front().pages;
        EXPECT_EQ(b0[126].kind, PageSource::Generated);
        EXPECT_EQ(b0[125].kind, PageSource::Image);
    }
    for (const auto& f : checkLayout(*h, L, rowFor(layout))) ADD_FAILURE() << f;
}

TEST_F(PocketMory, SixtyFourPagesABlockGetNoStatusPage) {
    // Page 126 does not exist in a block of 64 pages, so block 0 must carry nothing but the image.
    up({}, bank32(), geo(1, 64));
    const Layout L = h->program();
    for (int s = 0; s < 4; ++s)
        for (const auto& p : L.phys[s].at(0).front().pages) EXPECT_EQ(p.kind, PageSource::Image);
}

// ---- failures ----

struct FailCase {
    const char* name;
    PocketMoryLayout layout;
    UL banks;
    std::set<UL> bad;  // socket index 2's (shown as socket 2)
    const char* line;
};

TEST_F(PocketMory, SocketsFailedForTheirLayout) {
    // The TOC fails when 3, 4 and 5 are all bad. The VFS case has five bad blocks for four
    // replacements, and 31 counts although it is a pad of region 7. In later banks the numbers are
    // offset by 32 a bank: 35-37 are 3-5 of bank 1, and 96 is the first block of bank 3.
    const FailCase cases[] = {
        {"TOC", bank32(), 1, {3, 4, 5}, "Not enough blocks in TOC on DUT2 \n"},
        {"VFS reserve", bank32(), 1, {10, 11, 12, 29, 31}, "Not enough blocks in VFS reserved area on DUT2 \n"},
        {"bank 1's TOC", bank32(0x01010000), 2, {35, 36, 37}, "Not enough blocks in TOC on DUT2 \n"},
        {"bank 1's system block", bank32(0x01010000), 2, {32}, "System block is bad, 32 bad block in socket 2 \n"},
        {"bank 3's system block", bank32(0x11010000), 4, {96}, "System block is bad, 96 bad block in socket 2 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness& hh = built(c.layout, geo(c.banks));
        hh.bad = sets({}, {}, c.bad);
        EXPECT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0x4);
        EXPECT_TRUE(host.logContains(c.line)) << c.line;
        // The last socket in the job: its failure leaves none, and the scheme says so.
        SchemeHarness::setActive(0x4);
        EXPECT_EQ(hh.powerUp(), 1);
        SchemeHarness::setActive(0xF);
    }
    // Four VFS bad blocks and three TOC bad blocks less one are still taken.
    up(sets({}, {}, {3, 4, 10, 11, 29, 31}));
    EXPECT_EQ(h->failedMask(), 0);
}

// ---- more banks ----

TEST_F(PocketMory, EachBankMapsItsRegionsInItsOwnNumbering) {
    // Two banks as two chips (the replacement search once divided by chips), and four banks.
    for (UL option : {0x10010000u, 0x11010000u}) {
        SCOPED_TRACE(option);
        const UL banks = option == 0x10010000u ? 2 : 4;
        const UL last = (banks - 1) * 32;
        // The bad blocks lie in the last bank only, one for each rule. The moves below are
        // bank-relative: with four banks the last starts at 96, so logical 107 (11) must go to 120
        // (24) while block 11 stays where it is.
        up(sets({}, {last + 3, last + 7, last + 11, last + 16, last + 30}), bank32(option), geo(banks));
        const std::map<UL, UL> moved = {{3, 4}, {6, 8}, {7, 9}, {11, 24}, {16, 17}, {30, 25}};
        for (UL b = 0; b < 32 * banks; ++b) {
            const auto m = moved.find(b % 32);
            const bool inLast = b >= last;
            EXPECT_EQ(phys(b, 1), inLast && m != moved.end() ? last + m->second : b) << "logical " << b;
            EXPECT_EQ(phys(b, 0), b);
        }
        for (UL k = 0; k < banks; ++k) {
            SCOPED_TRACE(k);
            const Bytes cxt = page(32 * k + 16, 0, 1), status = page(32 * k, 126, 1);
            // Only the last bank has its first candidate bad and uses candidate 1, which gives
            // position 0. The other banks stay on candidate 0, position 3.
            EXPECT_EQ(Bytes(cxt.begin(), cxt.begin() + 2012), context(1, k, k + 1 == banks ? 0 : 3));
            EXPECT_EQ(Bytes(status.begin(), status.begin() + 4), Bytes(cxt.begin() + 2008, cxt.begin() + 2012));
        }
        const Layout L = h->program();
        for (const auto& f : checkLayout(*h, L, rowFor(layout))) ADD_FAILURE() << f;
    }
}

TEST_F(PocketMory, RegistryAndDestructor) {
    BadBlockMgr::BBQueryFunc q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x6F, &q));
    void* answer = nullptr;
    ASSERT_TRUE(q(BadBlockMgr::BBQ_NAME, &answer));
    EXPECT_STREQ(static_cast<const char*>(answer), "Samsung PocketMory Filesystem");
    ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &answer));
    EXPECT_STREQ(static_cast<const char*>(answer), "..\\BBMgr_SAM_PocketMory");
    up(sets({5}));
    h->destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

}  // namespace
