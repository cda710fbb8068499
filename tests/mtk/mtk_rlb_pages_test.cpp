// The pages "MTK RLB/TF4/JM8 Style" (0xb2) and its V306 revision (0xb9)
// rebuild per socket, through the scheme harness: every page kind on small
// images built here, on 2048 + 64 (four-sector spare), 512 + 16 and 4096 + 224
// (one sector) parts, 8- and 16-bit, both spare layouts, against the pages
// worked from the format (RlbRows' page model, its spare codes from the
// definitions' parities) and against values worked by hand; the ex-header
// across a page and ending at the main area's end; the FMD 5 mapping-table
// pages against the replacement records; the refusals; the V306 rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "BoardHarness.h"
#include "MtkLayout.h"
#include "RlbRows.h"
#include "mtk/BBMgr_MTK_RLB.h"
#include "mtk/BBMgr_MTK_RLB_V306.h"

using namespace testkit;
using namespace testkit::rlb;
using Bytes = std::vector<u8>;

namespace {

Geometry geo(UL main = 2048, UL spare = 64, UC width = 8, UL imgBlocks = 16) {
    Geometry g;
    g.devBlocks = 1024;
    g.imgBlocks = imgBlocks;
    g.pagesPerBlk = 4;
    g.maxBadBlks = 20;
    g.dataWidth = width;
    g.mainWords = width == 16 ? main / 2 : main;
    g.spareWords = width == 16 ? spare / 2 : spare;
    return g;
}

BadSets sets(std::set<UL> a, std::set<UL> b = {}, std::set<UL> c = {}, std::set<UL> d = {}) {
    return BadSets{std::move(a), std::move(b), std::move(c), std::move(d)};
}

// Mode 2, FMD 4: partition 1 "ENFB", 2 "RESB" reserving 3, 3 an MFlash
// partition whose block is also named in the list page's first record.
Job mode2Fmd4(const Geometry& g) {
    Job j = fmd4Job();
    j.mapTableOffset = g.pageBytes();
    j.parts[2].attr = 0x02;
    j.parts[3].attr = 0x01 | 0x08;
    return j;
}
Job mode2Fmd5() {
    Job j = fmd5Job(1024);
    j.parts[2].attr = 0x01;  // not a table partition in mode 2 (q < 3)
    j.parts[3].attr = 0x01;
    return j;
}
// Mode 3 without a file system: partition 2 an MFlash partition of
// `tableBlocks` blocks.
Job mode3(UL tableBlocks) {
    Job j;
    j.fmd = 0x400;
    j.feature = 3;
    j.parts = {{1, 1}, {2, 1, 0x02}, {3, tableBlocks, 0x01}};
    return j;
}
Job mode1(UL exAddr, UL lastAttr = 0) { return mode1Job(exAddr, 0, lastAttr); }

class RlbPages : public SchemeFixture {
protected:
    SchemeHarness& built(const Job& j, const Geometry& g, UL id = kScheme) {
        setJob(host, j);
        SchemeHarness::setActive(0xF);
        // The job's blocks are the image's (layout mode 1 leaves out nothing past its partitions).
        for (UL b = 0; b < g.devBlocks; ++b) host.select(1, b, b < g.imgBlocks);
        SchemeHarness& hh = harness(g);
        hh.editImage = [j, g](UL b, Bytes& bytes) {
            putTables(g, j, b, bytes);
            // Image block 2's ex-header bytes differ from block 3's.
            if (b == 2 && (j.feature & 3) == 1)
                for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
        };
        host.setImage(hh.editedImage());
        m_built = hh.build(id);
        return hh;
    }
    SchemeHarness& up(const Job& j, const BadSets& bad, const Geometry& g, UL id = kScheme) {
        SchemeHarness& hh = built(j, g, id);
        EXPECT_TRUE(m_built) << lastError();
        hh.bad = bad;
        EXPECT_EQ(hh.powerUp(), 0) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    // The generated pages of socket s in the program walk: (image block, page) -> bytes.
    static std::map<std::pair<UL, UL>, Bytes> generated(const Layout& L, int s) {
        std::map<std::pair<UL, UL>, Bytes> out;
        for (const auto& [q, writes] : L.phys[size_t(s)])
            for (const Layout::BlockWrite& w : writes)
                for (UL pg = 0; pg < w.pages.size(); ++pg)
                    if (w.pages[pg].kind == PageSource::Generated) out[{w.logical, pg}] = w.pages[pg].bytes;
        return out;
    }
    // Every socket's pages against the format; the generated pages' places.
    void expectPages(const Job& j, const std::set<std::pair<UL, UL>>& places, UL id = kScheme) {
        const Layout L = h->program();
        EXPECT_TRUE(L.errors.empty()) << (L.errors.empty() ? "" : L.errors.front());
        const BadSets listed = h->listedBad();
        for (int s = 0; s < 4; ++s) {
            const Placement p = place(j, listed[size_t(s)], h->geo.devBlocks, h->geo.maxBadBlks);
            ASSERT_FALSE(p.fails) << "socket " << s;
            std::vector<std::string> faults;
            pageFaults(*h, L, j, s, p, id == kV306, faults);
            for (const std::string& f : faults) ADD_FAILURE() << f;
            std::set<std::pair<UL, UL>> got;
            for (const auto& e : generated(L, s)) got.insert(e.first);
            EXPECT_EQ(got, places) << "socket " << s;
        }
        // Verify walks the same rows: a second walk hands the same pages.
        const Layout again = h->program();
        for (int s = 0; s < 4; ++s) EXPECT_EQ(generated(again, s), generated(L, s)) << "socket " << s;
    }
    Bytes page(const Layout& L, int s, UL b, UL pg) { return generated(L, s).at({b, pg}); }
    bool m_built = false;
};

u32 le32(const Bytes& b, std::size_t at) { return mtkrows::le32(b, at); }
u16 le16(const Bytes& b, std::size_t at) { return u16(b.at(at) | b.at(at + 1) << 8); }

using Places = std::set<std::pair<UL, UL>>;

}  // namespace

// ---- every page kind against the format ----

TEST_F(RlbPages, EveryGeneratedPageAgainstTheFormat) {
    struct Case {
        std::string name;
        Job j;
        Geometry g;
        BadSets bad;
        Places places;
        UL id = kScheme;
    };
    const Places m2 = {{1, 0}, {3, 0}, {3, 1}, {3, 2}, {8, 0}, {13, 0}, {14, 0}};
    const Places m2f5 = {{1, 0}, {3, 0}, {3, 1}, {3, 2}, {8, 0}};
    // Mode 1: the header, the ex-header pages 0 and 1 of blocks 2 and 3 (it
    // crosses), the three pages of block 4, the table of partition 4 from
    // page 1, the two regions' mapping tables (64 and 32 bytes: page 0).
    const Places m1 = {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 2}, {6, 1}, {11, 0}, {14, 0}};
    std::vector<Case> cases;
    for (UC w : {UC(8), UC(16)})
        for (UL ecc : {0u, 2u}) {
            const Geometry g = geo(2048, 64, w);
            const std::string tag = std::string(w == 8 ? "x8" : "x16") + (ecc ? " ECC 2" : "");
            Job a = mode2Fmd4(g);
            a.ecc = ecc;
            cases.push_back({"mode 2 FMD 4 " + tag, a, g, sets({2, 129}, {}, {4, 130, 390}, {}), m2});
            Job b = mode2Fmd5();
            b.ecc = ecc;
            cases.push_back({"mode 2 FMD 5 " + tag, b, g, sets({3}, {200}, {}, {201, 202}), m2f5});
            Job c = mode1(2048 - 40);
            c.ecc = ecc;
            cases.push_back({"mode 1 FMD 5 " + tag, c, g, sets({3}, {200, 201}, {7}, {}), m1});
            cases.push_back({"V306 mode 1 FMD 5 " + tag, c, g, sets({3}, {200, 201}, {7}, {}), m1, kV306});
        }
    // One-sector spare areas: this part's 4096 + 224 and 512 + 16.
    cases.push_back({"mode 2 FMD 4 on 4096 + 224", mode2Fmd4(geo(4096, 224)), geo(4096, 224), sets({2}, {5}), m2});
    cases.push_back({"mode 1 FMD 5 on 4096 + 224", mode1(4096 - 8), geo(4096, 224), sets({}, {200}), m1});
    {
        Job j = mode2Fmd4(geo(512, 16));
        j.ecc = 2;
        cases.push_back({"mode 2 FMD 4 on 512 + 16, ECC 2", j, geo(512, 16), sets({2}, {}, {129}), m2});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        up(c.j, c.bad, c.g, c.id);
        expectPages(c.j, c.places, c.id);
    }
}

TEST_F(RlbPages, AMappingTableOfExactlyKTimesNBlocks) {
    // 512 + 16: n = 128 entries a page. 128 blocks: page 0 holds 128 entries,
    // page 1 none (the image page with a fresh spare), pages 2 and 3 are the
    // image's; 129 blocks: page 1 holds one entry.
    for (UL blocks : {128u, 129u}) {
        SCOPED_TRACE(blocks);
        const Geometry g = geo(512, 16, 8, 140);
        const Job j = mode3(blocks);
        up(j, sets({6}, {}, {200}), g);
        expectPages(j, {{1, 0}, {2, 3}, {3, 0}, {3, 1}});
        const Layout L = h->program();
        const Bytes p0 = page(L, 0, 3, 0), p1 = page(L, 0, 3, 1);
        // Socket index 0: block 6 bad, image block b on b - 1 up to 6, on b from 7 on.
        EXPECT_EQ(le32(p0, 0), 3u);          // image block 4
        EXPECT_EQ(le32(p0, 4), 4u);          // image block 5
        EXPECT_EQ(le32(p0, 8), 5u);          // image block 6
        EXPECT_EQ(le32(p0, 12), 7u);         // image block 7, past the bad block
        EXPECT_EQ(le32(p0, 4 * 127), 131u);  // image block 131
        const Bytes img1 = h->editedImage();
        const std::size_t at1 = (std::size_t(3) * 4 + 1) * 528;
        if (blocks == 128) {
            EXPECT_TRUE(std::equal(p1.begin(), p1.begin() + 512, img1.begin() + std::ptrdiff_t(at1)));
        } else {
            EXPECT_EQ(le32(p1, 0), 132u);  // image block 132
            EXPECT_TRUE(std::equal(p1.begin() + 4, p1.begin() + 512, img1.begin() + std::ptrdiff_t(at1 + 4)));
        }
        // Spare of the one-sector layout: the sector's code at 8, the sum at 14.
        const std::vector<u8> code = mtkrows::refEcc512(p1.data());
        EXPECT_TRUE(std::equal(code.begin(), code.end(), p1.begin() + 512 + 8));
        EXPECT_EQ(le16(p1, 512 + 14), mtkrows::refSpareSum(&p1[512], 16));
    }
}

// ---- values worked by hand ----

TEST_F(RlbPages, Mode2PagesWorkedByHand) {
    const Geometry g = geo();
    const Job j = mode2Fmd4(g);
    up(j, sets({}, {3}), g);  // socket index 1: block 3 bad
    const Layout L = h->program();
    const Bytes img = h->editedImage();
    auto imageWord = [&](UL b, UL pg, std::size_t at) {
        return le32(Bytes(img.begin() + std::ptrdiff_t((b * 4 + pg) * 2112), img.end()), at);
    };
    // Socket index 0 (no bad block): image block b on b - 1; partition 3 on
    // 7 (partition 2's first block 4 plus its reserve 3).
    const Bytes head = page(L, 0, 1, 0);
    for (UL c = 0; c < 8; ++c) {
        EXPECT_EQ(le16(head, 64 * c + 0x32), 1u);  // image block 2 < start(1) = 3
        for (UL k = 2; k <= 6; ++k) EXPECT_EQ(le16(head, 64 * c + 0x32 + 2 * (k - 1)), 0u);
    }
    const Bytes list = page(L, 0, 3, 2);
    EXPECT_EQ(le32(list, 8), 7u);  // partition 3 has bit 3: its block in the first record
    EXPECT_EQ(std::string(list.begin() + 12, list.begin() + 16), "RESB");
    EXPECT_EQ(le32(list, 24), 7u);
    EXPECT_EQ(std::string(list.begin() + 28, list.begin() + 32), "ENFB");
    EXPECT_EQ(le32(list, 40), 0u);   // partition 4 and on: past the code partitions
    EXPECT_EQ(le32(list, 160), 2u);  // K = C - 2
    const Bytes space = page(L, 0, 3, 1);
    const std::vector<u32> words = {2, 4, 5, 6, 7, 7, 7};  // K, {4, 5, 4 + 3 - 1}, {7, 7, 7}
    for (std::size_t k = 0; k < words.size(); ++k) EXPECT_EQ(le32(space, 4 + 4 * k), words[k]);
    for (std::size_t at = 32; at < 128; at += 4) EXPECT_EQ(le32(space, at), 0u);
    for (std::size_t at = 128; at < 144; at += 4) EXPECT_EQ(le32(space, at), 0xFFFFFFFFu);
    for (std::size_t at = 144; at < 268; at += 4) EXPECT_EQ(le32(space, at), 0u);
    EXPECT_EQ(le32(space, 268), u32(imageWord(3, 1, 0) + 2 + 4 + 5 + 6 + 7 + 7 + 7 + 4 * 0xFFFFFFFFu));
    const Bytes lh = page(L, 0, 3, 0);
    EXPECT_EQ(std::string(lh.begin(), lh.begin() + 31), "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
    EXPECT_TRUE(std::equal(lh.begin() + 31, lh.end(), img.begin() + std::ptrdiff_t((3 * 4 + 0) * 2112 + 31)));
    // The mapping table of partition 3: one entry, image block 9 (the gap: all ones).
    EXPECT_EQ(le32(page(L, 0, 8, 0), 0), 0xFFFFFFFFu);
    // Socket index 1 (block 3 bad): image block 3 on 2, 4 on 4, partition 2
    // from 5 (5 and 6), partition 3 from 5 + 3 = 8.
    EXPECT_EQ(le32(page(L, 1, 3, 1), 8), 5u);
    EXPECT_EQ(le32(page(L, 1, 3, 1), 16), 7u);
    EXPECT_EQ(le32(page(L, 1, 3, 2), 8), 8u);
    // Pattern pages: the page before the map table with (bad in region) + 12
    // at 0x40 and 0x140, and that value at spare + 4.
    const Bytes pat = page(L, 0, 13, 0);
    EXPECT_EQ(le32(pat, 0x40), 12u);
    EXPECT_EQ(le32(pat, 0x140), 12u);
    EXPECT_EQ(le32(pat, 2048 + 4), 12u);
    EXPECT_EQ(le32(pat, 0), imageWord(0, 0, 0));
}

TEST_F(RlbPages, ExHeaderAcrossAPageAndEndingAtTheMainAreasEnd) {
    for (UL id : {kScheme, kV306}) {
        // 40 bytes in page 0, 88 in page 1.
        SCOPED_TRACE(id);
        const Geometry g = geo();
        Job j = mode1(2048 - 40);
        up(j, sets({}, {}, {}, {7}), g, id);
        const Layout L = h->program();
        const Bytes img = h->editedImage();
        const Bytes p0 = page(L, 3, 3, 0), p1 = page(L, 3, 3, 1);
        // Socket index 3, FMD 5: val(2) = 1, val(3) = 2 (table indexes).
        Bytes ex(128);
        std::copy(p0.begin() + 2008, p0.begin() + 2048, ex.begin());
        std::copy(p1.begin(), p1.begin() + 88, ex.begin() + 40);
        EXPECT_EQ(le32(ex, 0x20), 1u);
        EXPECT_EQ(le32(ex, 0x28), 2u);
        EXPECT_EQ(le32(ex, 0x6C), 2u);
        // 0xb2 copies block 2's bytes (which differ) into both blocks; V306
        // keeps each block's own bytes.
        const std::size_t from = id == kScheme ? 2 : 3;
        EXPECT_EQ(ex[0], img[(from * 4 + 0) * 2112 + 2008]);
        EXPECT_EQ(ex[0x30], img[(from * 4 + 1) * 2112 + 0x30 - 40]);
        EXPECT_NE(img[(2 * 4 + 0) * 2112 + 2008], img[(3 * 4 + 0) * 2112 + 2008]);
    }
    // Ending at the main area's end: all 128 bytes in page 0; 0xb2 rebuilds
    // page 1 with nothing copied (a fresh spare), V306 leaves it the image's.
    for (UL id : {kScheme, kV306}) {
        SCOPED_TRACE(id);
        const Geometry g = geo();
        const Job j = mode1(2048 - 128);
        up(j, sets({}), g, id);
        Places want = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}, {6, 1}, {11, 0}, {14, 0}};
        if (id == kScheme) want.insert({{2, 1}, {3, 1}});
        expectPages(j, want, id);
    }
}

TEST_F(RlbPages, HeaderFoldsTheSocketsExHeaderInMode1) {
    const Geometry g = geo();
    const Job j = mode1(2048 - 40);
    up(j, sets({}, {3}), g);
    const Layout L = h->program();
    const Bytes img = h->editedImage();
    for (int s : {0, 1}) {
        // The ex-header of the image's block 2 as socket s patches it.
        Bytes ex(128);
        for (UL i = 0; i < 128; ++i) {
            const UL x = 2008 + i;
            ex[i] = img[(2 * 4 + x / 2048) * 2112 + x % 2048];
        }
        // Table indexes 1 and 2 on both sockets (socket index 1's bad block 3
        // is T(3), taken after them).
        mtkrows::put32(ex, 0x20, 1);
        mtkrows::put32(ex, 0x28, 2);
        mtkrows::put32(ex, 0x6C, 2);
        u32 fold = 0;
        for (UL w = 0; w < 32; ++w) fold ^= le32(ex, 4 * w);
        const Bytes head = page(L, s, 1, 0);
        for (UL c = 0; c < 8; ++c)
            EXPECT_EQ(le32(head, 64 * c + 0x18),
                      le32(Bytes(img.begin() + 4 * 2112, img.begin() + 5 * 2112), 64 * c + 0x18) ^ fold)
                << "socket " << s << " copy " << c;
    }
}

TEST_F(RlbPages, Fmd5MappingTablePagesCarryTheRecords) {
    const Geometry g = geo();
    const Job j = mode1(2048 - 40);
    // Socket index 1: data block 200 (group 0) is bad: the region's entry 2
    // (202, group 0) replaces it, row 2 / 2 = 1, next row 2; then 201 (group
    // 1): entry 3 (203), row 1, next 2.
    up(j, sets({}, {200, 201}), g);
    const auto* s = static_cast<BBMgr_MTK_RLB*>(h->scheme());
    ASSERT_EQ(s->m_rlb.Records(1).size(), 2u);
    const Layout L = h->program();
    const Bytes img = h->editedImage();
    const Bytes t = page(L, 1, 11, 0);  // region 0's map block: image block 10 + 1 lead block
    EXPECT_EQ(le16(t, 0), 1u);          // data block 0: row 1
    EXPECT_EQ(le16(t, 2), 1u);          // data block 1: row 1
    EXPECT_EQ(le16(t, 48), 2u);         // group 0's next row, at 64 - 16
    EXPECT_EQ(le16(t, 50), 2u);         // group 1's
    const std::size_t at = (11 * 4) * 2112;
    EXPECT_TRUE(std::equal(t.begin() + 4, t.begin() + 48, img.begin() + std::ptrdiff_t(at + 4)));
    EXPECT_TRUE(std::equal(t.begin() + 52, t.begin() + 2048, img.begin() + std::ptrdiff_t(at + 52)));
    // Other sockets: no record, the image's table with a fresh spare.
    const Bytes t0 = page(L, 0, 11, 0);
    EXPECT_TRUE(std::equal(t0.begin(), t0.begin() + 2048, img.begin() + std::ptrdiff_t(at)));
    // The file-system page's spare: the four sectors' codes at 16k + 8, no value.
    for (UL k = 0; k < 4; ++k) {
        const std::vector<u8> code = mtkrows::refEcc512(&t[512 * k]);
        EXPECT_TRUE(std::equal(code.begin(), code.end(), t.begin() + 2048 + 16 * k + 8)) << k;
    }
    EXPECT_EQ(le32(t, 2048 + 4), le32(Bytes(img.begin() + std::ptrdiff_t(at), img.end()), 2048 + 4));
}

TEST_F(RlbPages, AMappingTableTrailerAcrossAPage) {
    // mapping_table_size 2063: group 0's next row at table offset 2047, its
    // high byte in page 1.
    const Geometry g = geo();
    Job j = mode1(2048 - 40);
    j.regions.at(10).tableSize = 2063;
    up(j, sets({}, {200}), g);
    const Layout L = h->program();
    EXPECT_EQ(page(L, 1, 11, 0)[2047], 2u);
    EXPECT_EQ(page(L, 1, 11, 1)[0], 0u);
    expectPages(j, {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 2}, {6, 1}, {11, 0}, {11, 1}, {14, 0}});
}

// ---- refusals ----

TEST_F(RlbPages, Refusals) {
    struct Case {
        const char* name;
        Job j;
        Geometry g;
        UL code;
        std::string message;
    };
    std::vector<Case> cases;
    {
        Job j = mode1(0);
        j.exBlock = 2 | 16u << 16;
        cases.push_back({"ex-header block past the image", j, geo(), 553,
                         "Ex-Header Block 2 / 16 lies beyond the image of 16 blocks."});
        j = mode1(4 * 2048 - 127);
        cases.push_back({"ex-header leaving the block", j, geo(), 553,
                         "Ex-Header Addr 0x1F81: the ex-header's 128 bytes leave the block's 4 pages."});
        j = mode1(0);
        j.regions.at(10).tableSize = 15;
        cases.push_back({"mapping table below its trailer", j, geo(), 552,
                         "FS region 0 at block 10: mapping_table_size 15 leaves its map block."});
        j.regions.at(10).tableSize = 4 * 2048 + 1;
        cases.push_back({"mapping table past its map block", j, geo(), 552,
                         "FS region 0 at block 10: mapping_table_size 8193 leaves its map block."});
        j = mode1(0);
        j.regions.at(14).entries[0].second = 8;
        cases.push_back(
            {"group 8", j, geo(), 552, "FS region 1 at block 14: data entry 0 names group 8, beyond the table's 8."});
        // 257 one-block regions in the file-system partition.
        j = mode1(0);
        j.regions.clear();
        j.parts.back() = {10, 257, 0x04};
        for (UL r = 0; r < 257; ++r) {
            Region one;
            one.lead = 0, one.data = 0, one.rvd = 0, one.tableSize = 16;
            one.entries = {{300 + r, 0}};
            j.regions[10 + r] = one;
        }
        cases.push_back(
            {"257 regions", j, geo(2048, 64, 8, 268), 552, "257 FS regions: the mapping tables take at most 256."});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        built(c.j, c.g);
        EXPECT_FALSE(m_built);
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, c.code);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
}

// ---- V306 ----

TEST_F(RlbPages, V306IsRegisteredWithItsNameIdentifierAndFileText) {
    bool found = false;
    for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
        void* id = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_UNIQUE_ID, &id));
        if (reinterpret_cast<std::uintptr_t>(id) != kV306) continue;
        void* name = nullptr;
        void* file = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_NAME, &name));
        ASSERT_TRUE(BadBlockMgr::BBQ_Ptrs[i](BadBlockMgr::BBQ_FILE_NAME, &file));
        EXPECT_STREQ(static_cast<const char*>(name), "MTK RLB/TF4/JM8 Style V306");
        EXPECT_STREQ(static_cast<const char*>(file), "..\\BBMgr_MTK_RLB_V306");
        found = true;
    }
    EXPECT_TRUE(found);
}

TEST_F(RlbPages, V306ImageLayoutRule) {
    struct Case {
        const char* name;
        std::vector<UL> attrs;  // of the six code partitions
        const char* error;      // nullptr: accepted
        s32 uImage;
    };
    const std::vector<Case> cases = {
        {"U-Image, B-Image last", {0, 0, 0, 0, 0x10, 0x80}, nullptr, 4},
        {"two U-Images: the later one counts", {0, 0, 0x10, 0, 0x10, 0x80}, nullptr, 4},
        {"U-Image at index 0", {0x10, 0, 0, 0, 0, 0x80}, nullptr, 0},
        {"U-Image last only", {0, 0, 0, 0, 0, 0x10}, nullptr, -1},
        {"B-Image not last", {0, 0, 0x80, 0, 0, 0}, "B-Image is not the last code image", -1},
        {"U-Image without a last B-Image", {0, 0, 0, 0x10, 0, 0}, "U-Image is not the last code image", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job j = mode1(0);
        for (std::size_t i = 0; i < c.attrs.size(); ++i) j.parts[i].attr = (j.parts[i].attr & 0x2F) | c.attrs[i];
        built(j, geo(), kV306);
        if (c.error) {
            EXPECT_FALSE(m_built);
            ASSERT_FALSE(host.errors().empty());
            EXPECT_EQ(host.errors().back().code, 553u);
            EXPECT_EQ(host.errors().back().message, c.error);
            EXPECT_EQ(host.errors().back().file, "..\\BBMgr_MTK_RLB_V306");
            continue;
        }
        ASSERT_TRUE(m_built) << lastError();
        EXPECT_EQ(static_cast<BBMgr_MTK_RLB_V306*>(h->scheme())->m_rlb.m_UImageIdx, c.uImage);
    }
}

TEST_F(RlbPages, V306ListAndSpacePagesWithAUImageBeforeTheBImage) {
    const Geometry g = geo();
    for (UL uAttrAt : {4u, 0u}) {
        SCOPED_TRACE(uAttrAt);
        Job j = mode1(2048 - 40, 0x80);
        j.parts[uAttrAt].attr |= 0x10;
        up(j, sets({}, {3}), g, kV306);
        expectPages(j, {{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {4, 0}, {4, 1}, {4, 2}, {6, 1}, {11, 0}, {14, 0}},
                    kV306);
        const Layout L = h->program();
        const Bytes img = h->editedImage();
        const Bytes list = page(L, 0, 4, 2), space = page(L, 0, 4, 1);
        const std::size_t listAt = (4 * 4 + 2) * 2112;
        // C = 6, B-Image last: L = 5; K = C - 3 = 3, one lower with the U-Image at 4.
        EXPECT_EQ(le32(list, 160), uAttrAt == 4 ? 2u : 3u);
        EXPECT_EQ(le32(space, 4), uAttrAt == 4 ? 1u : 2u);
        // FMD 5 table indexes, socket index 0: blocks 2, 3, 4 on indexes 1, 2,
        // 3; 5 on 9 (five places: partition 3 follows partition 2), 6 and 7
        // on 10 and 11, 8 on 12.
        if (uAttrAt == 4) {
            // The U-Image's list record (partition 4 = record 2) keeps the image bytes.
            EXPECT_TRUE(std::equal(list.begin() + 32, list.begin() + 48, img.begin() + std::ptrdiff_t(listAt + 32)));
            EXPECT_EQ(le32(space, 128), 10u);
            EXPECT_EQ(le32(space, 132), 11u);
            for (std::size_t at = 8 + 12; at < 8 + 24; at += 4) EXPECT_EQ(le32(space, at), 0u);  // its record
        } else {
            EXPECT_EQ(le32(space, 128), 0xFFFFFFFFu);
            EXPECT_EQ(le32(space, 132), 0xFFFFFFFFu);
            EXPECT_EQ(le32(list, 40), 10u);
        }
        EXPECT_EQ(le32(space, 136), 12u);  // the B-Image
        EXPECT_EQ(le32(space, 140), 12u);
    }
}

TEST_F(RlbPages, V306WritesNoTracesAndCommitsPerPartitionAndRegion) {
    const Geometry g = geo();
    const Job j = mode1(2048 - 40);
    const u32 before = host.commits();
    debugText();
    up(j, sets({}, {200}), g, kV306);
    (void)h->program();
    // Seven commits: the header blocks, one per code partition (6), the end;
    // MakeFSData one per region (2).
    EXPECT_EQ(host.commits() - before, 1u + 2u + 6u + 1u);
    EXPECT_EQ(debugText().find("BBMgr_MTK_RLB"), std::string::npos);
    EXPECT_EQ(debugText().find("skt = "), std::string::npos);
    // 0xb2: one commit for the code partitions and one for the regions.
    const u32 mid = host.commits();
    up(j, sets({}, {200}), g);
    EXPECT_EQ(host.commits() - mid, 1u + 1u + 1u);
    (void)h->program();
    EXPECT_NE(debugText().find("skt = 1, page_num = 0, remap_data_idx = 0, page_data_p = 0x10\n"), std::string::npos);
}

TEST_F(RlbPages, V306ClearsTheRecordsAtNewDevicesNotify) {
    const Geometry g = geo();
    const Job j = mode1(2048 - 40);
    up(j, sets({}, {200}), g, kV306);
    auto& rlb = static_cast<BBMgr_MTK_RLB_V306*>(h->scheme())->m_rlb;
    ASSERT_EQ(rlb.Records(1).size(), 1u);
    h->scheme()->NewDevicesNotify();
    EXPECT_TRUE(rlb.Records(1).empty());
    h->bad = sets({}, {201});
    ASSERT_EQ(h->powerUp(), 0);
    ASSERT_EQ(rlb.Records(1).size(), 1u);
    EXPECT_EQ(rlb.Records(1)[0].group, 1u);
}

TEST_F(RlbPages, V306WithFmd5AndNoFileSystemHasNoRecordsToClear) {
    Job j = mode2Fmd5();
    j.fsStart = kNone;
    up(j, sets({}, {3}), geo(), kV306);
    auto& rlb = static_cast<BBMgr_MTK_RLB_V306*>(h->scheme())->m_rlb;
    for (int s = 0; s < 4; ++s) EXPECT_EQ(rlb.m_RemapRecord[s], nullptr);
    h->scheme()->NewDevicesNotify();
    EXPECT_EQ(h->powerUp(), 0);
    expectPages(j, {{1, 0}, {3, 0}, {3, 1}, {3, 2}, {8, 0}}, kV306);
}
