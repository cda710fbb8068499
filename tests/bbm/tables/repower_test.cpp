// Parts a table scheme programmed, powered up again: the scheme reads its own
// tables back and finds every part's bad blocks, also where the two top blocks
// are bad and the tables lie below them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "LayoutChecker.h"
#include "SchemeHarness.h"

using namespace testkit;

namespace {

struct RepowerRow {
    UL id;
    UL detection;  // the job's "bad block detection" for the second power-up
    // The scheme's table style gives no bad-block list back (it writes no
    // table, never reads the one it writes, or reads only its block-0 mark):
    // the scan refuses the parts with detection 1, and with 2 the factory
    // marks, which the program walk left alone, give the bad blocks.
    bool readsNoTable = false;
    // Settings over the row's own, for a layout with room for the two bad top blocks.
    std::vector<std::pair<const char*, UL>> settings = {};
};
void PrintTo(const RepowerRow& r, std::ostream* os) { *os << "scheme 0x" << std::hex << r.id; }

class TableRepower : public SchemeFixture, public ::testing::WithParamInterface<RepowerRow> {
protected:
    TableRepower() { SchemeHarness::setActive(0xF); }
};

}  // namespace

TEST_P(TableRepower, TheLastBlockAndTheOneBelowItBad) {
    const SchemeRow* row = findRow(GetParam().id);
    ASSERT_NE(row, nullptr);
    const Geometry g = row->geo;
    const UL d = g.devBlocks;
    // Socket index 0: both top blocks bad; index 2: the last block only.
    const BadSets original{{{5, d - 2, d - 1}, {}, {d - 1}, {d - 2}}};
    if (row->setup) row->setup(host, g);
    for (const auto& [name, value] : GetParam().settings) host.setValue(name, value);
    SchemeHarness& hh = harness(g);
    useRowImage(hh, *row);
    ASSERT_TRUE(hh.build(row->id)) << (host.errors().empty() ? "" : host.errors().back().message);
    hh.keepParts = true;
    hh.bad = original;
    ASSERT_EQ(hh.powerUp(), 0);
    ASSERT_EQ(hh.failedMask(), 0) << ::testing::PrintToString(host.eventLog());
    const Layout L = hh.program();
    ASSERT_TRUE(L.errors.empty()) << L.errors.front();
    for (const auto& f : checkLayout(hh, L, *row)) ADD_FAILURE() << f;

    if (GetParam().readsNoTable) {
        // Every socket fails the bad-block scan: there is nothing to take.
        hh.detection = 1;
        host.clearVerdicts();
        EXPECT_FALSE(hh.powerUp());
        EXPECT_EQ(hh.failedMask(), 0xF);
        for (int s = 0; s < 4; ++s) {
            const auto v = host.socketVerdict(s);
            ASSERT_TRUE(v) << "socket index " << s;
            EXPECT_EQ(v->op, AlgorithmTypes::BB_SCAN);
        }
        SchemeHarness::setActive(0xF);  // the parts in the job again
    } else {
        hh.bad = {};  // from now on only the tables tell
    }
    hh.detection = GetParam().detection;
    host.clearVerdicts();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ(hh.listedBad(), original);
    // The same layout again.
    const Layout again = hh.program();
    for (const auto& f : checkLayout(hh, again, *row)) ADD_FAILURE() << f;
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, TableRepower,
    ::testing::Values(
        RepowerRow{0x110, 2}, RepowerRow{0x12F, 2}, RepowerRow{0x13F, 2}, RepowerRow{0x143, 2}, RepowerRow{0x14F, 2},
        RepowerRow{0x11D, 2}, RepowerRow{0xEA, 2}, RepowerRow{0xF9, 2}, RepowerRow{0x139, 2}, RepowerRow{0x9C, 2},
        RepowerRow{0x98, 2}, RepowerRow{0xF0, 2}, RepowerRow{0xfc, 2}, RepowerRow{0xdc, 2}, RepowerRow{0x4B, 2},
        RepowerRow{0x131, 2}, RepowerRow{0x10E, 2}, RepowerRow{0x145, 2}, RepowerRow{0xDE, 2}, RepowerRow{0x119, 2},
        RepowerRow{0x146, 2}, RepowerRow{0x152, 2}, RepowerRow{0x15A, 2}, RepowerRow{0x156, 2}, RepowerRow{0x14D, 2},
        // The table partition of the top four blocks with one image block selected:
        // room for the table and the two bad blocks.
        RepowerRow{0xAD, 2, false, {{"QMP Partition 3 Length", 1}}},
        // Table styles that give no bad-block list back.
        RepowerRow{0x101, 2, true}, RepowerRow{0x121, 2, true}, RepowerRow{0x123, 2, true}, RepowerRow{0x130, 2, true},
        RepowerRow{0x13E, 2, true}, RepowerRow{0x11C, 2, true}, RepowerRow{0x115, 2, true}),
    [](const auto& i) {
        char b[16];
        std::snprintf(b, sizeof b, "x%lX", static_cast<unsigned long>(i.param.id));
        return std::string(b);
    });
