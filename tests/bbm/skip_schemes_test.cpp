// The base skip schemes: the skip translation over bad-block patterns against
// hand-worked layouts, "None", "None_IgnoreBB", "Block 0 Only" and the aliases.
#include <map>
#include <string>

#include "LayoutChecker.h"

using namespace testkit;

namespace {

struct SkipCase {
    const char* name;
    BadSets bad;
    u16 failed;
    const char* message;                     // the check's line, when a socket fails
    std::map<int, std::map<UL, UL>> expect;  // socket index -> logical -> physical
};

BadSets sets(std::set<UL> a, std::set<UL> b, std::set<UL> c, std::set<UL> d) { return {a, b, c, d}; }

// Default geometry: 64 device blocks, 48 image blocks of 4 pages, at most 6 bad blocks.
const SkipCase kSkipCases[] = {
    {"none", {}, 0, nullptr, {{0, {{0, 0}, {5, 5}, {47, 47}}}, {3, {{47, 47}}}}},
    {"block 0", sets({0}, {}, {}, {}), 0x1, "Block 0 is bad on Skt4", {{0, {{0, 1}, {47, 48}}}, {1, {{0, 0}}}}},
    {"runs",
     sets({3, 4, 5}, {}, {10, 11}, {}),
     0,
     nullptr,
     {{0, {{2, 2}, {3, 6}, {4, 7}, {47, 50}}}, {2, {{9, 9}, {10, 12}, {47, 49}}}, {1, {{10, 10}}}}},
    {"last block", sets({63}, {63}, {63}, {63}), 0, nullptr, {{0, {{47, 47}}}, {3, {{47, 47}}}}},
    {"max - 1",
     sets({}, {1, 4, 7, 10, 13}, {}, {}),
     0,
     nullptr,
     {{1, {{0, 0}, {1, 2}, {2, 3}, {3, 5}, {4, 6}, {5, 8}, {9, 14}, {10, 15}, {11, 16}, {47, 52}}}}},
    {"max",
     sets({}, {1, 4, 7, 10, 13, 16}, {}, {}),
     0,
     nullptr,
     {{1, {{1, 2}, {9, 14}, {10, 15}, {11, 17}, {47, 53}}}}},
    // The seventh block is not listed: the socket fails and its translation
    // stays that of the six listed blocks, inside the part.
    {"max + 1", sets({}, {1, 4, 7, 10, 13, 16, 19}, {}, {}), 0x2, "To many bad blocks on Skt3, need:8 blocks", {}},
    {"per socket",
     sets({1}, {2, 3}, {62, 63}, {}),
     0,
     nullptr,
     {{0, {{0, 0}, {1, 2}, {47, 48}}}, {1, {{1, 1}, {2, 4}, {47, 49}}}, {2, {{47, 47}}}, {3, {{20, 20}}}}},
};

}  // namespace

using SkipSchemes = SchemeFixture;

TEST_F(SkipSchemes, SkipTranslationOverBadBlockPatterns) {
    const SchemeRow& row = *findRow(1);
    for (const auto& c : kSkipCases) {
        SCOPED_TRACE(c.name);
        SchemeHarness& hh = harness();
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        ASSERT_TRUE(hh.build(1));
        hh.bad = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.failed);
        if (c.message) {
            EXPECT_TRUE(host.logContains(c.message));
        }
        const Layout L = hh.program();
        EXPECT_EQ(L.walked, 48u);
        EXPECT_EQ(L.selected.size(), 48u);
        for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
        for (const auto& [s, blocks] : c.expect) {
            for (const auto& [logical, phys] : blocks) {
                EXPECT_EQ(L.translation.at(logical)[s], phys) << "socket " << s << " logical " << logical;
                if (c.failed & (1u << s)) {
                    EXPECT_TRUE(L.phys[s].empty()) << "a failed socket receives nothing";
                    continue;
                }
                // The physical block holds that logical block's image pages.
                const auto& w = L.phys[s].at(phys);
                ASSERT_EQ(w.size(), 1u);
                EXPECT_EQ(w[0].logical, logical);
                for (UL p = 0; p < 4; ++p) {
                    EXPECT_EQ(w[0].pages[p].kind, PageSource::Image);
                    EXPECT_EQ(w[0].pages[p].imageOffset, (u64(logical) * 4 + p) * hh.geo.pageBytes());
                    EXPECT_EQ(w[0].pages[p].words, 2048u + 64u);
                }
            }
        }
        // The read walk stores every page at its image place.
        std::vector<std::string> errors;
        const auto pages = hh.read(&errors);
        EXPECT_TRUE(errors.empty());
        ASSERT_EQ(pages.size(), 48u * 4);
        EXPECT_EQ(pages.back().dest.imageOffset, (47u * 4 + 3) * u64(hh.geo.pageBytes()));
    }
}

TEST_F(SkipSchemes, SkipCountsOnThePart) {
    SchemeHarness& hh = harness(partGeometry(80));
    ASSERT_TRUE(hh.build(1));
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4016u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 4016u);
    // Eighty bad blocks at the device's end on one socket: the last logical block still fits.
    for (UL b = 4016; b < 4096; ++b) hh.bad[2].insert(b);
    hh.bad[0] = {3, 4};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    auto t = hh.translate(4015);
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, (std::array<UL, 4>{4017, 4015, 4015, 4015}));
    t = hh.translate(3);
    EXPECT_EQ(*t, (std::array<UL, 4>{5, 3, 3, 3}));
}

TEST_F(SkipSchemes, NoneWritesBlockForBlock) {
    Geometry g;
    g.imgBlocks = 80;  // larger than the device
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0));
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 64u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 80u);
    hh.bad = sets({0}, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {});
    EXPECT_EQ(hh.powerUp(), 0);
    EXPECT_TRUE(host.verdicts().empty()) << "bad blocks never fail a socket";
    EXPECT_EQ(hh.translate(7), (std::array<UL, 4>{7, 7, 7, 7}));
    EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), 0u);
}

TEST_F(SkipSchemes, MarkerOffsetSetting) {
    for (UL id : {0x0u, 0x111u}) {
        SCOPED_TRACE(id);
        host.setValue("Bad Block Marker Offset", 1);
        SchemeHarness& hh = harness();  // 2048-word pages
        ASSERT_TRUE(hh.build(id));
        EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), 48u);
        host.setValue("Bad Block Marker Offset", 2);
        ASSERT_TRUE(hh.build(id));
        EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), 0u);
        Geometry g;
        g.mainWords = 512;
        host.setValue("Bad Block Marker Offset", 1);
        SchemeHarness& small = harness(g);
        ASSERT_FALSE(small.build(id));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().file, id ? "..\\BBMgr_None_IgnoreBB" : "..\\BBMgr_None");
        EXPECT_EQ(host.errors().back().message, "Invalid setting for \"BB Marker Offset\"");
        EXPECT_EQ(LM_PhapiLiveElements(), 0);
        host.removeSetting("Bad Block Marker Offset");
    }
}

TEST_F(SkipSchemes, IgnoreBBKeepsBlocksAndDropsBadOnes) {
    SchemeHarness& hh = harness();
    ASSERT_TRUE(hh.build(0x111));
    hh.bad = sets({0}, {0}, {0, 7}, {0});
    ose::DebugChannel::instance().clear();
    EXPECT_EQ(hh.powerUp(), 0);
    EXPECT_TRUE(host.verdicts().empty());
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(0x111))) ADD_FAILURE() << f;
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(L.phys[s].at(0)[0].written()) << "bad block 0 is still programmed on socket " << s;
        EXPECT_EQ(L.translation.at(7)[s], s == 2 ? 0u : 7u);
    }
    EXPECT_FALSE(L.phys[2].at(0)[1].written()) << "logical 7 lands nowhere on socket index 2";
    EXPECT_TRUE(L.phys[1].at(7)[0].written());
    EXPECT_EQ(ose::DebugChannel::instance().count("   Drop Block"), 1u);
    EXPECT_TRUE(ose::DebugChannel::instance().contains("   Drop Block 7, Skt 2\n"));
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 48u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 48u);
}

// A read takes one socket: that socket's bad blocks (block 0 aside) are not
// read, where they once read block 0's data in their place.
TEST_F(SkipSchemes, IgnoreBBReadsNothingFromTheReadSocketsBadBlocks) {
    SchemeHarness& hh = harness();
    ASSERT_TRUE(hh.build(0x111));
    hh.bad = sets({}, {}, {0, 7}, {});
    ASSERT_EQ(hh.powerUp(), 0);
    for (int readSocket : {2, 0}) {
        SCOPED_TRACE(readSocket);
        SchemeHarness::setReadSocket(readSocket);
        std::vector<std::string> errors;
        const auto pages = hh.read(&errors);
        EXPECT_TRUE(errors.empty());
        ASSERT_EQ(pages.size(), 48u * 4);
        for (const ReadPage& r : pages) {
            const bool withheld = readSocket == 2 && r.block == 7;
            ASSERT_EQ(r.dest.kind, withheld ? PageSource::None : PageSource::Image) << r.block << "/" << r.page;
            if (!withheld) {
                EXPECT_EQ(r.dest.imageOffset, (u64(r.block) * 4 + r.page) * hh.geo.pageBytes());
            }
        }
    }
    SchemeHarness::setReadSocket(0);
}

TEST_F(SkipSchemes, IgnoreBBWithAnImageLargerThanTheDevice) {
    Geometry g;
    g.imgBlocks = 80;
    SchemeHarness& hh = harness(g);
    ASSERT_TRUE(hh.build(0x111));
    hh.bad[1] = {63};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 64u);
    // Read walks the whole image; blocks beyond the maps keep their number.
    std::vector<std::string> errors;
    const auto pages = hh.read(&errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(pages.size(), 80u * 4);
    EXPECT_EQ(pages.back().phys, (std::array<UL, 4>{79, 79, 79, 79}));
    EXPECT_EQ(hh.translate(63), (std::array<UL, 4>{63, 0, 63, 63}));
    UC* buf[4] = {};
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<u8> image(80 * 4 * g.pageBytes());
    ImagePageInfo w;
    w.beg_data_p = image.data();
    w.end_data_p = image.data() + image.size() - 1;
    ASSERT_TRUE(host.callVoid([&] { hh.scheme()->PageDataGet(70, 1, mode, buf, w); }));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
}

TEST_F(SkipSchemes, IgnoreBBWithoutHostMemory) {
    SchemeHarness& hh = harness();
    host.failAllocAt(3);  // the third socket's map
    ASSERT_FALSE(hh.build(0x111));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_None_IgnoreBB");
    EXPECT_EQ(host.errors().back().message, "Not enough memory for the block map");
    // The maps already allocated go back with the scheme.
    EXPECT_EQ(host.liveAllocations(), 2u);
    hh.destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_TRUE(host.memoryErrors().empty());
}

TEST_F(SkipSchemes, Block0OnlySelectsBlock0) {
    SchemeHarness& hh = harness(partGeometry());
    ose::DebugChannel::instance().clear();
    ASSERT_TRUE(hh.build(0xd1));
    EXPECT_TRUE(ose::DebugChannel::instance().contains("BBMgr_Block0OnlyType: construct\n"));
    EXPECT_TRUE(ose::DebugChannel::instance().contains("*******StdNand was built at "));
    EXPECT_TRUE(host.selected(1, 0));
    for (UL b : {1u, 2u, 2000u, 4094u}) EXPECT_FALSE(host.selected(1, b)) << b;
    EXPECT_TRUE(host.selected(1, 4095)) << "the last block keeps the host's selection";
    EXPECT_EQ(host.commits(), 1u);
    EXPECT_FALSE(host.uncommittedSets());
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4096u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 4096u);
    hh.bad[3] = {0};
    hh.bad[1] = {5};
    EXPECT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x8);
    EXPECT_TRUE(host.logContains("Block 0 is bad on Skt1"));
    EXPECT_EQ(hh.translate(0), (std::array<UL, 4>{0, 0, 0, 1}));
}

TEST_F(SkipSchemes, AliasesBehaveAsSkipBadBlocks) {
    const std::pair<UL, const char*> aliases[] = {{0x6, "Qualcomm MSM6100 style"},
                                                  {0xb5, "Skip with Atmel BBM Largepage"},
                                                  {0x116, "Skip With 3 ByteECC"},
                                                  {0x12b, "Skip Bad Blocks with ECC"},
                                                  {0x13b, "Skip BB With Hamming Ecc"},
                                                  {0x142, "Skip BB With BBT With BCH4 Ecc"},
                                                  {0x149, "Skip KZ BCH4 32B Spare"}};
    const BadSets bad = sets({3, 4}, {0}, {1, 2, 3, 4, 5, 6, 7}, {10, 62});
    auto run = [&](UL id) {
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        host.clearVerdicts();
        SchemeHarness& hh = harness();
        EXPECT_TRUE(hh.build(id));
        const std::string chosen = host.eventLog().back();
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), 0);
        std::vector<std::string> log(host.eventLog().begin() + 1, host.eventLog().end());
        const Layout L = hh.program();
        std::map<UL, std::array<UL, 4>> t = L.translation;
        return std::make_tuple(chosen, log, t, hh.failedMask(), hh.scheme()->NumBlocksReadGet());
    };
    const auto skip = run(1);
    EXPECT_EQ(std::get<3>(skip), 0x6);
    for (auto [id, name] : aliases) {
        SCOPED_TRACE(name);
        const auto a = run(id);
        EXPECT_EQ(std::get<0>(a), std::string("Bad blocking scheme = ") + name);
        EXPECT_EQ(std::get<1>(a), std::get<1>(skip));
        EXPECT_EQ(std::get<2>(a), std::get<2>(skip));
        EXPECT_EQ(std::get<3>(a), std::get<3>(skip));
        EXPECT_EQ(std::get<4>(a), std::get<4>(skip));
    }
}
