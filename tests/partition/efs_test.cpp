// The EFS partition schemes: "Qualcomm MSM6100 EFS style" (0x9), "Qualcomm
// MSM6280 EFS style" (0x38) and "Qualcomm MSM EFS Skip" (0x2b), through the
// harness.
#include "MpfTestKit.h"
#include "partition/BBMgr_Qualcomm6280EFS.h"
#include "partition/BBMgr_QualcommSkipEFS.h"

using namespace testkit;

namespace {

constexpr UL kEfs = 0x9, k6280 = 0x38, kSkip = 0x2b;
constexpr UL kNone = 0xFFFFFFFFu;
constexpr const char* kDev = "EFS: Device Start block";
constexpr const char* kImg = "EFS: Image Start block";
constexpr const char* kCode = "EFS: Boot/Code Partition Size";

std::set<UL> range(UL lo, UL hi) {  // lo .. hi - 1
    std::set<UL> r;
    for (UL b = lo; b < hi; ++b) r.insert(b);
    return r;
}

class Efs : public SchemeFixture {
protected:
    // This part with two pages a block, 130 bad blocks allowed, an image of 2048 blocks.
    static Geometry part() {
        Geometry g = mpftest::part4096(130);
        g.imgBlocks = 2048;
        return g;
    }
    SchemeHarness& up(UL id, std::set<UL> bad = {}, const Geometry& g = part()) {
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << lastError();
        hh.bad[2] = std::move(bad);
        EXPECT_TRUE(hh.powerUp().has_value()) << lastError();
        return hh;
    }
    void settings(UL code, UL img, UL dev) {
        host.setValue(kCode, code);
        host.setValue(kImg, img);
        host.setValue(kDev, dev);
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    efs::EfsLayout& layout() {
        if (auto* s = dynamic_cast<BBMgr_QualcommSkipEFS*>(h->scheme())) return s->m_efs;
        return static_cast<BBMgr_QualcommEFS*>(h->scheme())->m_efs;
    }
    UL at(UL block) { return (*h->translate(block))[2]; }
};

const char* fileOf(UL id) {
    return id == kEfs    ? "..\\BBMgr_QualcommEFS"
           : id == k6280 ? "..\\BBMgr_Qualcomm6280EFS"
                         : "..\\BBMgr_QualcommSkipEFS";
}

}  // namespace

TEST_F(Efs, RegistryRowsBasesAndDestructorTexts) {
    struct Case {
        UL id;
        const char *name, *dtor;
    } cases[] = {{kEfs, "Qualcomm MSM6100 EFS style", "BBMgr_QualcommEFS: dtor\n"},
                 {k6280, "Qualcomm MSM6280 EFS style", "BBMgr_Qualcomm6280EFS: dtor\n"},
                 {kSkip, "Qualcomm MSM EFS Skip", "BBMgr_QualcommSkipEFS: dtor\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpftest::expectRegistryRow(c.id, c.name, fileOf(c.id));
        SchemeHarness& hh = up(c.id);
        EXPECT_NE(dynamic_cast<BBMgr_Qualcomm*>(hh.scheme()), nullptr);
        EXPECT_EQ(dynamic_cast<BBMgr_QualcommEFS*>(hh.scheme()) != nullptr, c.id != kSkip);
        mpftest::expectDestroyed(hh, c.dtor);
    }
}

// Without settings: code 0..899, the gap 900..1022 out of the program job in
// one commit, the FS from block 1023 on the part and in the image.
TEST_F(Efs, Defaults) {
    for (UL id : {kEfs, k6280, kSkip}) {
        SCOPED_TRACE(id);
        const u64 commits = host.commits();
        SchemeHarness& hh = up(id);
        EXPECT_EQ(host.commits() - commits, 1u) << "the gap deselection is committed";
        EXPECT_EQ(layout().m_CodeSize, 900u);
        EXPECT_EQ(layout().m_ImgFSStart, 1023u);
        EXPECT_EQ(layout().m_DevFSStart, 1023u);
        EXPECT_EQ(layout().m_PadBudget, 123u);
        for (UL b = 0; b < 1100; ++b) EXPECT_EQ(host.selected(1, b), b < 900 || b >= 1023) << b;
        for (UL b : {0u, 899u, 1023u, 2000u}) EXPECT_EQ(at(b), b);
        EXPECT_EQ(at(900), id == kSkip ? 900u : kNone);
        EXPECT_EQ(at(1022), id == kSkip ? 1022u : kNone);
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(id))) ADD_FAILURE() << f;
    }
}

TEST_F(Efs, BadBlocksFiveAndSix) {
    for (UL id : {kEfs, k6280, kSkip}) {
        SCOPED_TRACE(id);
        up(id, {5, 6});
        for (UL b = 0; b < 5; ++b) EXPECT_EQ(at(b), b);
        EXPECT_EQ(at(5), 7u);
        EXPECT_EQ(at(899), 901u);
        EXPECT_EQ(at(1023), 1023u) << "the FS start does not move";
        EXPECT_EQ(at(1020), id == kSkip ? 1022u : kNone);
        EXPECT_EQ(at(1021), kNone) << "the skip walk reaches the FS start";
    }
}

// Block 1023 bad: the MSM6100 scheme fails the socket, the others start the FS on 1024.
TEST_F(Efs, FsStartBlockBad) {
    for (UL id : {kEfs, k6280, kSkip}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = up(id, {1023});
        if (id == kEfs) {
            EXPECT_EQ(hh.failedMask(), 0x4);
            EXPECT_TRUE(host.logContains("Device FS Start block is bad on DUT 2."));
        } else {
            EXPECT_EQ(hh.failedMask(), 0);
            EXPECT_EQ(at(1023), 1024u);
            EXPECT_EQ(at(1024), 1025u);
        }
    }
}

// 123 bad blocks up to block 1023 fit the padding, 124 do not.
TEST_F(Efs, PaddingBudget) {
    const std::string padding =
        "There are too many bad blocks before the FS start on the device need:123 blocks of padding on DUT2 \n";
    for (UL id : {kEfs, k6280, kSkip}) {
        SCOPED_TRACE(id);
        SchemeHarness& ok = up(id, range(1, 124));
        EXPECT_EQ(ok.failedMask(), 0);
        EXPECT_EQ(at(899), 1022u) << "the code partition ends just below the FS";
        EXPECT_EQ(at(1023), 1023u);
        SchemeHarness& over = up(id, range(1, 125));
        EXPECT_EQ(over.failedMask(), 0x4);
        const std::string want = id == k6280 ? "Reserved block array too small, need:124 blocks on DUT2 \n" : padding;
        EXPECT_TRUE(host.logContains(want)) << want;
    }
    // MSM6280 counts every listed block against the padding budget; the others only those up to the FS start.
    for (UL id : {kEfs, k6280, kSkip}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = up(id, range(2000, 2124));
        EXPECT_EQ(hh.failedMask(), id == k6280 ? 0x4 : 0);
    }
    EXPECT_TRUE(host.logContains("Reserved block array too small, need:124 blocks on DUT2 \n"));
}

TEST_F(Efs, SettingRefusals) {
    struct Case {
        UL code, img, dev;
        const char* message;
    } cases[] = {
        {900, 1023, 1000, "Device FS start is less than the Image FS start."},
        {1024, 1023, 1100, "EFS: Boot/Code Partition Size 1024 exceeds EFS: Image Start block 1023."},
        {5, 0, 0, "EFS: Boot/Code Partition Size 5 exceeds EFS: Image Start block 0."},
    };
    for (UL id : {kEfs, k6280, kSkip}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " " + c.message);
            settings(c.code, c.img, c.dev);
            SchemeHarness& hh = harness(mpftest::part4096(130));
            EXPECT_FALSE(hh.build(id));
            ASSERT_FALSE(host.errors().empty());
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, c.message);
            // The MSM6280 scheme runs the MSM6100 scheme's Initialize.
            EXPECT_EQ(host.errors().back().file, fileOf(id == k6280 ? kEfs : id));
        }
    }
}

// A gap block answers the entry of the last gap block: all ones, unless the
// skip scheme walked it; any other block without an entry answers all ones.
TEST_F(Efs, GapFallbackAndBlocksWithoutEntries) {
    for (UL id : {kEfs, k6280, kSkip}) {
        SCOPED_TRACE(id);
        settings(20, 30, 32);
        up(id, {3, 8, 12});  // the skip walk reaches 32 at logical 29
        for (UL k = 20; k < 30; ++k) EXPECT_EQ(at(k), id == kSkip && k < 29 ? k + 3 : kNone) << k;
        EXPECT_EQ(at(30), 32u);
        if (id == kSkip) {
            EXPECT_FALSE(host.selected(0, 29)) << "the walk's block at the FS start is not used";
        }
    }
    // The skip scheme's last gap block mapped (to 32): a block after the FS's
    // image blocks has no entry and is not handed that gap block.
    settings(20, 30, 40);
    SchemeHarness& hh = up(kSkip, {3, 8, 12});
    EXPECT_EQ(at(29), 32u);
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 2048u);
    EXPECT_EQ(at(2047), 2057u);
    EXPECT_EQ(at(2048), kNone);
    EXPECT_EQ(at(4095), kNone);
    // An image FS start of 0: no gap, the FS from logical 0, no fallback.
    settings(0, 0, 10);
    for (UL id : {kEfs, k6280, kSkip}) {
        SCOPED_TRACE(id);
        up(id, {11});
        EXPECT_EQ(at(0), 10u);
        EXPECT_EQ(at(1), 12u);
    }
}

// FS entries at or past the part's end answer all ones (the device algorithm
// stops such a block with its 40).
TEST_F(Efs, FsPastThePartsEnd) {
    Geometry g = mpftest::small(2048, 64, 8);  // 64 blocks, the image as large
    settings(10, 20, 60);
    for (UL id : {kEfs, k6280, kSkip}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = up(id, {61}, g);
        EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 58u);
        EXPECT_EQ(at(20), 60u);
        EXPECT_EQ(at(21), 62u);
        EXPECT_EQ(at(22), 63u);
        for (UL b = 23; b < 64; ++b) EXPECT_EQ(at(b), kNone) << b;
    }
}

TEST_F(Efs, FailedAllocationsAreRefused) {
    for (UL id : {kEfs, k6280, kSkip}) {
        for (u64 n = 1; n <= 4; ++n) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(n));
            SchemeHarness& hh = harness(mpftest::part4096(130));
            host.failAllocAt(n);
            EXPECT_FALSE(hh.build(id));
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, "Malloc is not successful.");
            hh.destroy();
            EXPECT_EQ(host.liveAllocations(), 0u);
        }
    }
    host.failAllocAt(0);
}

// Bad blocks at the code end, in the gap and at the FS start, through the layout checker.
TEST_F(Efs, LayoutAtTheBoundaries) {
    settings(20, 30, 36);
    Geometry g = mpftest::small(2048, 64, 8);
    g.imgBlocks = 48;
    const std::vector<std::set<UL>> patterns = {{19, 20}, {25, 26, 27}, {35, 36}, {36, 37}, {1, 2, 3, 4, 5, 6}};
    for (UL id : {kEfs, k6280, kSkip}) {
        for (const auto& bad : patterns) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(*bad.begin()));
            SchemeHarness& hh = up(id, bad, g);
            const Layout L = hh.program();
            SchemeRow row(id);
            row.geo = g;
            for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
            const bool startBad = bad.count(36) != 0;
            EXPECT_EQ(hh.failedMask(), id == kEfs && startBad ? 0x4 : 0);
            if (hh.failedMask()) continue;
            for (UL k = 0; k < 20; ++k) EXPECT_EQ(at(k), mpftest::goodBlock(bad, 0, k, 64)) << k;
            for (UL k = 30; k < 40; ++k) EXPECT_EQ(at(k), mpftest::goodBlock(bad, 36, k - 30, 64)) << k;
        }
    }
}
