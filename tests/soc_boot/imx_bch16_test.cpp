// "Skip DBBT MPF BCH16 iMX6" (0x14d) through the scheme harness: the BCH-16
// page code against the worked vector and an independent serial encoder (each
// chunk a codeword of the reference decoder), the DBBT, table and CHIP-ID
// pages byte for byte, settings under their TAB names, refusals with their
// texts byte for byte, the immediate End test and the coder's host buffer; the
// read-back and the table page's limit are rows of imx_dbbt_schemes_test.cpp.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "../partition/MpfTestKit.h"
#include "ImxBch16Rows.h"
#include "ImxBootFixture.h"
#include "ImxDbbtRows.h"
#include "soc_boot/BBMgr_Skip_DBBT_MPF_BCH16_iMX6.h"

using namespace testkit;
using imxbch16::kScheme;
using mpftest::Part;

namespace {

// Start and End of a partition row that is not in use. The refusals test puts such a row in front
// of a used one and expects the overlap text.
constexpr UL kNone = 0xFFFFFFFFu;
const char* const kFile = "..\\BBMgr_Skip_DBBT_MPF_BCH16_iMX6";
// A later chunk of 512 bytes 0xFF.
const std::vector<u8> kOnes26 = {0xA6, 0x14, 0x08, 0x76, 0xEE, 0xFE, 0x20, 0x10, 0x9F, 0xA3, 0xC5, 0x06, 0x6D,
                                 0xDB, 0xF4, 0x51, 0xBF, 0x38, 0x65, 0xF8, 0xD8, 0xC2, 0x87, 0xFB, 0xF1, 0x8B};

// Device and image get the same number of blocks. With the default of 64 the last legal block is
// 63, which is where kParts ends, so a smaller `blocks` needs partitions of its own.
Geometry geo(UC width = 8, UL blocks = 64, UL maxBad = 6) {
    Geometry g = imxbch16::geometry(width);
    g.devBlocks = g.imgBlocks = blocks;
    g.maxBadBlks = maxBad;
    return g;
}

// The row's partitions: 0 .. 7, 8 .. 23 (Length 16), 24 .. 63 (Length 32).
const std::vector<Part> kParts = {{0, 7, 8}, {8, 23, 16}, {24, 63, 32}};

// Four bytes as the scheme's log lines print them: %2X pads with a space and not with a zero, so
// 00 05 A0 FF comes out as " 0 5A0FF". Changing the pad to a zero would break each expected line
// with a byte below 0x10.
std::string hex4(const u8* b) {
    char t[16];
    std::snprintf(t, sizeof t, "%2X%2X%2X%2X", b[0], b[1], b[2], b[3]);
    return t;
}

// Fixture for this scheme, with the shared DBBT settings and image bound to kScheme. A test sets
// `more` to change settings and `edit` to change image bytes, and does so before built(), because
// both take effect while the scheme is being set up.
class ImxBch16 : public imxtest::ImxBootFixture<BBMgr_Skip_DBBT_MPF_BCH16_iMX6> {
protected:
    ImxBch16()
        : ImxBootFixture(
              kScheme, [](sim::Host& hst, const Geometry& g) { imxdbbt::rowSettings(hst, g, kScheme); },
              [](const Geometry& g, UL block, std::vector<u8>& bytes) {
                  imxdbbt::rowImage(g, block, bytes, kScheme);
              }) {}
    // The row's settings and image, then `parts`, `more` and the scheme built.
    SchemeHarness& built(const Geometry& g = geo(), const std::vector<Part>& parts = kParts, bool expectBuilt = true) {
        // Tests of a refusal pass expectBuilt as false and then look at the host's errors; they
        // must not use scheme() as if set-up had succeeded.
        return build(g, parts, expectBuilt);
    }
    // Runs the row's own check of the DBBT and table pages over a programmed layout and hands back
    // its complaints; an empty list means that the pages agree. It reads the current harness, so
    // built() must have run.
    std::vector<std::string> rowFaults(const Layout& L) const {
        std::vector<std::string> faults;
        imxbch16::row().tables(*h, L, faults);
        return faults;
    }
    // Compares the most recent error only, so call it right after the step that should raise. The
    // ASSERT keeps back() off an empty list, but it leaves this helper alone: the calling test
    // goes on.
    void expectError(UL code, const std::string& message) const {
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, code);
        EXPECT_EQ(host.errors().back().message, message);
    }
};

}  // namespace

TEST_F(ImxBch16, RegisteredWithItsNameAndFile) {
    mpftest::expectRegistryRow(kScheme, "Skip DBBT MPF BCH16 iMX6", kFile);
}

// ---- the page code ----

TEST_F(ImxBch16, ReferenceEncoderGivesTheWorkedValues) {
    // The code is linear, so an all-zero message must give all-zero parity. The 26 bytes are 208
    // bits, which is 16 correctable errors times 13 bits.
    const std::vector<u8> ones(512, 0xFF), zeros(512, 0);
    EXPECT_EQ(imxbch16::refBch16(ones.data(), 512), kOnes26);
    EXPECT_EQ(imxbch16::refBch16(zeros.data(), 512), std::vector<u8>(26, 0));
    // The reference decoder takes both as codewords, and not one bit changed.
    std::vector<u8> p(522 + 26, 0xFF);
    std::copy(kOnes26.begin(), kOnes26.end(), p.begin() + 522);
    // Layout of a 4320-byte page: 10 metadata bytes, then eight chunks of 512 data and 26 code
    // bytes, then 6 bytes. Chunk 0's code starts at 522, and chunk 7's data at 10 + 7 * 538 =
    // 3776, so its code starts at 4288.
    std::vector<u8> page(4320, 0xFF);
    imxbch16::codeChunks(page);
    EXPECT_TRUE(imxbch16::chunksAreCodewords(page, false));
    EXPECT_EQ(std::vector<u8>(page.begin() + 4288, page.begin() + 4314), kOnes26);  // chunk 7, no metadata
    // Byte 3000 lies in the data of chunk 5, which runs from 2700 to 3211. One flipped bit there
    // must be enough to make the check fail.
    page[3000] ^= 0x10;
    EXPECT_FALSE(imxbch16::chunksAreCodewords(page, false));
}

// The scheme's coder: every ECC field and the 6 zero bytes rewritten, the rest kept.
TEST_F(ImxBch16, PageCoderFillsEveryFieldOfThePage) {
    built();
    imxboot::Bch16Coder& c = scheme().m_bch16;
    // Eight chunks need 10 + 8 * 538 + 6 = 4320 bytes, so this page fits with nothing to spare,
    // while 4224 bytes fall 96 short.
    EXPECT_TRUE(c.Fits(4320));
    EXPECT_FALSE(c.Fits(2112));  // 4 chunks need 2168 bytes
    EXPECT_FALSE(c.Fits(4224));
    struct Case {
        const char* name;
        u8 fill;
    } cases[] = {{"ones", 0xFF}, {"zeros", 0x00}, {"pattern", 0x5A}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<u8> page(4320, k.fill);
        // The 0x5A fill only selects this case and is overwritten. The step of 37 is odd, so the
        // bytes repeat after 256, while chunks start 538 bytes apart; neighbouring chunks
        // therefore hold different data, and a code put in the wrong chunk's field shows up.
        if (k.fill == 0x5A)
            for (size_t i = 0; i < page.size(); ++i) page[i] = u8(i * 37 + 11);
        // Taken before the coder runs, and coded by the independent encoder. Comparing whole pages
        // later also proves that data and metadata bytes were left alone.
        std::vector<u8> want = page;
        imxbch16::codeChunks(want);
        // The coder takes a work buffer from the host during the call; an equal count afterwards
        // shows that it was given back.
        const size_t before = host.liveAllocations();
        ASSERT_TRUE(host.callVoid([&] { c.BCH16_ECC26_Page(page.data(), UL(page.size())); })) << lastError();
        EXPECT_EQ(host.liveAllocations(), before);
        EXPECT_EQ(page, want);
        EXPECT_TRUE(imxbch16::chunksAreCodewords(page, false));
        EXPECT_EQ(std::vector<u8>(page.begin() + 4314, page.end()), std::vector<u8>(6, 0));
        if (k.fill == 0x00) {
            EXPECT_EQ(page, std::vector<u8>(4320, 0));
        }
        if (k.fill == 0xFF) {
            EXPECT_EQ(std::vector<u8>(page.begin() + 4288, page.begin() + 4314), kOnes26);
        }
        // LastCode hands back a pointer into the page itself and sets n to the code's length. The
        // scheme's log lines print their ECC bytes from this field at 4288.
        UL n = 0;
        const u8* last = c.LastCode(page.data(), 4320, n);
        EXPECT_EQ(n, 26u);
        EXPECT_EQ(last, page.data() + 4288);
    }
}

// The coder's work buffer comes from the host, and is checked.
TEST_F(ImxBch16, PageCoderWithoutItsWorkBufferRaises) {
    built();
    std::vector<u8> page(4320, 0xFF), keep = page;
    // Counting starts at 1, so this refuses the next allocation, and 0 turns the refusal off
    // again. It is turned off before the checks so that nothing later is hit by it.
    host.failAllocAt(1);
    EXPECT_FALSE(host.callVoid([&] { scheme().m_bch16.BCH16_ECC26_Page(page.data(), 4320); }));
    host.failAllocAt(0);
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Malloc\tis not successful.");
    EXPECT_EQ(host.errors().back().file, kFile);
    // A failed call must leave the page as it was, so the buffer has to be obtained before the
    // first byte is changed.
    EXPECT_EQ(page, keep);
}

// ---- settings ----

TEST_F(ImxBch16, InitializeLogsItsSettingsAndAnswersTheTableStyle) {
    more = [](sim::Host& hst) {
        hst.setValue("ChipID-Programming", 1);
        hst.setValue("ChipID-Sector", 30);
    };
    built();
    // The "1 30" before dbg are the two ChipID settings made above. A job without them logs "0
    // 4096" there, as the test of the TAB names expects.
    EXPECT_TRUE(host.logContains(" - FW Blk:8 FCB:4\tDBBT:4\t1 1 30 dbg:1"));
    EXPECT_TRUE(host.logContains("BBMgr_IMX28_BBT built\ton "));
    EXPECT_TRUE(host.logContains("iMX28\t- Enabled CHIP_ID Block: 30"));
    BadBlockMgr& s = scheme();
    EXPECT_EQ(s.BB_QueryStyle(), 2);
    EXPECT_EQ(s.BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(s.GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(s.NumBlocksProgGet(), 64u);
    EXPECT_EQ(s.NumBlocksReadGet(), 64u);
    EXPECT_EQ(s.BB_TableGetNumPages(), 25);
    mpftest::expectDescriptor(s, 64, {{0, 3}});
    // Three settings a partition: no "Attribute" is asked for.
    const auto& q = host.settingQueries();
    EXPECT_EQ(std::count_if(q.begin(), q.end(), [](const std::string& n) { return n.find("Attribute") != n.npos; }), 0);
    // Only three partitions are in use, yet the sixteenth row's Length is asked for: reading does
    // not stop at the first unused row.
    EXPECT_NE(std::find(q.begin(), q.end(), "QMP Partition 16 Length"), q.end());
    // One entry for each of the four sockets. Block 64 is the first one past the device's 0 .. 63,
    // so the translation must raise and not return a number.
    UL phys[4] = {};
    EXPECT_FALSE(host.callVoid([&] { s.BlockNumTranslate(64, phys); }));
    expectError(552, "Wrong Block # Passed\tIn");
}

// A job whose settings are given under their TAB names takes their values;
// the names with a space are not this scheme's.
TEST_F(ImxBch16, SettingsUnderTheirTabNamesTakeTheirValues) {
    struct Case {
        const char* name;
        bool tabs;
    } cases[] = {{"TAB names", true}, {"space names", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings stay with the host between passes. Without this the second pass would still
        // find the TAB names of the first and take their values.
        host.clearSettings();
        more = [&c](sim::Host& hst) {
            const std::string sep = c.tabs ? "\t" : " ";
            hst.setValue("Debug Messages" + sep + "in Eventlog", 3);
            hst.setValue("iMX FW" + sep + "Starting Block #", 10);
            hst.setValue("Special BB Mark Valid", 1);
            hst.setValue("Bad Block" + sep + "Marker Offset", 7);
            hst.setValue("Bad Block" + sep + "Mark Masks", 1);
        };
        // The second partition begins at block 10, the firmware start block that the TAB names
        // set, where kParts has 8 to go with the default.
        SchemeHarness& hh = built(geo(16), {{0, 9, 10}, {10, 23, 14}, {24, 63, 32}});
        // With the space names the defaults 8 and 1 must remain, which shows that the lookup
        // matches the separator exactly.
        EXPECT_EQ(scheme().m_FwStartBlock, c.tabs ? 10u : 8u);
        EXPECT_EQ(scheme().m_frame.m_DebugLevel, c.tabs ? 3u : 1u);
        EXPECT_TRUE(host.logContains(c.tabs ? " - FW Blk:10 FCB:4\tDBBT:4\t1 0 4096 dbg:3"
                                            : " - FW Blk:8 FCB:4\tDBBT:4\t1 0 4096 dbg:1"));
        // x16: entry 0 and the offset as whole words, both under the masks' high-byte code.
        if (c.tabs) {
            mpftest::expectDescriptor(scheme(), 64, {{0, 3}, {7, 3}});
        } else {
            mpftest::expectDescriptor(scheme(), 64, {{0, 1}});  // the valid mark at entry 0 only
        }
        (void)hh;
    }
}

// ---- refusals, texts byte for byte ----

TEST_F(ImxBch16, RefusedSettings) {
    // One refused job each. `set` becomes `more` and is empty where the partitions or the image
    // are at fault; `line` is null where no log line is checked. In "Length above Size" blocks 0
    // .. 7 are 8 blocks against a Length of 9; in "overlap" block 7 belongs to both partitions.
    struct Case {
        const char* name;
        std::function<void(sim::Host&)> set;
        std::vector<Part> parts;
        UL code;
        const char* message;
        const char* line;  // posted before the raise
    } cases[] = {
        {"End before Start",
         {},
         {{0, 7, 8}, {20, 10, 1}},
         553,
         "Partition Start\taddress\texceeds\tend\taddress.",
         "Partition Table Error:\tPartition Start\taddress\texceeds\tend\taddress\t1\t64 20 10"},
        {"Length above Size",
         {},
         {{0, 7, 9}},
         553,
         "Partition length exceeds partition size.",
         "Partition\tTable Error: Partition length exceeds partition\tsize 0\t 64\t0 7"},
        {"overlap", {}, {{0, 7, 8}, {7, 20, 4}}, 553, "Partition\toverlap.", nullptr},
        {"unused before used", {}, {{0, 7, 8}, {kNone, kNone, 0}, {30, 40, 4}}, 553, "Partition\toverlap.", nullptr},
        {"missing Length", [](sim::Host& hst) { hst.removeSetting("QMP Partition 5 Length"); }, kParts, 553,
         "Missing parameter: QMP Partition 5 Length", nullptr},
        {"ChipID-Sector at the device",
         [](sim::Host& hst) {
             // Blocks are numbered from 0, so 64 is the smallest sector number that must be
             // refused on this device.
             hst.setValue("ChipID-Programming", 1);
             hst.setValue("ChipID-Sector", 64);
         },
         kParts, 553, "ChipID-Sector 64 lies beyond the device's 64 blocks.", nullptr},
        {"last partition unused", [](sim::Host& hst) { hst.setValue("iMX DBBT last partition included in DBBT", 4); },
         kParts, 553, "iMX DBBT last partition included in DBBT is 4; it must name a partition in use (1 to 16).",
         nullptr},
        {"template without DBBT", {}, kParts, 553, "Image:\tDBBT signature incorrect", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        more = c.set;
        edit = [&c](UL block, std::vector<u8>& bytes) {
            // The signature DBBT lies at bytes 14 .. 17 of the page, so this turns its last letter
            // into an X. The name is wrapped in a std::string so that the text is compared and not
            // the pointer.
            if (block == 4 && std::string(c.name) == "template without DBBT") bytes[17] = 'X';
        };
        built(geo(), c.parts, false);
        expectError(c.code, c.message);
        EXPECT_EQ(host.errors().back().file, kFile);
        // The line ends with the partition's index from 0, the device's block count, Start and
        // End: "1 64 20 10" is partition index 1 on 64 blocks, running from 20 to 10.
        if (c.line) {
            EXPECT_TRUE(host.logContains(c.line)) << c.line;
        }
        // The harness goes first and the settings after it, so that the next case starts without
        // this one's ChipID or last-partition values.
        h.reset();
        host.clearSettings();
    }
}

// An End at or beyond the device is refused as soon as its partition is read:
// no line, and no later partition's setting asked for.
TEST_F(ImxBch16, AnEndBeyondTheDeviceFailsAtOnce) {
    // 64 is the first End outside the device and 100 is well past it; both must give the same
    // text.
    for (UL end : {64u, 100u}) {
        SCOPED_TRACE(end);
        host.clearEventLog();
        // A tripwire: if reading went on to partition 3, the missing Start would raise its own
        // text in place of the End error expected below.
        more = [](sim::Host& hst) { hst.removeSetting("QMP Partition 3 Start"); };
        built(geo(), {{0, 7, 8}, {8, end, 16}, {70, 80, 4}}, false);
        expectError(553, "Partition End Address exceeds device size.");
        for (const std::string& l : host.eventLog()) EXPECT_EQ(l.find("Partition Table Error"), l.npos) << l;
        const auto& q = host.settingQueries();
        EXPECT_EQ(std::find(q.begin(), q.end(), "QMP Partition 3 Start"), q.end());
        h.reset();
        host.clearSettings();
    }
    // Without the End fault the missing setting is what stops it.
    more = [](sim::Host& hst) { hst.removeSetting("QMP Partition 3 Start"); };
    // The control for the loop above: with End at 23 the same missing setting must be reached,
    // which proves that the tripwire works.
    built(geo(), {{0, 7, 8}, {8, 23, 16}, {24, 63, 4}}, false);
    expectError(553, "Missing parameter: QMP Partition 3 Start");
}

TEST_F(ImxBch16, PagesTooSmallForTheCodeAreRefused) {
    // Four chunks with metadata and the 6 closing bytes come to 10 + 4 * 538 + 6 = 2168, more than
    // the 2112 bytes of this page.
    Geometry g = imxdbbt::row().geo;  // 2048 + 64 bytes
    built(g, kParts, false);
    expectError(553, "A page of 2112 bytes cannot hold the boot pages' ECC fields.");
}

// An encoder that misses its known answer stops Initialize before any page is built.
TEST_F(ImxBch16, AnEncoderThatMissesItsKnownAnswerIsRefused) {
    // Differs from the real coder in the self-test alone, so the refusal can only come from
    // Initialize acting on that result.
    struct Wrong : imxboot::Bch16Coder {
        using Bch16Coder::Bch16Coder;
        bool KnownAnswer() override { return false; }
    };
    // The boot area is made by hand here instead of through built(), so settings, harness and
    // image have to be prepared one by one.
    imxdbbt::rowSettings(host, geo(), kScheme);
    SchemeHarness& hh = harness(geo());
    useRowImage(hh, imxbch16::row());
    const BadBlockMgr::BB_SCHEME_PARAMS p = geo().params(&host);
    std::optional<ImxBootArea> area;
    // Construction must succeed and Initialize must fail, so they run in separate calls. The coder
    // is exchanged in between, because the self-test has to meet the replacement.
    ASSERT_TRUE(host.callVoid([&] {
        area.emplace(p.dev_blocks, p.img_blocks, p.pages_per_blk, p.max_bad_blks, p.mainarea_sz_words, p.spare_sz_words,
                     p.flashapi_p, p.data_width, p.die_avail_start, p.die_img_start, p.die_avail_end, p.die_img_end,
                     p.whole_user_data_max, 0u, BBMgr_Skip_DBBT_MPF_BCH16_iMX6::BootRule(), nullptr);
        area->m_coder = std::make_unique<Wrong>(*area, kFile, "Malloc\tis not successful.");
    }));
    EXPECT_FALSE(host.callVoid([&] { area->Initialize(); }));
    expectError(552, "DBBT->ECC\tGeneration error!");
    // The area's destructor returns its buffers to the host, so it has to run before the
    // allocations are counted.
    area.reset();
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// Every allocation of set-up refused in turn: 553 with this file's texts, and
// nothing left with the host.
TEST_F(ImxBch16, FailedAllocationsAtSetUp) {
    std::vector<std::string> got;
    // Pass k refuses the k-th allocation. The loop ends at the first k that set-up never reaches,
    // when all earlier ones have been refused once; 40 is only an upper bound against running on.
    for (u64 k = 1; k < 40; ++k) {
        // Everything is laid out afresh in each pass, because the harness of the pass before was
        // destroyed after its failure.
        imxdbbt::rowSettings(host, geo(), kScheme);
        mpftest::setParts(host, kParts, 16);
        SchemeHarness& hh = harness(geo());
        useRowImage(hh, imxbch16::row());
        host.failAllocAt(k);
        const bool ok = hh.build(kScheme);
        host.failAllocAt(0);
        if (ok) break;
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        const std::string m = host.errors().back().message;
        // Allocations in a row that share a text are kept as one entry, so `got` shows the order
        // of the texts and not how many allocations there are.
        if (got.empty() || got.back() != m) got.push_back(m);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u) << m;
    }
    // The known answer's two code buffers, then the page buffers, template, maps, descriptor.
    EXPECT_EQ(got, (std::vector<std::string>{"Malloc pDatBigEn failed!.", "encode_bch failed!.",
                                             "Malloc\tis not successful.",
                                             "Not enough memory for the bad block mark descriptor"}));
}

TEST_F(ImxBch16, DestructorReturnsEveryBuffer) {
    SchemeHarness& hh = built();
    // A bad block, a power-up and a programming run come first, so the destructor has the buffers
    // of a whole job to return and not just those of set-up.
    hh.bad = {{{3}, {}, {}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    host.clearEventLog();
    hh.destroy();
    EXPECT_TRUE(host.logContains("IMX6 dtor 0"));
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// ---- the generated pages ----

// DBBT and table pages per socket, x8 and x16: the same bytes, swapped in pairs on x16.
TEST_F(ImxBch16, DbbtAndTablePagesFollowEachSocketsBadBlocks) {
    for (UC width : {8, 16}) {
        SCOPED_TRACE(int(width));
        host.clearEventLog();
        // The debug channel is one instance for the whole program. Left as it was, it could
        // satisfy the checks below with lines of an earlier pass or test.
        ose::DebugChannel::instance().clear();
        SchemeHarness& hh = built(geo(width));
        // One set for each socket index: none, two, four and one bad block, so that every socket
        // but the first needs a table page, and each a different one.
        hh.bad = {{{}, {9, 30}, {5, 12, 13, 40}, {63}}};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(L.errors.empty()) << L.errors.front();
        EXPECT_EQ(hh.failedMask(), 0);
        EXPECT_EQ(rowFaults(L), std::vector<std::string>{});
        // Hand-worked fields of socket index 1 (two bad blocks), unswapped.
        const Layout::BlockWrite* w = wrote(L, 1, 4);
        ASSERT_NE(w, nullptr);
        // The table page is the fifth page of the block, four after the DBBT page. The same
        // distance shows up as "indx: 4" in the lines of the read-back.
        std::vector<u8> dbbt = w->pages[0].bytes, table = w->pages[4].bytes;
        // Swapping the pairs back lets one set of hand-worked bytes serve both widths. Copies are
        // swapped; the written pages stay as they are for the codeword checks.
        if (width == 16) imxdbbt::swapPairs(dbbt), imxdbbt::swapPairs(table);
        const std::vector<u8> t = editedPage(4, 0);
        EXPECT_TRUE(std::equal(dbbt.begin(), dbbt.begin() + 10, t.begin()));
        // Bytes 10 .. 13 are cleared, 14 .. 17 hold the signature, 22 .. 25 are kept from the
        // template, and 26 .. 29 are the number of table pages, low byte first: 1 here.
        EXPECT_EQ(std::vector<u8>(dbbt.begin() + 10, dbbt.begin() + 30),
                  (std::vector<u8>{0, 0, 0,     0,     'D',   'B',   'B', 'T', 0, 0,
                                   0, 1, t[22], t[23], t[24], t[25], 1,   0,   0, 0}));
        EXPECT_TRUE(std::equal(dbbt.begin() + 30, dbbt.begin() + 522, t.begin() + 30));
        // The count is at byte 14 and the block numbers follow from byte 18, each as four bytes
        // with the low one first: 2, then 9 and 30. Unused entries stay 0xFF.
        EXPECT_EQ(std::vector<u8>(table.begin(), table.begin() + 26),
                  (std::vector<u8>{0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                   0, 2,    0,    0,    0,    9,    0,    0,    0,    30,   0, 0, 0}));
        EXPECT_TRUE(std::all_of(table.begin() + 26, table.begin() + 522, [](u8 c) { return c == 0xFF; }));
        // The first byte after the 4096 bytes of main area. It lies inside chunk 7's data and must
        // stay 0xFF.
        EXPECT_EQ(table[4096], 0xFF);
        // Every page ends with 6 zero bytes; chunk 7's code lies at 4288 .. 4313.
        for (const auto* p : {&dbbt, &table}) {
            EXPECT_EQ(std::vector<u8>(p->begin() + 4314, p->end()), std::vector<u8>(6, 0));
            EXPECT_EQ(std::vector<u8>(p->begin() + 4288, p->begin() + 4314), imxbch16::refBch16(p->data() + 3776, 512));
        }
        EXPECT_TRUE(imxbch16::chunksAreCodewords(w->pages[4].bytes, width == 16));
        // A socket without bad blocks: 0 table pages, an erased table page.
        const Layout::BlockWrite* none = wrote(L, 0, 6);
        ASSERT_NE(none, nullptr);
        std::vector<u8> d0 = none->pages[0].bytes;
        if (width == 16) imxdbbt::swapPairs(d0);
        EXPECT_EQ(std::vector<u8>(d0.begin() + 26, d0.begin() + 30), std::vector<u8>(4, 0));
        // The erased page is 0xFF throughout, its ECC fields and last 6 bytes included, so the
        // coder must not run over it. Hence only the DBBT page is checked for codewords here.
        EXPECT_EQ(none->pages[4].bytes, std::vector<u8>(hh.geo.pageBytes(), 0xFF));
        EXPECT_TRUE(imxbch16::chunksAreCodewords(none->pages[0].bytes, width == 16));
        // Block 5 is bad on socket index 2: nothing for it there.
        EXPECT_TRUE(!wrote(L, 2, 5) || !wrote(L, 2, 5)->written());
        // The first DBBT page's line: socket index 0's page, the first 13 of its last code's 26 bytes.
        const std::vector<u8> first = imxbch16::refDbbtPage(t, 0, 4096, false);
        const u8* e = &first[4288];
        const std::string line = "DBBT\tPage:0\tAdded CRC:  0  0  0  0,\t ECC: " + hex4(e) + "\t" + hex4(e + 4) + "  " +
                                 hex4(e + 8) + " " +
                                 [&] {
                                     char x[4];
                                     std::snprintf(x, sizeof x, "%2X", e[12]);
                                     return std::string(x);
                                 }() +
                                 " ";
        EXPECT_TRUE(host.logContains(line)) << line;
        EXPECT_TRUE(
            ose::DebugChannel::instance().contains("BBMgr_Skip_DBBT_MPF_BCH16_iMX6::CreateDBBTPage() took\t0000 ms\n"));
        // 21C00 hex is 138240, which is 32 pages of 4320 bytes into the image.
        EXPECT_TRUE(ose::DebugChannel::instance().contains(
            "BBMgr_Skip_DBBT_MPF_BCH16_iMX6::Initialize: loading 4320 bytes from\toffset 00021C00\n"));
    }
}

// ---- the FCB check, the CHIP-ID page and the debug lines ----

TEST_F(ImxBch16, FcbCheckWithItsTexts) {
    // `verified` stands for the two log lines of a good check and `raises` for error 552. Flipping
    // byte 12 spoils the stored checksum and also no longer fits its parity byte at 524, yet no
    // error is expected: after a wrong checksum the parity is not reported. The parity case keeps
    // the checksum right and fails on the last parity byte only.
    struct Case {
        const char* name;
        std::function<void(std::vector<u8>&)> damage;
        bool verified, raises;
    } cases[] = {
        {"valid", [](std::vector<u8>&) {}, true, false},
        {"checksum", [](std::vector<u8>& p) { p[12] ^= 1; }, false, false},
        {"parity", [](std::vector<u8>& p) { p[524 + 511] ^= 0x04; }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        edit = [&c](UL block, std::vector<u8>& bytes) {
            // Only block 0 is damaged, which is the block that the lines below name.
            if (block == 0) c.damage(bytes);
        };
        SchemeHarness& hh = built();
        ASSERT_EQ(hh.powerUp(), 0);
        // The check takes place while programming, so errors are counted just before it.
        const size_t before = host.errors().size();
        hh.program();
        const std::vector<u8> fcb = editedPage(0, 0);
        char sum[80];
        // S:10e0 is the page size of 4320 in hex. The checksum is printed with %X and no padding,
        // so a byte 05 appears as a single 5.
        std::snprintf(sum, sizeof sum, "FCB\tBlk:0 P:0\tS:10e0 ChkSum32: %X%X%X%X\trecalculated & matched image.",
                      fcb[12], fcb[13], fcb[14], fcb[15]);
        EXPECT_EQ(host.logContains(sum), c.verified) << sum;
        if (c.raises) {
            ASSERT_GT(host.errors().size(), before);
            expectError(552, "FCB ECC error in Image!");
            char line[120];
            // Data bytes 12 .. 523 have their parity at 524 .. 1035, one byte each, so byte 523
            // pairs with byte 1035. The stored value comes first and the recomputed one second.
            std::snprintf(line, sizeof line, "FCB\t Blk:0\tP:0 S:10e0 ECC: %X <-> %X does not match\timage!", fcb[1035],
                          imxdbbt::refHamming(fcb[523]));
            EXPECT_TRUE(host.logContains(line)) << line;
        } else {
            EXPECT_EQ(host.errors().size(), before) << lastError();
            EXPECT_EQ(host.logContains("FCB\tBlk:0 P:0\tS:10e0 ECC-SED: recalculated & Verified with image."),
                      c.verified);
        }
    }
}

TEST_F(ImxBch16, ChipIdPage) {
    std::vector<u8> sig(32);
    for (size_t i = 0; i < 32; ++i) sig[i] = u8(0xC0 + i);
    for (UC width : {8, 16}) {
        SCOPED_TRACE(int(width));
        host.clearEventLog();
        more = [&sig](sim::Host& hst) {
            hst.setValue("ChipID-Programming", 1);
            hst.setValue("ChipID-Sector", 30);
            hst.setData("SIGNATURE", sig);
        };
        SchemeHarness& hh = built(geo(width));
        // The setting given is 1; with the signature data present the scheme is expected to hold
        // 2, the value that the CHIP-ID line prints after the block number.
        EXPECT_EQ(scheme().m_ChipIdProgramming, 2u);
        // Block 25 comes before 30 in the same partition and would shift skipped blocks by one.
        // The CHIP-ID page must still land in block 30 on this socket as on the others.
        hh.bad = {{{}, {25}, {}, {}}};
        ASSERT_EQ(hh.powerUp(), 0);
        const Layout L = hh.program();
        EXPECT_TRUE(L.errors.empty()) << L.errors.front();
        // One expected page for all four sockets: the image's page 0 of block 30 with the
        // signature put in and the codes made again.
        const std::vector<u8> want = imxbch16::refChipIdPage(editedPage(30, 0), sig.data(), width == 16);
        for (int s = 0; s < 4; ++s) {
            const Layout::BlockWrite* w = wrote(L, s, 30);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->pages[0].kind, PageSource::Generated);
            EXPECT_EQ(w->pages[0].bytes, want) << s;
        }
        EXPECT_TRUE(imxbch16::chunksAreCodewords(want, width == 16));
        EXPECT_TRUE(host.logContains("CHIP-ID - blk:\t30 2 c0 c1\tf"));
        EXPECT_TRUE(host.logContains("CHIP-ID\t- Blk:30 P:0 -\tRelocated to offset\t10\tC0\tC1\tC2\tC3"));
        // The log shows the bytes before the swap, so the x16 page is swapped back to find its ECC
        // bytes.
        std::vector<u8> plain = want;
        if (width == 16) imxdbbt::swapPairs(plain);
        const u8* e = &plain[4288];
        const std::string cid = "CID B:30 P:0\td: C0C1C2C3\tC4C5C6C7  C8C9CACB\tcrc: " + hex4(e) + " " + hex4(e + 4) +
                                "\t" + hex4(e + 8);
        EXPECT_TRUE(host.logContains(cid)) << cid;
        h.reset();
        host.clearSettings();
    }
}

// With a debug level of 3 under its TAB name the debug lines take this file's texts.
TEST_F(ImxBch16, DebugLinesTakeTheFilesTexts) {
    more = [](sim::Host& hst) { hst.setValue("Debug Messages\tin Eventlog", 3); };
    SchemeHarness& hh = built();
    // The lines number the sockets downwards: index 0 is printed as 4 and index 2 as 2, so block 3
    // appears under SKT:4 and block 30 under SKT:2.
    hh.bad = {{{3}, {}, {30}, {}}};
    // Keeps the programmed contents for the second power-up, which reads the DBBT and table pages
    // back from them.
    hh.keepParts = true;
    ASSERT_EQ(hh.powerUp(), 0);
    hh.program();
    for (const char* line : {
             "Skt P\tStartB EndB\tSize BB",
             "SKT:4, Blocks mapped 3\t-->\tNot\tused",
             "SKT:2, Blocks\tmapped 30 --> 31",
             "BB\tfound &\tignored\tfor\tSkt: 4\tP: 0 i:1 LogB:    3\tMap2:    3 EndP:    7",
             "PageDataGet-Device bad block igored DUT 4 block:\t3",
             "CheckSum32 :\t",
             "Partity :\t   0\t",
         })
        EXPECT_TRUE(host.logContains(line)) << line;
    // Powered up again over the written parts: the read-back's lines.
    host.clearEventLog();
    // The simulated bad blocks are taken away, so the count of 1 and the block 3 expected below
    // have to come from the table page written before.
    hh.bad = {};
    hh.detection = 2;
    ASSERT_EQ(hh.powerUp(), 0);
    // Sizes and addresses are in hex: Psize 1000 is the 4096 main bytes, Adr e is the signature at
    // byte 14, and Adr 1a the number of table pages at byte 26.
    for (const char* line : {
             "TableQuery\t pI, bchkI,\tpchkI  0 4 0",
             "Searching\tDBBT pageindex:#0 MaxBlk#:25 Psize:1000",
             "Searching\tDBBT pageindex:#1 MaxBlk#:40 Psize:1000",
             "Dut:4 Indx:0, p_size:1000\tActive_dut:f dut:0, Adr:e data: 44 42 42\t54",
             "DBBT-Signature found-\t   Dut:4  indx:0\tAdr: 1a\tBB Countt: 1",
             "Searching\tDBBT table-\t\t Dut 4\t indx: 4  count: 1 adr:0x0 BB\tCount: 1 0 0\t0 ",
             "DBBT-Table found in\tDut: 4\t indx: 4  BB Count: 1",
             "\tTables here: DUT:  4 0 BB-cnt\t1\t BB-Blk#: 0 3",
         })
        EXPECT_TRUE(host.logContains(line)) << line;
}

// ---- partitions ----

TEST_F(ImxBch16, BootPartitionsStayInPlaceAndTheRestSkip) {
    // Bad blocks 2 and 10 lie in the first two partitions, where a block keeps its number even
    // when it is bad; block 30 lies in the third, where it moves on to 31.
    SchemeHarness& hh = built(geo(), {{0, 7, 8}, {8, 23, 12}, {24, 63, 32}});
    hh.bad = {{{2}, {10}, {30}, {}}};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(2))[0], 2u);
    EXPECT_EQ((*hh.translate(3))[0], 3u);
    EXPECT_EQ((*hh.translate(10))[1], 10u);  // the DBBT copies' partition too
    EXPECT_EQ((*hh.translate(30))[2], 31u);
    const Layout L = hh.program();
    EXPECT_TRUE(!wrote(L, 0, 2) || !wrote(L, 0, 2)->written());
    SchemeRow layoutOnly = imxbch16::row();
    // Without its table check the row compares only which block went where; the contents of the
    // pages are covered by the tests above.
    layoutOnly.tables = nullptr;
    EXPECT_EQ(checkLayout(hh, L, layoutOnly), std::vector<std::string>{});
}

// Blocks 24 .. 33 are 10, and three bad ones leave 7 for a Length of 8. Blocks 8 and 9 are both
// bad, which leaves nothing for a Length of 2. The mask has one bit for each socket index: 0x8 is
// index 3, printed as DUT1, and 0x2 is index 1, printed as DUT3.
TEST_F(ImxBch16, OverfullPartitionsFailTheSocketWithTheirTexts) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        BadSets bad;
        u16 failed;
        const char* line;
    } cases[] = {
        {"third partition",
         {{0, 7, 8}, {8, 23, 16}, {24, 33, 8}},
         {{{}, {}, {}, {25, 27, 29}}},
         0x8,
         "Not\tenough blocks in partition 2 on DUT1 \n"},
        {"boot partition",
         {{0, 7, 8}, {8, 9, 2}, {24, 63, 32}},
         {{{}, {8, 9}, {}, {}}},
         0x2,
         "Not\tenough good\tblocks in partition\t1 on DUT3\t\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.clearEventLog();
        SchemeHarness& hh = built(geo(8, 64, 12), c.parts);
        hh.bad = c.bad;
        // Power-up as a whole still returns 0; an overfull partition takes out its own socket and
        // leaves the others in the job.
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.failed);
        EXPECT_TRUE(host.logContains(c.line)) << c.line;
    }
}
