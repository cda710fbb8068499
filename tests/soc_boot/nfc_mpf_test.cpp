// "NFC MPF" (0x81): the "Generic Multiple Partition" layout with its own mark
// descriptor, handed out on every page size, and bad blocks filled with zeros.
#include "../partition/MpfTestKit.h"
#include "soc_boot/BBMgr_NFC_ECC_Multiple_Partition.h"

using namespace testkit;
using namespace mpftest;

namespace {

constexpr UL kNfcMpf = 0x81;

Geometry geo(UL mainWords, UL spareWords, UC width) {
    Geometry g = small(mainWords, spareWords, width, 2);
    g.devBlocks = g.imgBlocks = 256;
    g.maxBadBlks = 20;
    return g;
}

class NfcMpf : public SchemeFixture {
protected:
    SchemeHarness& built(UL id, const Geometry& g, const std::vector<Part>& parts = {{0, 99, 90}, {100, 199, 50}}) {
        setParts(host, parts);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
};

}  // namespace

TEST_F(NfcMpf, RegisteredWithItsNameAndFile) {
    expectRegistryRow(kNfcMpf, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition");
}

// x8: spare bytes 0 and 53, the end at 54; x16: words 0 and 5, the end at 6.
// Handed out on large pages too (where "Generic Multiple Partition" hands none).
TEST_F(NfcMpf, ItsOwnDescriptorOnEveryPageSizeAndWidth) {
    struct Case {
        Geometry g;
        std::vector<US> head;  // entries up to the end code
    } cases[] = {
        {geo(4096, 224, 8), {}},
        {geo(2048, 64, 8), {}},
        {geo(512, 16, 8), {}},
        {geo(1024, 32, 16), {1, 0, 0, 0, 0, 1, 15}},
        {geo(256, 8, 16), {1, 0, 0, 0, 0, 1, 15}},
    };
    std::vector<US> x8(55, 0);
    x8[0] = x8[53] = 3;
    x8[54] = 15;
    for (Case& c : cases) {
        SCOPED_TRACE(c.g.mainWords);
        BadBlockMgr* s = built(kNfcMpf, c.g).scheme();
        const std::vector<US>& want = c.head.empty() ? x8 : c.head;
        EXPECT_EQ(s->HasSpecialBBmark(), 1);
        const US* d = s->GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(std::vector<US>(d, d + want.size()), want);
        for (UL i = want.size(); i < 64; ++i) EXPECT_EQ(d[i], 0u) << i;
        EXPECT_EQ(s->FillBadBlocksWithZeros(), 1);
    }
}

// Settings, selection and maps are those of "Generic Multiple Partition".
TEST_F(NfcMpf, MapsSelectionAndBudgetAreThoseOfGenericMpf) {
    const std::vector<Part> parts = {{0, 99, 90}, {100, 199, 50}};
    std::vector<std::vector<UL>> maps[2];
    std::vector<bool> selected[2];
    u16 failures[2] = {};
    const UL ids[2] = {0x74, kNfcMpf};
    for (int k = 0; k < 2; ++k) {
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        SchemeHarness& hh = built(ids[k], geo(2048, 64, 8), parts);
        hh.bad[0] = {5, 50, 100};
        hh.bad[2] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // one over the reserve of partition 0
        ASSERT_EQ(hh.powerUp(), 0);
        for (UL b = 0; b < 256; ++b) {
            const auto t = hh.translate(b);
            maps[k].push_back({(*t)[0], (*t)[1], (*t)[2], (*t)[3]});
            selected[k].push_back(host.selected(1, b));
        }
        failures[k] = hh.failedMask();
    }
    EXPECT_EQ(maps[0], maps[1]);
    EXPECT_EQ(selected[0], selected[1]);
    EXPECT_EQ(failures[0], failures[1]);
    EXPECT_EQ(failures[1], 1u << 2);
    EXPECT_EQ(maps[1][50][0], 52u);
}

TEST_F(NfcMpf, ReleasesItsDescriptorAndTheBase) {
    SchemeHarness& hh = built(kNfcMpf, geo(2048, 64, 8));
    expectDestroyed(hh, "BBMgr_GenericMPF: dtor\n");
}
