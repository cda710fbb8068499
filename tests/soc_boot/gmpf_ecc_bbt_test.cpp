// The "Generic MPF NFC BBT ECC" schemes of the Xilinx (0x121) and MPC8313
// (0x123) NAND controllers through the scheme harness: settings, the table
// partition's placement, the "Bbt0"/"1tbB" pages byte for byte against an
// independent builder, the read-back that accepts nothing, the traces.
#include <algorithm>
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "GmpfEccBbtRows.h"
#include "soc_boot/QmpTableFrame.h"

using namespace testkit;
using gmpfbbt::kMpc8313;
using gmpfbbt::kXilinx;
using mpftest::Part;
using mpftest::setParts;

namespace {

// Plays two parts: in a Part it means an unset Start or End, and in a test row's tableAt it means
// the table is not moved.
constexpr UL kNone = 0xFFFFFFFFu;

// Order matters in the tests built on this fixture: settings go to the host first, then built()
// makes the scheme, then the bad blocks are put in hh.bad, and only then powerUp() works out the
// maps that at() reads. Socket indexes count from 0 here, while the log counts down from 4, so
// index 0 is logged as 4, index 1 as 3 and index 2 as 2.
class GmpfEccBbt : public SchemeFixture {
protected:
    // maxBadBlks is set to 20 so that the largest bad block set used here, 11 blocks on one
    // socket, stays below it and the partition rules decide the outcome.
    static Geometry geo(UL id, UL blocks = 256, UC width = 8) {
        Geometry g = gmpfbbt::tableGeometry(id, blocks, width);
        g.maxBadBlks = 20;
        return g;
    }
    // The settings must be on the host before hh.build(), because initialization reads them. A
    // failed build is reported with EXPECT, since gtest's ASSERT macros cannot be used in a
    // function that returns a value, so the caller still gets the harness back.
    SchemeHarness& built(UL id, const std::vector<Part>& parts, UL bbt, const Geometry& g) {
        setParts(host, parts);
        host.setValue("BBT Enabled", bbt);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << lastError();
        return hh;
    }
    // Takes the Xilinx scheme with 256 blocks and "BBT Enabled" 0, the setting under which the
    // scheme generates the table pages itself.
    SchemeHarness& built(const std::vector<Part>& parts, UL bbt = 0) {
        return built(kXilinx, parts, bbt, geo(kXilinx));
    }
    // An unchecked downcast of the harness's current scheme, so it may be called only after a
    // built() that succeeded.
    QmpTableFrame& scheme() { return *static_cast<QmpTableFrame*>(h->scheme()); }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    // Physical block of a logical block on one socket. The result of translate() is dereferenced
    // unchecked, so the block must lie below the device's block count; for 256 on a 256-block part
    // there is nothing to dereference.
    UL at(UL block, int s) { return (*h->translate(block))[size_t(s)]; }
    // Compares whole lines, so padding, trailing spaces and newlines in the expected text all
    // count. host.logContains() is the looser test, used where only a fragment is fixed.
    bool logged(const std::string& line) const {
        const auto& log = host.eventLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    static const PageSource* page0(const Layout& L, int s, UL logical) { return mpftest::page0(L, s, logical); }
    // The length is passed rather than measured, so the bytes after the letters, such as the
    // version 0x01, are included and the literal's terminator is not.
    static std::vector<u8> bytesOf(const char* s, size_t n) { return {s, s + n}; }
};

// Each entry is Start, End, Length. The first partition selects 50 of its 100 blocks; the second
// ends at 255, the last block of the default geometry, so it can hold the table, and its Length 4
// selects 252 to 255.
const std::vector<Part> kTwoParts = {{0, 99, 50}, {200, 255, 4}};

}  // namespace

TEST_F(GmpfEccBbt, RegisteredUnderOneDisplayNameWithTheirOwnIdsAndFiles) {
    struct {
        UL id;
        const char* file;
    } rows[] = {{kXilinx, "..\\BBMgr_GMPF_Xilinx_ECC_BBT"}, {kMpc8313, "..\\BBMgr_GMPF_MPC8313_ECC_BBT"}};
    // The display name is the same for both ids, so only the file name tells them apart; it is
    // also the file that their errors carry.
    for (const auto& r : rows) {
        BadBlockMgr::BBQueryFunc q = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(r.id), &q));
        void* a = nullptr;
        ASSERT_TRUE(q(BadBlockMgr::BBQ_NAME, &a));
        EXPECT_STREQ(static_cast<const char*>(a), "Generic MPF NFC BBT ECC");
        ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &a));
        EXPECT_STREQ(static_cast<const char*>(a), r.file);
    }
}

// The reference codes agree with the worked values of both packings.
TEST_F(GmpfEccBbt, ReferenceCodesMatchTheWorkedValues) {
    // The codes are inverted parities, so an all-zero chunk gives FF FF FF. The lowest bit (byte
    // 0, 0x01) and the highest (byte 511, 0x80) flip opposite halves of every parity pair, which
    // makes their codes complements: FF 0F 00 against 00 F0 FF, and AA AA AA against 55 55 55.
    struct Case {
        std::vector<std::pair<size_t, u8>> bytes;
        std::vector<u8> xil, mpc;
    } cases[] = {
        {{}, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
        {{{0, 0x01}}, {0xFF, 0x0F, 0x00}, {0xAA, 0xAA, 0xAA}},
        {{{511, 0x80}}, {0x00, 0xF0, 0xFF}, {0x55, 0x55, 0x55}},
        {{{0, 'a'}, {1, 'b'}, {2, 'c'}}, {0xF4, 0x4F, 0xFF}, {0xFC, 0xFF, 0xC3}},
    };
    for (const Case& c : cases) {
        std::vector<u8> chunk(512, 0);
        for (auto [i, v] : c.bytes) chunk[i] = v;
        EXPECT_EQ(gmpfbbt::refCode(kXilinx, chunk.data()), c.xil);
        EXPECT_EQ(gmpfbbt::refCode(kMpc8313, chunk.data()), c.mpc);
    }
    // Each parity covers an even number of bits, so 512 bytes of 0xFF code the same as 512 zero
    // bytes. An erased chunk with an erased code is therefore consistent.
    const std::vector<u8> erased(512, 0xFF);
    EXPECT_EQ(gmpfbbt::refCode(kXilinx, erased.data()), std::vector<u8>(3, 0xFF));
    EXPECT_EQ(gmpfbbt::refCode(kMpc8313, erased.data()), std::vector<u8>(3, 0xFF));
}

TEST_F(GmpfEccBbt, SettingsAndGeometriesRefusedAtInitialize) {
    // Rows come in pairs around a limit where there is one. The block limits follow from two bits
    // per block, four blocks to a byte: 8224 blocks fill 2056 bytes, right up to the Xilinx
    // signature at byte 2056, and 2072 blocks fill 518 bytes, right up to the MPC8313 code at byte
    // 518. One block more would run into those fields.
    struct Case {
        const char* what;
        UL id;
        std::vector<Part> parts;
        UL bbt;
        Geometry g;
        const char* message;  // nullptr: accepted
        // Runs after the row's partitions and "BBT Enabled" are written, so it can remove or add
        // to them before the scheme is built.
        std::function<void(sim::Host&)> more = {};
    } cases[] = {
        {"used after unused", kXilinx, {{kNone, kNone, 0}, {10, 20, 5}}, 1, geo(kXilinx), "Partition overlap."},
        {"overlap", kXilinx, {{0, 20, 5}, {20, 30, 5}}, 1, geo(kXilinx), "Partition overlap."},
        {"End at the device's block count",
         kXilinx,
         {{0, 256, 5}},
         1,
         geo(kXilinx),
         "Partition End Address exceeds device size."},
        {"End the last block", kXilinx, {{0, 255, 5}}, 1, geo(kXilinx), nullptr},
        {"End before Start", kXilinx, {{30, 20, 0}}, 1, geo(kXilinx), "Partition Start address exceeds end address."},
        {"Length above Size", kMpc8313, {{0, 9, 11}}, 1, geo(kMpc8313), "Partition length exceeds partition size."},
        {"a partition setting missing",
         kXilinx,
         {{0, 9, 1}},
         1,
         geo(kXilinx),
         "Missing parameter: QMP Partition 7 Length",
         [](sim::Host& h) { h.removeSetting("QMP Partition 7 Length"); }},
        {"BBT Enabled missing",
         kXilinx,
         {{0, 9, 1}},
         1,
         geo(kXilinx),
         "Missing parameter: BBT Enabled",
         [](sim::Host& h) { h.removeSetting("BBT Enabled"); }},
        {"BBT Enabled 2", kMpc8313, {{0, 9, 1}}, 2, geo(kMpc8313), "BBT Enabled is 2; it must be 0 or 1."},
        {"mark offset 63",
         kXilinx,
         {{0, 9, 1}},
         1,
         geo(kXilinx),
         "Bad Block Marker Offset 63 lies outside the mark descriptor (64 entries).",
         [](sim::Host& h) {
             // The descriptor has 64 entries, but the last one, index 63, holds a fixed 15, so an
             // offset of 63 would overwrite it and is refused.
             h.setValue("Special BB Mark Valid", 1);
             h.setValue("Bad Block Marker Offset", 63);
         }},
        {"mark offset 62",
         kXilinx,
         {{0, 9, 1}},
         1,
         geo(kXilinx),
         nullptr,
         [](sim::Host& h) {
             // 62 is the highest offset that leaves the closing entry at index 63 alone.
             h.setValue("Special BB Mark Valid", 1);
             h.setValue("Bad Block Marker Offset", 62);
         }},
        // The table page of "BBT Enabled" 0 fits one geometry each.
        {"Xilinx, 8224 blocks", kXilinx, {{0, 8223, 5}}, 0, geo(kXilinx, 8224), nullptr},
        {"Xilinx, 8225 blocks",
         kXilinx,
         {{0, 8224, 5}},
         0,
         geo(kXilinx, 8225),
         "BBT Enabled 0 needs 2048 + 64-byte pages and at most 8224 blocks: the table page does not fit this part."},
        {"Xilinx, 512 + 16",
         kXilinx,
         {{0, 63, 5}},
         0,
         geo(kMpc8313, 64),
         "BBT Enabled 0 needs 2048 + 64-byte pages and at most 8224 blocks: the table page does not fit this part."},
        {"Xilinx, this part",
         kXilinx,
         {{0, 4095, 5}},
         0,
         partGeometry(),
         "BBT Enabled 0 needs 2048 + 64-byte pages and at most 8224 blocks: the table page does not fit this part."},
        {"Xilinx x16, 2048 + 64", kXilinx, {{0, 63, 5}}, 0, geo(kXilinx, 64, 16), nullptr},
        {"MPC8313, 2072 blocks", kMpc8313, {{0, 2071, 5}}, 0, geo(kMpc8313, 2072), nullptr},
        {"MPC8313, 2073 blocks",
         kMpc8313,
         {{0, 2072, 5}},
         0,
         geo(kMpc8313, 2073),
         "BBT Enabled 0 needs 512 + 16-byte pages and at most 2072 blocks: the table page does not fit this part."},
        {"MPC8313, 2048 + 64",
         kMpc8313,
         {{0, 63, 5}},
         0,
         geo(kXilinx, 64),
         "BBT Enabled 0 needs 512 + 16-byte pages and at most 2072 blocks: the table page does not fit this part."},
        {"MPC8313, this part",
         kMpc8313,
         {{0, 4095, 5}},
         0,
         partGeometry(),
         "BBT Enabled 0 needs 512 + 16-byte pages and at most 2072 blocks: the table page does not fit this part."},
        {"MPC8313 x16, 512 + 16", kMpc8313, {{0, 63, 5}}, 0, geo(kMpc8313, 64, 16), nullptr},
        // "BBT Enabled" 0: the table at logical D - 1 goes where it is read back, and is selected.
        {"table partition ending below D - 1",
         kXilinx,
         {{0, 9, 6}, {200, 203, 2}},
         0,
         geo(kXilinx),
         "The table partition (partition 1) ends at block 203; it must end at the last block, 255."},
        {"table partition ending below D - 1",
         kMpc8313,
         {{0, 9, 6}, {200, 250, 4}},
         0,
         geo(kMpc8313),
         "The table partition (partition 1) ends at block 250; it must end at the last block, 255."},
        {"table partition selecting nothing",
         kXilinx,
         {{0, 9, 6}, {250, 255, 0}},
         0,
         geo(kXilinx),
         "The table partition (partition 1) selects no block; the table needs block 255."},
        {"table partition of one block at D - 1", kXilinx, {{0, 9, 6}, {254, 255, 1}}, 0, geo(kXilinx), nullptr},
        {"a Length past the device with End unset",
         kXilinx,
         {{200, kNone, 100}},
         1,
         geo(kXilinx),
         "Image area of partition 0 reaches beyond the device."},
        {"this part without a table", kXilinx, {{0, 4095, 5}}, 1, partGeometry(), nullptr},
        {"this part without a table", kMpc8313, {{0, 4095, 5}}, 1, partGeometry(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one host. Without this, a mark offset set by one row would carry over
        // into the next.
        host.clearSettings();
        setParts(host, c.parts);
        host.setValue("BBT Enabled", c.bbt);
        if (c.more) c.more(host);
        SchemeHarness& hh = harness(c.g);
        if (!c.message) {
            EXPECT_TRUE(hh.build(c.id)) << lastError();
            continue;
        }
        EXPECT_FALSE(hh.build(c.id));
        // Must be an ASSERT: back() on an empty list is undefined.
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        EXPECT_EQ(host.errors().back().file,
                  c.id == kXilinx ? "..\\BBMgr_GMPF_Xilinx_ECC_BBT" : "..\\BBMgr_GMPF_MPC8313_ECC_BBT");
    }
}

// "BBT Enabled" 0: the table, its mirror and the partition's other selected
// blocks take the partition's good blocks from End down, never a bad one.
TEST_F(GmpfEccBbt, TablePartitionBlocksTakeItsGoodBlocksFromEndDown) {
    // Blocks are handed out from logical 255 downwards. With 255 bad, logical 255 takes 254, 254
    // takes 253, 253 takes 252 and 252 takes 251. With Length 2 only 255 and 254 are selected, so
    // logical 253 keeps its own number even though 254 was moved there.
    struct Case {
        const char* what;
        std::vector<Part> parts;
        std::set<UL> bad;                     // socket index 0
        std::vector<std::pair<UL, UL>> maps;  // logical -> physical on socket index 0
        UL tableAt;                           // the moved table's line, kNone when it stays
        bool fails = false;
        // Count expected in the log line and in the verdict's address. In these rows it equals the
        // partition's bad blocks: 3 of the 6 blocks 250 to 255 leave three good ones for a Length
        // of 4, and the one-block partition fails with 0 because the table and its mirror need two
        // blocks.
        UL failCount = 0;
    } cases[] = {
        {"good top blocks", kTwoParts, {}, {{255, 255}, {254, 254}, {253, 253}, {252, 252}}, kNone},
        {"D - 1 bad", kTwoParts, {255}, {{255, 254}, {254, 253}, {253, 252}, {252, 251}}, 254},
        {"D - 2 bad", kTwoParts, {254}, {{255, 255}, {254, 253}, {253, 252}, {252, 251}}, kNone},
        {"End and End - 1 bad", kTwoParts, {254, 255}, {{255, 253}, {254, 252}, {253, 251}, {252, 250}}, 253},
        {"Length 2", {{0, 99, 50}, {200, 255, 2}}, {255}, {{255, 254}, {254, 253}, {253, 253}}, 254},
        {"Length 4, bad blocks below", kTwoParts, {250, 251}, {{255, 255}, {254, 254}, {253, 253}, {252, 252}}, kNone},
        {"too few good blocks",
         {{0, 99, 50}, {250, 255, 4}},
         {253, 254, 255},
         {{255, 252}, {254, 251}, {253, 250}},
         252,
         true,
         3},
        {"one-block table partition", {{0, 99, 50}, {255, 255, 1}}, {}, {}, kNone, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and the verdicts pile up on the shared host, so a line left by an earlier row
        // could satisfy this row's checks or break its negative ones.
        host.clearEventLog();
        host.clearVerdicts();
        SchemeHarness& hh = built(c.parts);
        hh.bad[0] = c.bad;
        // Returns 0 in the failing rows too: running out of blocks takes out one socket, not the
        // whole power-up, and shows in the log and the verdicts.
        ASSERT_EQ(hh.powerUp(), 0);
        for (auto [l, q] : c.maps) EXPECT_EQ(at(l, 0), q) << "logical " << l;
        // The other sockets' maps are their own.
        for (UL b : {0u, 49u}) EXPECT_EQ(at(b, 1), b);
        if (c.parts.back().end == 255) {
            for (UL b : {252u, 253u, 254u, 255u}) EXPECT_EQ(at(b, 1), b);
        }
        if (c.tableAt != kNone)
            EXPECT_TRUE(logged("Mapped socket: 4  BB/PP-table blocks to: " + std::to_string(c.tableAt) + " "));
        else EXPECT_FALSE(host.logContains("Mapped socket:"));
        if (!c.fails) {
            EXPECT_EQ(hh.failedMask(), 0);
            continue;
        }
        EXPECT_TRUE(logged("Too many bad (" + std::to_string(c.failCount) + ") blocks in partition 1 on DUT4"));
        bool verdict = false;
        // Mask bit 0 is socket index 0, the only socket with bad blocks here. The other fields
        // must match in the same verdict, not spread over several.
        for (const auto& v : host.verdicts())
            verdict |= (v.mask & 1) && v.op == AlgorithmTypes::READ && v.address == c.failCount && v.value == 0x4444;
        EXPECT_TRUE(verdict);
    }
}

TEST_F(GmpfEccBbt, PartitionsSelectionMapsAndTraces) {
    // The first partition spans 100 blocks and selects 90, logical 10 to 99, which leaves a
    // reserve of 10 blocks, 100 to 109, to absorb bad ones.
    SchemeHarness& hh = built({{10, 109, 90}, {200, 255, 4}});
    // Only the image areas and the table partition's last four blocks are selected.
    for (UL b = 0; b < 256; ++b) EXPECT_EQ(host.selected(1, b), (b >= 10 && b < 100) || b >= 252) << b;
    // Two of these lie in partition 0 and 150 lies in no partition, so the printout below counts 2
    // bad blocks for partition 0 and 0 for partition 1.
    hh.bad[0] = {10, 11, 150};
    for (UL b = 20; b < 30; ++b) hh.bad[1].insert(b);  // the whole reserve
    for (UL b = 20; b < 31; ++b) hh.bad[2].insert(b);  // one more
    // Still 0 although socket index 2 runs out of blocks, because the other sockets carry on.
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(at(10, 0), 12u);  // consecutive bad blocks skipped
    EXPECT_EQ(at(11, 0), 13u);
    EXPECT_EQ(at(150, 0), 150u);  // outside every partition: itself
    // Ten bad blocks shift logical 99 by ten, to the very last block of the partition, so this
    // socket still passes.
    EXPECT_EQ(at(99, 1), 109u);
    EXPECT_EQ(at(99, 2), 110u);  // past End: never programmed
    EXPECT_EQ(at(11, 3), 11u);
    // Only bit 2 is set: socket index 2, logged as DUT2.
    EXPECT_EQ(hh.failedMask(), 0x4);
    EXPECT_TRUE(logged("Not enough blocks in partition 0 on DUT2 \n"));
    EXPECT_TRUE(logged("Skt P StartB EndB Size BB"));
    EXPECT_TRUE(logged("  4 0   10  109   90    2"));
    EXPECT_TRUE(logged("  4 1  200  255    4    0"));
    EXPECT_TRUE(logged("  3 0   10  109   90   10"));
    EXPECT_FALSE(host.logContains("  2 0 "));  // failed before the printout: out of the job
    // Bad blocks are listed with the block that replaces them; 150 has no replacement, as no
    // partition uses it.
    EXPECT_TRUE(logged("SKT:4, Blocks mapped 10 --> 12"));
    EXPECT_TRUE(logged("SKT:4, Blocks mapped 150 --> Not used"));
    // The translation's range, the pre-program block.
    EXPECT_TRUE(hh.translate(255));
    // 256 is the first block past the device; it gives a null result and error 552 instead of a
    // map entry.
    EXPECT_FALSE(hh.translate(256));
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "Wrong Block # Passed In");
    UL phys[4] = {};
    // The count is 0, yet asking for any index, 7 here, answers with the table's logical block 255
    // and fills in its physical block per socket.
    EXPECT_EQ(scheme().GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(scheme().GetPreProgBlock(7, phys), 255);
    EXPECT_EQ(phys[0], 255u);
    EXPECT_TRUE(logged("PreProgram (BB-table) Block # 255 "));
}

TEST_F(GmpfEccBbt, NoUsedPartitionLeavesEveryBlockDeselectedAndInPlace) {
    SchemeHarness& hh = built({}, 1);
    // Block 5 is bad but still maps to itself below: replacement happens only inside a partition.
    hh.bad[0] = {5};
    ASSERT_EQ(hh.powerUp(), 0);
    for (UL b = 0; b < 256; ++b) {
        EXPECT_FALSE(host.selected(1, b));
        EXPECT_EQ(at(b, 0), b);
    }
}

TEST_F(GmpfEccBbt, BadBlocksReadNotifyPassesTheBaseResultOn) {
    SchemeHarness& hh = built(kTwoParts);
    for (auto& b : hh.bad) b = {0};  // every socket fails the base check: no socket is left
    // The partition printout must be absent as well, which shows that the scheme's own mapping
    // does not run once the base step has ended the job.
    EXPECT_EQ(hh.powerUp(), 1);
    EXPECT_FALSE(host.logContains("Skt P StartB EndB Size BB"));
}

TEST_F(GmpfEccBbt, MarkDescriptorByGeometry) {
    // "checked" lists the descriptor entries that must hold "code"; the other entries below 63
    // must be 0. On x8 the page size picks the entry, 0 for the large page and 5 for the small
    // one, while on x16 the small page uses both.
    struct Case {
        UL id;
        UC width;
        std::vector<UL> checked;
        US code;
    } cases[] = {
        {kXilinx, 8, {0}, 3},
        {kMpc8313, 8, {5}, 3},
        {kXilinx, 16, {0}, 1},
        {kMpc8313, 16, {0, 5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " x" + std::to_string(c.width));
        built(c.id, kTwoParts, 1, geo(c.id, 256, c.width));
        ASSERT_EQ(scheme().HasSpecialBBmark(), 1);
        const US* d = scheme().GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        for (UL i = 0; i < 63; ++i)
            EXPECT_EQ(d[i], std::count(c.checked.begin(), c.checked.end(), i) ? c.code : 0) << i;
        EXPECT_EQ(d[63], 15);
    }
}

// Page 0 of both table blocks per socket: entries from the socket's own bad
// blocks, the signature and the codes where the scheme's layout puts them.
TEST_F(GmpfEccBbt, TablePagesByteForByte) {
    // Socket index 2 has no bad block on purpose, so that its page can be written out in full
    // below. Block 201 lies in the table partition but below the blocks the table needs, so it
    // moves nothing.
    const BadSets bad{{{4, 7}, {5}, {}, {9, 130, 201}}};
    for (UL id : {kXilinx, kMpc8313})
        for (UC width : {UC(8), UC(16)}) {
            SCOPED_TRACE(std::to_string(id) + " x" + std::to_string(width));
            SchemeHarness& hh = built(id, kTwoParts, 0, geo(id, 256, width));
            hh.bad = bad;
            ASSERT_EQ(hh.powerUp(), 0);
            const Layout L = hh.program();
            ASSERT_TRUE(L.errors.empty()) << L.errors.front();
            for (int s = 0; s < 4; ++s) {
                for (bool mirror : {false, true}) {
                    // The table is at logical 255 and its mirror one block below, at 254.
                    const PageSource* p = page0(L, s, mirror ? 254 : 255);
                    ASSERT_TRUE(p && p->kind == PageSource::Generated);
                    EXPECT_EQ(p->bytes, gmpfbbt::refTablePage(id, hh.geo, bad[size_t(s)], mirror)) << s;
                }
                // Pages 1 and up of the table blocks are image data.
                const auto t = L.translation.at(255);
                // The layout is keyed by physical block, so logical 255 is first translated for
                // this socket.
                const auto& w = L.phys[size_t(s)].at(t[size_t(s)]).front();
                EXPECT_EQ(w.pages[1].kind, PageSource::Image);
            }
            // Hand-worked fields of socket index 1 (block 5 bad) and socket index 2 (none).
            const std::vector<u8>& one = page0(L, 1, 255)->bytes;
            const std::vector<u8>& none = page0(L, 2, 255)->bytes;
            const std::vector<u8>& mirror = page0(L, 2, 254)->bytes;
            // In the spare area, the Xilinx signature starts at byte 8 and its codes at byte 52,
            // where four chunks of 3 bytes end exactly at 2112. For the MPC8313 they start at
            // bytes 11 and 6, and the signature with its version ends exactly at 528.
            const size_t sig = id == kXilinx ? 2056 : 523, ecc = id == kXilinx ? 2100 : 518;
            if (width == 8) {
                // Block 5 is entry 1 of byte 5 / 4 = 1, so bits 2 and 3 are cleared: 0xF3. For
                // blocks 4 and 7, entries 0 and 3 of the same byte, bits 0, 1, 6 and 7 are
                // cleared: 0x3C.
                EXPECT_EQ(one[1], 0xF3);
                EXPECT_EQ(page0(L, 0, 255)->bytes[1], 0x3C);
                EXPECT_EQ(std::vector<u8>(none.begin() + long(sig), none.begin() + long(sig) + 5),
                          bytesOf("Bbt0\x01", 5));
                EXPECT_EQ(std::vector<u8>(mirror.begin() + long(sig), mirror.begin() + long(sig) + 5),
                          bytesOf("1tbB\x01", 5));
            } else {
                EXPECT_EQ(one[0], 0xF3);  // byte 1 swapped into byte 0
                // Only the Xilinx signature starts at an even offset, so its swapped pairs stay
                // within the field: "Bb" turns into "bB", "t0" into "0t", and the version trades
                // places with the 0xFF after it. At the odd offset 523 the letters cross the
                // field's edge, which the whole-page comparison below covers.
                if (id == kXilinx) {
                    EXPECT_EQ(std::vector<u8>(none.begin() + 2056, none.begin() + 2062), bytesOf("bB0t\xFF\x01", 6));
                }
            }
            // No bad block: all 0xFF but the signature and version (the chunks
            // code erased bytes: FF FF FF).
            std::vector<u8> want(hh.geo.pageBytes(), 0xFF);
            for (size_t k = 0; k < 5; ++k) want[sig + k] = u8("Bbt0\x01"[k]);
            if (width == 16)
                for (size_t i = 0; i + 1 < want.size(); i += 2) std::swap(want[i], want[i + 1]);
            EXPECT_EQ(none, want);
            // Socket index 1's first chunk codes its entries.
            std::vector<u8> chunk0(one.begin(), one.begin() + 512);
            // The chunk is taken as stored and the code is read without swapping. On x16 the code
            // thus covers the bytes after the swap and is not swapped itself.
            EXPECT_EQ(std::vector<u8>(one.begin() + long(ecc), one.begin() + long(ecc) + 3),
                      gmpfbbt::refCode(id, chunk0.data()));
        }
}

// The same bad blocks give the two layouts the same entries.
TEST_F(GmpfEccBbt, TheTwoLayoutsDifferOnlyInTheirFields) {
    const std::set<UL> bad = {4, 7, 9, 130, 201};
    const std::vector<u8> x = gmpfbbt::refTablePage(kXilinx, geo(kXilinx), bad, false);
    for (UL id : {kXilinx, kMpc8313}) {
        SchemeHarness& hh = built(id, kTwoParts, 0, geo(id));
        hh.bad[0] = bad;
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        const std::vector<u8>& p = page0(L, 0, 255)->bytes;
        // Only the 512 bytes common to both data areas are compared, since the MPC8313 spare area
        // begins right after them. The 256 entries need just 64 bytes, and block 201 sits in byte
        // 50.
        EXPECT_TRUE(std::equal(p.begin(), p.begin() + 512, x.begin()));
    }
}

TEST_F(GmpfEccBbt, WithATableBitTheTableBlocksHoldImageData) {
    for (UL id : {kXilinx, kMpc8313}) {
        host.clearEventLog();
        // A Length of 56 selects the whole partition, 200 to 255, with no reserve, so image data
        // runs to the last block.
        SchemeHarness& hh = built(id, {{0, 99, 50}, {200, 255, 56}}, 1, geo(id));  // every block to 255 selected
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        for (int s = 0; s < 4; ++s)
            for (UL b : {254u, 255u}) {
                const PageSource* p = page0(L, s, b);
                ASSERT_TRUE(p);
                EXPECT_EQ(p->kind, PageSource::Image);
            }
        EXPECT_TRUE(logged("PageDataGet Blk:255 P:0 S:" + std::to_string(hh.geo.pageBytes()) + " BBT-enabled? 1"));
        EXPECT_FALSE(host.logContains("ecc-tbl0Check"));
    }
}

TEST_F(GmpfEccBbt, DebugLevelsDecideTheTableLines) {
    for (UL level : {0u, 1u, 2u}) {
        SCOPED_TRACE(level);
        host.clearEventLog();
        // Set before built(), so that initialization already sees the level.
        host.setValue("Debug Messages in Eventlog", level);
        SchemeHarness& hh = built(kTwoParts);
        hh.bad[1] = {5};
        ASSERT_EQ(hh.powerUp(), 0);
        hh.program();
        EXPECT_TRUE(logged("PageDataGet Blk:255 P:0 S:2112 BBT-enabled? 0"));
        EXPECT_TRUE(host.logContains("BBMgr_GMPF_Xilinx_ECC_BBT was built on "));
        EXPECT_TRUE(host.logContains("    Bbt-P?:0 dbg:" + std::to_string(level)));
        // Comparing two bools checks both directions: the line must be there at level 2 and must
        // be missing at 0 and 1. Block 5 gives location 1 and data f3, the entry byte of the table
        // page, and the socket with index 1 is logged as Dut 3.
        EXPECT_EQ(logged("Dut: 3 Tbl:1: Adding B.Blk#    5 loc:   1 dat:f3  1"), level > 1);
        EXPECT_EQ(logged("Dut: 3 Tbl:2: Adding B.Blk#    5 loc:   1 dat:f3  1"), level > 1);
        EXPECT_EQ(logged("ecc-tbl0Check FF FF FF FF   FF FF FF"), level != 0);
        EXPECT_EQ(logged("Added BB-TABLE in image.bin 255 0 ff ff"), level != 0);
    }
}

// The read-back accepts no table: a re-programmed part is a fresh one to the
// fall-back scan, or fails with detection 1.
TEST_F(GmpfEccBbt, ReprogrammedPartsAreNotRecognised) {
    const BadSets original{{{5, 201}, {}, {130}, {7}}};
    for (UL id : {kXilinx, kMpc8313}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = built(id, kTwoParts, 0, geo(id));
        // Keeps the programmed contents for the following power-ups, which must find a table on
        // the part and still not accept it.
        hh.keepParts = true;
        hh.bad = original;
        ASSERT_EQ(hh.powerUp(), 0);
        hh.program();
        EXPECT_EQ(hh.partPage(0, 255, 0), gmpfbbt::refTablePage(id, hh.geo, original[0], false));
        hh.detection = 2;
        ASSERT_EQ(hh.powerUp(), 0);
        // A single query in the whole power-up. Its 252 is the lowest selected block of the table
        // partition, 255 - 4 + 1.
        const std::vector<std::array<int, 3>> asked{{0, 252, 0}};
        EXPECT_EQ(hh.tableQueries, asked);
        EXPECT_EQ(hh.listedBad(), original);  // from the factory marks
        EXPECT_EQ(hh.failedMask(), 0);
        std::vector<UC> info(256);
        EXPECT_EQ(scheme().BB_GetBadBlockInfo(info.data()), 0);
        hh.detection = 1;
        // The return value is 0 here, just as after a good power-up, so the BB_SCAN verdict on
        // every socket is what shows the failure.
        EXPECT_FALSE(hh.powerUp());
        for (int s = 0; s < 4; ++s) {
            const auto v = host.socketVerdict(s);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->op, AlgorithmTypes::BB_SCAN);
        }
        // The failed power-up took all four sockets out of the job; they must be active again
        // before the next id is built.
        SchemeHarness::setActive(0xF);
        host.clearVerdicts();
    }
}

TEST_F(GmpfEccBbt, FlexmemcpyCopiesByWidth) {
    built(kTwoParts, 1);
    std::vector<UC> src = {0x12, 0x34, 0x56, 0x78}, dst(4, 0);
    // The count is in 16-bit words. At width 16, two words copy all four bytes; at width 8, just
    // the second byte of each word is kept, so 12 34 56 78 becomes 34 78.
    scheme().Flexmemcpy(dst.data(), src.data(), 2, 16);
    EXPECT_EQ(dst, src);
    // Zeroed again so that the two trailing zeros below prove that nothing was written past the
    // second byte.
    dst.assign(4, 0);
    scheme().Flexmemcpy(dst.data(), src.data(), 2, 8);
    EXPECT_EQ(dst, (std::vector<UC>{0x34, 0x78, 0, 0}));
    EXPECT_FALSE(host.callVoid([&] { scheme().Flexmemcpy(dst.data(), src.data(), 2, 32); }));
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Flexmemcpy Error\n");
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_GMPF_Xilinx_ECC_BBT");
}

// Every host allocation of Initialize that fails stops it with 553; nothing is
// left with the host once the scheme is gone. The mark descriptor's failure
// raises too: the device algorithm's mark scan reads the descriptor it is given.
TEST_F(GmpfEccBbt, FailedAllocationsRaiseAndLeaveNothingBehind) {
    std::vector<std::string> messages;
    // Fails the first allocation, then the second and so on, until a build succeeds because k is
    // past the last one. Each failure adds one message, so messages[k - 1] belongs to allocation
    // k.
    for (u64 k = 1; k < 40; ++k) {
        SCOPED_TRACE(k);
        setParts(host, kTwoParts);
        host.setValue("BBT Enabled", 0);
        SchemeHarness& hh = harness(geo(kXilinx));
        host.failAllocAt(k);
        const bool ok = hh.build(kXilinx);
        // Disarmed before the checks and destroy(), so that no later allocation can be hit.
        host.failAllocAt(0);
        if (!ok) {
            ASSERT_FALSE(host.errors().empty());
            EXPECT_EQ(host.errors().back().code, 553u);
            messages.push_back(host.errors().back().message);
        }
        // The scheme must be gone before the count, as after a successful build it still holds its
        // tables and maps.
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
        if (ok) break;
    }
    // Four table pages, the information array and four maps, then the descriptor.
    ASSERT_GE(messages.size(), 10u);
    // Looks at the last ten failures only: 4 + 1 + 4 = 9 share one text and the tenth is the
    // descriptor's. The size check above keeps the unsigned subtraction from wrapping.
    for (size_t i = messages.size() - 10; i + 1 < messages.size(); ++i)
        EXPECT_EQ(messages[i], "Malloc is not successful.") << i;
    EXPECT_EQ(messages.back(), "Not enough memory for the bad block mark descriptor");
}
