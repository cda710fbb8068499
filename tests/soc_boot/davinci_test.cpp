// "MPF - Davinci" (0x11c): partitions 0 and 1 in place (a socket gets no data
// for a block bad on it), the later ones skipped, the boot descriptor
// signature of block 1, and the table-style scan that finds no table.
#include <algorithm>
#include <string>

#include "../partition/MpfTestKit.h"
#include "soc_boot/BBMgr_MPF_DaVinci.h"

using namespace testkit;
using namespace mpftest;

namespace {

constexpr UL kDaVinci = 0x11c;

Geometry geo(UC width = 8) {
    Geometry g = small(width == 8 ? 2048 : 1024, width == 8 ? 64 : 32, width, 2);
    g.devBlocks = g.imgBlocks = 256;
    g.maxBadBlks = 20;
    return g;
}

// Partition 0: 0-9 (the descriptor in block 1), partition 1: 10-19, partition 2: 20-99.
const std::vector<Part> kParts = {{0, 9, 8}, {10, 19, 6}, {20, 99, 60}};

class DaVinci : public SchemeFixture {
protected:
    // The image's block 1 page 0 begins with these four bytes.
    SchemeHarness& built(std::array<u8, 4> head = {0x00, 0xED, 0xAC, 0xA1}, const std::vector<Part>& parts = kParts,
                         const Geometry& g = geo()) {
        SchemeHarness::setActive(0xF);
        setParts(host, parts);
        SchemeHarness& hh = harness(g);
        hh.editImage = [head](UL block, std::vector<u8>& bytes) {
            if (block == 1) std::copy(head.begin(), head.end(), bytes.begin());
        };
        EXPECT_TRUE(hh.build(kDaVinci)) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
    // What the program walk handed socket s for logical block b.
    static const Layout::BlockWrite* wrote(const Layout& L, int s, UL b) {
        const auto t = L.translation.find(b);
        if (t == L.translation.end()) return nullptr;
        const auto it = L.phys[size_t(s)].find(t->second[size_t(s)]);
        if (it == L.phys[size_t(s)].end()) return nullptr;
        for (const auto& w : it->second)
            if (w.logical == b) return &w;
        return nullptr;
    }
};

}  // namespace

TEST_F(DaVinci, RegisteredWithItsNameAndFile) { expectRegistryRow(kDaVinci, "MPF - Davinci", "..\\BBMgr_MPF_DaVinci"); }

TEST_F(DaVinci, InitializeLogsTheKernelBlockAndSelectsEveryPartitionsImageBlocks) {
    host.setValue("Kernel Block #", 30);
    host.setValue("Debug Messages in Eventlog", 2);
    built();
    EXPECT_TRUE(host.logContains("    Bbt-P?:30 dbg:2"));
    for (UL b = 0; b < 256; ++b) {
        const bool image = b < 8 || (b >= 10 && b < 16) || (b >= 20 && b < 80);
        EXPECT_EQ(host.selected(1, b), image) << b;
    }
    EXPECT_EQ(host.commits(), 1u);
    BadBlockMgr* s = h->scheme();
    EXPECT_EQ(s->GetNumBlocksPreProg(), 0u);
    EXPECT_EQ(s->BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(s->BB_QueryStyle(), 2);
    EXPECT_EQ(s->NumBlocksReadGet(), 256u);
    expectDescriptor(*s, 64, {{0, 3}});
}

TEST_F(DaVinci, KernelBlockDefaultsTo50) {
    built();
    EXPECT_TRUE(host.logContains("    Bbt-P?:50 dbg:1"));
    EXPECT_EQ(static_cast<BBMgr_MPF_DaVinci*>(h->scheme())->m_KernelBlock, 50u);
}

// Bytes 1-3 must be ED AC A1; anything else is refused.
TEST_F(DaVinci, BootDescriptorSignatureOfBlock1) {
    struct Case {
        std::array<u8, 4> head;
        bool passes;
        const char* line;
    } cases[] = {
        {{0x55, 0xED, 0xAC, 0xA1}, true, nullptr},
        {{0x55, 0x12, 0x34, 0x56}, false, "Image does not have proper Signature- 12 34 56 FF!"},
        {{0x55, 0x00, 0x34, 0x56}, false, "Image does not have proper Signature-  0 34 56 FF!"},
        {{0x55, 0xED, 0x34, 0x56}, false, "Image does not have proper Signature- ED 34 56 FF!"},
        {{0x55, 0xED, 0xAC, 0x00}, false, "Image does not have proper Signature- ED AC  0 FF!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "passes");
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        SchemeHarness& hh = built(c.head);
        hh.editImage = [&c](UL block, std::vector<u8>& bytes) {
            if (block == 1) {
                std::copy(c.head.begin(), c.head.end(), bytes.begin());
                bytes[4] = 0xFF;
            }
        };
        ASSERT_EQ(hh.powerUp(), 0);
        const size_t before = host.errors().size();
        const Layout L = hh.program();
        if (c.passes) {
            EXPECT_EQ(host.errors().size(), before) << lastError();
            continue;
        }
        ASSERT_GT(host.errors().size(), before);
        EXPECT_EQ(host.errors().back().code, 552u);
        EXPECT_EQ(host.errors().back().message, "Signature missing in image.");
        EXPECT_TRUE(host.logContains(c.line));
    }
}

// In place: a bad block of partitions 0 and 1 keeps its number; only its
// socket gets no data. Partition 2 skips as the frame does.
// An image whose block 1 page 0 is erased has no boot descriptor: refused as
// any other without the signature. The blank check, which asks through a
// window of erased data, still passes for an image with its descriptor.
TEST_F(DaVinci, AnImageWithAnErasedDescriptorPageIsRefused) {
    for (bool descriptor : {true, false}) {
        SCOPED_TRACE(descriptor);
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        SchemeHarness& hh = built();
        if (!descriptor)
            hh.editImage = [](UL block, std::vector<u8>& bytes) {
                if (block == 1) std::fill(bytes.begin(), bytes.end(), 0xFF);
            };
        host.setImage(hh.editedImage());
        ASSERT_EQ(hh.powerUp(), 0);
        // The blank check's question: block 1 page 0 through an erased window.
        std::vector<u8> scratch(std::size_t(hh.geo.pagesPerBlk) * hh.geo.pageBytes(), 0xFF);
        ImagePageInfo w{};
        w.beg_data_p = scratch.data();
        w.end_data_p = scratch.data() + scratch.size() - 1;
        w.beg_data_offset = UL(scratch.size());
        w.num_sectors = 1;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        UC* data[4] = {};
        std::size_t before = host.errors().size();
        EXPECT_EQ(host.callVoid([&] { hh.scheme()->PageDataGet(1, 0, mode, data, w); }), descriptor);
        EXPECT_EQ(host.errors().size() > before, !descriptor);
        before = host.errors().size();
        hh.program();
        if (descriptor) {
            EXPECT_EQ(host.errors().size(), before) << lastError();
            continue;
        }
        ASSERT_GT(host.errors().size(), before);
        EXPECT_EQ(host.errors().back().code, 552u);
        EXPECT_EQ(host.errors().back().message, "Signature missing in image.");
        EXPECT_TRUE(host.logContains("Image does not have proper Signature- FF FF FF FF!"));
    }
}

TEST_F(DaVinci, InPlaceBlocksAreWithheldOnlyFromTheSocketWhereTheyAreBad) {
    SchemeHarness& hh = built();
    hh.bad[1] = {3, 12, 25};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0u);
    EXPECT_EQ((*hh.translate(3))[1], 3u);
    EXPECT_EQ((*hh.translate(12))[1], 12u);
    EXPECT_EQ((*hh.translate(25))[1], 26u);
    EXPECT_EQ((*hh.translate(24))[1], 24u);
    const Layout L = hh.program();
    EXPECT_TRUE(L.errors.empty()) << L.errors.front();
    for (UL b : {3u, 12u}) {
        for (int s = 0; s < 4; ++s) {
            const Layout::BlockWrite* w = wrote(L, s, b);
            ASSERT_NE(w, nullptr) << b << " " << s;
            EXPECT_EQ(w->written(), s != 1) << b << " " << s;
        }
    }
    EXPECT_TRUE(host.logContains("Device bad block igored DUT 3 block#: 3"));
    EXPECT_TRUE(host.logContains("Device bad block igored DUT 3 block#: c"));
    EXPECT_TRUE(checkLayout(hh, L, *findRow(kDaVinci)).empty());
}

// Withheld wherever the block is bad, also at or above "Kernel Block #"; the
// line is logged only with a non-zero debug level, on page 0.
TEST_F(DaVinci, InPlaceBlocksAtOrAboveTheKernelBlockAreWithheldToo) {
    host.setValue("Kernel Block #", 5);
    host.setValue("Debug Messages in Eventlog", 0);
    SchemeHarness& hh = built();
    hh.bad[0] = {6, 14};
    ASSERT_EQ(hh.powerUp(), 0);
    const Layout L = hh.program();
    for (UL b : {6u, 14u}) {
        EXPECT_FALSE(wrote(L, 0, b)->written()) << b;
        EXPECT_TRUE(wrote(L, 2, b)->written()) << b;
    }
    EXPECT_FALSE(host.logContains("Device bad block igored"));
}

TEST_F(DaVinci, AnInPlacePartitionFailsItsSocketOnlyWhenEveryBlockIsBad) {
    struct Case {
        std::set<UL> bad;
        bool fails;
    } cases[] = {{{10, 11, 12, 13, 14, 15, 16, 17, 18}, false}, {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad.size());
        host.clearEventLog();
        SchemeHarness& hh = built();
        hh.geo.maxBadBlks = 20;
        hh.bad[2] = c.bad;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), c.fails ? 1u << 2 : 0u);
        EXPECT_EQ(host.logContains("Not enough good blocks in partition 1 on DUT2 \n"), c.fails);
        if (c.fails) {
            ASSERT_TRUE(host.socketVerdict(2));
            EXPECT_EQ(host.socketVerdict(2)->op, AlgorithmTypes::READ);
        }
        EXPECT_EQ((*hh.translate(19))[2], 19u);
    }
}

TEST_F(DaVinci, DebugLevel2TracesTheIgnoredBadBlocksAndTheNotUsedLines) {
    for (UL level : {1u, 2u}) {
        SCOPED_TRACE(level);
        host.clearEventLog();
        host.setValue("Debug Messages in Eventlog", level);
        SchemeHarness& hh = built();
        hh.bad[3] = {4, 30};
        ASSERT_EQ(hh.powerUp(), 0);
        const bool two = level == 2;
        EXPECT_EQ(host.logContains("BB found & ignored for Skt: 1 P: 0 i:1 LogB:    4 Map2:    4 EndP:    9"), two);
        EXPECT_EQ(host.logContains("SKT:1, Blocks mapped 4 --> Not used"), two);
        EXPECT_TRUE(host.logContains("SKT:1, Blocks mapped 30 --> 31"));
        EXPECT_TRUE(host.logContains("Skt P StartB EndB Size BB"));
    }
}

// The table-style scan names no page and answers 0: a detection of 2 falls
// back to the factory marks.
TEST_F(DaVinci, TheScanFindsNoTable) {
    SchemeHarness& hh = built();
    hh.detection = 2;
    hh.bad[0] = {40};
    ASSERT_EQ(hh.powerUp(), 0);
    std::vector<UC> info(256, 0);
    EXPECT_EQ(hh.scheme()->BB_GetBadBlockInfo(info.data()), 0);
    EXPECT_EQ(hh.listedBad()[0], std::set<UL>({40}));
}

TEST_F(DaVinci, ReleasesEveryBuffer) {
    SchemeHarness& hh = built();
    ASSERT_EQ(hh.powerUp(), 0);
    expectDestroyed(hh, "BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n");
}
