// Every scheme whose power-up scan stands in for the factory-mark scan (the
// page-check style, its own table, a re-mark block): parts with factory bad
// blocks programmed on the row's geometry (its image reaches every table the
// scheme writes), then powered up again as a new job with the scheme's scan
// ("bad block detection" 1: its answer is taken or the power-up fails; 2 for
// the schemes whose scan gives no answer there), must list the same bad
// blocks and take the same map.
#include <cstdio>
#include <map>

#include "BoardHarness.h"
#include "LayoutChecker.h"
#include "RowNames.h"
#include "Repower.h"

using namespace testkit;

namespace {

// Schemes whose own scan gives no answer on the parts they programmed: the
// job needs "bad block detection" 2, so that the factory marks are read.
UL detectionNeeded(UL id) {
    switch (id) {
        case 0x101:  // "MPF IECC": its table style reads no table
        case 0x130:  // these four never read back the table they write
        case 0x13E:
        case 0x121:
        case 0x123:
        case 0x11C:  // "MPF - Davinci": its descriptor block is not a bad-block table
        case 0x115:  // RBAQTX14: its block-0 table tells its own mark from a factory mark at 2 only
            return 2;
        default: return 1;
    }
}

// The row with the image a job of the scheme takes on programmed parts.
SchemeRow jobRow(const SchemeRow& row) {
    SchemeRow r = row;
    if (row.id == 0xdb) {
        // "QMP with Special BB Mark": the user keeps the mark's bytes (main
        // byte 0 of pages 0 and 1) erased in the image, or every block reads
        // as marked.
        r.image = [base = row.image](const Geometry& g, UL b, std::vector<u8>& bytes) {
            if (base) base(g, b, bytes);
            for (UL p : {0u, 1u}) bytes[p * g.pageBytes()] = 0xFF;
        };
    }
    return r;
}

}  // namespace

class Repower : public HostFixture, public ::testing::WithParamInterface<SchemeRow> {};

TEST_P(Repower, KeepsTheFactoryBadBlocksAndTheMap) {
    const SchemeRow row = jobRow(GetParam());
    if (row.knownFault) GTEST_SKIP() << "disabled until mended: " << row.knownFault;
    if (row.dataOnBadBlocks) return;  // image data on bad blocks hides their marks by design
    // The row's geometry: its image reaches every table the scheme writes.
    const Geometry g = row.geo;
    sim::Host h;
    BoardHarness hh(h, g);
    repowerJob(hh, row);
    ASSERT_TRUE(hh.start(row.id)) << lastError(h);
    const int style = hh.scheme()->BB_QueryStyle();
    if (style == BBMARK_DEFAULT) return;  // the factory-mark scan itself
    ASSERT_TRUE(hh.powerUp().has_value()) << lastError(h);
    const BadSets first = hh.listedBad();
    const u16 passed = u16(~hh.failedMask() & 0xF);
    Layout L;
    for (const auto& f : hh.walkAndCheck(row, L)) ADD_FAILURE() << f;
    std::string why;
    ASSERT_EQ(powerUpAgain(hh, detectionNeeded(row.id), why), style) << why;
    hh.commit = false;
    const Layout again = hh.program();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(passed & (1u << s))) continue;
        SCOPED_TRACE("socket index " + std::to_string(s));
        EXPECT_FALSE(hh.failedMask() & (1u << s)) << lastError(h);
        EXPECT_EQ(hh.listedBad()[size_t(s)], first[size_t(s)]);
        for (const auto& [b, phys] : L.translation) {
            auto it = again.translation.find(b);
            ASSERT_NE(it, again.translation.end()) << "logical " << b << " no longer selected";
            EXPECT_EQ(it->second[size_t(s)], phys[size_t(s)]) << "logical " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Repower, ::testing::ValuesIn(schemeRows()), rowName);
