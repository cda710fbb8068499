// The QMP v2.1 family: its registry rows and classes, the partition count and
// data offset, the selection behind the offset, the 64-entry descriptor, the
// budget and its further limits (the Attribute, the special areas, block 7),
// the fixed first partition, the one-short offset, the raise lines, the
// refusals of layouts the maps cannot hold, and 0x73 built by identifier beside
// another scheme in the fixed buffer.
#include <string>

#include "MpfTestKit.h"
#include "TestNames.h"
#include "partition/BBMgr_HV_K210_04.h"
#include "partition/BBMgr_QMP_v21_En_with_BB_Limitation.h"
#include "partition/BBMgr_QualcommMPF_21.h"
#include "partition/BBMgr_QualcommMPF_21_MaxBB.h"
#include "partition/BBMgr_QualcommMultiFormat_21.h"

int LM_PhapiLiveElements();

using namespace testkit;
using namespace mpftest;

namespace {

struct Identity {
    UL id;
    const char* name;
    const char* file;
    const char* dtor;
};
const Identity kIdentities[] = {
    {0x73, "Qualcomm Multiple Partition v2.1", "..\\BBMgr_QualcommMPF_21", "BBMgr_QualcommMPF_21: dtor\n"},
    {0x10a, "QMP v2.1 Enhance", "..\\BBMgr_QualcommMPF_21_Enhance", "BBMgr_QualcommMPF_21: dtor\n"},
    {0x125, "QMP with Partial OOB Region", "..\\BBMgr_QMP_with_Partial_OOB_Region", "BBMgr_QualcommMPF_21: dtor\n"},
    {0x13c, "QMP v2.1 with Max Bad Blocks", "..\\BBMgr_QualcommMPF_21_MaxBB", "BBMgr_QualcommMPF_21: dtor\n"},
    {0x12a, "QMP v21 En with BB Limitation", "..\\BBMgr_QMP_v21_En_with_BB_Limitation", "BBMgr_QualcommMPF_21: dtor\n"},
    {0xb6, "Helmvoy K210 0.4", "..\\BBMgr_HV_K210_04", "BBMgr_HV_K210_04: dtor\n"},
    {0x132, "Qualcomm Multi PartFormat 2.1", "..\\BBMgr_QualcommMultiFormat_21",
     "BBMgr_QualcommMultiFormat_21: dtor\n"},
};
void PrintTo(const Identity& r, std::ostream* os) { *os << r.name; }

// The class a registry row builds, and none of the other four.
int classOf(BadBlockMgr* m) {
    if (!dynamic_cast<BBMgr_Qualcomm*>(m)) return -1;
    const bool is[] = {dynamic_cast<BBMgr_QualcommMPF_21*>(m) != nullptr,
                       dynamic_cast<BBMgr_QualcommMPF_21_MaxBB*>(m) != nullptr,
                       dynamic_cast<BBMgr_QMP_v21_En_with_BB_Limitation*>(m) != nullptr,
                       dynamic_cast<BBMgr_HV_K210_04*>(m) != nullptr,
                       dynamic_cast<BBMgr_QualcommMultiFormat_21*>(m) != nullptr};
    int which = -1;
    for (int i = 0; i < 5; ++i)
        if (is[i]) which = which == -1 ? i : -2;
    return which;
}
int classOf(UL id) {
    switch (id) {
        case 0x13c: return 1;
        case 0x12a: return 2;
        case 0xb6: return 3;
        case 0x132: return 4;
        default: return 0;
    }
}

PartitionEngine& engineOf(SchemeHarness& h) {
    BadBlockMgr* m = h.scheme();
    if (auto* s = dynamic_cast<BBMgr_QualcommMPF_21*>(m)) return s->m_mpf;
    if (auto* s = dynamic_cast<BBMgr_QualcommMPF_21_MaxBB*>(m)) return s->m_mpf;
    if (auto* s = dynamic_cast<BBMgr_QMP_v21_En_with_BB_Limitation*>(m)) return s->m_mpf;
    if (auto* s = dynamic_cast<BBMgr_HV_K210_04*>(m)) return s->m_mpf;
    return dynamic_cast<BBMgr_QualcommMultiFormat_21&>(*m).m_mpf;
}

// "QMP Max Partitions" `count`, the data `offset` image blocks in (in words),
// partitions 0.. as given, the rest of the count not used; every partition an
// Attribute (MaxBB reads it).
void setV21(sim::Host& host, const Geometry& g, UL count, UL offset, const std::vector<Part>& parts,
            const std::vector<UL>& attributes = {}) {
    host.setValue("QMP Max Partitions", count);
    host.setValue("QMP Data Offset", offset * g.pagesPerBlk * (g.mainWords + g.spareWords));
    for (UL p = 0; p < count; ++p) {
        const std::string n = "QMP Partition " + std::to_string(p);
        const Part q = p < parts.size() ? parts[p] : Part{kNone, kNone, 0};
        host.setValue(n + " Start", q.start);
        host.setValue(n + " End", q.end);
        host.setValue(n + " Length", q.length);
        host.setValue(n + " Attribute", p < attributes.size() ? attributes[p] : kNone);
    }
}

class V21 : public SchemeFixture {
protected:
    SchemeHarness& built(UL id, UL count, UL offset, const std::vector<Part>& parts, const Geometry& g = part4096(),
                         const std::vector<UL>& attributes = {}) {
        setV21(host, g, count, offset, parts, attributes);
        for (UL b = 0; b < g.devBlocks; ++b) host.select(1, b, true);  // as the job selects them
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    size_t logCount(const std::string& line) const {
        size_t n = 0;
        for (const auto& l : host.eventLog()) n += l == line;
        return n;
    }
    static std::set<UL> range(UL lo, UL hi) {
        std::set<UL> s;
        for (UL b = lo; b <= hi; ++b) s.insert(b);
        return s;
    }
};

class EachV21 : public V21, public ::testing::WithParamInterface<Identity> {};

const Identity& identity(UL id) {
    for (const Identity& i : kIdentities)
        if (i.id == id) return i;
    throw std::runtime_error("no such scheme");
}

}  // namespace

// Registry row, class, a two-partition layout with data one block in (two
// for the scheme that counts one short), the budget, the destructor text and
// nothing left behind, in the host or in the fixed buffer.
TEST_P(EachV21, ItsRowClassLayoutAndDestructor) {
    const Identity& r = GetParam();
    expectRegistryRow(r.id, r.name, r.file);

    SchemeHarness::setActive(0xF);
    const int live = LM_PhapiLiveElements();
    // Partition 1 of 100 blocks at 200 with 90 image blocks; partition 0 fixed for HV_K210.
    SchemeHarness& hh = built(r.id, 3, r.id == 0x132 ? 2 : 1, {{0, 99, 90}, {200, 299, 90}});
    EXPECT_EQ(classOf(hh.scheme()), classOf(r.id));
    EXPECT_EQ(LM_PhapiLiveElements(), live + 1);
    for (UL b = 0; b < 4096; ++b) ASSERT_EQ(host.selected(1, b), (b >= 1 && b <= 90) || (b >= 201 && b <= 290)) << b;
    hh.bad[0] = range(200, 210);  // 11 against partition 1's reserve of 10
    hh.bad[2] = {5, 200, 250};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x1u);
    const char* budget = r.id == 0x13c ? "Not enough blocks in partition 1 on Skt4 \n"
                                       : "Not enough blocks in partition 1 on DUT4 \n";
    EXPECT_EQ(logCount(budget), 1u);
    // Image block 201 is partition 1's first: block 200 on socket index 1, 201 on index 2.
    const std::array<UL, 3> at[] = {{201, 200, 201}, {250, 249, 251}, {290, 289, 291}};
    for (const auto& [logical, skt1, skt2] : at) {
        const auto t = *hh.translate(logical);
        EXPECT_EQ(t[1], skt1) << logical;
        EXPECT_EQ(t[2], skt2) << logical;
    }
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4096u);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), 4096u);
    EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
    for (const auto& f : checkLayout(hh, hh.program(), *findRow(r.id))) ADD_FAILURE() << f;

    ose::DebugChannel::instance().clear();
    hh.destroy();
    const std::string text = ose::DebugChannel::instance().text();
    const size_t own = text.find(r.dtor), base = text.find("BBMgr_Qualcomm: dtor\n");
    ASSERT_NE(own, std::string::npos);
    EXPECT_LT(own, base);
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_EQ(LM_PhapiLiveElements(), live);
}

INSTANTIATE_TEST_SUITE_P(Rows, EachV21, ::testing::ValuesIn(kIdentities), testnames::schemeId<Identity>);

namespace {
struct Lines {
    UL id;
    US count, zero, offset, offsetCheck, start, end, length, endCheck, width, assertEnd, assertStart;
};
const Lines kLines[] = {
    {0x73, 210, 212, 214, 229, 242, 245, 248, 253, 392, 591, 592},
    {0x13c, 212, 214, 216, 232, 245, 248, 251, 259, 397, 602, 603},
    {0x12a, 298, 300, 302, 317, 330, 333, 336, 341, 484, 711, 712},
    {0xb6, 201, 203, 205, 220, 233, 236, 239, 244, 321, 512, 513},
    {0x132, 214, 219, 221, 237, 250, 253, 256, 264, 403, 602, 603},
};
void PrintTo(const Lines& r, std::ostream* os) { *os << "scheme 0x" << std::hex << r.id << std::dec; }
class EachV21Class : public V21, public ::testing::WithParamInterface<Lines> {};
}  // namespace

// Each raise at its class's own line, naming its file text; the assertions
// are raised at power-up (on partition 1, which every class walks).
TEST_P(EachV21Class, RaisesAtItsOwnLines) {
    const Lines& r = GetParam();
    const UL off = r.id == 0x132 ? 1 : 0;  // the offset that gives no leading block
    struct Case {
        const char* what;
        US line;
        std::function<void()> setup;
        Geometry geo;
        std::string message;
        bool atPowerUp = false;
    };
    const Geometry g = part4096();
    std::vector<Case> cases = {
        {"count missing", r.count, [&] { host.removeSetting("QMP Max Partitions"); }, g,
         "Missing parameter: QMP Max Partitions"},
        {"count 0", r.zero, [&] { host.setValue("QMP Max Partitions", 0); }, g,
         "Image Error: Number of Partitions set to 0."},
        {"offset missing", r.offset, [&] { host.removeSetting("QMP Data Offset"); }, g,
         "Missing parameter: QMP Data Offset"},
        {"offset within a block", r.offsetCheck, [&] { host.setValue("QMP Data Offset", 4320 * 2 + 2); }, g,
         "This algorithm only supports data beginning at a block offset."},
        {"Start missing", r.start, [&] { host.removeSetting("QMP Partition 1 Start"); }, g,
         "Missing parameter: QMP Partition 1 Start"},
        {"End missing", r.end, [&] { host.removeSetting("QMP Partition 1 End"); }, g,
         "Missing parameter: QMP Partition 1 End"},
        {"Length missing", r.length, [&] { host.removeSetting("QMP Partition 1 Length"); }, g,
         "Missing parameter: QMP Partition 1 Length"},
        {"End beyond the device", r.endCheck, [&] { host.setValue("QMP Partition 1 End", 4097); }, g,
         "Partition End Address exceeds device size."},
        {"bus width", r.width, [] {}, small(512, 16, 32), "device data width specified niether 16 nor 8!?"},
        {"End at the device's end", r.assertEnd, [&] { host.setValue("QMP Partition 1 End", 4096); }, g,
         "assert failed: endPart<m_dev_blocks", true},
    };
    if (r.id == 0x13c)
        cases.push_back({"Attribute missing", 254, [&] { host.removeSetting("QMP Partition 1 Attribute"); }, g,
                         "Missing parameter: QMP Partition 1 Attribute"});
    if (r.id == 0x12a)
        cases.push_back({"area End beyond the device", 293, [&] { host.setValue("BBL Partition 3 End", 4097); }, g,
                         "BBL Partition End Address exceeds device size."});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setV21(host, c.geo, 2, off, {{0, 31, 20}, {32, 63, 10}}, {9, 9});
        c.setup();
        SchemeHarness& hh = harness(c.geo);
        if (c.atPowerUp) {
            ASSERT_TRUE(hh.build(r.id)) << lastError();
            EXPECT_FALSE(hh.powerUp());
        } else {
            EXPECT_FALSE(hh.build(r.id));
        }
        ASSERT_FALSE(host.errors().empty());
        const auto& e = host.errors().back();
        EXPECT_EQ(e.code, c.atPowerUp ? 32u : 553u);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.file, identity(r.id).file);
        EXPECT_EQ(e.message, c.message);
        host.removeSetting("BBL Partition 3 End");
    }
}

// What the maps cannot hold is refused at Initialize (553, the scheme's file
// text): a Length the offset pushes past End, more partitions than blocks, a
// mark position at or past the end entry, failed host allocations; nothing
// is left behind.
TEST_P(EachV21Class, RefusesWhatTheMapsCannotHold) {
    const Lines& r = GetParam();
    const UL none = r.id == 0x132 ? 1 : 0, one = none + 1;  // data at the partitions' starts, or one block in
    struct Case {
        const char* what;
        std::function<void()> setup;
        Geometry geo;
        std::string message;
    };
    const Geometry g = part4096();
    const Geometry x16 = small(1024, 32, 16);
    const std::string p1 = "Partition 1 ";
    std::vector<Case> cases = {
        {"Length past End with the offset",
         [&] {
             setV21(host, g, 2, one, {{0, 99, 90}, {100, 199, 100}}, {9, 9});
         },
         g, "Partition 1 Length 100 exceeds its size 100 less the data offset 1."},
        // A Length wrapping the signed budget and selection would select nothing and pass.
        {"Length of all ones",
         [&] {
             setV21(host, g, 2, none, {{0, 9, 8}, {10, 20, kNone}}, {9, 9});
         },
         g, "Image area of partition 1 reaches beyond the device."},
        // Overlapping partitions put two image blocks on one physical block.
        {"overlapping partitions",
         [&] {
             setV21(host, g, 2, none, {{0, 20, 8}, {15, 30, 10}}, {9, 9});
         },
         g, "Partition 1 overlaps partition 0."},
        {"End + 1 below Start",
         [&] {
             setV21(host, g, 2, none, {{0, 9, 8}, {20, 10, 1}}, {9, 9});
         },
         g, "Partition 1 ends (block 10) before it starts (block 20)."},
        {"Start beyond the device",
         [&] {
             setV21(host, g, 3, none, {{0, 9, 8}, {10, 19, 5}, {5000, 7, 3}}, {9, 9, 9});
         },
         g, "Partition 2 ends (block 7) before it starts (block 5000)."},
        {"negative Start",
         [&] {
             setV21(host, g, 2, none, {{0, 31, 20}, {0x80000000u, 63, 10}}, {9, 9});
         },
         g, "Partition 1 ends (block 63) before it starts (block 2147483648)."},
        {"more partitions than blocks",
         [&] {
             setV21(host, small(2048, 64, 8), 65, 0, {{0, 63, 60}});
         },
         small(2048, 64, 8), "Number of Partitions (65) exceeds the device's 64 blocks."},
        {"mark position 63 on 8 bits",
         [&] {
             setV21(host, g, 1, none, {{0, 99, 90}});
             host.setValue("BB Mark position", 63);
         },
         g, "Bad block mark position 63 lies outside the mark descriptor (64 entries)."},
        {"mark position past the end on 16 bits",
         [&] {
             setV21(host, x16, 1, none, {{0, 63, 60}});
             host.setValue("BB Mark position", r.id == 0xb6 ? 63 : 126);
         },
         x16, "Bad block mark position 63 lies outside the mark descriptor (64 entries)."},
        {"map allocation",
         [&] {
             setV21(host, g, 1, none, {{0, 99, 90}});
             host.failAllocAt(2);
         },
         g, "Malloc is not successful."},
        {"descriptor allocation",
         [&] {
             setV21(host, g, 1, none, {{0, 99, 90}});
             host.failAllocAt(5);
         },
         g, "Not enough memory for the bad block mark descriptor"},
    };
    if (r.id != 0x132)  // which clears bit 31
        cases.push_back({"Length with bit 31 set",
                         [&] {
                             setV21(host, g, 1, none, {{0, 99, 0x80000010u}}, {9});
                         },
                         g, "Image area of partition 0 reaches beyond the device."});
    if (r.id == 0xb6) {
        // Partition 0 maps Start .. End - 1: a Length reaching End has a block withheld everywhere.
        cases.push_back({"fixed partition 0 reaching End",
                         [&] {
                             setV21(host, g, 2, 0, {{0, 8, 9}, {10, 21, 6}});
                         },
                         g, "Partition 0 Length 9 exceeds the 8 blocks it maps less the data offset 0."});
        cases.push_back({"fixed partition 0 reaching End behind the offset",
                         [&] {
                             setV21(host, g, 2, 1, {{0, 9, 9}, {10, 21, 6}});
                         },
                         g, "Partition 0 Length 9 exceeds the 9 blocks it maps less the data offset 1."});
        // The unsigned budget cannot fail a Length above the Size: its last blocks have no block.
        cases.push_back({"Length above the Size",
                         [&] {
                             setV21(host, g, 2, 0, {{0, 9, 8}, {100, 109, 11}});
                         },
                         g, p1 + "Length 11 exceeds its size 10 less the data offset 0."});
    }
    if (r.id == 0x132) {
        cases.push_back({"offset below one block",
                         [&] {
                             setV21(host, g, 1, 0, {{0, 99, 90}});
                         },
                         g, "Data offset 0 lies below one image block (8640 words)."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.removeSetting("BB Mark position");
        c.setup();
        SchemeHarness& hh = harness(c.geo);
        EXPECT_FALSE(hh.build(r.id));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().file, identity(r.id).file);
        EXPECT_EQ(host.errors().back().message, c.message);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // The largest position on 16 bits, and a count equal to the device's blocks, are taken.
    host.removeSetting("BB Mark position");
    host.setValue("BB Mark position", r.id == 0xb6 ? 62 : 125);
    setV21(host, x16, 64, none, {{0, 63, 60}});
    SchemeHarness& hh = harness(x16);
    ASSERT_TRUE(hh.build(r.id)) << lastError();
    expectDescriptor(*hh.scheme(), 64, {{0, 1}, {62, 1}});
    EXPECT_EQ(engineOf(hh).Count(), 64u);
}

INSTANTIATE_TEST_SUITE_P(Classes, EachV21Class, ::testing::ValuesIn(kLines), testnames::schemeId<Lines>);

// One partition of 100 blocks with 95 image blocks: 5 bad blocks pass, 6 fail
// with the partition's message; the selection ends with the data.
TEST_F(V21, ThePartitionBudget) {
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = built(0x73, 1, 0, {{0, 99, 95}});
    for (UL b = 0; b < 4096; ++b) ASSERT_EQ(host.selected(1, b), b < 95) << b;
    EXPECT_EQ(host.commits(), 1u);
    hh.bad[0] = {10, 20, 30, 40, 50};
    hh.bad[1] = {10, 20, 30, 40, 50, 99};
    hh.bad[2] = {10, 20, 30, 40, 50, 100};  // outside the partition
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2u);
    EXPECT_EQ(logCount("Not enough blocks in partition 0 on DUT3 \n"), 1u);
    EXPECT_EQ(engineOf(hh).m_PartBadBlks[1][0], 6u);
    EXPECT_EQ(engineOf(hh).m_PartBadBlks[2][0], 5u);

    // A Length above the Size fails every socket, even one without bad blocks;
    // an unused partition selects nothing whatever its Length.
    SchemeHarness& over = built(0x73, 2, 0, {{0, 9, 11}, {kNone, kNone, 50}});
    for (UL b = 0; b < 4096; ++b) ASSERT_EQ(host.selected(1, b), b < 11) << b;
    ASSERT_EQ(over.powerUp(), 0);
    EXPECT_EQ(over.failedMask(), 0xFu);
    // A Length with bit 31 set, which the signed budget and selection would
    // take as negative, is refused (see RefusesWhatTheMapsCannotHold).
}

// Partition data at Start + offset: with offsets of 0, 1 and 2 image blocks
// and partition 0 at block 10, image block 10 + k is the first data block and
// lands on block 10, or on the first good block above it; the leading image
// blocks are deselected.
TEST_F(V21, DataBehindTheOffset) {
    for (UL k = 0; k <= 2; ++k) {
        SCOPED_TRACE(k);
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built(0x73, 2, k, {{10, 29, 15}, {40, 59, 10}});
        for (UL b = 0; b < 4096; ++b)
            ASSERT_EQ(host.selected(1, b), (b >= 10 + k && b < 25 + k) || (b >= 40 + k && b < 50 + k)) << b;
        hh.bad[1] = {10};
        hh.bad[2] = {8, 9, 41};  // below Start: never stepped over
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0u);
        for (UL j = 0; j < 15; ++j) {
            const auto t = *hh.translate(10 + k + j);
            EXPECT_EQ(t[0], 10 + j);
            EXPECT_EQ(t[1], 11 + j);
            EXPECT_EQ(t[2], 10 + j);
        }
        EXPECT_EQ((*hh.translate(40 + k))[2], 40u);
        EXPECT_EQ((*hh.translate(41 + k))[2], 42u);
        // The entries below the data hold the blocks just below Start.
        for (UL j = 0; j < k; ++j) EXPECT_EQ((*hh.translate(10 + j))[2], 10 - k + j);
        for (const auto& f : checkLayout(hh, hh.program(), *findRow(0x73))) ADD_FAILURE() << f;
    }
    // Bad blocks 20 to 22 on one socket in a partition from 18.
    SchemeHarness& hh = built(0x73, 1, 0, {{18, 99, 50}});
    hh.bad[3] = {20, 21, 22};
    ASSERT_EQ(hh.powerUp(), 0);
    const std::pair<UL, UL> at[] = {{18, 18}, {19, 19}, {20, 23}, {21, 24}, {67, 70}};
    for (auto [l, q] : at) {
        const auto t = *hh.translate(l);
        EXPECT_EQ(t[3], q) << l;
        EXPECT_EQ(t[0], l) << l;
    }
    // Partition 0 from block 0 with an offset: its first entries have no block.
    SchemeHarness& low = built(0x73, 1, 2, {{0, 99, 50}});
    ASSERT_EQ(low.powerUp(), 0);
    EXPECT_EQ((*low.translate(0))[0], kNone);
    EXPECT_EQ((*low.translate(1))[0], kNone);
    EXPECT_EQ((*low.translate(2))[0], 0u);
}

// A second Initialize keeps the maps and the descriptor it has.
TEST_F(V21, ASecondInitializeKeepsMapsAndDescriptor) {
    SchemeHarness& hh = built(0x73, 1, 0, {{0, 99, 90}});
    PartitionEngine& e = engineOf(hh);
    const UL* map = e.m_dwBlockMap[2];
    const US* desc = e.m_SpecialBBMark_p;
    const size_t live = host.liveAllocations();
    ASSERT_TRUE(host.callVoid([&] { hh.scheme()->Initialize(); }));
    EXPECT_EQ(e.m_dwBlockMap[2], map);
    EXPECT_EQ(e.m_SpecialBBMark_p, desc);
    EXPECT_EQ(host.liveAllocations(), live);
}

// The 64-entry descriptor: the default position (5 for 512-byte pages on an
// 8-bit bus, else 0) and "BB Mark position", halved on 16 bits but for HV_K210.
TEST_F(V21, MarkDescriptors) {
    struct Case {
        UL id;
        Geometry geo;
        s32 position;  // -1: absent
        std::vector<std::pair<UL, US>> marks;
    } cases[] = {
        {0x73, small(4096, 224, 8), -1, {{0, 3}}},
        {0x73, small(4096, 224, 8), 5, {{0, 3}, {5, 3}}},
        {0x73, small(1024, 32, 16), 5, {{0, 1}, {2, 1}}},
        {0x73, small(1024, 32, 16), -1, {{0, 1}}},
        {0x73, small(512, 16, 8), -1, {{5, 3}}},
        {0x73, small(512, 16, 8), 0, {{0, 3}, {5, 3}}},
        {0x13c, small(2048, 64, 8), 62, {{0, 3}, {62, 3}}},
        {0x12a, small(256, 8, 16), 7, {{0, 1}, {3, 1}}},
        {0xb6, small(1024, 32, 16), 5, {{0, 1}, {5, 1}}},
        {0xb6, small(512, 16, 8), 9, {{5, 3}, {9, 3}}},
        {0x132, small(1024, 32, 16), 9, {{0, 1}, {4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scheme 0x" + std::to_string(c.id) + " position " + std::to_string(c.position));
        host.removeSetting("BB Mark position");
        if (c.position >= 0) host.setValue("BB Mark position", UL(c.position));
        SchemeHarness& hh = built(c.id, 1, c.id == 0x132 ? 1 : 0, {{0, 63, 60}}, c.geo);
        EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
        expectDescriptor(*hh.scheme(), 64, c.marks);
    }
}

// "QMP v2.1 with Max Bad Blocks": the Attribute and the budget in one test
// and one message; an inactive socket is left as it was.
TEST_F(V21, MaxBadBlocksAttribute) {
    struct Case {
        UL attribute;
        UL bad;
        bool fails;
    } cases[] = {{3, 4, true}, {3, 3, false}, {20, 11, true}, {20, 10, false}, {0, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.attribute) + " / " + std::to_string(c.bad));
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        SchemeHarness& hh = built(0x13c, 1, 0, {{0, 99, 90}}, part4096(), {c.attribute});
        hh.bad[0] = range(50, 50 + c.bad - 1);
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.fails ? 0x1u : 0u);
        EXPECT_EQ(logCount("Not enough blocks in partition 0 on Skt4 \n"), c.fails ? 1u : 0u);
    }
    // The socket of mask bit 2 not in the job: its map keeps the last power-up's
    // entries, and nothing names it.
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = built(0x13c, 1, 0, {{0, 99, 90}}, part4096(), {3});
    hh.bad[2] = {5};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(engineOf(hh).m_dwBlockMap[2][5], 6u);
    host.clearEventLog();
    SchemeHarness::setActive(0xB);
    hh.bad[2] = range(10, 30);
    hh.bad[1] = {5};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(engineOf(hh).m_dwBlockMap[2][5], 6u);
    EXPECT_EQ(engineOf(hh).m_dwBlockMap[2][10], 11u);
    EXPECT_EQ(engineOf(hh).m_PartBadBlks[2][0], 1u);
    EXPECT_EQ(engineOf(hh).m_dwBlockMap[1][5], 6u);
    EXPECT_EQ(hh.failedMask(), 0u);
    for (const auto& l : host.eventLog()) EXPECT_EQ(l.find("on Skt2"), std::string::npos) << l;
    SchemeHarness::setActive(0xF);
}

// "QMP v21 En with BB Limitation": special area a tested with partition a,
// while it is used, before the budget, with its own message.
TEST_F(V21, SpecialAreaLimits) {
    auto area = [&](UL n, UL start, UL end, UL max) {
        const std::string a = "BBL Partition " + std::to_string(n);
        host.setValue(a + " Start", start);
        host.setValue(a + " End", end);
        host.setValue(a + " Maximum Num of BB Allowed", max);
    };
    auto clearAreas = [&] {
        for (UL n = 1; n <= 16; ++n)
            for (const char* k : {" Start", " End", " Maximum Num of BB Allowed"})
                host.removeSetting("BBL Partition " + std::to_string(n) + k);
    };
    const std::string areaLine =
        "Actual numbers of BB are over max number of BB allowed in the Special Area  1 on DUT4 \n";
    struct Case {
        const char* what;
        std::function<void()> areas;
        std::vector<Part> parts;
        UL count;
        std::set<UL> bad;
        size_t areaLines, budgetLines;
    } cases[] = {
        {"area 1 at most 1", [&] { area(1, 0, 9, 1); }, {{0, 99, 90}}, 2, {3, 7}, 1, 0},
        {"area 1 at most 1, one bad block", [&] { area(1, 0, 9, 1); }, {{0, 99, 90}}, 2, {3}, 0, 0},
        {"partition 0 unused", [&] { area(1, 0, 9, 1); }, {{kNone, kNone, 0}, {100, 199, 90}}, 2, {3, 7}, 0, 0},
        {"area 1 at most 0", [&] { area(1, 0, 9, 0); }, {{0, 99, 90}}, 2, {9}, 1, 0},
        {"areas beyond the count", [&] { area(3, 0, 99, 0); }, {{0, 99, 90}}, 2, {9}, 0, 0},
        {"both limits", [&] { area(1, 0, 9, 0); }, {{0, 99, 90}}, 2, range(0 + 1, 11), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearAreas();
        c.areas();
        host.clearEventLog();
        host.clearVerdicts();
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built(0x12a, c.count, 0, c.parts);
        hh.bad[0] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(logCount(areaLine), c.areaLines);
        EXPECT_EQ(logCount("Not enough blocks in partition 0 on DUT4 \n"), c.budgetLines);
        EXPECT_EQ(hh.failedMask(), c.areaLines + c.budgetLines ? 0x1u : 0u);
        EXPECT_EQ(host.verdicts().size(), c.areaLines + c.budgetLines);
    }
    // No area at all: the v2.1 layout itself.
    clearAreas();
    const std::vector<Part> parts = {{0, 99, 90}, {100, 199, 95}};
    std::vector<std::vector<UL>> prints;
    for (UL id : {0x73u, 0x12au}) {
        SchemeHarness& hh = built(id, 3, 1, parts);
        hh.bad[1] = {1, 2, 150};
        hh.bad[3] = range(100, 106);
        ASSERT_EQ(hh.powerUp(), 0);
        prints.push_back(layoutPrint(hh, host, {1, 2, 90, 101, 195}, 64));
    }
    EXPECT_EQ(prints[0], prints[1]);
    // Partitions from 16 on have no area: nothing past area 16 is asked for.
    area(16, 0, 4095, 0);
    SchemeHarness& hh = built(0x12a, 18, 0, {{0, 99, 90}});
    hh.bad[0] = {50};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0u);
    for (const auto& q : host.settingQueries()) EXPECT_EQ(q.find("BBL Partition 17"), std::string::npos) << q;
    auto* s = static_cast<BBMgr_QMP_v21_En_with_BB_Limitation*>(hh.scheme());
    EXPECT_EQ(s->m_BBLBadBlks[0].size(), 18u);
    EXPECT_STREQ(s->m_BBLMaxBadName[15], "BBL Partition 16 Maximum Num of BB Allowed");
    EXPECT_EQ(s->m_BBLSize[15], 4096u);
}

// "Helmvoy K210 0.4": partition 0 at fixed places, block 7 required good from
// partition 1 on, an unsigned budget from partition 1 on, and walks that step
// over every listed block.
TEST_F(V21, HelmvoyFixedFirstPartitionAndBlock7) {
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = built(0xb6, 1, 0, {{0, 8, 8}});
    hh.bad[1] = {3};
    hh.bad[2] = range(1, 6);  // no budget in partition 0
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0u);
    for (UL i = 0; i <= 8; ++i) {
        const auto t = *hh.translate(i);
        EXPECT_EQ(t[0], i == 8 ? kNone : i) << i;
        EXPECT_EQ(t[1], i == 3 || i == 8 ? kNone : i) << i;
    }
    // The program walk withholds block 3 from socket index 1 only.
    const Layout L = hh.program();
    EXPECT_EQ(L.phys[1].count(3), 0u);
    EXPECT_EQ(L.phys[0].count(3), 1u);
    for (const auto& f : checkLayout(hh, L, *findRow(0xb6))) ADD_FAILURE() << f;

    // Block 7: one line per used partition from 1 on.
    for (UL used : {1u, 2u, 4u}) {
        SCOPED_TRACE(used);
        host.clearEventLog();
        std::vector<Part> parts;
        for (UL p = 0; p < used; ++p) parts.push_back({100 * p, 100 * p + 99, 90});
        SchemeHarness& b7 = built(0xb6, 4, 0, parts);
        b7.bad[2] = {7};
        ASSERT_EQ(b7.powerUp(), 0);
        EXPECT_EQ(logCount("Block#7 is bad on DUT2 \n"), used - 1);
        EXPECT_EQ(b7.failedMask(), used > 1 ? 0x4u : 0u);
    }
    // A Length above the Size, which the unsigned budget would pass with its
    // last blocks unmapped, is refused (see RefusesWhatTheMapsCannotHold).
    // With an offset the walk starts below Start and steps over bad blocks there too.
    for (UL id : {0x73u, 0xb6u}) {
        SCOPED_TRACE(id);
        SchemeHarness& w = built(id, 2, 1, {{0, 9, 8}, {20, 39, 10}});
        w.bad[0] = {19};
        ASSERT_EQ(w.powerUp(), 0);
        const auto first = *w.translate(21);
        EXPECT_EQ(first[0], id == 0xb6 ? 21u : 20u);
        EXPECT_EQ(first[1], 20u);
        EXPECT_EQ((*w.translate(20))[0], id == 0xb6 ? 20u : 19u);
    }
    // Partition 0 with an offset: entry i holds i - offset.
    SchemeHarness& off = built(0xb6, 1, 2, {{10, 30, 15}});
    off.bad[0] = {12};
    ASSERT_EQ(off.powerUp(), 0);
    EXPECT_EQ((*off.translate(13))[0], 11u);
    EXPECT_EQ((*off.translate(14))[0], kNone);
    EXPECT_EQ((*off.translate(14))[1], 12u);
    EXPECT_EQ((*off.translate(30))[1], kNone);
}

// "Qualcomm Multi PartFormat 2.1": the offset one block short, bit 31 of
// each Length cleared, the settings posted as read.
TEST_F(V21, MultiFormatOffsetAndLengths) {
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = built(0x132, 2, 2, {{0, 9, 0x80000005u}, {20, 39, 16}});
    for (UL b = 0; b < 4096; ++b) ASSERT_EQ(host.selected(1, b), (b >= 1 && b <= 5) || (b >= 21 && b <= 36)) << b;
    EXPECT_TRUE(host.logContains("m_num_partitions = 2\n"));
    EXPECT_TRUE(host.logContains("m_data_offset = " + std::to_string(2 * 2 * 4320) + "\n"));
    EXPECT_TRUE(host.logContains("QMP Partition 0 Length = 0x5\n"));
    EXPECT_TRUE(host.logContains("QMP Partition 1 Length = 0x10\n"));
    EXPECT_EQ(engineOf(hh).m_PartLength[0], 5u);
    EXPECT_EQ(engineOf(hh).m_data_offset_blocks, 1u);
    hh.bad[1] = {20};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(21))[1], 21u);
    EXPECT_EQ((*hh.translate(21))[0], 20u);
    // One image block of offset: no leading block.
    built(0x132, 1, 1, {{0, 9, 5}});
    for (UL b = 0; b < 10; ++b) EXPECT_EQ(host.selected(1, b), b < 5) << b;
    // The count is posted before its test.
    host.clearEventLog();
    setV21(host, part4096(), 1, 1, {{0, 9, 5}});
    host.setValue("QMP Max Partitions", 0);
    EXPECT_FALSE(harness(part4096()).build(0x132));
    EXPECT_TRUE(host.logContains("m_num_partitions = 0\n"));
    EXPECT_EQ(host.errors().back().message, "Image Error: Number of Partitions set to 0.");
}

// Layouts with offsets and runs of bad blocks on the partition boundaries and
// on block 7: every scheme of the family keeps the layout invariants.
TEST_F(V21, LayoutsHoldWithBadBlocksOnBoundaries) {
    const std::vector<Part> parts = {{0, 15, 12}, {16, 31, 12}, {32, 63, 24}};
    const BadSets patterns[] = {
        {{{15, 16}, {16, 17}, {31, 32, 33}, {7}}},
        {{{1, 2, 3}, {14, 15}, {29, 30, 31}, {32}}},
        {{{6, 7, 8}, {63}, {16}, {30, 31}}},
    };
    for (const Identity& r : kIdentities)
        for (UL k = 0; k <= 2; ++k) {
            SCOPED_TRACE(std::string(r.name) + " offset " + std::to_string(k));
            const UL setting = r.id == 0x132 ? k + 1 : k;
            for (const BadSets& bad : patterns) {
                SchemeHarness::setActive(0xF);
                SchemeHarness& hh = built(r.id, 4, setting, parts, small(2048, 64, 8), {6, 6, 6});
                hh.bad = bad;
                ASSERT_EQ(hh.powerUp(), 0);
                const Layout L = hh.program();
                EXPECT_FALSE(L.selected.empty());
                for (const auto& f : checkLayout(hh, L, *findRow(r.id))) ADD_FAILURE() << f;
                std::vector<std::string> errors;
                hh.read(&errors);
                for (const auto& e : errors) ADD_FAILURE() << "read: " << e;
            }
        }
}

// The composite's use of 0x73: built through the registry from the caller's
// parameters beside another scheme in the fixed buffer, driven through slots
// 1, 2, 7, 9, 11, 12 and 13, then destroyed newest first with DeleteObj.
TEST_F(V21, BuiltByIdentifierBesideAnotherScheme) {
    const Geometry g = part4096();
    setV21(host, g, 2, 1, {{0, 99, 90}, {100, 199, 90}});
    BadBlockMgr::BB_SCHEME_PARAMS params = g.params(&host);
    const int live = LM_PhapiLiveElements();
    BadBlockMgr::BBQueryFunc qOther = nullptr, q73 = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(1, &qOther));
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x73, &q73));
    BadBlockMgr* other = nullptr;
    BadBlockMgr* inner = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(qOther, &params, &other));
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q73, &params, &inner));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(dynamic_cast<BBMgr_QualcommMPF_21*>(inner), nullptr);
    EXPECT_EQ(LM_PhapiLiveElements(), live + 2);

    ASSERT_TRUE(host.callVoid([&] {
        other->Initialize();
        inner->Initialize();
        inner->NewImageDataNotify();
        inner->NewDevicesNotify();
        inner->ReportBadBlock(0x2, 100);
        inner->ReportBadBlock(0x2, 101);
        inner->ReportBadBlock(0x1, 150);
        EXPECT_EQ(inner->BadBlocksReadNotify(), 0);
    }));
    EXPECT_TRUE(host.verdicts().empty());
    UL phys[4];
    inner->BlockNumTranslate(101, phys);  // partition 1's first data block
    EXPECT_EQ(phys[0], 100u);
    EXPECT_EQ(phys[1], 102u);
    inner->BlockNumTranslate(151, phys);
    EXPECT_EQ(phys[0], 151u);
    EXPECT_EQ(phys[1], 152u);
    inner->BlockNumTranslate(95, phys);  // between the data: entries from partition 0's walk
    EXPECT_EQ(phys[2], 94u);
    inner->BlockNumTranslate(4096, phys);
    EXPECT_EQ(phys[3], kNone);

    // Slot 7 is the base page lookup: one buffer for every socket, nothing withheld.
    std::vector<u8> window(size_t(g.pagesPerBlk) * g.pageBytes(), 0x5A);
    ImagePageInfo w{};
    w.beg_data_p = window.data();
    w.end_data_p = window.data() + window.size() - 1;
    w.beg_data_offset = u32(u64(101) * g.pagesPerBlk * g.pageBytes());
    w.beg_sector = 101;
    w.num_sectors = 1;
    w.data_src_type = 1;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    UC* buf[4] = {};
    ASSERT_TRUE(host.callVoid([&] { inner->PageDataGet(101, 1, mode, buf, w); }));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    for (UC* b : buf) EXPECT_EQ(b, window.data() + g.pageBytes());

    ose::DebugChannel::instance().clear();
    inner->DeleteObj();
    EXPECT_EQ(LM_PhapiLiveElements(), live + 1);
    EXPECT_TRUE(ose::DebugChannel::instance().contains("BBMgr_QualcommMPF_21: dtor\n"));
    other->DeleteObj();
    EXPECT_EQ(LM_PhapiLiveElements(), live);
    EXPECT_EQ(host.liveAllocations(), 0u);
}
