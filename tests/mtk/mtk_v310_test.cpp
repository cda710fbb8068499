// "MTK RLB/TF4/JM8 Style V310" (0xe8) through the scheme harness: the IM
// header's checks, the layout worked by hand and by the rules of
// tests/mtk/support/V310Rows, the generated pages (each sector a codeword by the
// reference decoder), the re-mark page and the page-check scan for re-marked
// parts, on 8- and 16-bit parts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "BchHostFaces.h"
#include "SchemeHarness.h"
#include "V310Rows.h"
#include "mtk/BBMgr_MTK_RLB_V310.h"

using namespace testkit;
using namespace testkit::v310;
using Bytes = std::vector<u8>;

namespace {

constexpr const char* kFileText = "..\\BBMgr_MTK_RLB_V310";

Geometry geo8() {
    Geometry g;
    g.devBlocks = 64, g.imgBlocks = 16, g.pagesPerBlk = 4, g.maxBadBlks = 6;
    g.mainWords = 4096, g.spareWords = 224;
    return g;
}
Geometry geo16() {
    Geometry g = geo8();
    g.mainWords = 2048, g.spareWords = 112, g.dataWidth = 16;
    return g;
}
BadSets sets(std::set<UL> a, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) {
    return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
}

struct Handed {
    BadBlockMgr::DATA_MODE_E mode;
    std::array<const UC*, 4> ptr;
    std::array<Bytes, 4> bytes;
};

class V310 : public SchemeFixture {
protected:
    SchemeHarness& built(const Job& j, const Geometry& g = geo8()) {
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        hh.editImage = [j, g](UL b, Bytes& bytes) { putImage(g, j, b, bytes); };
        m_image = hh.editedImage();
        host.setImage(m_image);
        m_built = hh.build(kScheme);
        m_job = j;
        return hh;
    }
    SchemeHarness& up(const Job& j, const BadSets& bad = {}, const Geometry& g = geo8(), int result = 0) {
        SchemeHarness& hh = built(j, g);
        EXPECT_TRUE(m_built) << lastError();
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), result) << lastError();
        return hh;
    }
    void refused(const Job& j, const std::string& message, const Geometry& g = geo8()) {
        built(j, g);
        EXPECT_FALSE(m_built);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, message);
        EXPECT_EQ(host.errors().back().file, kFileText);
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    BBMgr_MTK_RLB_V310& scheme() { return *static_cast<BBMgr_MTK_RLB_V310*>(h->scheme()); }
    UL phys(UL block, int s) { return h->translate(block).value()[size_t(s)]; }
    Bytes imagePage(UL b, UL p) const {
        const std::size_t Bp = h->geo.pageBytes(), at = (std::size_t(b) * h->geo.pagesPerBlk + p) * Bp;
        return Bytes(m_image.begin() + std::ptrdiff_t(at), m_image.begin() + std::ptrdiff_t(at + Bp));
    }
    // The page as PageDataGet hands it, over a window of the whole image.
    Handed get(UL b, UL p) {
        ImagePageInfo w;
        w.beg_data_p = m_image.data();
        w.end_data_p = m_image.data() + m_image.size() - 1;
        w.num_sectors = h->geo.imgBlocks;
        Handed out{};
        UC* buf[4] = {};
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        h->scheme()->PageDataGet(b, p, mode, buf, w);
        out.mode = mode;
        for (int s = 0; s < 4; ++s) {
            out.ptr[size_t(s)] = buf[s];
            if (buf[s]) out.bytes[size_t(s)].assign(buf[s], buf[s] + h->geo.pageBytes());
        }
        return out;
    }
    // Every page of every mapped block of each passing socket against the rules.
    void expectPages(const BadSets& listed, u16 goodBi = 0x1234, const std::string& pattern = "REMARKED BLOCK") {
        const u16 failed = h->failedMask();
        for (UL b = 0; b < h->geo.imgBlocks; ++b)
            for (UL p = 0; p < h->geo.pagesPerBlk; ++p) {
                const Handed got = get(b, p);
                for (int s = 0; s < 4; ++s) {
                    if (failed & (1u << s)) continue;
                    const Placement pl = place(h->geo, m_job, listed[size_t(s)]);
                    if (!pl.map.count(b)) continue;
                    bool gen = false;
                    const Bytes want = expectedPage(h->geo, m_job, pl, b, p, imagePage(b, p), gen, goodBi, pattern);
                    std::string why;
                    EXPECT_TRUE(samePage(h->geo, got.bytes[size_t(s)], want, gen, &why))
                        << "socket " << s << " block " << b << " page " << p << ": " << why;
                }
            }
    }
    Bytes m_image;
    Job m_job;
    bool m_built = false;
};

u32 le32(const Bytes& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

}  // namespace

TEST_F(V310, HeaderAndTableRefusals) {
    const Geometry g = geo8();
    struct Case {
        const char* name;
        std::function<void(Job&)> edit;
        const char* message;
    };
    const UL D = g.devBlocks;
    const std::vector<Case> cases = {
        {"FeatureSet 1 (u32 0x108 at offset 8)", [](Job& j) { j.word8 = 0x108; }, "IM File is not supported"},
        {"FDMVer 0x400", [](Job& j) { j.fdm = 0x400; }, "IM File is not supported"},
        {"ECCVer 2", [](Job& j) { j.ecc = 2; }, "IM File is not supported"},
        {"IMEXVer 2", [](Job& j) { j.imex = 2; }, "IM File is not supported"},
        {"pageSize 2048", [](Job& j) { j.pageSize = 2048; }, "IM File is unmatch with device"},
        {"blockSize 8", [](Job& j) { j.blockSize = 8; }, "IM File is unmatch with device"},
        {"ioWidth 16", [](Job& j) { j.ioWidth = 16; }, "IM File is unmatch with device"},
        {"no boot image", [](Job& j) { j.boot.clear(); }, "Invalid parameter for GetImageData.\n"},
        {"no image", [](Job& j) { j.images.clear(); }, "Invalid parameter for GetImageData.\n"},
        {"empty list", [](Job& j) { j.ctrl.clear(); }, "Invalid parameter for GetImageData.\n"},
        {"list block at D", [D](Job& j) { j.ctrl[5] = D; }, "IM File Error.\n"},
        {"image past the part",
         [D](Job& j) {
             j.images[1] = {D - 1, 2, 0x01, 3};
         },
         "IM File Error.\n"},
        {"B-Image not last", [](Job& j) { j.images[3].attr = 0x80; }, "B-Image is not the last code image"},
        {"U-Image without B-Image", [](Job& j) { j.images[4].attr = 0; }, "U-Image is not the last code image"},
        {"boot table holds block 0",
         [](Job& j) {
             j.boot[0] = {0, 3, 0, 0};
         },
         "DummyBlk shouldn't be programmed!"},
        {"code image holds block 0",
         [](Job& j) {
             j.images[3] = {0, 1, 0x10, 0};
         },
         "DummyBlk shouldn't be programmed!"},
        {"groupCnt 0", [](Job& j) { j.fs[0][0].groups = 0; }, "IM File Error.\n"},
        {"dataBytes below 16 + 2 groups", [](Job& j) { j.fs[0][0].dataBytes = 19; }, "IM File Error.\n"},
        {"region past its image", [](Job& j) { j.fs[0][0].mapped = 2; }, "IM File Error.\n"},
        {"map block at D", [D](Job& j) { j.fs[0][0].entries[3].first = D; }, "IM File Error.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job j = standardJob(g);
        c.edit(j);
        refused(j, c.message);
    }
    // The standard job passes.
    built(standardJob(g));
    EXPECT_TRUE(m_built) << lastError();
}

// 64 pages of 4096 bytes on an 8-bit part: pageSize 4096 and blockSize 256.
TEST_F(V310, HeaderOfThisPartsBlocks) {
    Geometry g = geo8();
    g.pagesPerBlk = 64;
    Job j = standardJob(g);
    j.blockSize = 255;
    refused(j, "IM File is unmatch with device", g);
    j.blockSize = 256;
    built(j, g);
    EXPECT_TRUE(m_built) << lastError();
    EXPECT_EQ(scheme().m_header.blockSize, 256);
    EXPECT_EQ(scheme().m_header.pageSize, 4096);
}

// Without U-image and B-image the space page keeps words 32-35 at all ones,
// and word 67 still sums words 0-66.
TEST_F(V310, SpacePageWithoutUAndBImages) {
    const Geometry g = geo8();
    Job j = standardJob(g);
    j.images[3].attr = 0, j.images[4].attr = 0;
    up(j);
    const Bytes space = get(4, 3).bytes[0];
    for (int w = 32; w < 36; ++w) EXPECT_EQ(le32(space, 4 * w), 0xFFFFFFFFu) << w;
    EXPECT_EQ(le32(space, 4 * 8), 13u);   // code image 3 now in entry 2
    EXPECT_EQ(le32(space, 4 * 11), 14u);  // and code image 4 in entry 3
    u32 sum = 0;
    for (int w = 0; w < 67; ++w) sum += le32(space, 4 * w);
    EXPECT_EQ(le32(space, 268), sum);
    expectPages({});
}

TEST_F(V310, RegisteredWithItsNameIdAndFile) {
    bool found = false;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        void* id = nullptr;
        BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_UNIQUE_ID, &id);
        if (reinterpret_cast<uintptr_t>(id) != kScheme) continue;
        void* name = nullptr;
        void* file = nullptr;
        BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_NAME, &name);
        BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_FILE_NAME, &file);
        EXPECT_STREQ(static_cast<const char*>(name), "MTK RLB/TF4/JM8 Style V310");
        EXPECT_STREQ(static_cast<const char*>(file), kFileText);
        found = true;
    }
    EXPECT_TRUE(found);
}

// A part without bad blocks, worked by hand (D 64, P 4): image block 0 on the
// last block, boot image 0 on physical 0 and 1, the rest on consecutive list
// positions; no region has a replacement.
TEST_F(V310, LayoutWithoutBadBlocksWorkedByHand) {
    const Geometry g = geo8();
    up(standardJob(g));
    const std::map<UL, UL> want = {{0, 63}, {1, 0},  {2, 1},   {3, 2},   {4, 4},   {5, 5},   {6, 8},  {7, 9},
                                   {8, 12}, {9, 11}, {10, 13}, {11, 14}, {13, 54}, {14, 53}, {15, 48}};
    for (int s = 0; s < 4; ++s)
        for (auto [b, p] : want) EXPECT_EQ(phys(b, s), p) << "block " << b << " socket " << s;
    EXPECT_EQ(phys(12, 0), kNone);  // the region record is not placed
    BBMgr_MTK_RLB_V310& v = scheme();
    EXPECT_EQ(v.m_brlytFirstStart[0], 8u);
    EXPECT_EQ(v.m_bootEnd[0], 16u);
    EXPECT_EQ(v.m_cbrPrev[0], 3u);
    EXPECT_EQ(v.m_cbrStart[0], 4u);
    EXPECT_EQ(v.m_cbrEnd[0], 7u);
    const UL spans[5][3] = {{16, 31, 23}, {32, 43, 39}, {44, 51, 51}, {52, 55, 55}, {56, 59, 59}};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(v.m_codeSpan[0][j].startPage, spans[j][0]) << j;
        EXPECT_EQ(v.m_codeSpan[0][j].spanEndPage, spans[j][1]) << j;
        EXPECT_EQ(v.m_codeSpan[0][j].usedEndPage, spans[j][2]) << j;
    }
    EXPECT_EQ(v.m_blockPos[0][8], 12u);  // first block last
    EXPECT_EQ(v.m_blockPos[0][9], 11u);
    for (UL b = 0; b < g.devBlocks; ++b) EXPECT_EQ(v.m_validBytes[0][b], 0u);

    // The generated pages' fields, by hand.
    const Handed brlyt = get(1, 1);
    EXPECT_EQ(brlyt.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(le32(brlyt.bytes[0], 12), 8u);
    EXPECT_EQ(le32(brlyt.bytes[0], 16), 16u);
    EXPECT_EQ(le32(brlyt.bytes[0], 28), 8u);
    EXPECT_EQ(le32(brlyt.bytes[0], 32), 16u);
    EXPECT_EQ(le32(get(4, 0).bytes[2], 64), 4u);
    const Bytes list = get(4, 2).bytes[1];
    const u32 listWords[][2] = {{20, 3}, {24, 4}, {28, 7}, {52, 32}, {56, 43}, {68, 44}, {72, 51}};
    for (auto [at, v32] : listWords) EXPECT_EQ(le32(list, at), v32) << at;
    EXPECT_EQ(le32(list, 84), le32(convert(g, imagePage(4, 2)), 84));  // the U-image keeps the image's words
    const Bytes space = get(4, 3).bytes[3];
    const u32 spaceWords[][2] = {{2, 8},  {3, 9},   {4, 10},  {5, 11},  {6, 12},
                                 {7, 12}, {32, 13}, {33, 13}, {34, 14}, {35, 14}};
    for (auto [w, v32] : spaceWords) EXPECT_EQ(le32(space, 4 * w), v32) << "word " << w;
    u32 sum = 0;
    for (int w = 0; w < 67; ++w) sum += le32(space, 4 * w);
    EXPECT_EQ(le32(space, 268), sum);
    // Mapping pages: code image 1 from page 0, code image 2 (0x61) from page 1.
    EXPECT_EQ(le32(get(6, 0).bytes[0], 0), 9u);
    EXPECT_EQ(le32(get(6, 0).bytes[0], 4), 12u);  // the block after the image (first block last)
    EXPECT_EQ(get(6, 1).mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(get(8, 0).mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(le32(get(8, 1).bytes[0], 0), 11u);
    EXPECT_EQ(le32(get(8, 1).bytes[0], 4), 13u);
    expectPages({});
}

TEST_F(V310, OrdinaryPageIsTheImagePageMovedForAllSockets) {
    const Geometry g = geo8();
    up(standardJob(g));
    const Handed p = get(7, 1);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_GANG);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(p.ptr[size_t(s)], p.ptr[0]);
    const Bytes img = imagePage(7, 1);
    for (UL i = 0; i < 8; ++i) {
        EXPECT_TRUE(std::equal(img.begin() + 512 * i, img.begin() + 512 * i + 512, p.bytes[0].begin() + 528 * i));
        EXPECT_TRUE(std::equal(img.begin() + 4096 + 16 * i, img.begin() + 4096 + 16 * i + 16,
                               p.bytes[0].begin() + 528 * i + 512));
    }
    for (std::size_t i = 4224; i < 4320; ++i) ASSERT_EQ(p.bytes[0][i], 0xFF) << i;
}

TEST_F(V310, RemarkPageDefaultAndWithItsSettings) {
    const Geometry g = geo8();
    up(standardJob(g));
    Handed r = get(0, 0);
    Bytes want(g.pageBytes(), 0xFF);
    std::memcpy(want.data(), "REMARKED BLOCK", 14);
    want[512] = 0x34, want[513] = 0x12;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(r.bytes[size_t(s)], want);
    EXPECT_EQ(get(0, 3).bytes[0], Bytes(g.pageBytes(), 0xFF));

    host.setValue("MTK: Rmark pattern BI", 0x5AA5);
    host.setString("MTK: Rmark pattern", "MARKED");
    up(standardJob(g));
    r = get(0, 0);
    want.assign(g.pageBytes(), 0xFF);
    std::memcpy(want.data(), "MARKED", 6);
    want[512] = 0xA5, want[513] = 0x5A;
    EXPECT_EQ(r.bytes[0], want);
    // Check 1 of the scan looks for that value.
    std::vector<US> data(g.mainWords + g.spareWords), mask(data.size());  // a page's words
    int page = 7;
    scheme().BB_MarkQueryPage(1, 5, page, data.data(), mask.data());
    EXPECT_EQ(page, 0);
    EXPECT_EQ(data[512], 0xA5);
    EXPECT_EQ(data[513], 0x5A);
    EXPECT_EQ(mask[512], 0xFF00);
    // A later job without the setting takes the default again.
    host.removeSetting("MTK: Rmark pattern BI");
    up(standardJob(g));
    EXPECT_EQ(BBMgr_MTK_RLB_V310::GOOD_BI[1], 0x1234);
    EXPECT_EQ(get(0, 0).bytes[0][512], 0x34);
}

// A bad block at code image 0's fixed position takes the first good block at
// or after position k + 2 x m_normalCBRBlockCount; the cursor still advances by one.
TEST_F(V310, BadBlockAtCodeImage0Position) {
    const Geometry g = geo8();
    up(standardJob(g), sets({4}, {6}));
    EXPECT_EQ(phys(4, 0), 6u);
    EXPECT_EQ(phys(5, 0), 5u);
    EXPECT_EQ(scheme().m_blockPos[0][4], 4u);
    EXPECT_EQ(scheme().m_blockPos[0][5], 5u);
    EXPECT_EQ(phys(6, 0), 8u);  // code image 1 as before
    EXPECT_EQ(scheme().m_codeSpan[0][0].usedEndPage, 27u);
    // Socket 1: position 6 bad, so code image 0's replacement cursor is not needed.
    EXPECT_EQ(phys(4, 1), 4u);
    EXPECT_EQ(phys(6, 1), 8u);
    expectPages(h->listedBad());
}

// A mapped block that is bad on socket index 2 is replaced by the next entry
// of its group from firstSpareIndex (entry 2, row 1): the region data carries
// row 1 at data offset 0 and row + 1 = 2 at dataBytes - 16 + 2 x group.
TEST_F(V310, ReplacementPatchWorkedByHand) {
    const Geometry g = geo8();
    const UL F = 48;
    up(standardJob(g), sets({}, {}, {F}));
    EXPECT_EQ(phys(15, 2), F + 2);
    EXPECT_EQ(phys(15, 0), F);
    BBMgr_MTK_RLB_V310& v = scheme();
    EXPECT_EQ(v.m_validBytes[2][13], 16384u);
    EXPECT_EQ(v.m_validBytes[2][14], 100u);
    EXPECT_EQ(v.m_validBytes[0][13], 0u);

    const Handed first = get(13, 0);
    EXPECT_EQ(first.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    Bytes img = imagePage(13, 0);
    EXPECT_EQ(first.bytes[0], convert(g, img));  // no replacement there: the image's page, no new code
    Bytes patched = img;
    patched[0] = 0x01, patched[1] = 0x00;
    EXPECT_TRUE(samePage(g, first.bytes[2], convert(g, patched), true));
    EXPECT_NE(first.bytes[2], convert(g, patched));  // new sector codes

    // dataBytes - 16 + 2 = 16470: block 14 page 0 byte 86.
    const Handed last = get(14, 0);
    img = imagePage(14, 0);
    patched = img;
    patched[86] = 0x02, patched[87] = 0x00;
    EXPECT_TRUE(samePage(g, last.bytes[2], convert(g, patched), true));
    EXPECT_EQ(last.bytes[1], convert(g, img));
    // Past the valid bytes the page is the image's.
    EXPECT_EQ(get(14, 1).mode, BadBlockMgr::DATA_MODE_GANG);
    expectPages(h->listedBad());
}

TEST_F(V310, MapEntryWithoutSpareOfItsGroupFailsOnlyThatSocket) {
    const Geometry g = geo8();
    const UL F = 48;
    up(standardJob(g), sets({}, {F, F + 2, F + 4}));
    EXPECT_EQ(h->failedMask(), 0x2);
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(), "Not enough blocks on SKT 3 \n"),
              host.eventLog().end());
    ASSERT_FALSE(host.verdicts().empty());
    EXPECT_EQ(host.verdicts().back().op, AlgorithmTypes::READ);
    EXPECT_EQ(phys(15, 0), F);
    expectPages(h->listedBad());
}

TEST_F(V310, PlacementRunningOffTheListFailsTheSocket) {
    const Geometry g = geo8();
    Job j = standardJob(g);
    j.ctrl.resize(12);     // code image 4 finds no position
    up(j, {}, geo8(), 1);  // the last socket's answer: none left
    EXPECT_EQ(h->failedMask(), 0xF);
}

TEST_F(V310, TableOffsetInASpareAreaReadsFromTheNextPage) {
    const Geometry g = geo8();
    Job j = standardJob(g);
    j.bootOff = 4320 + 4096 + 8;  // in page 1's spare area: the table is read from page 2
    up(j);
    EXPECT_EQ(phys(1, 0), 0u);
    EXPECT_EQ(phys(3, 0), 2u);
    EXPECT_EQ(scheme().m_bootSpan[0][1].startPage, 8u);
}

TEST_F(V310, FewerThanTwoBootImagesPublishStart0) {
    const Geometry g = geo8();
    Job j = standardJob(g);
    j.boot.resize(1);
    up(j);
    EXPECT_EQ(scheme().m_brlytFirstStart[0], 0u);
    EXPECT_EQ(scheme().m_bootEnd[0], 8u);
    expectPages({});
}

TEST_F(V310, OnlyCodeImagesWithoutFileSystem) {
    const Geometry g = geo8();
    Job j = standardJob(g);
    j.images.pop_back();
    j.fs.clear();
    up(j);
    EXPECT_EQ(phys(13, 0), kNone);
    expectPages({});
}

TEST_F(V310, NoCbrBlocksIsRefusedAtPowerUp) {
    const Geometry g = geo8();
    Job j = standardJob(g);
    j.normalCBR = 0;
    built(j);
    ASSERT_TRUE(m_built) << lastError();
    EXPECT_FALSE(h->powerUp().has_value());
    EXPECT_EQ(lastError(), "Invalid mImage[0] blocks");
}

// A new part after one with a replacement: no stale file-system pages.
TEST_F(V310, NewPartsTakeNoStaleFileSystemPages) {
    const Geometry g = geo8();
    up(standardJob(g), sets({}, {}, {48}));
    EXPECT_EQ(get(13, 0).mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    h->bad = {};
    ASSERT_EQ(h->powerUp(), 0);
    EXPECT_EQ(scheme().m_validBytes[2][13], 0u);
    EXPECT_EQ(get(13, 0).mode, BadBlockMgr::DATA_MODE_GANG);
}

TEST_F(V310, LayoutRowsOverPatterns) {
    const Geometry g = geo8();
    const std::vector<BadSets> patterns = {
        sets({63}, {62, 63}, {1, 2, 3}, {5, 8, 9, 50}),
        sets({48, 54}, {53, 54, 51}, {12, 13}, {3}),
        sets({1, 4, 7, 10, 13, 16}, {}, {60, 61, 62, 63}, {49}),
    };
    for (const BadSets& bad : patterns) {
        up(standardJob(g), bad);
        const BadSets listed = h->listedBad();
        for (int s = 0; s < 4; ++s) {
            const Placement pl = place(g, m_job, listed[size_t(s)]);
            EXPECT_EQ(pl.fails, bool(h->failedMask() & (1u << s))) << s;
            if (pl.fails) continue;
            for (auto [b, p] : pl.map) EXPECT_EQ(phys(b, s), p) << "block " << b << " socket " << s;
        }
        expectPages(listed);
    }
}

TEST_F(V310, SixteenBitPartsThroughTheHarness) {
    const Geometry g = geo16();
    up(standardJob(g), sets({}, {}, {48}, {4}), g);
    const BadSets listed = h->listedBad();
    for (int s = 0; s < 4; ++s) {
        const Placement pl = place(g, m_job, listed[size_t(s)]);
        for (auto [b, p] : pl.map) EXPECT_EQ(phys(b, s), p) << "block " << b << " socket " << s;
    }
    // Fields as two bus words, low half first: the BRLYT's end page 16 at byte 16.
    const Bytes brlyt = get(1, 1).bytes[0];
    EXPECT_EQ(brlyt[16], 0x00);
    EXPECT_EQ(brlyt[17], 0x10);
    EXPECT_EQ(brlyt[18], 0x00);
    EXPECT_EQ(brlyt[19], 0x00);
    // The re-mark page: the pattern's byte pairs exchanged, GOOD_BI[1] one bus word.
    const Bytes r = get(0, 0).bytes[0];
    EXPECT_EQ(r[0], 'E');
    EXPECT_EQ(r[1], 'R');
    EXPECT_EQ(r[512], 0x12);
    EXPECT_EQ(r[513], 0x34);
    // The patch as one bus word.
    const Bytes fs = get(13, 0).bytes[2];
    Bytes dev = fs;
    for (std::size_t i = 0; i + 1 < dev.size(); i += 2) std::swap(dev[i], dev[i + 1]);
    EXPECT_EQ(fs[0], 0x00);
    EXPECT_EQ(fs[1], 0x01);
    expectPages(listed);
    // The scan on a 16-bit bus compares one word.
    std::vector<US> data(g.mainWords + g.spareWords), mask(data.size(), 0xAAAA);  // a page's words
    int page = 0;
    scheme().BB_MarkQueryPage(1, 3, page, data.data(), mask.data());
    EXPECT_EQ(data[256], 0x1234);
    EXPECT_EQ(mask[256], 0);
}

// ---- the page-check scan through the harness ----

class V310Scan : public V310 {
protected:
    // Programs the parts of the sockets in `programmed` (keeping what landed), then rescans.
    // With detection 1 a scan passes only when BB_GetBadBlockInfo answers 1.
    void programThenScan(const Job& j, u16 programmed, const BadSets& bad = {}, UL detection = 1) {
        up(j, bad);
        h->keepParts = true;
        h->program();
        for (int s = 0; s < 4; ++s)
            if (!(programmed & (1u << s))) h->erasePart(s);
        h->detection = detection;
        host.clearEventLog();
    }
};

TEST_F(V310Scan, FourFreshPartsFallBackToTheFactoryMarks) {
    const Geometry g = geo8();
    up(standardJob(g), sets({5}, {}, {}, {7}));
    h->detection = 2;
    std::vector<UC> info;
    EXPECT_TRUE(h->scan(info));
    EXPECT_EQ(scheme().BB_GetBadBlockInfo(info.data()), 0);
    EXPECT_EQ(h->failedMask(), 0);
    EXPECT_EQ(info[5], 0x1);  // the factory scan's
    EXPECT_EQ(info[7], 0x8);
}

TEST_F(V310Scan, FourRemarkedPartsGiveTheirIndicators) {
    const Geometry g = geo8();
    programThenScan(standardJob(g), 0xF);
    // Socket 1: an indicator other than 0xFFFF on block 20.
    Bytes p = h->partPage(1, 20, 0);
    p[512] = 0x00, p[513] = 0x00;
    h->putPage(1, 20, 0, p);
    std::vector<UC> info;
    EXPECT_TRUE(h->scan(info));
    EXPECT_EQ(h->failedMask(), 0);
    // Every programmed block's indicator is the image's spare bytes 0-1 of page 0; the re-mark block is left out.
    for (UL b = 0; b < g.devBlocks; ++b)
        for (int s = 0; s < 4; ++s) {
            const Bytes page = h->partPage(s, b, 0);
            const bool differs = page[512] != 0xFF && page[513] != 0xFF;
            const bool remark = b == 63;
            EXPECT_EQ(bool(info[b] & (1u << s)), differs && !remark) << "block " << b << " socket " << s;
        }
    EXPECT_TRUE(info[20] & 0x2);
    EXPECT_FALSE(info[63] & 0xF);
}

TEST_F(V310Scan, MixedFreshAndRemarkedPartsFailTheRemarkedForProgram) {
    const Geometry g = geo8();
    programThenScan(standardJob(g), 0x5, {}, 2);
    std::vector<UC> info;
    const std::size_t before = host.verdicts().size();
    h->scan(info);
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(), "BYTE 5 will to disable re-program ones\n"),
              host.eventLog().end());
    ASSERT_EQ(host.verdicts().size(), before + 1);
    EXPECT_EQ(host.verdicts().back().op, AlgorithmTypes::PROGRAM);
    EXPECT_EQ(host.verdicts().back().mask, 0x5u);
}

TEST_F(V310Scan, RemarkBlockWithItsOwnIndicatorValue) {
    const Geometry g = geo8();
    host.setValue("MTK: Rmark pattern BI", 0x5AA5);
    programThenScan(standardJob(g), 0xF, sets({63}, {}, {}, {}));
    h->putPage(0, 63, 0, Bytes(g.pageBytes(), 0x00));  // a factory bad block reading zeros
    EXPECT_EQ(h->partPage(0, 62, 0)[512], 0xA5);
    EXPECT_EQ(h->partPage(0, 62, 0)[513], 0x5A);
    std::vector<UC> info;
    EXPECT_TRUE(h->scan(info));  // BB_GetBadBlockInfo answered 1
    EXPECT_FALSE(info[62] & 0x1);
    EXPECT_TRUE(info[63] & 0x1);
}

TEST_F(V310Scan, AnOverwrittenRemarkBlockIsAFailedScan) {
    const Geometry g = geo8();
    programThenScan(standardJob(g), 0xF);
    // Socket index 3's re-mark block overwritten: the erased blocks below it
    // read 0xFFFF first, so its walk stops there (a fresh part).
    Bytes p = h->partPage(3, 63, 0);
    p[512] = 0x00, p[513] = 0x00;
    h->putPage(3, 63, 0, p);
    std::vector<UC> info;
    EXPECT_FALSE(h->scan(info));
}

TEST_F(V310Scan, AWalkRunningOutOfBlocksIsAFailedScan) {
    const Geometry g = geo8();
    programThenScan(standardJob(g), 0xF, {}, 2);
    for (UL b = 0; b < g.devBlocks; ++b) {
        Bytes q = h->partPage(3, b, 0);
        q[512] = 0x00, q[513] = 0x00;
        h->putPage(3, b, 0, q);
    }
    std::vector<UC> info;
    EXPECT_TRUE(h->scan(info));  // by the factory marks
    EXPECT_EQ(info, std::vector<UC>(g.devBlocks, 0));
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(),
                        "BBMgr_MTK_RLB_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket 1\n"),
              host.eventLog().end());
    EXPECT_EQ(h->failedMask(), 0);
}

TEST_F(V310Scan, ASocketNotEnabledIsSkipped) {
    const Geometry g = geo8();
    programThenScan(standardJob(g), 0x7);  // socket 3 fresh
    host.DutStateSet(2, 1);                // the host's state of socket 1 (index 3): not 1
    ASSERT_EQ(host.DutStateGet(1), 0u);
    std::vector<UC> info;
    EXPECT_TRUE(h->scan(info));
    ASSERT_EQ(host.DutStateGet(1), 0u);
    EXPECT_EQ(h->failedMask(), 0);
}

TEST_F(V310Scan, AnalyzeRefusesABlockOutsideThePart) {
    const Geometry g = geo8();
    up(standardJob(g));
    std::vector<US> res(g.mainWords + g.spareWords);  // a page's compare flags
    EXPECT_THROW(scheme().BB_MarkAnalyzePageResult(0, 64, res.data()), HostError);
    EXPECT_EQ(lastError(), "Parament Error");
    res[512] = 0x3, res[513] = 0x1;  // both bytes differ only on socket 0
    EXPECT_EQ(scheme().BB_MarkAnalyzePageResult(0, 5, res.data()), 0x1);
    EXPECT_EQ(scheme().m_biCheck[0][5], 0x1);
}

// ---- the sector code's face ----

TEST(V310Ecc, VectorsThroughTheHostFace) {
    sim::Host host;
    Bytes s(528, 0xFF);
    ASSERT_TRUE(ImxBch4Page::make_ecc_512_4bit_v31(&host, s.data()));
    const Bytes ff = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E, 0xFC, 0xFF};
    EXPECT_TRUE(std::equal(ff.begin(), ff.end(), s.begin() + 512));
    Bytes z(528, 0);
    ASSERT_TRUE(ImxBch4Page::make_ecc_512_4bit_v31(&host, z.data()));
    EXPECT_EQ(z, Bytes(528, 0));
    Bytes one(528, 0);
    one[519] = 0x80;
    one[527] = 0x5C;
    ASSERT_TRUE(ImxBch4Page::make_ecc_512_4bit_v31(&host, one.data()));
    const Bytes par = {0xA2, 0xC4, 0x20, 0x5C, 0x1D, 0x56, 0x0D, 0x5C};
    EXPECT_TRUE(std::equal(par.begin(), par.end(), one.begin() + 520));
    // The high nibble of byte 526 and byte 527 change no parity bit.
    Bytes a(528, 0x3C), b = a;
    b[526] = 0xFC, b[527] = 0x00;
    ASSERT_TRUE(ImxBch4Page::make_ecc_512_4bit_v31(&host, a.data()));
    ASSERT_TRUE(ImxBch4Page::make_ecc_512_4bit_v31(&host, b.data()));
    EXPECT_TRUE(std::equal(a.begin() + 520, a.begin() + 526, b.begin() + 520));
    EXPECT_EQ(a[526] & 0x0F, b[526] & 0x0F);
    EXPECT_EQ(host.liveAllocations(), 0u);
}

TEST_F(V310, SectorCodeWithoutHostMemoryIsRefused) {
    const Geometry g = geo8();
    up(standardJob(g));
    host.failAllocAt(1);  // the first of the sector code's buffers
    EXPECT_THROW(get(1, 1), HostError);
    EXPECT_EQ(lastError(), "Malloc is not successful.");
    host.failAllocAt(0);
}
