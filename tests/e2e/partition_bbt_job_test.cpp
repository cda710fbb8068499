// Whole jobs on this part's pages (32 blocks of 4 pages) of the partition
// schemes that keep records of their own: "Skip MPF KWMZ" (block 0's list and
// status pages per socket), "TAMSOR Multiple Partition style" (main and
// mirror tables on the two highest good blocks) and "NewPLV MP With BBT"
// (tables programmed first, a partition packed against its End). Every
// block of every part is compared with pages worked out from the formats,
// then read back; NewPLV's tables are found again by the next power-up.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PartitionBbtRows.h"
#include "PartitionJob.h"

namespace {

using e2e::kPageBytes;
using e2e::Partition;
using Bytes = std::vector<u8>;

constexpr u32 kKwmz = 0xED, kTamsor = 0x134, kPlv = 0x139;

class PartitionBbtJob : public e2e::PartitionJob {
protected:
    void job(u32 scheme, const std::vector<Partition>& parts, const std::vector<u32>& attributes) {
        geometry(32, 4, 4);
        settings(scheme, parts);
        for (u32 p = 0; p < 16; ++p)
            host.setValue("QMP Partition " + std::to_string(p + 1) + " Attribute",
                          p < attributes.size() ? attributes[p] : ~0u);
        host.setValue("Version Number", 0x1A7);
        bad = {{{3}, {12, 20}, {}, {31}}};
        start(patternImage(32));
        EXPECT_TRUE(host.verdicts().empty());
    }
    static std::set<UL> listed(const std::set<u32>& b) { return std::set<UL>(b.begin(), b.end()); }
    // The top n-th good block of socket s.
    u32 top(u32 s, u32 n) const { return u32(testkit::tamsorLocation(listed(bad[s]), nBlocks, n)); }
};

TEST_F(PartitionBbtJob, KwmzRecordsInBlockZero) {
    const std::vector<Partition> parts{{0, 9, 7}, {10, 31, 16}};
    job(kKwmz, parts, {0, 0});
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    for (u32 s = 0; s < 4; ++s) {
        const Bytes list = testkit::kwmzListPage(listed(bad[s]), e2e::kMain, e2e::kSpare),
                    stat = testkit::kwmzStatPage(UL(bad[s].size()), e2e::kMain, e2e::kSpare);
        auto page = [&](u32 l, u32 p) {
            if (l != 0) return imagePage(l, p);
            // The record as worked out, its BCH fields as the part holds them once judged codewords.
            const Bytes& want = p < 3 ? list : stat;
            Bytes got = content(s, 0, p);
            EXPECT_EQ(testkit::kwmzPageFault(got, want, e2e::kMain), "") << "socket " << s << " page " << p;
            return testkit::kwmzPageFault(got, want, e2e::kMain).empty() ? got : want;
        };
        expectPartsAndRead(s, placement(s, parts), page);
    }
    finish();
}

TEST_F(PartitionBbtJob, TamsorTablesOnTheTopGoodBlocks) {
    const std::vector<Partition> parts{{0, 9, 7}, {10, 29, 16}};
    job(kTamsor, parts, {});
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_EQ(top(3, 0), 30u);
    EXPECT_EQ(top(3, 1), 29u);
    for (u32 s = 0; s < 4; ++s) {
        std::map<u32, u32> at = placement(s, parts);
        at[31] = top(s, 0);
        at[30] = top(s, 1);
        auto page = [&](u32 l, u32 p) {
            if (l >= 30 && p == 0) return testkit::tamsorPage(listed(bad[s]), l == 31, 32);
            return imagePage(l, p);  // pages 1 on of the table blocks: the image's
        };
        expectPartsAndRead(s, at, page);
    }
    finish();
}

class PlvJob : public PartitionBbtJob {
protected:
    const std::vector<Partition> parts{{0, 9, 7}, {10, 31, 16}};
    // Partition 1 is packed against block 31: logical 31 down to 16 on the socket's good blocks from 31 down.
    std::map<u32, u32> placed(u32 s) const {
        std::map<u32, u32> at = placeOver(bad[s], {parts[0]});
        u32 q = 31;
        for (u32 l = 31; l >= 16; --l, --q) {
            while (bad[s].count(q)) --q;
            at[l] = q;
        }
        return at;
    }
    void expectAll() {
        for (u32 s = 0; s < 4; ++s) {
            auto page = [&](u32 l, u32 p) {
                if (l < 30) return imagePage(l, p);
                if (p > 0) return Bytes(kPageBytes, 0xFF);  // not written
                return testkit::plvPage(listed(bad[s]), l == 31, 0xA7, e2e::kMain, e2e::kSpare);
            };
            expectPartsAndRead(s, placed(s), page);
        }
    }
};

TEST_F(PlvJob, TablesFirstThenTheImage) {
    job(kPlv, parts, {~0u, 1});
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    EXPECT_TRUE(host.logContains("PreProgram (BB-table) Block # 31 "));
    EXPECT_TRUE(host.logContains("PreProgram (BB-table) Block # 30 "));
    EXPECT_EQ(placed(3).at(31), 30u);
    EXPECT_EQ(placed(1).at(16), 15u);  // 20 bad below 31 (12 lies below the image)
    expectAll();
    finish();
}

// With the table style the next power-up takes the bad blocks from the tables.
TEST_F(PlvJob, TheNextPowerUpReadsTheTables) {
    host.setValue("bad block detection", 2);
    job(kPlv, parts, {~0u, 1});
    eraseProgramVerify();
    EXPECT_TRUE(host.callVoid([&] { alg->PowerDown(); }));
    ASSERT_TRUE(host.callVoid([&] { alg->PowerUp(); })) << lastError();
    EXPECT_TRUE(host.verdicts().empty());
    eraseProgramVerify();
    EXPECT_TRUE(host.verdicts().empty());
    expectAll();
    finish();
}

}  // namespace
