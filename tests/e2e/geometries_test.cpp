// The job on parts of other geometries: 2048+64, 2048+128 and 512+16 bytes,
// 8- and 16-bit, 1024 to 4096 blocks. The device algorithm is this part's, so
// there the scheme is driven through the board harness and the board's parts
// (the real scan, the walks writing and reading the parts, a second power-up);
// on this part the whole job runs through the device algorithm (tests/sweep).
#include "BoardHarness.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

struct PartGeometry {
    const char* name;
    UL mainBytes, spareBytes, pages, blocks, width, maxBad;
};
const PartGeometry kParts[] = {
    {"2048+64 x8, 1024 blocks", 2048, 64, 64, 1024, 8, 20},   {"2048+128 x8, 2048 blocks", 2048, 128, 64, 2048, 8, 40},
    {"512+16 x8, 4096 blocks", 512, 16, 32, 4096, 8, 80},     {"2048+64 x16, 1024 blocks", 2048, 64, 64, 1024, 16, 20},
    {"4096+224 x8, 4096 blocks", 4096, 224, 64, 4096, 8, 80},
};

Geometry geometryOf(const PartGeometry& p) {
    Geometry g;
    g.mainWords = p.mainBytes * 8 / p.width;
    g.spareWords = p.spareBytes * 8 / p.width;
    g.pagesPerBlk = p.pages;
    g.devBlocks = p.blocks;
    g.imgBlocks = 24;
    g.maxBadBlks = p.maxBad;
    g.dataWidth = UC(p.width);
    return g;
}

// Seeded bad blocks in the image's area and beyond, a different set per socket.
BadSets badBlocks(const Geometry& g) {
    BadSets bad;
    u32 x = 12345;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        for (UL i = 0; i < 3 + UL(s); ++i) {
            x = x * 1103515245u + 12345u;
            bad[size_t(s)].insert(1 + (x >> 8) % (i % 2 ? g.devBlocks - 1 : 2 * g.imgBlocks));
        }
    return bad;
}

}  // namespace

using OtherGeometries = HostFixture;

TEST_F(OtherGeometries, SchemesLayTheImageOutOnPartsOfEachGeometry) {
    for (const auto& part : kParts) {
        for (UL id : {0x1u, 0x65u, 0x1au}) {
            SCOPED_TRACE(std::string(part.name) + ", scheme " + std::to_string(id));
            const SchemeRow& row = *findRow(id);
            const Geometry g = geometryOf(part);
            sim::Host h;
            if (row.setup) row.setup(h, g);
            BoardHarness hh(h, g);
            hh.windowBlocks = 8;
            hh.bad = badBlocks(g);
            ASSERT_TRUE(hh.start(id)) << (h.errors().empty() ? "" : h.errors().back().message);
            ASSERT_TRUE(hh.powerUp().has_value()) << h.errors().back().message;
            EXPECT_EQ(hh.listedBad(), hh.bad);
            // Partition reserves may fail a socket; the skip schemes take these.
            if (id != 0x1a) {
                EXPECT_EQ(hh.failedMask(), 0);
            }
            Layout L;
            for (const auto& f : hh.walkAndCheck(row, L)) ADD_FAILURE() << f;
            // The parts powered up again: the same bad blocks, the same layout.
            ASSERT_TRUE(hh.powerUp().has_value());
            if (!hh.failedEver()) {
                EXPECT_EQ(hh.listedBad(), hh.bad);
            }
            hh.commit = false;
            EXPECT_EQ(hh.program().translation, L.translation);
            const auto v = hh.board().protocolViolations();
            EXPECT_TRUE(v.empty()) << v.front();
        }
    }
}
