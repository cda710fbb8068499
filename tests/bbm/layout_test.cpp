// Every scheme's row over the standard bad-block patterns: the invariants of
// the layout checker hold whatever the bad blocks.
#include <cstdio>

#include "LayoutChecker.h"

using namespace testkit;

class EveryScheme : public SchemeFixture, public ::testing::WithParamInterface<SchemeRow> {};

TEST_P(EveryScheme, LayoutInvariantsHoldOverStandardPatterns) {
    const SchemeRow& row = GetParam();
    if (row.knownFault) GTEST_SKIP() << "disabled until mended: " << row.knownFault;
    if (row.setup) row.setup(host, row.geo);
    for (const auto& pattern : standardPatterns(row.geo)) {
        SCOPED_TRACE(pattern.name);
        // A new job: every socket enabled (as the host shows it) and in the job.
        for (u32 n = 1; n <= 4; ++n) host.DutStateSet(1, n);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(row.geo);
        useRowImage(hh, row);
        ASSERT_TRUE(hh.build(row.id)) << (host.errors().empty() ? "" : host.errors().back().message);
        hh.bad = pattern.bad;
        ASSERT_TRUE(hh.powerUp().has_value()) << host.errors().back().message;
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
        std::vector<std::string> errors;
        hh.read(&errors);
        for (const auto& e : errors) ADD_FAILURE() << "read: " << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryScheme, ::testing::ValuesIn(schemeRows()),
                         [](const ::testing::TestParamInfo<SchemeRow>& info) {
                             char t[16];
                             std::snprintf(t, sizeof t, "id_0x%X", unsigned(info.param.id));
                             return std::string(t);
                         });

// The checker itself finds what it is there to find.
TEST_F(SchemeFixture, LayoutCheckerFindsBrokenLayouts) {
    SchemeHarness& hh = harness();
    ASSERT_TRUE(hh.build(0));  // None writes into bad blocks ...
    hh.bad[1] = {5};
    hh.bad[2] = {0};
    ASSERT_EQ(hh.powerUp(), 0);
    Layout L = hh.program();
    SchemeRow strict(1);  // ... which a skipping row does not allow
    auto faults = checkLayout(hh, L, strict);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("image data of logical 5 on bad block 5"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("image data of logical 0 on bad block 0"), std::string::npos) << faults[1];
    EXPECT_TRUE(checkLayout(hh, L, *findRow(0)).empty());

    // Two logical blocks on one physical block, a translation outside the part,
    // data for a failed socket.
    L.phys[0][9].push_back(L.phys[0][9][0]);
    L.phys[0][9].back().logical = 11;
    L.translation[3][3] = 64;
    host.SocketFailSet(AlgorithmTypes::READ, 0x8, 0, 1);
    faults = checkLayout(hh, L, *findRow(0));
    auto found = [&](const std::string& text) {
        for (const auto& f : faults)
            if (f.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(found("socket index 0: physical 9 holds logical 9 and 11"));
    EXPECT_TRUE(found("socket index 3: failed but still in the job"));
    EXPECT_TRUE(found("socket index 3: failed socket receives block 0"));
    EXPECT_TRUE(found("socket index 3: selected block 3 translated to 64, outside the part"));
    // The copy's pages are block 9's image pages: misplaced, and landing twice.
    EXPECT_TRUE(found("socket index 0: block 11 page 2 (physical 9) holds the image bytes of block 9 page 2"));
    EXPECT_TRUE(found(
        "socket index 0: the image page of block 11 page 3 lands twice: physical 9 page 3 and physical 9 page 3"));
    EXPECT_EQ(faults.size(), 1u + 1u + 48u + 1u + 4u + 4u);
}
