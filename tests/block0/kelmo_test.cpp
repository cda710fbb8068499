// "Skip Kelmo": the partition header page per socket (bytes worked by hand,
// BCH-8 parity by the reference check), the gap deselection and the
// partition table check.
#include <string>

#include "BBMgr_Skip_Kelmo.h"
#include "BlockZero.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

struct Part {
    UL start, end, length;
};
void setParts(sim::Host& host, const std::vector<Part>& parts) {
    int n = 1;
    for (const Part& p : parts) {
        const std::string s = "QMP Partition " + std::to_string(n++);
        host.setValue(s + " Start", p.start);
        host.setValue(s + " End", p.end);
        host.setValue(s + " Length", p.length);
    }
}

u32 le32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

// The 13 parity bytes at e over the 512 bytes at d form a codeword of the
// t = 8 code over GF(2^13): message bytes bit 7 first from the top, parity
// x^103 first.
bool bch8Codeword(const u8* d, const u8* e) {
    static const refbch::Field f(13, 0x201B);
    const auto w = blk0::codeword(
        4096, 104,
        [&](std::size_t i) {
            const std::size_t top = 4095 - i;
            return (d[top / 8] >> (7 - top % 8)) & 1;
        },
        [&](int i) {
            const int top = 103 - i;
            return (e[top / 8] >> (7 - top % 8)) & 1;
        });
    return refbch::isCodeword(f, w, 8);
}

}  // namespace

using Kelmo = SchemeFixture;

TEST_F(Kelmo, HeaderPagePerSocketWorkedByHand) {
    // Partition 1: blocks 4-9 with 3 image blocks; partition 2: 10-20 with 4.
    setParts(host, {{4, 9, 3}, {10, 20, 4}});
    SchemeHarness& hh = harness();
    ASSERT_TRUE(hh.build(0x10B));
    hh.bad[0] = {5};
    hh.bad[2] = {2, 15};
    ASSERT_EQ(hh.powerUp(), 0);
    const UL bs = 4 * 2048;
    // Per socket: entry 0 offset and span, entry 1 offset and span, in blocks.
    // Socket 0: 4 -> 4, 9 -> 10, 20 -> 21. Socket 2: 4 -> 5, 9 -> 10, 20 -> 22.
    const UL want[4][4] = {{4, 7, 11, 11}, {4, 6, 10, 11}, {5, 6, 11, 12}, {4, 6, 10, 11}};
    const char* names[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "KelmoFS"};
    blk0::Window w(hh.geo, 0);
    BadBlockMgr::DATA_MODE_E mode;
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto p = blk0::pageFor(*hh.scheme(), hh.geo, w, 0, 0, s, &mode);
        ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
        const std::vector<u8> head(p.begin(), p.begin() + 8);
        EXPECT_EQ(head, (std::vector<u8>{0xAD, 0xF1, 0x05, 0xB0, 9, 0, 0, 0}));
        const UL rows[9][3] = {{want[s][0], 3, want[s][1]},
                               {want[s][2], 4, want[s][3]},
                               {want[s][2] + want[s][3], 0, 0}};
        for (int j = 0; j < 9; ++j) {
            const std::size_t e = 8 + 28 * std::size_t(j);
            const UL* r = rows[j < 3 ? j : 2];
            EXPECT_EQ(le32(p, e), r[0] * bs) << "entry " << j;
            EXPECT_EQ(le32(p, e + 4), r[1] * bs) << "entry " << j;
            EXPECT_EQ(le32(p, e + 8), r[2] * bs) << "entry " << j;
            std::string name(reinterpret_cast<const char*>(&p[e + 12]), 16);
            EXPECT_EQ(name, std::string(names[j]) + std::string(16 - std::strlen(names[j]), '\0'));
        }
        for (std::size_t i = 260; i < 428; ++i) ASSERT_EQ(p[i], 0) << i;
        for (std::size_t i = 428; i < 2048; ++i) ASSERT_EQ(p[i], 0xFF) << i;
        const u8* spare = p.data() + 2048;
        EXPECT_EQ(spare[0], 0xFF);
        EXPECT_EQ(spare[1], 0x85);
        EXPECT_EQ(spare[2], 0x19);
        // Fields at 3 + 16q over main bytes 512q; the bytes between stay 0xFF.
        for (int q = 0; q < 4; ++q) {
            EXPECT_TRUE(bch8Codeword(p.data() + 512 * q, spare + 3 + 16 * q)) << "field " << q;
            if (q < 3) {
                for (int i = 16; i < 19; ++i) EXPECT_EQ(spare[i + 16 * q], 0xFF) << i + 16 * q;
            }
        }
    }
    // Other pages are the image's, for all sockets at once.
    EXPECT_EQ(blk0::pageFor(*hh.scheme(), hh.geo, w, 0, 1, 0, &mode), hh.imagePage(0, 1));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
}

TEST_F(Kelmo, FieldsOnTheFullPageAndCorrectableParity) {
    setParts(host, {{0, 9, 5}});
    SchemeHarness& hh = harness(partGeometry());
    ASSERT_TRUE(hh.build(0x10B));
    ASSERT_EQ(hh.powerUp(), 0);
    blk0::Window w(hh.geo, 0);
    const auto p = blk0::pageFor(*hh.scheme(), hh.geo, w, 0, 0, 1);
    ASSERT_EQ(p.size(), 4320u);
    const u8* spare = p.data() + 4096;
    for (int q = 0; q < 4; ++q) EXPECT_TRUE(bch8Codeword(p.data() + 1024 * q, spare + 3 + 56 * q)) << q;
    EXPECT_EQ(spare[16], 0xFF);
    EXPECT_EQ(spare[58], 0xFF);
    EXPECT_EQ(spare[184], 0xFF);
    // Entry 0 spans the 10 blocks of partition 1, block size 64 x 4096.
    EXPECT_EQ(le32(p, 16), 10u * 64 * 4096);

    // The parity decodes: eight flipped bits of a header's codeword are found.
    static const refbch::Field f(13, 0x201B);
    const u8* d = p.data();
    auto word = blk0::codeword(
        4096, 104,
        [&](std::size_t i) {
            const std::size_t top = 4095 - i;
            return (d[top / 8] >> (7 - top % 8)) & 1;
        },
        [&](int i) {
            const int top = 103 - i;
            return (spare[3 + top / 8] >> (7 - top % 8)) & 1;
        });
    const std::vector<std::size_t> flips = {3, 100, 104, 900, 2000, 3001, 4100, 4199};
    for (auto i : flips) word[i] ^= 1;
    EXPECT_EQ(refbch::locateErrors(f, word, 8), flips);
}

TEST_F(Kelmo, BchRefusesLengthsOutsideTheCode) {
    u8 data[512] = {}, ecc[16];
    std::memset(ecc, 0xEE, sizeof ecc);
    EXPECT_EQ(BBMgr_Skip_Kelmo::bch_ecc(data, 511, ecc, 13, 8), -1);
    EXPECT_EQ(BBMgr_Skip_Kelmo::bch_ecc(data, 512, ecc, 13, 5), -1);
    EXPECT_EQ(ecc[0], 0xEE);
    EXPECT_EQ(BBMgr_Skip_Kelmo::bch_ecc(data, 512, ecc, 13, 8), 0);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(ecc[i], 0) << i;  // zero data, zero parity
    EXPECT_EQ(ecc[13], 0xEE);
}

namespace {
struct GapCase {
    const char* name;
    std::vector<Part> parts;
    std::set<UL> deselected;
};
std::set<UL> range(UL a, UL b, std::set<UL> more = {}) {
    for (UL i = a; i <= b; ++i) more.insert(i);
    return more;
}
std::set<UL> sixteen() {
    std::set<UL> s;
    for (UL b = 0; b < 64; ++b)
        if (b % 4 >= 2) s.insert(b);
    return s;
}
std::vector<Part> sixteenParts() {
    std::vector<Part> v;
    for (UL i = 0; i < 16; ++i) v.push_back({4 * i, 4 * i + 3, 2});
    return v;
}
}  // namespace

TEST_F(Kelmo, GapDeselectionTable) {
    const GapCase cases[] = {
        {"two partitions and a tail", {{0, 9, 5}, {10, 50, 30}}, range(5, 9, range(40, 63))},
        {"partition 2 empty: tail after partition 1", {{0, 9, 5}}, range(5, 63)},
        {"gap below partition 1, block 0 kept", {{3, 9, 5}, {10, 20, 4}}, range(1, 2, range(8, 9, range(14, 63)))},
        {"partition 16 used, ending before the device end", sixteenParts(), sixteen()},
        // Partition 1's length reaches past partition 2's start: no gap there.
        {"negative gap deselects nothing", {{0, 9, 12}, {10, 20, 5}}, range(15, 63)},
        {"no partitions", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        int n = 1;
        for (const Part& p : c.parts) {
            const std::string s = "QMP Partition " + std::to_string(n++);
            host.setValue(s + " Start", p.start);
            host.setValue(s + " End", p.end);
            host.setValue(s + " Length", p.length);
        }
        for (UL b = 0; b < 64; ++b) host.select(1, b, true);
        SchemeHarness& hh = harness();
        ASSERT_TRUE(hh.build(0x10B));
        std::set<UL> off;
        for (UL b = 0; b < 64; ++b)
            if (!host.selected(1, b)) off.insert(b);
        EXPECT_EQ(off, c.deselected);
        EXPECT_FALSE(host.uncommittedSets());
    }
}

TEST_F(Kelmo, PartitionsNotContiguousRaise40) {
    setParts(host, {{0, 9, 5}, {12, 20, 4}});
    SchemeHarness& hh = harness();
    EXPECT_FALSE(hh.build(0x10B));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 40u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Skip_Kelmo");
    EXPECT_TRUE(host.logContains("BBMgr_Skip_Kelmo::Initialize===> Partition table check failed!"));
    EXPECT_TRUE(host.logContains("Partition 1 start 12 not contiguous with Parition 0 end 9\n"));
}

TEST_F(Kelmo, NoHostMemoryRaises553) {
    setParts(host, {{0, 9, 5}});
    SchemeHarness& hh = harness();
    host.failAllocAt(3);
    EXPECT_FALSE(hh.build(0x10B));
    EXPECT_EQ(host.errors().back().code, 553u);
    hh.destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// A partition that ends within a socket's bad-block count of the last block:
// that socket's End translates past the device. The header spans to the
// device's end there, and no socket fails (neither that one nor the others).
TEST_F(Kelmo, AnEndPushedPastTheDeviceSpansToItsEndOnThatSocket) {
    setParts(host, {{0, 99, 50}, {100, 4095, 1000}});
    SchemeHarness& hh = harness(partGeometry());
    ASSERT_TRUE(hh.build(0x10B));
    hh.bad[1] = {200, 300, 400};
    hh.bad[3] = {50};
    ASSERT_EQ(hh.powerUp(), 0) << (host.errors().empty() ? "" : host.errors().back().message);
    EXPECT_TRUE(host.verdicts().empty());
    const UL bs = 64 * 4096;
    blk0::Window w(hh.geo, 0);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const auto p = blk0::pageFor(*hh.scheme(), hh.geo, w, 0, 0, s);
        ASSERT_EQ(p.size(), 4320u);
        // Entry 0: blocks 0 to 99 (to 100 where block 50 is bad).
        const UL end0 = s == 3 ? 100 : 99;
        EXPECT_EQ(le32(p, 8), 0u);
        EXPECT_EQ(le32(p, 16), (end0 + 1) * bs);
        // Entry 1: from there to the device's last block, 4095, on every socket.
        EXPECT_EQ(le32(p, 36), (end0 + 1) * bs);
        EXPECT_EQ(le32(p, 40), 1000u * bs);
        EXPECT_EQ(le32(p, 44), (4095 - end0) * bs);
        // The unused entries start at the device's end and span nothing.
        EXPECT_EQ(le32(p, 64), 4096u * bs);
        EXPECT_EQ(le32(p, 72), 0u);
    }
}

// Partition settings outside the part are refused before any block is
// deselected; a Start of 4000000000 once walked the gap below it block by
// block and then crashed.
TEST_F(Kelmo, PartitionSettingsOutsideThePartAreRefusedBeforeAnyWalk) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        const char* message;
    };
    const Case cases[] = {
        {"Start far beyond the device",
         {{4000000000u, 4000000100u, 10}},
         "Partition 0 start 4000000000 lies outside the device (64 blocks)."},
        {"Start at the device's end",
         {{0, 63, 10}, {64, 70, 2}},
         "Partition 1 start 64 lies outside the device (64 blocks)."},
        {"End at the device's end", {{0, 64, 10}}, "Partition 0 end 64 lies outside the device (64 blocks)."},
        {"image area beyond the device", {{60, 63, 5}}, "Partition 0 length 5 reaches beyond the device (64 blocks)."},
        {"a Length that wraps Start + Length",
         {{10, 20, 0xFFFFFFF8u}},
         "Partition 0 length 4294967288 reaches beyond the device (64 blocks)."},
        // Contiguous with the next (Start 10 = End + 1) yet reaching back over it.
        {"End before Start", {{0, 10, 8}, {11, 9, 2}, {10, 20, 5}}, "Partition 1 end 9 lies before its start 11."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearSettings();
        setParts(host, c.parts);
        for (UL b = 0; b < 64; ++b) host.select(1, b, true);
        const u32 commits = host.commits();
        SchemeHarness& hh = harness();
        EXPECT_FALSE(hh.build(0x10B));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Skip_Kelmo");
        EXPECT_EQ(host.errors().back().message, c.message);
        EXPECT_EQ(host.commits(), commits);
        EXPECT_FALSE(host.uncommittedSets());
        for (UL b = 0; b < 64; ++b) ASSERT_TRUE(host.selected(1, b)) << b;
    }
    // Up to the last block is inside the part.
    host.clearSettings();
    setParts(host, {{0, 63, 64}});
    EXPECT_TRUE(harness().build(0x10B));
}
