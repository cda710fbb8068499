// The skip schemes with a special bad-block mark or a no-bad-block area: the
// mark descriptors, the area at report time and the refused settings.
#include <map>
#include <string>

#include "LayoutChecker.h"

using namespace testkit;

namespace {

struct DescCase {
    const char* name;
    UL id;
    UC width;
    UL offset, masks;
    std::map<UL, US> codes;  // non-zero entries before the end entry
    UL entries;              // the end code's index + 1
};

const DescCase kDescCases[] = {
    {"BBMark x8 offset 3", 0x3c, 8, 3, 2, {{0, 3}, {3, 3}, {5, 3}}, 32},
    {"BBMark x8 offset 1", 0x3c, 8, 1, 0, {{0, 3}, {1, 3}, {5, 3}}, 32},
    {"BBMark x8 offset 30", 0x3c, 8, 30, 0, {{0, 3}, {5, 3}, {30, 3}}, 32},
    {"BBMark x16 mask 0", 0x3c, 16, 7, 0, {{0, 1}, {5, 1}, {7, 1}}, 32},
    {"BBMark x16 mask 1", 0x3c, 16, 9, 1, {{0, 3}, {5, 3}, {9, 3}}, 32},
    {"BBMark x16 mask 2, offset 2 untested", 0x3c, 16, 2, 2, {{0, 5}, {5, 5}}, 32},
    {"BBMark x16 mask 3: no code", 0x3c, 16, 7, 3, {}, 32},
    {"Quintaro x8", 0x58, 8, 0, 0, {{5, 4}, {21, 4}, {37, 4}, {53, 4}}, 64},
    {"Quintaro x16", 0x58, 16, 0, 0, {{0, 1}}, 64},
    {"RGB x8", 0x5e, 8, 0, 0, {{5, 3}}, 64},
    {"RGB x16", 0x5e, 16, 0, 0, {{0, 1}}, 64},
    {"Brevisk x8", 0x96, 8, 0, 0, {{5, 3}}, 64},
};

Geometry width(UC bits) {
    Geometry g;
    g.dataWidth = bits;
    return g;
}

void goodArea(sim::Host& host, UL start, UL num) {
    host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_start, start);
    host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_size, num);
}

}  // namespace

using SpecialMark = SchemeFixture;

TEST_F(SpecialMark, Descriptors) {
    for (const auto& c : kDescCases) {
        SCOPED_TRACE(c.name);
        host.setValue("Bad Block Marker Offset", c.offset);
        host.setValue("Bad Block Mark Masks", c.masks);
        goodArea(host, 20, 2);
        SchemeHarness& hh = harness(width(c.width));
        ASSERT_TRUE(hh.build(c.id)) << host.errors().back().message;
        EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), c.id == 0x3c || c.id == 0x96 ? 1 : 0);
        const US* d = hh.scheme()->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        std::map<UL, US> got;
        for (UL i = 0; i + 1 < c.entries; ++i)
            if (d[i]) got[i] = d[i];
        EXPECT_EQ(got, c.codes);
        EXPECT_EQ(d[c.entries - 1], 15);

        // Built once: a second Initialize keeps it and asks the host for nothing.
        const size_t live = host.liveAllocations();
        hh.scheme()->Initialize();
        EXPECT_EQ(hh.scheme()->GetSpecialBBmark(), d);
        EXPECT_EQ(host.liveAllocations(), live);
    }
    EXPECT_EQ(harness().build(0x17) ? h->scheme()->GetSpecialBBmark() : nullptr, nullptr);
}

TEST_F(SpecialMark, RefusedSettingsGeometriesAndMemory) {
    struct Case {
        const char* name;
        UL id;
        Geometry geo;
        std::function<void()> setup;
        const char* message;
    };
    const Case cases[] = {
        {"offset missing",
         0x3c,
         {},
         [&] { host.removeSetting("Bad Block Marker Offset"); },
         "Missing parameter: Bad Block Marker Offset"},
        // The end entry and beyond name no word the scan tests.
        {"offset at the end entry",
         0x3c,
         {},
         [&] { host.setValue("Bad Block Marker Offset", 31); },
         "Bad Block Marker Offset 31 lies outside the mark descriptor (32 entries)."},
        {"offset beyond",
         0x3c,
         {},
         [&] { host.setValue("Bad Block Marker Offset", 4000); },
         "Bad Block Marker Offset 4000 lies outside the mark descriptor (32 entries)."},
        // -1: offset + 1 wraps to 0; the scheme once wrote far outside the descriptor.
        {"offset -1",
         0x3c,
         {},
         [&] { host.setValue("Bad Block Marker Offset", 0xFFFFFFFFu); },
         "Bad Block Marker Offset 4294967295 lies outside the mark descriptor (32 entries)."},
        {"no memory for the descriptor",
         0x3c,
         {},
         [&] { host.failAllocAt(1); },
         "Not enough memory for the bad block mark descriptor"},
        {"Brevisk on x16", 0x96, width(16), [] {}, "device data width specified niether 16 nor 8!?"},
        {"Quintaro on this part", 0x58, partGeometry(), [] {}, "Only Large page devices supportted by this BBM now"},
        {"RGB on this part", 0x5e, partGeometry(), [] {}, "Only Large page devices supportted by this BBM now"},
        {"Quintaro, no memory",
         0x58,
         {},
         [&] { host.failAllocAt(1); },
         "Not enough memory for the bad block mark descriptor"},
        {"RGB without a start",
         0x5e,
         {},
         [&] { host.removeSetting(BadBlockMgr::m_spec_func_needed_good_blk_start); },
         "Missed Special Feature 'Required good block area: Start block'"},
        {"RGB without a size",
         0x5e,
         {},
         [&] { host.removeSetting(BadBlockMgr::m_spec_func_needed_good_blk_size); },
         "Missed Special Feature 'Required good block area: Number of blocks'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.setValue("Bad Block Marker Offset", 3);
        goodArea(host, 2, 4);
        host.failAllocAt(0);
        c.setup();
        SchemeHarness& hh = harness(c.geo);
        EXPECT_FALSE(hh.build(c.id));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

namespace {

struct AreaCase {
    const char* name;
    UL id;
    UL start, num;  // the area's settings (RGB)
    UL bad;         // on socket index 1
    bool fails;     // at report time
};

const AreaCase kAreaCases[] = {
    {"Quintaro block 9", 0x58, 0, 0, 9, true},     {"Quintaro block 10", 0x58, 0, 0, 10, false},
    {"RGB first area block", 0x5e, 6, 3, 6, true}, {"RGB last area block", 0x5e, 6, 3, 8, true},
    {"RGB just below", 0x5e, 6, 3, 5, false},      {"RGB just above", 0x5e, 6, 3, 9, false},
    {"RGB empty area", 0x5e, 6, 0, 6, false},
};

}  // namespace

TEST_F(SpecialMark, NoBadBlockAreaFailsAtReportTime) {
    for (const auto& c : kAreaCases) {
        SCOPED_TRACE(c.name);
        SchemeHarness::setActive(0xF);
        goodArea(host, c.start, c.num);
        SchemeHarness& hh = harness();
        ASSERT_TRUE(hh.build(c.id));
        hh.bad[1] = {c.bad};
        hh.bad[3] = {40};
        host.clearVerdicts();
        ose::DebugChannel::instance().clear();
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.fails ? 0x2 : 0);
        BadBlockMgr& m = *hh.scheme();
        EXPECT_EQ(m.m_BadBlkFound[1], 1u);
        EXPECT_EQ(m.m_BadBlkListed[1], c.fails ? 0u : 1u) << "a block of the area is not listed";
        EXPECT_EQ(m.m_BadBlkListed[3], 1u);
        if (c.fails) {
            const auto v = host.socketVerdict(1);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->address, u64(c.bad) * 4096 + 2048);
            EXPECT_EQ(v->value, 0u);
            const UL first = c.id == 0x58 ? 0 : c.start, last = c.id == 0x58 ? 9 : c.start + c.num - 1;
            char trace[160];
            std::snprintf(trace, sizeof trace,
                          "%s::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n",
                          c.id == 0x58 ? "BBMgr_Skip_Quintaro" : "BBMgr_Skip_RGB", int(c.bad), int(first), int(last));
            EXPECT_TRUE(ose::DebugChannel::instance().contains(trace)) << debugText();
        }
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(c.id))) ADD_FAILURE() << f;
        if (!c.fails) {
            EXPECT_EQ(L.translation.at(c.bad)[1], c.bad + 1);
        }
    }
}

TEST_F(SpecialMark, ReportBeforeInitializeAndTheLastSocket) {
    goodArea(host, 0, 0);
    SchemeHarness& hh = harness();
    auto params = hh.params;
    host.setValue(BadBlockMgr::m_spec_func_BB_type, 0x58);
    BadBlockMgr* m = BadBlockMgr::Construct(&params, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(host.call([&] { return m->ReportBadBlock(1, 3); }));
    EXPECT_EQ(host.errors().back().message, "not intialized");
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Skip_Quintaro");
    m->Initialize();
    SchemeHarness::setActive(0x1);
    EXPECT_EQ(m->ReportBadBlock(0x1, 4), 1) << "no socket left";
    m->DeleteObj();
}
