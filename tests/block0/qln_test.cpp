// "Skip QLN": serial-number regions from the settings, and the chunk ECC
// (BCH-12 over GF(2^14)) of pages inside them, checked by the reference decoder.
#include <string>

#include "BBMgr_Skip_QLN.h"
#include "BlockZero.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {
constexpr u32 kOff = ~u32(0);

void setRegions(sim::Host& host, std::vector<std::pair<u32, u32>> regions) {
    regions.resize(8, {kOff, 0});
    for (int i = 0; i < 8; ++i) {
        host.setValue("QLN Partition " + std::to_string(i + 1) + " Start", regions[std::size_t(i)].first);
        host.setValue("QLN Partition " + std::to_string(i + 1) + " Size", regions[std::size_t(i)].second);
    }
}

Geometry qlnGeometry() {
    Geometry g;
    g.devBlocks = 16;
    g.imgBlocks = 8;
    g.pagesPerBlk = 64;
    g.maxBadBlks = 2;
    return g;  // 2048 + 64-byte pages: two chunks of 1056 bytes
}

// The 21 parity bytes of a chunk's field form, with its 1033 message bytes, a
// codeword: message byte i bit b is coefficient 168 + 8263 - 8i - b, parity
// byte j bit q is coefficient 167 - 8j - q.
refbch::Word chunkWord(const u8* chunk) {
    return blk0::codeword(
        8264, 168,
        [&](std::size_t c) {
            const std::size_t top = 8263 - c;
            return (chunk[top / 8] >> (top % 8)) & 1;
        },
        [&](int c) {
            const int top = 167 - c;
            return (chunk[1024 + 9 + top / 8] >> (top % 8)) & 1;
        });
}
const refbch::Field& field14() {
    static const refbch::Field f(14, 0x4443);
    return f;
}
}  // namespace

using Qln = SchemeFixture;

TEST_F(Qln, RegionsFromStartAndSize) {
    struct Case {
        u32 start, size;
        BBMgr_Skip_QLN::SnUpdateinfo want;
    } cases[] = {
        {0x1000, 0x800, {0, 0, 2, 3}},              // block 0, pages 2 to 3
        {63 * 0x800, 0x800, {0, 1, 63, 0}},         // from the last page into the next block
        {0x20000 + 0x800, 0x100, {1, 1, 1, 1}},     // part of one page
        {0x1000, 0x801, {kOff, kOff, kOff, kOff}},  // one word more than a page: off
        {kOff, 0x10, {kOff, kOff, kOff, kOff}},     // no start: off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        setRegions(host, {{kOff, 0}, {c.start, c.size}});
        SchemeHarness& hh = harness(qlnGeometry());
        ASSERT_TRUE(hh.build(0x10D));
        const auto& r = static_cast<BBMgr_Skip_QLN*>(hh.scheme())->m_Sn[1];
        EXPECT_EQ(r.StartBlock, c.want.StartBlock);
        EXPECT_EQ(r.EndBlock, c.want.EndBlock);
        EXPECT_EQ(r.StartPage, c.want.StartPage);
        EXPECT_EQ(r.EndPage, c.want.EndPage);
    }
}

TEST_F(Qln, PagesInARegionGetTheirChunkEccRecomputed) {
    setRegions(host, {{0x20000 + 2 * 0x800, 0x800}});  // block 1, pages 2 and 3
    SchemeHarness& hh = harness(qlnGeometry());
    ASSERT_TRUE(hh.build(0x10D));
    hh.bad[1] = {1};
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(0x10D))) ADD_FAILURE() << f;
    for (int s : {0, 1}) {
        const auto& blk = L.phys[s].at(s == 0 ? 1 : 2).at(0);  // logical 1, skipped past bad 1 on socket 1
        ASSERT_EQ(blk.logical, 1u);
        for (UL pg = 0; pg < 64; ++pg) {
            const auto& src = blk.pages[pg];
            if (pg != 2 && pg != 3) {
                EXPECT_EQ(src.kind, PageSource::Image) << pg;  // image ECC kept
                continue;
            }
            ASSERT_EQ(src.kind, PageSource::Generated) << pg;
            const auto img = hh.imagePage(1, pg);
            const auto& b = src.bytes;
            for (int c = 0; c < 2; ++c) {
                const u8* chunk = b.data() + 1056 * c;
                EXPECT_TRUE(std::equal(chunk, chunk + 1024, img.begin() + 1056 * c)) << "data kept";
                for (int i : {0, 1, 8, 30, 31}) EXPECT_EQ(chunk[1024 + i], 0xFF) << i;
                auto w = chunkWord(chunk);
                EXPECT_TRUE(refbch::isCodeword(field14(), w, 12)) << "page " << pg << " chunk " << c;
                if (pg == 2 && c == 1) {  // and it corrects: twelve flipped bits are found
                    const std::vector<std::size_t> flips = {0,    7,    167,  168,  500,  1000,
                                                            2000, 4000, 6000, 8000, 8300, 8431};
                    for (auto i : flips) w[i] ^= 1;
                    EXPECT_EQ(refbch::locateErrors(field14(), w, 12), flips);
                }
            }
        }
    }
}

TEST_F(Qln, BlankPageInARegionIsHandedOutUnchanged) {
    setRegions(host, {{0x1000, 0x800}});
    SchemeHarness& hh = harness(qlnGeometry());
    ASSERT_TRUE(hh.build(0x10D));
    ASSERT_EQ(hh.powerUp(), 0);
    blk0::Window blank(hh.geo, 0, [](u64) { return u8(0xFF); });
    BadBlockMgr::DATA_MODE_E mode;
    UC* buf[4] = {};
    hh.scheme()->PageDataGet(0, 2, mode, buf, blank.info);
    EXPECT_EQ(buf[0], blank.bytes.data() + 2 * hh.geo.pageBytes());
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_NE(debugText().find("SN Data is blank : block = 0, page = 2\n"), std::string::npos);
}

TEST_F(Qln, MissingRegionSettingRaises553) {
    setRegions(host, {});
    host.removeSetting("QLN Partition 3 Size");
    SchemeHarness& hh = harness(qlnGeometry());
    EXPECT_FALSE(hh.build(0x10D));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Missing parameter: QLN Partition 3 Size");
}
