// QOB (0x92), "Skip HCC EFFS" (0xA6) and the Segger emFile skip layout
// (0x13D) through the harness: registry rows, the QOB mark descriptor and
// block-0/1 checks, the HCC bad-block page against worked values and Debian's
// crcmod, the HCC refusals, and Segger's on-die ECC state per block.
#include <cstdio>
#include <set>
#include <string>

#include "Crcmod.h"
#include "FlashSoftware.h"
#include "Crc.h"

using namespace testkit;

namespace {

Geometry geometry(UL dev, UL img, UL max, UL mainWords = 2048, UL spareWords = 64, UC width = 8, UL pages = 4) {
    Geometry g;
    g.devBlocks = dev;
    g.imgBlocks = img;
    g.maxBadBlks = max;
    g.mainWords = mainWords;
    g.spareWords = spareWords;
    g.dataWidth = width;
    g.pagesPerBlk = pages;
    return g;
}

class Fsw : public SchemeFixture {
protected:
    // The four sockets are made active before the harness is set up, since the mask is shared and
    // could be left over from another test.
    SchemeHarness& built(UL id, const Geometry& g) {
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(id)) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
};

// The CRC of Debian's crcmod over `data`: polynomial x^32 + x^16 + x^12 + x^5 + 1,
// reflected, register started at 1, no final XOR.
u32 crcmodCrc(const std::vector<u8>& data) { return u32(crcmod(0x100011021ull, 1, true, 0, data)); }

}  // namespace

TEST(QobHccSeggerRegistry, NamesAndFileTexts) {
    auto row = [](UL id) {
        BadBlockMgr::BBQueryFunc f = nullptr;
        // An id that is not registered gives the text "none", so the comparison fails with a
        // readable value instead of a call through a null pointer.
        if (!BadBlockMgr::GetBBSchemeCallBack(int(id), &f)) return std::string("none");
        void *name = nullptr, *file = nullptr;
        f(BadBlockMgr::BBQ_NAME, &name);
        f(BadBlockMgr::BBQ_FILE_NAME, &file);
        return std::string(static_cast<const char*>(name)) + " | " + static_cast<const char*>(file);
    };
    EXPECT_EQ(row(0x92), "QOB File System for VRM3B9 | ..\\BBMgr_QOB_VRM3B9");
    EXPECT_EQ(row(0xA6), "Skip HCC EFFS | ..\\BBMgr_Skip_HCC_EFFS");
    EXPECT_EQ(row(0x13D), "Skip with Segger Emfile | ..\\BBMgr_Ship_With_Segger_Emfile");
}

// ---- QOB ----

TEST_F(Fsw, QobDescriptorAndBlockCounts) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        SchemeHarness& hh = built(0x92, geometry(4096, 4096, 80, 2048, 64, width));
        BadBlockMgr& m = *hh.scheme();
        EXPECT_EQ(m.HasSpecialBBmark(), 1);
        const US* d = m.GetSpecialBBmark();
        ASSERT_NE(d, nullptr);
        // The same seven values are expected for both bus widths, so the descriptor must not
        // depend on the width.
        EXPECT_EQ(std::vector<US>(d, d + 7), (std::vector<US>{3, 3, 0, 0, 0, 3, 15}));
        // The image is as large as the device, so the M = 80 reserve comes off the count: 4096 -
        // 80 = 4016.
        EXPECT_EQ(m.NumBlocksProgGet(), 4016u);
        EXPECT_EQ(m.NumBlocksReadGet(), 4016u);
        // The channel is cleared first, so the destructor text found below was written by this
        // destroy().
        ose::DebugChannel::instance().clear();
        hh.destroy();
        EXPECT_NE(ose::DebugChannel::instance().text().find("BBMgr_QOB_VRM3B9:\tdtor\n"), std::string::npos);
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
}

TEST_F(Fsw, QobBadMbbsOrIfbsBlockFailsOnlyItsSocket) {
    SchemeHarness& hh = built(0x92, geometry(64, 40, 6));
    hh.bad = {{{1}, {5, 6}, {}, {0}}};
    hh.powerUp();
    EXPECT_TRUE(host.logContains("\tIFBS block of DUT1\tis bad\n"));
    EXPECT_TRUE(host.logContains("\tMBBS block of DUT4\tis bad\n"));
    ASSERT_TRUE(host.socketVerdict(0).has_value());
    EXPECT_EQ(host.socketVerdict(0)->op, AlgorithmTypes::READ);
    // Sockets 1 and 2 are bits 0x2 and 0x4. Socket 1 has bad blocks too, but not among blocks 0
    // and 1, so it stays in the job and skips them: logical 5 goes to 7 and 6 to 8.
    EXPECT_EQ(hh.failedMask() & 0x6, 0);
    const auto t5 = hh.translate(5), t6 = hh.translate(6);
    ASSERT_TRUE(t5 && t6);
    EXPECT_EQ((*t5)[1], 7u);
    EXPECT_EQ((*t6)[1], 8u);
    EXPECT_EQ((*t5)[2], 5u);
}

// A host without the descriptor's memory refuses the scheme rather than
// answering that a descriptor exists.
TEST_F(Fsw, QobWithoutDescriptorMemoryIsRefused) {
    SchemeHarness& hh = harness(geometry(64, 40, 6));
    SchemeHarness::setActive(0xF);
    host.failAllocAt(1);
    EXPECT_FALSE(hh.build(0x92));
    host.failAllocAt(0);
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().file, "..\\BBMgr_QOB_VRM3B9");
}

// ---- HCC EFFS ----

// The bad-block page of one socket against the worked values: count and list,
// CRC of bytes 8 to 2047, position code of bytes 0 to 2047, signatures, 0xFF
// elsewhere; page 63 of block 0 per socket, every other page the image's.
TEST_F(Fsw, HccBadBlockPageWorkedValues) {
    struct Case {
        // The head is a 16-bit count followed by the bad block numbers, 16 bits each, low byte
        // first: 100 and 0x1234 give 02 00, 64 00, 34 12. With no bad block the count is still
        // written, as 00 00.
        std::set<UL> bad;
        std::vector<u8> head;  // bytes 8 on
        std::vector<u8> crc, code;
    } cases[] = {
        {{}, {0x00, 0x00}, {0x7C, 0x8C, 0x68, 0x81}, {0xD9, 0xFF, 0x26, 0x00}},
        {{100}, {0x01, 0x00, 0x64, 0x00}, {0x80, 0x18, 0xFC, 0x17}, {0xD1, 0xFF, 0x2E, 0x00}},
        {{100, 0x1234}, {0x02, 0x00, 0x64, 0x00, 0x34, 0x12}, {0x7A, 0x03, 0xFF, 0xB9}, {0x89, 0xFF, 0x76, 0x00}},
    };
    // The device has 0x1300 blocks so that block 0x1234 exists; its two bytes differ and would
    // show a swapped order. It lies far beyond the 64-block image, so the list must cover the
    // whole device.
    const Geometry g = geometry(0x1300, 64, 6, 2048, 64, 8, 64);
    SchemeHarness& hh = built(0xA6, g);
    hh.bad = {{cases[0].bad, cases[1].bad, cases[2].bad, {}}};
    ASSERT_TRUE(hh.powerUp().has_value()) << lastError();
    fsw::Window w(g, 0);
    const fsw::Page last = fsw::pageOf(*hh.scheme(), g, w, 0, 63);
    // The page is handed out per socket because the lists differ; the image pages checked below
    // are the same for all sockets and come as one buffer.
    EXPECT_EQ(last.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const std::vector<u8>& b = last.bytes[s];
        ASSERT_EQ(b.size(), g.pageBytes());
        const Case& c = cases[s];
        EXPECT_EQ(fsw::slice(b, 0, 4), fsw::bytes({0x42, 0x23, 0x1A, 0xBB}));
        EXPECT_EQ(fsw::slice(b, 4, 4), c.crc);
        EXPECT_EQ(fsw::slice(b, 8, c.head.size()), c.head);
        EXPECT_EQ(fsw::slice(b, 2052, 4), c.code);
        EXPECT_EQ(fsw::slice(b, 2056, 4), fsw::bytes({0x53, 0x74, 0x98, 0x78}));
        // The loop starts after the list and passes over bytes 2052-2059, which hold the code and
        // the second signature. An unused list entry therefore has to read 0xFF.
        for (std::size_t i = 8 + c.head.size(); i < b.size(); ++i) {
            if (i < 2052 || i >= 2060) {
                ASSERT_EQ(b[i], 0xFF) << "byte " << i;
            }
        }
        EXPECT_EQ(fsw::le32(b, 4), crcmodCrc(fsw::slice(b, 8, 2040)));
    }
    // Socket index 3 (no bad blocks) carries the first case's page.
    EXPECT_EQ(last.bytes[3], last.bytes[0]);
    for (UL p : {0u, 62u}) {
        const fsw::Page other = fsw::pageOf(*hh.scheme(), g, w, 0, p);
        ASSERT_EQ(other.mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(other.bytes[0], fsw::slice(w.bytes, std::size_t(p) * g.pageBytes(), g.pageBytes())) << p;
    }
}

// The CRC routine against crcmod over random data of several lengths.
TEST(HccCodes, CrcMatchesCrcmod) {
    // The fixed seed makes a failing length repeatable. Length 2040 is the range the bad block
    // page covers; the short odd ones would show a routine that works only on whole words.
    std::srand(7);
    for (std::size_t n : {1u, 7u, 2040u, 4096u}) {
        std::vector<u8> d(n);
        for (u8& v : d) v = u8(std::rand());
        EXPECT_EQ(hcc_effs::CalculateECC_Page63_CRC32(d.data(), d.size()), crcmodCrc(d)) << n;
    }
}

TEST_F(Fsw, HccRefusesPagesAndAllowancesItsLayoutCannotHold) {
    // Both limits follow from the page. The second signature ends at 2056 + 4 = 2060, more than a
    // page of 512 + 16 bytes. The list runs from byte 10, after the count, to 2047, which gives
    // 2038 / 2 = 1019 entries.
    struct Case {
        Geometry g;
        std::string message;
    } cases[] = {
        {geometry(64, 40, 6, 512, 16, 8, 32), "A page of 528 bytes cannot hold the bad block page of 2060 bytes."},
        {geometry(4096, 2000, 1020, 2048, 64, 8, 64),
         "1020 bad blocks allowed, the bad block page lists at most 1019."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SchemeHarness& hh = harness(c.g);
        EXPECT_FALSE(hh.build(0xA6));
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
        EXPECT_EQ(host.errors().back().file, "..\\BBMgr_Skip_HCC_EFFS");
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // 1019 fits.
    SchemeHarness& hh = harness(geometry(4096, 2000, 1019, 2048, 64, 8, 64));
    EXPECT_TRUE(hh.build(0xA6)) << lastError();
}

// ---- Segger emFile ----

TEST_F(Fsw, SeggerOnDieEccOffForBlockZeroOnlyAndSkipTranslation) {
    ose::DebugChannel::instance().clear();
    SchemeHarness& hh = built(0x13D, geometry(64, 40, 6));
    EXPECT_NE(ose::DebugChannel::instance().text().find("BBMgr_Ship_With_Segger_Emfile: Ctor\n"), std::string::npos);
    BadBlockMgr& m = *hh.scheme();
    EXPECT_EQ(m.QueryExpOnChipECCState(0), 0);
    // Blocks 39 and 63 are the last of the image and of the device, so the state must hold beyond
    // the image as well.
    for (int b : {1, 2, 39, 63}) EXPECT_EQ(m.QueryExpOnChipECCState(b), 0xF) << b;
    // The 40-block image leaves far more than the 6 allowed bad blocks free on a 64-block part, so
    // its whole length is programmed.
    EXPECT_EQ(m.NumBlocksProgGet(), 40u);
    hh.bad = {{{}, {5, 6}, {}, {}}};
    ASSERT_TRUE(hh.powerUp().has_value()) << lastError();
    const auto t5 = hh.translate(5), t6 = hh.translate(6);
    ASSERT_TRUE(t5 && t6);
    EXPECT_EQ((*t5)[1], 7u);
    EXPECT_EQ((*t6)[1], 8u);
    ose::DebugChannel::instance().clear();
    hh.destroy();
    EXPECT_NE(ose::DebugChannel::instance().text().find("BBMgr_Ship_With_Segger_Emfile: dtor\n"), std::string::npos);
    EXPECT_EQ(host.liveAllocations(), 0u);
}

TEST_F(Fsw, SeggerFailedAllocationRaises) {
    SchemeHarness& hh = harness(geometry(64, 40, 6));
    // The second allocation fails, so one has already succeeded by then. The last check makes sure
    // that this one is given back although the scheme was refused.
    host.failAllocAt(2);
    EXPECT_FALSE(hh.build(0x13D));
    host.failAllocAt(0);
    ASSERT_FALSE(host.errors().empty());
    EXPECT_EQ(host.errors().back().code, 553u);
    EXPECT_EQ(host.errors().back().message, "Malloc is not successful.\n");
    hh.destroy();
    EXPECT_EQ(host.liveAllocations(), 0u);
}
