// The i.MX boot-area family's partitions through the scheme harness, one row
// per scheme: a skip partition that is not the last, with a bad block in its
// slack, keeps its blocks inside; the logical blocks the walk would push
// past End (onto the next partition's blocks, or past the device) are
// withheld on that socket alone, which passes, and the event log names them.
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"

using namespace testkit;
using mpftest::Part;

namespace {

constexpr UL kNone = 0xFFFFFFFFu;

struct Case {
    const char* name;
    BadSets bad;
    // Socket index 1's logical blocks without a block, and where its last
    // logical blocks of partition 2 land.
    std::vector<UL> withheld;
    std::vector<std::pair<UL, UL>> at;
};

class ImxPartitions : public SchemeFixture, public ::testing::WithParamInterface<UL> {};

TEST_P(ImxPartitions, SkippedSlackStaysInsideItsPartition) {
    const UL id = GetParam();
    const SchemeRow* row = findRow(id);
    ASSERT_NE(row, nullptr);
    Geometry g = row->geo;
    g.devBlocks = g.imgBlocks = 64;
    g.pagesPerBlk = 8;
    // The boot partitions in place, two skipping ones after them.
    const std::vector<Part> parts = {{0, 15, 16}, {16, 23, 8}, {24, 39, 12}, {40, 63, 20}};
    const std::vector<Case> cases = {
        // Block 30 in partition 2's slack: logical 39 would land on block 40.
        {"one in the slack", {{{}, {30}, {}, {}}}, {39}, {{29, 29}, {30, 31}, {35, 36}, {38, 39}, {40, 40}}},
        // Two there, and the last partition pushed past the device.
        {"slack and the device end",
         {{{}, {25, 33, 50, 51}, {}, {}}},
         {38, 39, 62, 63},
         {{24, 24}, {25, 26}, {37, 39}, {49, 49}, {50, 52}, {61, 63}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        row->setup(host, g);
        mpftest::setParts(host, parts, 16, std::vector<UL>(16, 0));
        // The image is as large as the part: every block holds data.
        for (UL b = 0; b < g.devBlocks; ++b) host.select(1, b, true);
        SchemeHarness& hh = harness(g);
        useRowImage(hh, *row);
        ASSERT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0);
        for (const auto& [l, q] : c.at) EXPECT_EQ((*hh.translate(l))[1], q) << "logical " << l;
        for (UL l : c.withheld) EXPECT_EQ((*hh.translate(l))[1], kNone) << "logical " << l;
        const Layout L = hh.program();
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(checkLayout(hh, L, *row), std::vector<std::string>{});
        for (UL l : c.withheld)
            EXPECT_TRUE(host.logContains("Image block " + std::to_string(l) +
                                         " holds data and is not programmed on DUT3: its partition has no block left "
                                         "for it"))
                << l;
        // The other sockets get every block: nothing is named for them.
        for (const std::string& line : host.eventLog())
            EXPECT_EQ(line.find("is not programmed on DUT3") == std::string::npos &&
                          line.find("is not programmed on DUT") != std::string::npos,
                      false)
                << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Family, ImxPartitions, ::testing::Values(0x145, 0x14d, 0x119, 0x146, 0x152, 0x15a, 0x156),
                         [](const auto& info) {
                             char name[24];
                             std::snprintf(name, sizeof name, "scheme0x%lx", static_cast<unsigned long>(info.param));
                             return std::string(name);
                         });

}  // namespace
