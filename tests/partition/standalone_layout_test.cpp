// The stand-alone partition layouts as a whole: their registry rows, base
// chains and destructor traces, and the layout invariants with bad blocks on
// every boundary their settings draw.
#include "MpfTestKit.h"
#include "partition/BBMgr_Cedrix_MultiPartition.h"
#include "partition/BBMgr_KP310_Broadcom.h"
#include "partition/BBMgr_LarkspinSkipType.h"
#include "partition/BBMgr_Multiple_Partition_Style.h"

using namespace testkit;
using namespace mpftest;

namespace {

struct Identity {
    UL id;
    const char* name;
    const char* file;
    std::vector<const char*> traces;  // destructor traces, in order
};
const Identity kIdentities[] = {
    {0x5d,
     "Cedrix MultiPartition",
     "..\\BBMgr_Cedrix_MultiPartition",
     {"BBMgr_CedrixMP: dtor\n", "BadBlockMgr: dtor\n"}},
    {0x151,
     "Multiple Partition Style",
     "..\\BBMgr_Multiple_Partition_Style",
     {"BBMgr_MultiPartitionStyle: dtor\n", "BadBlockMgr: dtor\n"}},
    {0x56,
     "BroadCom XOR Remapping",
     "..\\BBMgr_KP310_Broadcom",
     {"BBMgr_KP310_Broadcom: dtor\n", "BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
    {0xcb,
     "Mixed style Multiple Partition",
     "..\\BBMgr_LarkspinSkipType",
     {"BBMgr_LarkspinSkipType: dtor\n", "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}},
};

bool chainOk(UL id, BadBlockMgr* m) {
    switch (id) {
        case 0x5d: return dynamic_cast<BBMgr_CedrixMP*>(m) != nullptr;
        case 0x151: return dynamic_cast<BBMgr_MultiPartitionStyle*>(m) != nullptr;
        case 0x56: return dynamic_cast<BBMgr_KP310_Broadcom*>(m) && dynamic_cast<BBMgr_Qualcomm*>(m);
        case 0xcb: return dynamic_cast<BBMgr_LarkspinSkipType*>(m) && dynamic_cast<BBMgr_Skip*>(m);
    }
    return false;
}

BadSets sets(std::set<UL> a, std::set<UL> b, std::set<UL> c, std::set<UL> d) {
    return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
}

}  // namespace

TEST_F(SchemeFixture, StandalonePartitionRowsChainsAndTraces) {
    for (const Identity& want : kIdentities) {
        SCOPED_TRACE(want.name);
        BadBlockMgr::BBQueryFunc q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(want.id), &q));
        void* a = nullptr;
        ASSERT_TRUE(q(BadBlockMgr::BBQ_NAME, &a));
        EXPECT_STREQ(static_cast<const char*>(a), want.name);
        ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &a));
        EXPECT_STREQ(static_cast<const char*>(a), want.file);

        const SchemeRow& row = *findRow(want.id);
        if (row.setup) row.setup(host, row.geo);
        SchemeHarness& hh = harness(row.geo);
        ASSERT_TRUE(hh.build(want.id)) << host.errors().back().message;
        EXPECT_TRUE(chainOk(want.id, hh.scheme()));
        ASSERT_EQ(hh.powerUp(), 0);
        ose::DebugChannel::instance().clear();
        hh.destroy();
        const std::string text = ose::DebugChannel::instance().text();
        std::size_t at = 0;
        for (const char* t : want.traces) {
            at = text.find(t, at);
            ASSERT_NE(at, std::string::npos) << t;
        }
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // The constructors' and initialisations' traces.
    ose::DebugChannel::instance().clear();
    const SchemeRow& cedrix = *findRow(0x5d);
    cedrix.setup(host, cedrix.geo);
    harness(cedrix.geo).build(0x5d);
    EXPECT_TRUE(ose::DebugChannel::instance().contains("BBMgr_CedrixMP: contruct\n"));
    EXPECT_TRUE(ose::DebugChannel::instance().contains("BBMgr_CedrixMP::Initialize ()\n"));
    const SchemeRow& styles = *findRow(0x151);
    styles.setup(host, styles.geo);
    harness(styles.geo).build(0x151);
    EXPECT_TRUE(ose::DebugChannel::instance().contains("BBMgr_MultiPartitionStyle: construct\n"));
    EXPECT_TRUE(ose::DebugChannel::instance().contains("*******StdNand was built at "));
}

TEST_F(SchemeFixture, StandaloneLayoutsHoldWithBadBlocksOnTheBoundaries) {
    // This scheme's row lives on a 128 MiB part; here the window's edge of
    // this part: device blocks 2047 (remapped 15, the image's last) and 2048
    // (remapped 4080), 2032 (remapped 0) and its neighbours.
    SchemeRow xorPart(0x56);
    xorPart.geo = partGeometry(40);
    xorPart.geo.imgBlocks = 16;
    xorPart.setup = [](sim::Host& host, const Geometry&) { setParts(host, {{0, 2047, 16}}); };
    struct Case {
        const SchemeRow* row;
        std::vector<BadSets> patterns;
    } cases[] = {
        // Tokens from 12 (boot reserve 10-11), OS image from 24 (tokens reserve 21-23).
        {findRow(0x5d),
         {sets({12}, {24}, {11, 12}, {23, 24}), sets({9, 10}, {20, 21}, {10, 11}, {21, 22, 23}),
          sets({12, 13, 14}, {24, 25, 26, 27}, {9, 20}, {8, 9})}},
        // Style 0 from 0 (image 0-15), style 1 from 20 (image 20-43).
        {findRow(0x151),
         {sets({15, 16}, {19, 20}, {20, 21, 22}, {43, 44}), sets({16, 19}, {47, 48}, {15}, {20, 43, 44, 45})}},
        {&xorPart,
         {sets({2047, 2048}, {2032}, {2031, 2032, 2033}, {2046, 2047}), sets({2016}, {2047}, {2048, 2049}, {})}},
        // The boot partition 0-7, the file system from 8.
        {findRow(0xcb), {sets({7}, {8}, {7, 8}, {3, 8, 9}), sets({4, 5, 6, 7}, {7, 8, 9, 10}, {6}, {1, 2, 3, 8})}},
    };
    for (const Case& c : cases) {
        const SchemeRow& row = *c.row;
        SCOPED_TRACE(row.id);
        if (row.setup) row.setup(host, row.geo);
        for (const BadSets& bad : c.patterns) {
            SchemeHarness::setActive(0xF);
            SchemeHarness& hh = harness(row.geo);
            ASSERT_TRUE(hh.build(row.id)) << host.errors().back().message;
            hh.bad = bad;
            ASSERT_EQ(hh.powerUp(), 0);
            EXPECT_EQ(hh.failedMask(), 0);
            const Layout L = hh.program();
            EXPECT_FALSE(L.selected.empty());
            for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
            std::vector<std::string> errors;
            hh.read(&errors);
            for (const auto& e : errors) ADD_FAILURE() << "read: " << e;
        }
    }
}
