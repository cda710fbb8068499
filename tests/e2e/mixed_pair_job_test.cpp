// Whole jobs of "Mixed style Multiple Partition" and "Skip in Partitions with
// Table" on four sockets with this part's pages: program, verify and read
// pass, and every part holds each image block page by page where the scheme
// puts it, with its table pages as worked out independently (MixedPairRows),
// bad blocks untouched and every other block erased. The mixed-style job is
// then powered down and up again over the written parts with the table-style
// scan, and verifies again from the tables alone.
#include <gtest/gtest.h>

#include "MixedPairRows.h"
#include "PartitionJob.h"
#include "ose_sim.h"

namespace {

class MixedPairJob : public e2e::PartitionJob {
protected:
    testkit::Geometry geo() const {
        testkit::Geometry g = testkit::partGeometry(8);
        g.devBlocks = nBlocks;
        g.imgBlocks = imageBlocks();
        g.pagesPerBlk = nPages;
        return g;
    }
    std::set<UL> badOf(u32 s) const { return {bad[s].begin(), bad[s].end()}; }
};

}  // namespace

TEST_F(MixedPairJob, MixedStylePartitionsWithTablePagesAndReadBack) {
    geometry(48, 8, 8);
    host.setValue("Bad block handling type", 0x9C);
    // start, end, length, attribute: in place with tables; skipping, its spare blocks
    // not in the image ("NO PADDING"); backward from End with tables, the whole
    // partition, its data in image blocks 24-35.
    const u32 parts[3][4] = {{0, 11, 12, 0xFFFF0003u}, {12, 35, 12, 0xFFFF0081u}, {36, 47, 12, 0xFFFF0002u}};
    for (int p = 0; p < 3; ++p) {
        const std::string n = "QMP Partition " + std::to_string(p + 1);
        host.setValue(n + " Start", parts[p][0]);
        host.setValue(n + " End", parts[p][1]);
        host.setValue(n + " Length", parts[p][2]);
        host.setValue(n + " Attribute", parts[p][3]);
    }
    host.setValue("QMP Partition 3 maxBB", 0xFFFFFFFFu);
    host.setValue("bad block detection", 2);  // the tables when the parts carry them, else the marks
    // An in-place table block, the forward partition's start, the backward partition's End and its data.
    bad = {{{5}, {12, 40}, {47}, {44, 45}}};
    start(patternImage(36));
    ASSERT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    auto check = [&] {
        for (u32 s = 0; s < 4; ++s) {
            std::map<u32, u32> at;
            for (u32 b = 0; b < 12; ++b)
                if (!bad[s].count(b)) at[b] = b;
            for (u32 l = 12, q = 12; l < 24; ++l, ++q) {
                while (bad[s].count(q)) ++q;
                at[l] = q;
            }
            for (u32 l = 35, q = 47; l >= 24; --l, --q) {
                while (bad[s].count(q)) --q;
                at[l] = q;
            }
            const std::set<UL> listed = badOf(s);
            expectPartsAndRead(s, at, [&](u32 l, u32 p) {
                const bool table = l < 12 || l >= 24;
                const u32 d = l < 12 ? l : l + 12;  // the device block the table page is for
                return p == 0 && table ? testkit::mixedTablePage(imagePage(l, 0), listed, d, nBlocks) : imagePage(l, p);
            });
        }
    };
    check();
    // Again over the written parts: the tables give the same bad blocks, verify passes.
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); })) << lastError();
    ose::DebugChannel::instance().clear();
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_NE(ose::DebugChannel::instance().text().find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"),
              std::string::npos);
    ImagePageInfo w{};
    w.beg_data_p = image.data();
    w.end_data_p = image.data() + image.size() - 1;
    w.num_sectors = imageBlocks();
    w.data_src_type = 1;
    host.setStep(10);
    EXPECT_EQ(host.call([&] { return paged->Verify(w); }), 0) << lastError();
    EXPECT_TRUE(host.verdicts().empty());
    check();
    finish();
}

TEST_F(MixedPairJob, PairSkippingWithTableBlocks) {
    geometry(64, 64, 8);
    host.setValue("Bad block handling type", 0xB7);
    host.setValue("SPWT:Table Partition Start Block", 4);
    host.setValue("SPWT:Table Partition Block Number", 44);
    host.setValue("SPWT:Data Partition Start Block", 16);
    host.setValue("SPWT:Free Block Numer", 16);
    // A table pair, a data pair split over two pairs, the first data pair.
    bad = {{{}, {5}, {15, 16}, {12, 13}}};
    start(patternImage(24));
    ASSERT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    const testkit::Geometry g = geo();
    for (u32 s = 0; s < 4; ++s) {
        const std::set<UL> listed = badOf(s);
        const std::vector<UL> map = testkit::pairMap(listed, 64, 4, 44, 16);
        std::map<u32, u32> at;
        for (u32 l = 4; l < 24; ++l) at[l] = map[l];
        SCOPED_TRACE("socket index " + std::to_string(s));
        for (u32 l = 4; l < 12; ++l)
            for (u32 p = 0; p < nPages; ++p)
                ASSERT_EQ(testkit::spwtPageFault(content(s, map[l], p), imagePage(l, p), listed, l, p, g, 4, 44, 16,
                                                 16),
                          "")
                    << "block " << l << " page " << p;
        expectPartsAndRead(s, at, [&](u32 l, u32 p) { return l < 12 ? content(s, map[l], p) : imagePage(l, p); });
    }
    finish();
}
