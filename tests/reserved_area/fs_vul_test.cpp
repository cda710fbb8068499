// "File System style" (0x0B) and the VUL no-map boot areas (0x7F, 0xA9): the
// replacements, the map page, the checks and refusals, the messages, and the
// layouts over the standard patterns on 512 + 16 and 2048 + 64 parts of 8 and
// 16 bits.
#include <map>
#include <string>

#include "BoardHarness.h"
#include "../flash_software/FlashSoftware.h"
#include "RemapRows.h"
#include "Registered.h"
#include "reserved_area/BBMgr_FS.h"
#include "reserved_area/BBMgr_VUL_No_Map.h"
#include "reserved_area/BBMgr_VUL_No_Map_Config.h"

using namespace testkit;

namespace {

constexpr UL kNone = 0xFFFFFFFF;

Geometry part(UL dev, UL max, UL mainWords = 2048, UL spareWords = 64, UC width = 8, UL pages = 4) {
    Geometry g;
    g.devBlocks = dev;
    g.imgBlocks = dev - max;
    g.maxBadBlks = max;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.dataWidth = width;
    g.pagesPerBlk = pages;
    return g;
}

class RemapFixture : public SchemeFixture {
protected:
    SchemeHarness& built(UL id, const Geometry& g) {
        host.setJobInfo(18, std::to_string(u64(g.imgBlocks) * g.pagesPerBlk * g.pageBytes()));
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << lastError();
        return hh;
    }
    SchemeHarness& up(UL id, const Geometry& g, const BadSets& bad) {
        SchemeHarness& hh = built(id, g);
        hh.bad = bad;
        EXPECT_TRUE(hh.powerUp().has_value()) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    // Refused at `build` with this error, everything returned.
    void expectRefused(UL id, const Geometry& g, UL code, const std::string& message, const char* file, UL line = 0) {
        SchemeHarness& hh = harness(g);
        host.setJobInfo(18, "0");
        EXPECT_FALSE(hh.build(id));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, code);
        EXPECT_EQ(host.errors().back().message, message);
        EXPECT_EQ(host.errors().back().file, file);
        if (line) {
            EXPECT_EQ(host.errors().back().line, line);
        }
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // The map page socket s gets for block 0, page 0.
    std::vector<u8> mapPage(SchemeHarness& hh, int s) {
        fsw::Window w(hh.geo, 0);
        const fsw::Page p = fsw::pageOf(*hh.scheme(), hh.geo, w, 0, 0);
        EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        return p.bytes[s];
    }
};

}  // namespace

TEST(RemapRegistry, NamesAndFileTexts) {
    EXPECT_EQ(registered(0x0B), "File System style | ..\\BBMgr_FS");
    EXPECT_EQ(registered(0x7F), "VUL No Map style | ..\\BBMgr_VUL_No_Map");
    EXPECT_EQ(registered(0xA9), "VUL No Map Config style | ..\\BBMgr_VUL_No_Map_Config");
}

// ---- File System style ----

class FileSystemStyle : public RemapFixture {};

TEST_F(FileSystemStyle, ReplacementsAndMapEntries) {
    struct Case {
        const char* name;
        std::set<UL> bad;  // socket index 2
        std::vector<std::pair<UL, UL>> entries;
        bool fails;
    } cases[] = {
        {"no bad blocks", {}, {}, false},
        {"5 and 9", {5, 9}, {{5, 1008}, {9, 1009}}, false},
        {"5 and the RBA's first block", {5, 1008}, {{5, 1009}, {1008, 1010}}, false},
        {"the last RBA block bad", {7, 1023}, {{7, 1008}, {1023, 1009}}, false},
        // Sixteen bad blocks outside the RBA fill it to its last block.
        {"full pool", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}, false},
        // Fifteen outside and one inside need seventeen RBA blocks: no block
        // beyond the part, the socket fails.
        {"past the last block", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1010}, {}, true},
        {"max + 1", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        SchemeHarness& hh = up(0x0B, part(1024, 16), {{{}, {}, c.bad, {}}});
        EXPECT_EQ(hh.failedMask(), c.fails ? 4u : 0u);
        auto* fs = static_cast<BBMgrFS*>(hh.scheme());
        EXPECT_EQ(fs->m_usRBAStartNo, 1008u);
        if (c.fails) {
            // Seventeen listed: the base check fails the socket and cuts its list
            // to sixteen, which fit. Sixteen with one inside need seventeen.
            const bool cut = c.bad.size() > 16;
            EXPECT_EQ(host.logContains("To many bad blocks on Skt2, need:18 blocks"), cut);
            EXPECT_EQ(host.logContains(
                          "Reserved block array too small, too many bad blocks, need:17 blocks on DUT3 \n"),
                      !cut);
            continue;
        }
        std::vector<std::pair<UL, UL>> entries = c.entries;
        if (c.bad.size() == 16)
            for (UL k = 0; k < 16; ++k) entries.push_back({k + 1, 1008 + k});
        const std::vector<u8> page = mapPage(hh, 2);
        const std::vector<u8> image = hh.imagePage(0, 0);
        std::vector<u8> want(page.size(), 0xFF);
        std::copy(image.begin(), image.begin() + 8, want.begin());
        for (std::size_t k = 0; k < entries.size(); ++k) {
            want[8 + 4 * k] = u8(entries[k].first), want[9 + 4 * k] = u8(entries[k].first >> 8);
            want[10 + 4 * k] = u8(entries[k].second), want[11 + 4 * k] = u8(entries[k].second >> 8);
        }
        EXPECT_EQ(page, want);
        std::vector<u8> clean(page.size(), 0xFF);  // socket index 0 lists nothing
        std::copy(image.begin(), image.begin() + 8, clean.begin());
        EXPECT_EQ(mapPage(hh, 0), clean);
        for (auto [b, r] : entries) EXPECT_EQ(hh.translate(b)->at(2), r) << b;
        EXPECT_EQ(hh.translate(1007)->at(2), 1007u);
        EXPECT_EQ(hh.translate(1008)->at(0), 1024u);  // beyond the RBA start: shifted by the RBA's size
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 1008u);
        // Page 0 of block 0 on the read road: the part's page goes to the image's place.
        fsw::Window w(hh.geo, 0);
        UC* dest = nullptr;
        hh.scheme()->PageDataGetRead(0, 0, dest, w.info);
        EXPECT_EQ(dest, w.bytes.data());
    }
}

TEST_F(FileSystemStyle, SixteenBitFieldsFollowOptionEight) {
    for (u32 option : {0u, 1u}) {
        SCOPED_TRACE(option);
        host.setJobOption(8, option);
        SchemeHarness& hh = up(0x0B, part(1024, 16, 1024, 32, 16), {{{0x105}, {}, {}, {}}});
        const std::vector<u8> page = mapPage(hh, 0);
        const std::vector<u8> want = option == 0 ? fsw::bytes({0x01, 0x05, 0x03, 0xF0})
                                                 : fsw::bytes({0x05, 0x01, 0xF0, 0x03});
        EXPECT_EQ(fsw::slice(page, 8, 4), want);
        EXPECT_EQ(page[12], 0xFF);
    }
}

TEST_F(FileSystemStyle, BlockZeroBadFailsTheSocketAndStillBuildsItsMap) {
    SchemeHarness& hh = up(0x0B, part(64, 6), {{{}, {0, 4}, {}, {}}});
    EXPECT_TRUE(host.logContains("Block 0 is bad on Skt3"));
    EXPECT_TRUE(host.logContains("Block 0 for map table is bad on DUT2."));
    EXPECT_EQ(hh.failedMask(), 2u);
    // The scheme's verdict carries flag 0.
    EXPECT_EQ(host.verdicts().back().value, 0u);
    EXPECT_EQ(host.verdicts().back().op, AlgorithmTypes::READ);
    auto* fs = static_cast<BBMgrFS*>(hh.scheme());
    EXPECT_EQ(fsw::slice(std::vector<u8>(fs->m_pMapPage[1], fs->m_pMapPage[1] + 16), 8, 8),
              fsw::bytes({0, 0, 58, 0, 4, 0, 59, 0}));
}

TEST_F(FileSystemStyle, InitializeLinesAndChecks) {
    built(0x0B, part(1024, 16));
    for (const char* line : {"No image page get.\n", "m_usRBAStartNo=1008, m_usRBABlkAmount=16", "m_usUBAStartNo=0",
                             "Max user data size = 8515584 bytes"})
        EXPECT_TRUE(host.logContains(line)) << line;
    EXPECT_EQ(h->scheme()->m_NeededGoodBlkStart, 0u);
    EXPECT_EQ(h->scheme()->m_NeededGoodBlkNum, 1u);
    h->destroy();
    EXPECT_NE(debugText().find("BBMgrFS: dtor\n"), std::string::npos);
    EXPECT_EQ(host.liveAllocations(), 0u);
}

TEST_F(FileSystemStyle, Refusals) {
    const char* kFs = "..\\BBMgr_FS";
    struct Case {
        const char* name;
        Geometry g;
        UL code;
        std::string message;
        UL line;
    } cases[] = {
        {"image beyond the device",
         [] {
             Geometry g = part(64, 6);
             g.imgBlocks = 65;
             return g;
         }(),
         553, "Image blks exceed device blks", 192},
        {"RBA as large as the device",
         [] {
             Geometry g = part(64, 6);
             g.maxBadBlks = 64, g.imgBlocks = 0;
             return g;
         }(),
         553, "UBA start block is in RBA area.", 202},
        {"RBA larger than the device",
         [] {
             Geometry g = part(64, 6);
             g.maxBadBlks = 65, g.imgBlocks = 0;
             return g;
         }(),
         553, "RBA area exceeds device size.", 198},
        // 8 + 4 x 131 bytes of entries do not fit a page of 528 bytes.
        {"entries beyond the page", part(1024, 131, 512, 16), 553,
         "131 bad blocks need a map of 532 bytes, more than a page of 528 bytes.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(0x0B, c.g, c.code, c.message, kFs, c.line);
    }
    // 130 entries fit; no bad block allowed is a layout too.
    const size_t raised = host.errors().size();
    EXPECT_TRUE(built(0x0B, part(1024, 130, 512, 16)).scheme());
    SchemeHarness& none = up(0x0B, part(64, 0), {});
    EXPECT_EQ(host.errors().size(), raised) << lastError();
    EXPECT_EQ(none.scheme()->NumBlocksProgGet(), 64u);
}

TEST_F(FileSystemStyle, UserDataLargerThanTheUserArea) {
    const Geometry g = part(64, 6);
    SchemeHarness& hh = harness(g);
    host.setJobInfo(18, std::to_string(u64(58) * 4 * g.pageBytes() + 1));
    EXPECT_FALSE(hh.build(0x0B));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 41u);
}

TEST_F(FileSystemStyle, FailedAllocationsRaiseTheirMessages) {
    const std::pair<u64, const char*> cases[] = {{1, "Allocation of FS map Failed."},
                                                 {2, "Allocation of FS map page 0 Failed."},
                                                 {7, "Allocation of FS map Failed."}};
    for (auto [n, message] : cases) {
        SCOPED_TRACE(n);
        host.failAllocAt(n);
        expectRefused(0x0B, part(64, 6), 553, message, "..\\BBMgr_FS", n == 2 ? 164 : 150);
        host.failAllocAt(0);
    }
}

// ---- VUL no-map ----

class VulNoMap : public RemapFixture {};

TEST_F(VulNoMap, ReplacementsFromThePoolTop) {
    struct Case {
        const char* name;
        UL id;
        std::set<UL> bad;  // socket index 0
        std::map<UL, UL> moved;
    } cases[] = {
        {"3 and 7", 0x7F, {3, 7}, {{3, 511}, {7, 510}}},
        {"3 and 511", 0x7F, {3, 511}, {{3, 510}, {511, 511}}},
        {"pool top run", 0x7F, {3, 9, 509, 510, 511}, {{3, 508}, {9, 507}}},
        {"3 and 511, Config", 0xA9, {3, 511}, {{3, 510}, {511, 511}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness& hh = up(c.id, part(600, 8, 2048, 64, 8, 64), {{c.bad, {}, {}, {}}});
        EXPECT_EQ(hh.failedMask(), 0u);
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 480u);
        for (UL j : {0u, 1u, 100u, 479u, 480u, 511u}) {
            const auto it = c.moved.find(j);
            EXPECT_EQ(hh.translate(j)->at(0), it == c.moved.end() ? j : it->second) << j;
        }
        for (auto [j, r] : c.moved) EXPECT_EQ(hh.translate(j)->at(0), r) << j;
        EXPECT_EQ(hh.translate(512)->at(0), kNone);  // outside the boot storage area
        for (UL b = 0; b < 600; ++b) ASSERT_EQ(host.selected(1, b), b < 480) << b;
        EXPECT_FALSE(host.uncommittedSets());
    }
}

TEST_F(VulNoMap, GeometryRows) {
    struct Case {
        UL mainWords, spareWords, pages;
        UC width;
        UL a, r;
    } cases[] = {{512, 16, 32, 8, 1024, 32},
                 {512, 16, 32, 16, 1024, 32},
                 {2048, 64, 64, 8, 512, 32},
                 {2048, 64, 64, 16, 512, 32},
                 {4096, 224, 64, 8, 256, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mainWords) + "/" + std::to_string(c.pages) + " x" + std::to_string(c.width));
        SchemeHarness& hh = built(0x7F, part(2048, 8, c.mainWords, c.spareWords, c.width, c.pages));
        auto* v = static_cast<BBMgrVUL_No_Map*>(hh.scheme());
        EXPECT_EQ(v->m_area.m_BootAreaBlocks, c.a);
        EXPECT_EQ(v->m_area.m_PoolBlocks, c.r);
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), c.a - c.r);
    }
    for (UL id : {0x7Fu, 0xA9u}) {
        SCOPED_TRACE(id);
        const bool config = id == 0xA9;
        expectRefused(id, part(2048, 8, 2048, 64, 8, 32), 40, "Device with these parameters is not found in table",
                      config ? "..\\BBMgr_VUL_No_Map_Config" : "..\\BBMgr_VUL_No_Map", config ? 162 : 158);
        // The pool beyond a part smaller than the boot storage area.
        expectRefused(id, part(500, 8, 2048, 64, 8, 64), 553,
                      "Device of 500 blocks is smaller than the boot storage area of 512 blocks.",
                      config ? "..\\BBMgr_VUL_No_Map_Config" : "..\\BBMgr_VUL_No_Map");
    }
}

TEST_F(VulNoMap, LimitChecksFailOnlyTheirSocket) {
    struct Case {
        const char* name;
        UL id;
        std::optional<UL> allowed;
        std::set<UL> bad;  // socket index 1
        std::string line;  // empty: passes
    } cases[] = {
        {"R listed",
         0x7F,
         {},
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32},
         ""},
        {"R + 1 listed, above A too",
         0x7F,
         {},
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
          18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 600},
         "Too many bad blocks in SKT3 (33 bad blks)"},
        {"Config: R by default",
         0xA9,
         {},
         {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 600},
         ""},
        // From here on the setting stays given.
        {"Config: 2 allowed, 3 below A",
         0xA9,
         2,
         {1, 2, 511, 512, 700},
         "Too many bad blocks in Boot Storage Area of SKT3 (3 bad blks)"},
        {"Config: 2 allowed, 2 below A", 0xA9, 2, {1, 2, 512, 700, 701}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.allowed) host.setValue("# of Allowable Bad Blocks in Boot Area", *c.allowed);
        host.clearEventLog();
        // Socket index 2 lists more pool blocks than the pool holds: it fails
        // too, and no raise ends the operation for the others.
        BadSets bad{};
        bad[1] = c.bad;
        bad[2] = {7};
        for (UL b = 480; b < 512; ++b) bad[2].insert(b);
        SchemeHarness& hh = up(c.id, part(1024, 40, 2048, 64, 8, 64), bad);
        EXPECT_TRUE(host.errors().empty()) << lastError();
        EXPECT_EQ(hh.failedMask() & 2u, c.line.empty() ? 0u : 2u);
        if (!c.line.empty()) {
            EXPECT_TRUE(host.logContains(c.line)) << host.eventLog().back();
        }
        EXPECT_TRUE(hh.failedMask() & 4u);
        EXPECT_EQ(hh.translate(7)->at(2), kNone);  // a failed socket has no map
        EXPECT_EQ(hh.translate(7)->at(0), 7u);
        if (c.line.empty()) {
            const UL r = hh.translate(1)->at(1);
            EXPECT_GE(r, 480u);
            EXPECT_LT(r, 512u);
        }
    }
}

// More allowed than the pool holds: the pool runs out while a socket that
// passed its limit is mapped, which ends the operation (40).
TEST_F(VulNoMap, ConfigPoolRunningOutRaises) {
    host.setValue("# of Allowable Bad Blocks in Boot Area", 40);
    SchemeHarness& hh = built(0xA9, part(1024, 40, 2048, 64, 8, 64));
    std::set<UL> many;
    for (UL b = 1; b <= 33; ++b) many.insert(b);
    hh.bad[0] = many;
    EXPECT_FALSE(hh.powerUp().has_value());
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().message, "Too many bad blocks in Device");
    EXPECT_EQ(host.errors().back().line, 351u);
}

TEST_F(VulNoMap, DestructorTraces) {
    for (UL id : {0x7Fu, 0xA9u}) {
        built(id, part(1024, 8, 2048, 64, 8, 64));
        h->destroy();
        EXPECT_NE(debugText().find(id == 0x7F ? "BBMgrVUL_No_Map: dtor\n" : "BBMgrVUL_No_Map_Config: dtor\n"),
                  std::string::npos);
    }
}

// ---- both, on other parts ----

struct LayoutCase {
    const char* name;
    UL id;
    Geometry g;
    UL boundary;  // the RBA's or the pool's first block
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class RemapLayouts : public HostFixture, public ::testing::WithParamInterface<LayoutCase> {};

// The standard patterns and runs across the RBA or pool start, through the
// board harness: layout, tables, parts and read back.
TEST_P(RemapLayouts, StandardPatternsOnTheBoard) {
    const LayoutCase& c = GetParam();
    SchemeRow row = *findRow(c.id);
    row.geo = c.g;
    row.boundaries = {c.boundary};
    for (const auto& pattern : standardPatterns(row.geo, row)) {
        SCOPED_TRACE(pattern.name);
        sim::Host hst;
        if (row.setup) row.setup(hst, row.geo);
        BoardHarness hh(hst, row.geo);
        hh.windowBlocks = 4;
        hh.bad = pattern.bad;
        ASSERT_TRUE(hh.start(row.id));
        ASSERT_TRUE(hh.powerUp().has_value());
        Layout L;
        for (const auto& f : hh.walkAndCheck(row, L)) ADD_FAILURE() << f;
    }
}

Geometry small(UL mainWords, UL spareWords, UC width, UL pages, UL dev, UL img, UL max) {
    Geometry g = part(dev, max, mainWords, spareWords, width, pages);
    g.imgBlocks = img;
    return g;
}

INSTANTIATE_TEST_SUITE_P(Parts, RemapLayouts,
                         ::testing::Values(LayoutCase{"Fs512x8", 0x0B, small(512, 16, 8, 32, 128, 100, 12), 116},
                                           LayoutCase{"Fs512x16", 0x0B, small(256, 8, 16, 32, 128, 100, 12), 116},
                                           LayoutCase{"Fs2048x8", 0x0B, small(2048, 64, 8, 4, 96, 80, 10), 86},
                                           LayoutCase{"Fs2048x16", 0x0B, small(1024, 32, 16, 4, 96, 80, 10), 86},
                                           LayoutCase{"Vul512x8", 0x7F, small(512, 16, 8, 32, 1024, 24, 8), 992},
                                           LayoutCase{"Vul512x16", 0x7F, small(512, 16, 16, 32, 1024, 24, 8), 992},
                                           LayoutCase{"VulConfig2048x16", 0xA9, small(2048, 64, 16, 64, 512, 24, 8),
                                                      480}),
                         [](const auto& i) { return std::string(i.param.name); });
