// "Skip DBBT MPF BCH8 iMX6" (0x145) through the scheme harness: settings and
// their refusals, the boot partitions in place, the FCB check, the DBBT,
// table and CHIP-ID pages byte for byte against an independent builder (each
// chunk a codeword of the reference decoder), the encoder's host buffers, and
// a DBBT whose table is never read; the read-back and the table page's limit
// are rows of imx_dbbt_schemes_test.cpp.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "BchCodes.h"
#include "ImxBootFixture.h"
#include "ImxDbbtRows.h"
#include "soc_boot/BBMgr_Skip_DBBT_MPF_BCH8_iMX6.h"
#include "soc_boot/ImxBch8Coder.h"

using namespace testkit;
using imxdbbt::kScheme;
using mpftest::Part;

namespace {

// The tests put settings and an image edit in place, build the scheme, then give the sockets their
// bad blocks, power up and, where pages matter, program and read the resulting layout. That order
// counts: settings and the edit go into the build, bad blocks into the power-up. The host outlives
// the cases of a loop, so table-driven tests rewrite or remove what an earlier case set. Sockets
// have index 0 to 3 in bad sets, masks and translations, while the log counts DUTs the other way:
// index 1 is mask 0x2 and DUT3.
constexpr UL kNone = 0xFFFFFFFFu;

// The page keeps its size in bytes at both widths: on x16, 1024 + 32 words of two bytes are 2112
// bytes. Device and image get the same block count, so the image covers every device block.
Geometry geo(UC width = 8, UL blocks = 64, UL maxBad = 6) {
    Geometry g = imxdbbt::row().geo;
    g.devBlocks = g.imgBlocks = blocks;
    g.maxBadBlks = maxBad;
    if (width == 16) g.mainWords = 1024, g.spareWords = 32, g.dataWidth = 16;
    return g;
}

// The row's partitions: 0 .. 7, 8 .. 23 (Length 16), 24 .. 63 (Length 32).
const std::vector<Part> kParts = {{0, 7, 8}, {8, 23, 16}, {24, 63, 32}};

class ImxDbbt : public imxtest::ImxBootFixture<BBMgr_Skip_DBBT_MPF_BCH8_iMX6> {
protected:
    // The lambdas let the row functions be called with two arguments: their trailing scheme id has
    // a default, and a default argument is lost when a function is stored as a callable.
    ImxDbbt()
        : ImxBootFixture(
              kScheme, [](sim::Host& hst, const Geometry& g) { imxdbbt::rowSettings(hst, g); },
              [](const Geometry& g, UL block, std::vector<u8>& bytes) { imxdbbt::rowImage(g, block, bytes); }) {}
    // The row's settings and image, then `parts` and the scheme built.
    SchemeHarness& built(const Geometry& g = geo(), const std::vector<Part>& parts = kParts, bool expectBuilt = true) {
        return build(g, parts, expectBuilt);
    }
    // The job selects each partition's image area.
    void select(const std::vector<Part>& parts, const Geometry& g) {
        // Everything is deselected first, so blocks chosen for an earlier case do not linger. Only
        // Length blocks from Start are selected, not the reserve up to End: {8, 23, 12} selects 8
        // to 19 and leaves 20 to 23 out. An unused partition, its Start all ones, selects nothing.
        for (UL b = 0; b < g.devBlocks; ++b) host.select(1, b, false);
        for (const Part& p : parts)
            for (UL b = p.start; p.start != kNone && b < p.start + p.length; ++b) host.select(1, b, true);
    }
    // The DBBT template as the image holds it on page 0 of block 4. The harness must exist
    // already, since the page comes from its image.
    std::vector<u8> templatePage() const {
        std::vector<u8> t = h->imagePage(4, 0);
        imxdbbt::putTemplate(t);
        return t;
    }
    // Runs the scheme's tables check of the row over the last walk.
    std::vector<std::string> rowFaults(const Layout& L) const {
        std::vector<std::string> faults;
        imxdbbt::row().tables(*h, L, faults);
        return faults;
    }
};

}  // namespace

TEST_F(ImxDbbt, RegisteredWithItsNameAndFile) {
    mpftest::expectRegistryRow(kScheme, "Skip DBBT MPF BCH8 iMX6", "..\\BBMgr_Skip_DBBT_MPF_BCH8_iMX6");
}

TEST_F(ImxDbbt, InitializeLogsItsSettingsAndAnswersTheTableStyle) {
    // Both values must stand before built(), because the settings line and the CHIP-ID line
    // checked below are logged during the build.
    host.setValue("ChipID-Programming", 1);
    host.setValue("ChipID-Sector", 30);
    built();
    EXPECT_TRUE(host.logContains(" - FW Blk:8 FCB:4 DBBT:4 1 1 30 dbg:1"));
    EXPECT_TRUE(host.logContains("iMX28 - Enabled CHIP_ID Block: 30"));
    BadBlockMgr& s = scheme();
    EXPECT_EQ(s.BB_QueryStyle(), 2);
    EXPECT_EQ(s.BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(s.GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(s.NumBlocksProgGet(), 64u);
    EXPECT_EQ(s.NumBlocksReadGet(), 64u);
    EXPECT_EQ(s.BB_TableGetNumPages(), 25);
    mpftest::expectDescriptor(s, 64, {{0, 3}});
    // The 25 queries, as physical blocks and pages.
    const std::vector<std::pair<int, int>> want = {{4, 0}, {4, 1}, {4, 2}, {4, 3}, {5, 4}, {5, 0}, {5, 1},
                                                   {5, 2}, {6, 3}, {6, 4}, {6, 0}, {6, 1}, {7, 2}, {7, 3},
                                                   {7, 4}, {7, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {9, 0},
                                                   {9, 1}, {9, 2}, {9, 3}, {10, 4}};
    // Query i names block 4 + i / 4 and page i % 5: i = 12 gives block 7, page 2. As block and
    // page step at different rates, blocks 5, 6 and 7 are asked for both page 0 and page 4, while
    // page 4 of block 4 never comes up.
    for (int i = 0; i < 26; ++i) {
        int block = -1, page = -1;
        const int r = s.BB_TableQueryPage(i, block, page);
        // Index 25 is one past the last query and must answer 0. The loop leaves there, before the
        // 25 wanted pairs are indexed out of range.
        if (i == 25) {
            EXPECT_EQ(r, 0);
            break;
        }
        EXPECT_EQ(r, 1);
        EXPECT_EQ(std::make_pair(block, page), want[size_t(i)]) << i;
    }
}

// The reference encoder agrees with the code's worked values.
TEST_F(ImxDbbt, ReferenceEncoderGivesTheWorkedValues) {
    // The code is linear, so 512 zero bytes must give 13 zero parity bytes. An encoder that does
    // nothing would pass that too, which is why the all-ones value stands beside it.
    const std::vector<u8> ones(512, 0xFF), zeros(512, 0);
    EXPECT_EQ(imxdbbt::refBch8(ones.data(), 512),
              (std::vector<u8>{0x08, 0x75, 0x8B, 0x6F, 0x48, 0x36, 0xA6, 0xBC, 0x16, 0x61, 0x58, 0xDB, 0x52}));
    EXPECT_EQ(imxdbbt::refBch8(zeros.data(), 512), std::vector<u8>(13, 0));
    // And the face the scheme codes through, on a chunk 0 with metadata.
    std::vector<u8> chunk(522);
    // A varied pattern makes the ten metadata bytes matter: parity taken over the 512 data bytes
    // alone would not match.
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = u8(i * 7 + 3);
    u8 ecc[13];
    // The pointer goes to the data, ten bytes into the buffer, yet the parity must equal the
    // reference over all 522 bytes. For chunk 0 the encoder therefore reaches back before its
    // pointer, and a caller has to own the ten bytes in front of it.
    ImxBch8Encoder::BCH_8bits_m13(chunk.data() + 10, ecc, 0);
    EXPECT_EQ(std::vector<u8>(ecc, ecc + 13), imxdbbt::refBch8(chunk.data(), 522));
}

// DBBT and table pages per socket, x8 and x16: the same bytes, swapped in pairs on x16.
TEST_F(ImxDbbt, DbbtAndTablePagesFollowEachSocketsBadBlocks) {
    for (UC width : {8, 16}) {
        SCOPED_TRACE(int(width));
        SchemeHarness& hh = built(geo(width));
        // The sets cover a socket with no bad blocks, one with two in different partitions, one
        // with a bad DBBT copy (block 5) and neighbouring bad blocks, and one whose only bad block
        // is the last of the device.
        hh.bad = {{{}, {9, 30}, {5, 12, 13, 40}, {63}}};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        // The streamed front() is evaluated only when the expectation fails, so it is not reached
        // with an empty list.
        EXPECT_TRUE(L.errors.empty()) << L.errors.front();
        EXPECT_EQ(hh.failedMask(), 0);
        // Comparing with an empty vector instead of testing empty() makes a failure print the
        // fault texts.
        EXPECT_EQ(rowFaults(L), std::vector<std::string>{});
        // Hand-worked fields of socket index 1 (two bad blocks), unswapped.
        const Layout::BlockWrite* w = wrote(L, 1, 4);
        // Blocks 4 to 7 each take a copy, with the DBBT on page 0 and its table on page 4.
        ASSERT_NE(w, nullptr);
        std::vector<u8> dbbt = w->pages[0].bytes, table = w->pages[4].bytes;
        if (width == 16) imxdbbt::swapPairs(dbbt), imxdbbt::swapPairs(table);
        const std::vector<u8> t = templatePage();
        EXPECT_TRUE(std::equal(dbbt.begin(), dbbt.begin() + 10, t.begin()));
        // After the ten bytes kept from the template come four zeros, the signature at 14 to 17,
        // and four bytes at 22 to 25 that are again the template's. Bytes 26 to 29 are the number
        // of table pages, low byte first: 1 here, as the socket has bad blocks.
        EXPECT_EQ(std::vector<u8>(dbbt.begin() + 10, dbbt.begin() + 30),
                  (std::vector<u8>{0, 0, 0,     0,     'D',   'B',   'B', 'T', 0, 0,
                                   0, 1, t[22], t[23], t[24], t[25], 1,   0,   0, 0}));
        // The count sits at 14 and the entries follow from 18, four bytes each, low byte first.
        // Two entries, 9 and 30, therefore end at byte 25.
        EXPECT_EQ(std::vector<u8>(table.begin(), table.begin() + 26),
                  (std::vector<u8>{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                   0, 2,    0,    0,    0,    9,    0,    0,    0,    30,   0, 0, 0}));
        // Unused entries stay erased up to 522, where chunk 0 ends after its 10 metadata and 512
        // data bytes and its parity begins.
        EXPECT_TRUE(std::all_of(table.begin() + 26, table.begin() + 522, [](u8 c) { return c == 0xFF; }));
        // A socket without bad blocks: 0 table pages, an erased table page.
        const Layout::BlockWrite* none = wrote(L, 0, 6);
        ASSERT_NE(none, nullptr);
        std::vector<u8> d0 = none->pages[0].bytes;
        if (width == 16) imxdbbt::swapPairs(d0);
        EXPECT_EQ(std::vector<u8>(d0.begin() + 26, d0.begin() + 30), std::vector<u8>(4, 0));
        // No swap is needed before this comparison: pairs of 0xFF bytes look the same either way
        // round.
        EXPECT_EQ(none->pages[4].bytes, std::vector<u8>(hh.geo.pageBytes(), 0xFF));
        // Block 5 is bad on socket index 2: nothing for it there.
        EXPECT_TRUE(!wrote(L, 2, 5) || !wrote(L, 2, 5)->written());
        EXPECT_TRUE(host.logContains("DBBT Page:0 Added CRC:  0  0  0  0,  ECC: "));
        EXPECT_TRUE(
            ose::DebugChannel::instance().contains("BBMgr_Skip_DBBT_MPF_BCH8_iMX6::CreateDBBTPage() took 0000 ms\n"));
        // Offset 0x10800 is 67584, or 32 pages of 2112 bytes. That is page 0 of block 4 with 8
        // pages to a block, and it is the same at both widths because the page size in bytes does
        // not change.
        EXPECT_TRUE(ose::DebugChannel::instance().contains(
            "BBMgr_Skip_DBBT_MPF_BCH8_iMX6::Initialize: loading 2112 bytes from offset 00010800\n"));
    }
}

// "iMX DBBT last partition included in DBBT": only bad blocks up to that partition's End.
TEST_F(ImxDbbt, LastPartitionIncludedLimitsTheTable) {
    // The setting counts partitions from 1, so 2 means the one from 8 to 23. Its End is included:
    // 23 stays in the table, while 24 and 50 are left out although they are bad.
    host.setValue("iMX DBBT last partition included in DBBT", 2);
    SchemeHarness& hh = built();
    hh.bad = {{{3, 20, 23, 24, 50}, {}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(scheme().m_DbbtLimitBlock, 23u);
    const Layout L = hh.program();
    const Layout::BlockWrite* w = wrote(L, 0, 4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pages[4].bytes, imxdbbt::refTablePage({3, 20, 23}, hh.geo.pageBytes(), hh.geo.mainWords, false));
}

// ---- the FCB check and the CHIP-ID page ----

TEST_F(ImxDbbt, FcbCheck) {
    // The checksum and the parity are judged separately. A wrong checksum leaves the FCB
    // unverified without raising an error, as if the image simply had none to check. A wrong
    // parity byte lies outside the summed bytes, so the checksum still holds, and only then does
    // the mismatch raise an error.
    struct Case {
        const char* name;
        std::function<void(std::vector<u8>&)> damage;
        bool verified;
        bool raises;
    } cases[] = {
        {"valid", [](std::vector<u8>&) {}, true, false},
        {"checksum", [](std::vector<u8>& p) { p[12] ^= 1; }, false, false},
        {"summed byte", [](std::vector<u8>& p) { p[300] ^= 0x10; }, false, false},
        {"parity", [](std::vector<u8>& p) { p[524 + 511] ^= 0x04; }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        // The damage has to be set before built(), which takes the edited image. It is applied to
        // block 0 alone.
        edit = [&c](UL block, std::vector<u8>& bytes) {
            if (block == 0) c.damage(bytes);
        };
        SchemeHarness& hh = built();
        ASSERT_EQ(hh.powerUp(), 0);
        // The check runs while programming, so errors are counted from here and compared with this
        // number afterwards. Errors that an earlier case left behind then do no harm.
        const size_t before = host.errors().size();
        const Layout L = hh.program();
        EXPECT_EQ(scheme().m_FcbVerified, c.verified ? 1u : 0u);
        const std::vector<u8> fcb = editedPage(0, 0);
        EXPECT_EQ(host.logContains("FCB  Blk:0 P:0 S:840 ChkSum32: "), c.verified);
        if (c.raises) {
            ASSERT_GT(host.errors().size(), before);
            EXPECT_EQ(host.errors().back().code, 552u);
            EXPECT_EQ(host.errors().back().message, "FCB ECC error in Image!");
            // The 512 data bytes run from 12 to 523 and their parity bytes from 524 to 1035, one
            // for one. The damaged byte 524 + 511 thus belongs to data byte 12 + 511 = 523, and
            // the line shows the image's parity beside the recalculated one.
            char line[120];
            std::snprintf(line, sizeof line, "FCB  Blk:0 P:0 S:840 ECC: %X <-> %X does not match image!", fcb[1035],
                          imxdbbt::refHamming(fcb[523]));
            EXPECT_TRUE(host.logContains(line)) << line;
        } else {
            EXPECT_EQ(host.errors().size(), before) << lastError();
            EXPECT_EQ(host.logContains("FCB  Blk:0 P:0 S:840 ECC-SED: recalculated & Verified with image."),
                      c.verified);
            // The FCB copies are programmed as the image has them.
            const Layout::BlockWrite* w = wrote(L, 0, 0);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->pages[0].kind, PageSource::Image);
        }
    }
}

TEST_F(ImxDbbt, ChipIdPage) {
    std::vector<u8> sig(32);
    for (size_t i = 0; i < 32; ++i) sig[i] = u8(0xC0 + i);
    std::vector<u8> ffSig(32, 0xFF);
    // Only the first two bytes decide whether the setting counts as empty: with 0x12 at index 5 it
    // still begins FF FF, and the image's own first 32 bytes are used in its place.
    ffSig[5] = 0x12;
    struct Case {
        const char* name;
        std::optional<std::vector<u8>> setting;
        bool erasedHead;  // the image page's first 32 bytes 0xFF
        bool badFcb;
        UC width;
        enum { SIGNATURE, IMAGE_HEAD, UNCHANGED, NOT_BUILT } want;
    } cases[] = {
        {"setting", sig, false, false, 8, Case::SIGNATURE},
        {"setting x16", sig, false, false, 16, Case::SIGNATURE},
        {"image head", std::nullopt, false, false, 8, Case::IMAGE_HEAD},
        {"setting starting FF FF", ffSig, false, false, 8, Case::IMAGE_HEAD},
        {"erased head", std::nullopt, true, false, 8, Case::UNCHANGED},
        {"erased head x16", std::nullopt, true, false, 16, Case::UNCHANGED},
        {"FCB checksum wrong", sig, false, true, 8, Case::NOT_BUILT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.setValue("ChipID-Programming", 1);
        host.setValue("ChipID-Sector", 30);
        if (c.setting) host.setData("SIGNATURE", *c.setting);
        // Byte 13 is part of the FCB checksum, so flipping a bit there leaves the FCB unverified,
        // and the CHIP-ID page is then taken from the image unbuilt. Erasing the first 32 bytes of
        // block 30 leaves no signature to fall back on.
        edit = [&c](UL block, std::vector<u8>& bytes) {
            if (block == 0 && c.badFcb) bytes[13] ^= 1;
            if (block == 30 && c.erasedHead) std::fill(bytes.begin(), bytes.begin() + 32, 0xFF);
        };
        SchemeHarness& hh = built(geo(c.width));
        // A SIGNATURE setting raises the mode from 1 to 2 merely by being present: the one
        // starting FF FF gives 2 as well, although its bytes are not used.
        EXPECT_EQ(scheme().m_ChipIdProgramming, c.setting ? 2u : 1u);
        // Block 25 comes before 30 in the partition that skips, so socket index 1 has shifted
        // blocks there. The CHIP-ID page must still be found under block 30 on every socket.
        hh.bad = {{{}, {25}, {}, {}}};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << L.errors.front();
        std::vector<u8> image = editedPage(30, 0);
        for (int s = 0; s < 4; ++s) {
            const Layout::BlockWrite* w = wrote(L, s, 30);
            ASSERT_NE(w, nullptr);
            const PageSource& got = w->pages[0];
            std::vector<u8> want = image;
            if (c.want == Case::NOT_BUILT) {
                EXPECT_EQ(got.kind, PageSource::Image);
                continue;
            }
            if (c.want == Case::SIGNATURE) want = imxdbbt::refChipIdPage(image, sig.data(), c.width == 16);
            if (c.want == Case::IMAGE_HEAD) want = imxdbbt::refChipIdPage(image, image.data(), c.width == 16);
            // Even an unchanged page counts as generated, and on x16 it is still swapped in pairs.
            // Only the NOT_BUILT case leaves the page source on the image.
            if (c.want == Case::UNCHANGED && c.width == 16) imxdbbt::swapPairs(want);
            EXPECT_EQ(got.kind, PageSource::Generated);
            EXPECT_EQ(got.bytes, want) << s;
            // An unchanged page gets no parity, so there are no codewords to look for.
            if (c.want != Case::UNCHANGED) {
                EXPECT_TRUE(imxdbbt::chunksAreCodewords(got.bytes, c.width == 16));
            }
        }
        EXPECT_EQ(host.logContains("CHIP-ID - Blk:30 P:0 - Relocated to offset 10"),
                  c.want == Case::SIGNATURE || c.want == Case::IMAGE_HEAD);
        // The log is emptied so that one case's relocation line cannot satisfy the next, and
        // SIGNATURE is removed because the cases without a setting expect it to be absent.
        host.clearEventLog();
        h.reset();
        host.removeSetting("SIGNATURE");
    }
}

// ---- settings ----

TEST_F(ImxDbbt, RefusedSettings) {
    // A null message or line is not compared; the code and the file name are checked for every
    // case. With 64 blocks the last valid End is 63, so 64 is refused, and partition 0 to 7 holds
    // 8 blocks, so Length 9 is too long. An unused partition in front of a used one is reported as
    // an overlap.
    struct Case {
        const char* name;
        std::function<void(sim::Host&)> set;
        std::vector<Part> parts;
        UL code;
        const char* message;
        const char* line;
    } cases[] = {
        {"End at the device",
         {},
         {{0, 7, 8}, {8, 64, 16}},
         553,
         "Partition End Address exceeds device size.",
         "Partition Table Error: Partition End Address exceeds device size 1  64 64 "},
        {"End before Start",
         {},
         {{0, 7, 8}, {20, 10, 1}},
         553,
         "Partition Start address exceeds end address.",
         "Partition Table Error: Partition Start address exceeds end address 1  64 20 10"},
        {"Length above Size",
         {},
         {{0, 7, 9}},
         553,
         "Partition length exceeds partition size.",
         "Partition Table Error: Partition length exceeds partition size 0  64 0 7"},
        {"overlap", {}, {{0, 7, 8}, {7, 20, 4}}, 553, "Partition overlap.", nullptr},
        {"unused before used", {}, {{0, 7, 8}, {kNone, kNone, 0}, {30, 40, 4}}, 553, "Partition overlap.", nullptr},
        {"missing Attribute", [](sim::Host& hst) { hst.removeSetting("QMP Partition 5 Attribute"); }, kParts, 553,
         "Missing parameter: QMP Partition 5 Attribute", nullptr},
        {"ChipID-Sector at the device",
         [](sim::Host& hst) {
             // The range of the sector counts only while programming is on, so both values are
             // set: 64 is the first number past blocks 0 to 63.
             hst.setValue("ChipID-Programming", 1);
             hst.setValue("ChipID-Sector", 64);
         },
         kParts, 553, "ChipID-Sector 64 lies beyond the device's 64 blocks.", nullptr},
        {"last partition 17", [](sim::Host& hst) { hst.setValue("iMX DBBT last partition included in DBBT", 17); },
         kParts, 553, "iMX DBBT last partition included in DBBT is 17; it must name a partition in use (1 to 16).",
         nullptr},
        {"last partition unused", [](sim::Host& hst) { hst.setValue("iMX DBBT last partition included in DBBT", 4); },
         kParts, 553, "iMX DBBT last partition included in DBBT is 4; it must name a partition in use (1 to 16).",
         nullptr},
        {"marker offset",
         [](sim::Host& hst) {
             hst.setValue("Special BB Mark Valid", 1);
             hst.setValue("Bad Block Marker Offset", 63);
         },
         kParts, 553, nullptr, nullptr},
        {"template without DBBT", {}, kParts, 553, "Image: DBBT signature incorrect", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        edit = [&c](UL block, std::vector<u8>& bytes) {
            // Byte 17 is the last letter of the signature at 14 to 17.
            if (block == 4 && std::string(c.name) == "template without DBBT") bytes[17] = 'X';
        };
        SchemeHarness::setActive(0xF);
        imxdbbt::rowSettings(host, geo());
        mpftest::setParts(host, c.parts, 16, std::vector<UL>(16, 0));
        // The case's own change comes last, over the row settings and partitions, which would
        // otherwise overwrite it. A removed Attribute returns with the next setParts.
        if (c.set) c.set(host);
        SchemeHarness& hh = harness(geo());
        hh.editImage = [this](UL block, std::vector<u8>& bytes) {
            imxdbbt::rowImage(geo(), block, bytes);
            if (edit) edit(block, bytes);
        };
        host.setImage(hh.editedImage());
        // The build itself must fail, so this test goes through harness() directly and not through
        // built(), which expects success by default.
        EXPECT_FALSE(hh.build(kScheme));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, c.code);
        if (c.message) {
            EXPECT_EQ(host.errors().back().message, c.message);
        }
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Skip_DBBT_MPF_BCH8_iMX6");
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line)) << c.line;
        }
        h.reset();
        // These values would carry over into the next case and could have it refused for the wrong
        // reason.
        host.setValue("ChipID-Programming", 0);
        host.setValue("iMX DBBT last partition included in DBBT", 0);
        host.removeSetting("Bad Block Marker Offset");
        host.removeSetting("Special BB Mark Valid");
    }
}

TEST_F(ImxDbbt, ChipIdSectorBeyondTheDeviceIsKeptWithoutChipIdProgramming) {
    // The same kind of value is refused once CHIP-ID programming is on; here it is off, so 4096 is
    // left alone.
    host.setValue("ChipID-Sector", 4096);
    built();
    EXPECT_EQ(scheme().NumBlocksProgGet(), 64u);
}

// ---- the partitions ----

TEST_F(ImxDbbt, BootPartitionsStayInPlaceAndTheRestSkip) {
    // With DBBT creation on, partition 1 keeps its blocks in place like partition 0, and logical
    // 10 stays on bad block 10. With it off, partition 1 skips: 10 goes to 11 and 11 to 12.
    // Partitions 0 and 2 behave the same in both cases.
    struct Case {
        UL dbbt;
        UL at10;  // where logical 10 lands on socket index 1 (block 10 bad)
    } cases[] = {{1, 10}, {0, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbbt);
        host.setValue("iMX DBBT Create?", c.dbbt);
        SchemeHarness::setActive(0xF);
        imxdbbt::rowSettings(host, geo());
        // This follows rowSettings so that the case's value is the one the build sees.
        host.setValue("iMX DBBT Create?", c.dbbt);
        // Partition 1 with a reserve of 4 blocks, for the walk that skips.
        const std::vector<Part> parts = {{0, 7, 8}, {8, 23, 12}, {24, 63, 32}};
        mpftest::setParts(host, parts, 16, std::vector<UL>(16, 0));
        select(parts, geo());
        SchemeHarness& hh = harness(geo());
        useRowImage(hh, imxdbbt::row());
        ASSERT_TRUE(hh.build(kScheme)) << lastError();
        hh.bad = {{{2}, {10}, {30}, {}}};
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ((*hh.translate(2))[0], 2u);  // a bad boot block keeps its place
        EXPECT_EQ((*hh.translate(3))[0], 3u);  // and nothing after it moves
        EXPECT_EQ((*hh.translate(10))[1], c.at10);
        EXPECT_EQ((*hh.translate(11))[1], c.dbbt ? 11u : 12u);
        EXPECT_EQ((*hh.translate(30))[2], 31u);  // partition 2 skips
        const Layout L = hh.program();
        EXPECT_TRUE(!wrote(L, 0, 2) || !wrote(L, 0, 2)->written());  // no data for the bad boot block
        ASSERT_NE(wrote(L, 1, 2), nullptr);
        SchemeRow layoutOnly = imxdbbt::row();
        layoutOnly.tables = nullptr;  // the DBBT pages are checked elsewhere
        EXPECT_EQ(checkLayout(hh, L, layoutOnly), std::vector<std::string>{});
    }
}

// A third partition with more bad blocks than its reserve fails the socket, and is still mapped.
TEST_F(ImxDbbt, AnOverfullPartitionFailsTheSocketButIsMapped) {
    // Blocks 24 to 33 are ten, with Length 8 and so a reserve of two. Three bad ones leave seven
    // good: 24, 26, 28 and 30 to 33. Logical 30 takes the last of them, 33, and 31 finds none.
    SchemeHarness& hh = built(geo(8, 64, 12), {{0, 7, 8}, {8, 23, 16}, {24, 33, 8}});
    hh.bad = {{{}, {}, {}, {25, 27, 29}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x8);
    EXPECT_TRUE(host.logContains("Not enough blocks in partition 2 on DUT1 \n"));
    EXPECT_EQ((*hh.translate(24))[3], 24u);
    EXPECT_EQ((*hh.translate(25))[3], 26u);
    EXPECT_EQ((*hh.translate(30))[3], 33u);
    // Pushed past End by the skipped blocks: no block (36 is logical 36's own).
    EXPECT_EQ((*hh.translate(31))[3], kNone);
    EXPECT_EQ((*hh.translate(33))[3], kNone);
    EXPECT_EQ((*hh.translate(36))[3], 36u);
}

// The last partition's blocks pushed past the device have no block: all ones, withheld.
TEST_F(ImxDbbt, BlocksPushedPastTheDeviceGoNowhere) {
    SchemeHarness& hh = built(geo(), {{0, 7, 8}, {8, 23, 16}, {24, 63, 32}});
    // Logical 60 and 61 move to 62 and 63, which leaves nothing for 62 and 63. The socket does not
    // fail, since the partition needs 32 good blocks and still has 38.
    hh.bad = {{{}, {60, 61}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    EXPECT_EQ((*hh.translate(61))[1], 63u);
    EXPECT_EQ((*hh.translate(62))[1], kNone);
    EXPECT_EQ((*hh.translate(63))[1], kNone);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    UC* data[4] = {};
    const std::vector<u8> image = hh.editedImage();
    ImagePageInfo w{};
    w.beg_data_p = const_cast<u8*>(image.data());
    // The end pointer names the last byte, not the one after it.
    w.end_data_p = w.beg_data_p + image.size() - 1;
    w.num_sectors = 64;
    // One socket without a block is enough to turn gang mode into per-socket data. That socket
    // gets a null pointer while the others still get their page.
    hh.scheme()->PageDataGet(63, 0, mode, data, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(data[1], nullptr);
    EXPECT_NE(data[0], nullptr);
}

// The encoder refuses its first chunk when its buffers are not there.
TEST_F(ImxDbbt, FirstEncodeChecksTheEncodersBuffers) {
    built();
    imxboot::Bch8Coder bare(scheme(), "..\\BBMgr_Skip_DBBT_MPF_BCH8_iMX6");
    // This arms the buffer check; SetUp has not run on this second coder, so the encode must raise
    // the error instead of writing through missing buffers.
    bare.m_FirstCall = true;
    u8 chunk[522] = {}, ecc[13];
    EXPECT_FALSE(host.callVoid([&] { bare.BCH_8bits_m13(chunk + 10, ecc, 0); }));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Malloc for dataBits/dataP/TGR was not successful.");
    // Set up, it codes, and checks no more.
    bare.SetUp();
    EXPECT_TRUE(host.callVoid([&] { bare.BCH_8bits_m13(chunk + 10, ecc, 0); }));
    EXPECT_FALSE(bare.m_FirstCall);
    EXPECT_EQ(std::vector<u8>(ecc, ecc + 13), std::vector<u8>(13, 0));
}

// An encoder that misses its known answer stops Initialize before any page is built.
TEST_F(ImxDbbt, AnEncoderThatMissesItsKnownAnswerIsRefused) {
    // Only the known-answer check is replaced; set-up and encoding stay those of the real coder.
    struct Wrong : imxboot::Bch8Coder {
        using Bch8Coder::Bch8Coder;
        bool KnownAnswer() override { return false; }
    };
    SchemeHarness::setActive(0xF);
    imxdbbt::rowSettings(host, geo());
    SchemeHarness& hh = harness(geo());
    useRowImage(hh, imxdbbt::row());
    const BadBlockMgr::BB_SCHEME_PARAMS p = geo().params(&host);
    const char* file = "..\\BBMgr_Skip_DBBT_MPF_BCH8_iMX6";
    std::optional<ImxBootArea> area;
    // The area is made by hand because the coder must be exchanged between construction and
    // Initialize, and the harness runs both in one step.
    ASSERT_TRUE(host.callVoid([&] {
        area.emplace(p.dev_blocks, p.img_blocks, p.pages_per_blk, p.max_bad_blks, p.mainarea_sz_words, p.spare_sz_words,
                     p.flashapi_p, p.data_width, p.die_avail_start, p.die_img_start, p.die_avail_end, p.die_img_end,
                     p.whole_user_data_max, 0u, BBMgr_Skip_DBBT_MPF_BCH8_iMX6::BootRule(), nullptr);
        area->m_coder = std::make_unique<Wrong>(*area, file);
    }));
    EXPECT_FALSE(host.callVoid([&] { area->Initialize(); }));
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 552u);
    EXPECT_EQ(host.errors().back().message, "DBBT->ECC Generation error!");
    // The refused area is destroyed before the count, which shows that a failed Initialize leaves
    // nothing allocated behind.
    area.reset();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// A boot partition whose every block is bad fails the socket.
TEST_F(ImxDbbt, ABootPartitionWithoutGoodBlocksFailsTheSocket) {
    // Boot partitions do not skip, so having fewer good blocks than Length is no failure by
    // itself: other tests here have bad blocks in 8 to 23 with Length 16 and pass. Only with both
    // 8 and 9 bad is nothing left to boot from.
    SchemeHarness& hh = built(geo(), {{0, 7, 8}, {8, 9, 2}, {24, 63, 32}});
    hh.bad = {{{}, {8, 9}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x2);
    EXPECT_TRUE(host.logContains("Not enough good blocks in partition 1 on DUT3 \n"));
}

// ---- the encoder's host buffers ----

TEST_F(ImxDbbt, EncoderBuffersAndTheirMessages) {
    const std::vector<std::string> want = {"Malloc for index_of is not successful.",
                                           "Malloc for alpah_to is not successful.",
                                           "Malloc for TG is not successful.",
                                           "Malloc for TGR_Temp is not successful.",
                                           "Malloc for TGR is not successful.",
                                           "Malloc for gen_roots is not successful.",
                                           "Malloc for gen_roots_true is not successful.",
                                           "Malloc for dataBits is not successful.",
                                           "Malloc for dataP[j] is not successful."};
    std::vector<std::string> got;
    // Each round lets the k-th allocation fail and builds from the start. The loop ends when a
    // build succeeds, which means that k lies beyond the last allocation.
    for (u64 k = 1; k < 40; ++k) {
        SchemeHarness::setActive(0xF);
        imxdbbt::rowSettings(host, geo());
        mpftest::setParts(host, kParts, 16, std::vector<UL>(16, 0));
        SchemeHarness& hh = harness(geo());
        useRowImage(hh, imxdbbt::row());
        host.failAllocAt(k);
        const bool ok = hh.build(kScheme);
        // The failure is switched off straight after the build, so that later allocations are not
        // hit.
        host.failAllocAt(0);
        if (ok) break;
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        const std::string m = host.errors().back().message;
        // Several allocations in a row can share one message, so repeats are folded and the list
        // shows the order of the steps, not the number of allocations.
        if (got.empty() || got.back() != m) got.push_back(m);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u) << m;
    }
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + std::ptrdiff_t(want.size())), want);
    // Then the page buffers, the template, the information array and the maps, and the descriptor last.
    EXPECT_EQ(got[want.size()], "Malloc is not successful.");
    EXPECT_EQ(got.back(), "Not enough memory for the bad block mark descriptor");
}

TEST_F(ImxDbbt, DestructorReturnsEveryBufferAndShowsWhatWasHeld) {
    SchemeHarness& hh = built();
    hh.bad = {{{3}, {}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    // The mask is read before destroy(), which takes the coder with it.
    const auto& c = static_cast<imxboot::Bch8Coder&>(*scheme().m_coder);
    // 0x65 has bits 0, 2, 5 and 6 set, one for each of the four kinds of buffer still held. The
    // destructor logs the same mask in hex.
    EXPECT_EQ(c.HeldMask(), 0x65u);  // dataBits, index_of, TGR and the lanes; the rest was freed at set-up
    host.clearEventLog();
    hh.destroy();
    EXPECT_TRUE(host.logContains("IMX28 dtor 65"));
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// ---- read-back ----

class ImxDbbtReadBack : public ImxDbbt {
protected:
    SchemeHarness& programmed(const Geometry& g = geo()) { return ImxBootFixture::programmed(built(g)); }
};

// A DBBT that announces a table page the scan never reads marks the socket
// re-programmed, without bad blocks.
TEST_F(ImxDbbtReadBack, AnAnnouncedTableNeverReadGivesNoBadBlocks) {
    SchemeHarness& hh = programmed();
    const std::vector<u8> erased(geo().pageBytes(), 0xFF);
    // All four copies lose their table page, because the scan asks for page 4 of blocks 5, 6 and 7
    // and a single one left would give the list back. The DBBTs on page 0 stay and still announce
    // a table.
    for (UL b = 4; b < 8; ++b) hh.putPage(0, b, 4, erased);  // socket index 0 lists 3 blocks
    // With no factory marks, a listed block can only come from a DBBT.
    hh.bad = {};
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0);
    BadSets want = original;
    want[0] = {};
    EXPECT_EQ(hh.listedBad(), want);
    EXPECT_EQ(scheme().m_DbbtFound, 0xF);
    // The announced count of one table page is kept even though the list stays empty.
    EXPECT_EQ(scheme().m_DbbtTableCount[0], 1u);
}
