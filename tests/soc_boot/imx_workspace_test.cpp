// "Skip_MX31" (0x86) and "Skip_MX51" (0xb1): the registry entries, the block
// map and selection, the per-socket copies of the boot work space with their
// patches and codes (against worked values and the code definitions), the
// "BADT" page, the mark descriptor, the refusals, and the layouts over the
// standard patterns on both bus widths.
#include <gtest/gtest.h>

#include <string>

#include "BchCodes.h"
#include "ImxBootRows.h"
#include "LayoutChecker.h"
#include "soc_boot/BBMgr_Skip_MX31.h"
#include "soc_boot/BBMgr_Skip_MX51.h"

using namespace testkit;
using namespace testkit::imxboot;

namespace {

constexpr UL kNone = 0xFFFFFFFF;
constexpr UL kMx31 = 0x86, kMx51 = 0xb1;
const char* const kMx31File = "..\\BBMgr_Skip_MX31";
const char* const kMx51File = "..\\BBMgr_Skip_MX51";

std::string registered(UL id) {
    BadBlockMgr::BBQueryFunc f = nullptr;
    if (!BadBlockMgr::GetBBSchemeCallBack(int(id), &f)) return "none";
    const char* name = nullptr;
    void* file = nullptr;
    BadBlockMgr::BBSchemeGetName(f, &name);
    f(BadBlockMgr::BBQ_FILE_NAME, &file);
    return std::string(name) + " | " + static_cast<const char*>(file);
}

u32 le32(const std::vector<u8>& b, std::size_t at) {
    return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24;
}

class WorkSpaceFixture : public SchemeFixture {
protected:
    // The harness with the row's image: the template in block D - 4 (and for
    // "Skip_MX51" "BADT" in block 5), then `edit` of any block.
    SchemeHarness& made(UL id, const Geometry& g,
                        std::function<void(const Geometry&, UL, std::vector<u8>&)> edit = {}) {
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = harness(g);
        SchemeRow row = *findRow(id);
        if (edit)
            row.image = [base = row.image, edit](const Geometry& gg, UL b, std::vector<u8>& bytes) {
                base(gg, b, bytes);
                edit(gg, b, bytes);
            };
        useRowImage(hh, row);
        return hh;
    }
    SchemeHarness& up(UL id, const Geometry& g, const BadSets& bad,
                      std::function<void(const Geometry&, UL, std::vector<u8>&)> edit = {}) {
        SchemeHarness& hh = made(id, g, std::move(edit));
        EXPECT_TRUE(hh.build(id)) << lastError();
        hh.bad = bad;
        EXPECT_TRUE(hh.powerUp().has_value()) << lastError();
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "no error" : host.errors().back().message; }
    void expectError(UL code, const std::string& message, const char* file) {
        ASSERT_FALSE(host.errors().empty());
        EXPECT_EQ(host.errors().back().code, code);
        EXPECT_EQ(host.errors().back().message, message);
        EXPECT_EQ(host.errors().back().file, file);
    }
    // Refused at build; everything returned.
    void expectRefused(SchemeHarness& hh, UL id, UL code, const std::string& message, const char* file) {
        EXPECT_FALSE(hh.build(id));
        expectError(code, message, file);
        hh.destroy();
        EXPECT_EQ(host.liveAllocations(), 0u);
    }
    // The pages socket s's program walk wrote for `logical`, joined; kinds per page.
    static std::vector<u8> written(const Layout& L, int s, UL logical, UL pages,
                                   std::vector<PageSource::Kind>* kinds = nullptr) {
        std::vector<u8> all;
        for (const auto& [phys, writes] : L.phys[s])
            for (const auto& w : writes) {
                if (w.logical != logical) continue;
                for (UL p = 0; p < pages && p < w.pages.size(); ++p) {
                    if (kinds) kinds->push_back(w.pages[p].kind);
                    all.insert(all.end(), w.pages[p].bytes.begin(), w.pages[p].bytes.end());
                }
            }
        return all;
    }
};

// ---------------- registry ----------------

TEST(ImxWorkSpaceRegistry, NamesIdentifiersAndFileTexts) {
    EXPECT_EQ(registered(kMx31), "Skip_MX31 | ..\\BBMgr_Skip_MX31");
    EXPECT_EQ(registered(kMx51), "Skip_MX51 | ..\\BBMgr_Skip_MX51");
}

// ---------------- Skip_MX31 ----------------

TEST_F(WorkSpaceFixture, Mx31MapOfASocketWithoutBadBlocksAndOneWithItsLastBlockBad) {
    const Geometry g = mx31Geometry();
    const UL d = g.devBlocks, m = g.maxBadBlks;
    SchemeHarness& hh = up(kMx31, g, {std::set<UL>{}, std::set<UL>{d - 1}, std::set<UL>{}, std::set<UL>{}});
    struct Case {
        UL logical;
        UL sock0, sock1;
    } cases[] = {
        {0, 0, 0},
        {d - m - 1, d - m - 1, d - m - 1},
        {d - m, kNone, kNone},  // never programmed
        {d - 5, kNone, kNone},
        {d - 4, d - 4, d - 5},
        {d - 3, d - 3, d - 4},
        {d - 2, d - 2, d - 3},
        {d - 1, d - 1, d - 2},
    };
    for (const auto& c : cases) {
        const auto t = hh.translate(c.logical);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ((*t)[0], c.sock0) << "logical " << c.logical;
        EXPECT_EQ((*t)[1], c.sock1) << "logical " << c.logical;
    }
    // The selection: the body below D - M - 4 and the four top blocks.
    for (UL b = 0; b < d; ++b) EXPECT_EQ(host.selected(1, b), b < d - m - 4 || b >= d - 4) << "block " << b;
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), d);
    EXPECT_EQ(hh.scheme()->NumBlocksReadGet(), d);
    const Layout L = hh.program();
    const std::vector<u8> copy0 = written(L, 0, d - 1, 8);
    ASSERT_EQ(copy0.size(), BBMgr_Skip_MX31::kWorkSpaceBytes);
    EXPECT_EQ(le32(copy0, 52), d - m - 4);
    EXPECT_EQ(le32(copy0, 68), 0u);
    const std::vector<u8> copy1 = written(L, 1, d - 1, 8);
    EXPECT_EQ(le32(copy1, 52), d - m - 4);
    EXPECT_EQ(le32(copy1, 68), 1u);
    // Entry 0 (selector 1, block 3), entry 1 free: its block word stays, entry 9 (selector all ones) is used.
    EXPECT_EQ(le32(copy0, entryAt(0, 16) + 8), 3u);
    EXPECT_EQ(le32(copy0, entryAt(1, 16) + 8), 0xABCDEFu);
    EXPECT_EQ(le32(copy0, entryAt(9, 16) + 8), 10u);
    std::vector<std::string> faults;
    mx31Tables(hh, L, faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
}

TEST_F(WorkSpaceFixture, Mx31EntriesFollowTheSocketsSkipping) {
    const Geometry g = mx31Geometry();
    SchemeHarness& hh = up(kMx31, g, {std::set<UL>{1, 2}, std::set<UL>{3, 10}, std::set<UL>{0}, std::set<UL>{}});
    const Layout L = hh.program();
    // Entry 0 names block 3, entry 9 block 10; socket index 2 fails on its bad block 0.
    const UL want[4][2] = {{5, 12}, {4, 12}, {0, 0}, {3, 10}};
    for (int s : {0, 1, 3}) {
        const std::vector<u8> copy = written(L, s, g.devBlocks - 4, 8);
        ASSERT_FALSE(copy.empty()) << s;
        EXPECT_EQ(le32(copy, entryAt(0, 16) + 8), want[s][0]) << s;
        EXPECT_EQ(le32(copy, entryAt(9, 16) + 8), want[s][1]) << s;
        EXPECT_EQ(le32(copy, 68), hh.listedBad()[size_t(s)].size()) << s;
    }
    EXPECT_EQ(hh.failedMask(), 0x4);
}

// The codes of Hamming3EccNfc at their places in sectors the patches leave
// alone (sectors 2 and 3), from worked values; sector 12 is not recomputed.
TEST_F(WorkSpaceFixture, Mx31SectorCodesAtTheirPlacesFromWorkedValues) {
    const Geometry g = mx31Geometry();
    auto edit = [](const Geometry& gg, UL b, std::vector<u8>& bytes) {
        if (b + 4 != gg.devBlocks) return;
        std::fill(bytes.begin() + 1056, bytes.begin() + 1056 + 512, 0xFF);
        bytes[1056] = 0xFE;
        std::copy_n("abc", 3, bytes.begin() + 1056 + 512);
        std::fill(bytes.begin() + 1584, bytes.begin() + 1584 + 515, 0xFF);
        bytes[1584 + 511] = 0x7F;
        std::fill(bytes.begin() + 528 * 12, bytes.begin() + 528 * 12 + 523, 0x00);
    };
    SchemeHarness& hh = up(kMx31, g, {}, edit);
    const Layout L = hh.program();
    const std::vector<u8> copy = written(L, 0, g.devBlocks - 2, 8);
    ASSERT_EQ(copy.size(), 16896u);
    const std::vector<u8> s2(copy.begin() + 1056 + 518, copy.begin() + 1056 + 523);
    EXPECT_EQ(s2, (std::vector<u8>{0xAA, 0xAA, 0xAA, 0xC3, 0x00}));
    const std::vector<u8> s3(copy.begin() + 1584 + 518, copy.begin() + 1584 + 523);
    EXPECT_EQ(s3, (std::vector<u8>{0x55, 0x55, 0x55, 0xFF, 0x03}));
    // Beyond the twelve sectors: the template's zeros stay.
    for (std::size_t i = 518; i < 523; ++i) EXPECT_EQ(copy[528 * 12 + i], 0x00) << i;
}

TEST_F(WorkSpaceFixture, Mx31PagesFromEightOnComeFromTheImage) {
    Geometry g = mx31Geometry();
    g.pagesPerBlk = 16;
    SchemeHarness& hh = up(kMx31, g, {std::set<UL>{g.devBlocks - 3}, {}, {}, {}});
    const Layout L = hh.program();
    for (UL l = g.devBlocks - 4; l < g.devBlocks; ++l) {
        std::vector<PageSource::Kind> kinds;
        written(L, 0, l, 16, &kinds);
        ASSERT_EQ(kinds.size(), 16u);
        for (UL p = 0; p < 16; ++p)
            EXPECT_EQ(kinds[p], p < 8 ? PageSource::Generated : PageSource::Image) << "logical " << l << " page " << p;
    }
    for (const auto& f : checkLayout(hh, L, *findRow(kMx31))) ADD_FAILURE() << f;
}

TEST_F(WorkSpaceFixture, Mx31SecondPowerUpStartsFromTheTemplate) {
    const Geometry g = mx31Geometry();
    SchemeHarness& hh = up(kMx31, g, {std::set<UL>{1, 2, 3}, {}, {}, {}});
    hh.program();
    hh.bad = {std::set<UL>{7}, {}, {}, {}};
    ASSERT_TRUE(hh.powerUp().has_value());
    const Layout L = hh.program();
    const std::vector<u8> copy = written(L, 0, g.devBlocks - 1, 8);
    EXPECT_EQ(le32(copy, 68), 1u);
    EXPECT_EQ(le32(copy, entryAt(0, 16) + 8), 3u);
    std::vector<std::string> faults;
    mx31Tables(hh, L, faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
}

TEST_F(WorkSpaceFixture, Mx31LayoutsOnBothWidths) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        const Geometry g = mx31Geometry(width);
        const SchemeRow& row = *findRow(kMx31);
        for (const auto& pattern : standardPatterns(g, row)) {
            SCOPED_TRACE(pattern.name);
            SchemeHarness& hh = up(kMx31, g, pattern.bad);
            const Layout L = hh.program();
            for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
        }
    }
}

TEST_F(WorkSpaceFixture, Mx31MarkerOffsetSetting) {
    const Geometry g = mx31Geometry();
    struct Case {
        UL value;
        UL offset;
    } cases[] = {{1, 48}, {0, 0}, {2, 0}};
    for (const auto& c : cases) {
        host.setValue("Bad Block Marker Offset", c.value);
        SchemeHarness& hh = made(kMx31, g);
        ASSERT_TRUE(hh.build(kMx31)) << lastError();
        EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), c.offset) << c.value;
    }
    // 1 on pages of other than 2048 main-area words (2048 + 64 bytes on 16 bits: 1024 words).
    host.setValue("Bad Block Marker Offset", 1);
    expectRefused(made(kMx31, mx31Geometry(16)), kMx31, 553, "Invalid setting for \"BB Marker Offset\"", kMx31File);
}

TEST_F(WorkSpaceFixture, Mx31Refusals) {
    const Geometry g = mx31Geometry();
    // Pages other than 2112 bytes: the copies would reach past the work space.
    expectRefused(made(kMx31, partGeometry()), kMx31, 553,
                  "BBM Skip_MX31 only supports devices with 2048 + 64 bytes pages.", kMx31File);
    // A signature byte off.
    expectRefused(made(kMx31, g,
                       [](const Geometry& gg, UL b, std::vector<u8>& bytes) {
                           if (b + 4 == gg.devBlocks) bytes[3] = 0x41;
                       }),
                  kMx31, 40, "", kMx31File);
    // A used entry naming a block beyond the part.
    expectRefused(made(kMx31, g,
                       [](const Geometry& gg, UL b, std::vector<u8>& bytes) {
                           if (b + 4 == gg.devBlocks)
                               bytes[entryAt(3, 16) + 4] = 0, bytes[entryAt(3, 16) + 8] = u8(gg.devBlocks);
                       }),
                  kMx31, 552, "Boot work space entry 3 names block 64, beyond the device.", kMx31File);
    // A free entry may name anything.
    {
        SchemeHarness& hh = made(kMx31, g, [](const Geometry& gg, UL b, std::vector<u8>& bytes) {
            if (b + 4 == gg.devBlocks) bytes[entryAt(3, 16) + 8] = 0xFF;
        });
        EXPECT_TRUE(hh.build(kMx31)) << lastError();
    }
    // A work space one byte short of the template and four copies.
    host.setWorkSpaceSize(5 * 16896 - 1);
    expectRefused(made(kMx31, g), kMx31, 545, "Work Space not large enough, check Database !!!", kMx31File);
    host.setWorkSpaceSize(5 * 16896);
    EXPECT_TRUE(made(kMx31, g).build(kMx31)) << lastError();
    // An image that ends inside the template.
    SchemeHarness& hh = made(kMx31, g);
    std::vector<u8> img(host.image().begin(), host.image().end());
    img.resize(std::size_t(g.devBlocks - 4) * g.pagesPerBlk * g.pageBytes() + 16896 - 1);
    host.setImage(img);
    expectRefused(hh, kMx31, 552, "The image ends before the boot work space in block D - 4 does.", kMx31File);
}

// ---------------- Skip_MX51 ----------------

// The worked vectors of the 14-byte code, and the test's codeword check
// agreeing with them (and refusing a word with one bit changed).
TEST(ImxWorkSpaceCodes, Mx51FourteenByteVectorsAndTheCodewordCheck) {
    struct Vec {
        const char* what;
        std::vector<u8> data, want;
    };
    std::vector<u8> counting(524);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = u8(i);
    const Vec vecs[] = {
        {"FF", std::vector<u8>(524, 0xFF), std::vector<u8>(14, 0xFF)},
        {"zero",
         std::vector<u8>(524, 0x00),
         {0x34, 0xC6, 0x10, 0xDA, 0x92, 0x29, 0xEC, 0x4C, 0x8F, 0xFE, 0xA0, 0xEC, 0xFF, 0x1D}},
        {"counting", counting, {0xE5, 0xC4, 0x0F, 0x47, 0xB6, 0x19, 0xDE, 0x47, 0x40, 0xE6, 0xE2, 0xE4, 0xFF, 0x3E}},
    };
    for (const auto& v : vecs) {
        std::vector<u8> out(14);
        Mx51Bch8Ecc14::ECC_Skip_MX51_14BYTE(v.data.data(), out.data());
        EXPECT_EQ(out, v.want) << v.what;
        EXPECT_TRUE(mx51Codeword(v.data.data(), 524, v.want.data(), 8)) << v.what;
        std::vector<u8> off = v.want;
        off[3] ^= 0x10;
        EXPECT_FALSE(mx51Codeword(v.data.data(), 524, off.data(), 8)) << v.what;
    }
}

TEST_F(WorkSpaceFixture, Mx51CopiesAndBadtPage) {
    const Geometry g = mx51Geometry();
    const UL d = g.devBlocks;
    SchemeHarness& hh = up(kMx51, g, {std::set<UL>{1, 2}, std::set<UL>{d - 1, d - 3}, std::set<UL>{}, std::set<UL>{9}});
    const Layout L = hh.program();
    std::vector<std::string> faults;
    mx51Tables(hh, L, faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
    // Socket index 1: D - 1 on D - 2, D - 4 on D - 6.
    EXPECT_EQ((*hh.translate(d - 1))[1], d - 2);
    EXPECT_EQ((*hh.translate(d - 4))[1], d - 6);
    const std::vector<u8> copy = written(L, 0, d - 4, 4);
    ASSERT_EQ(copy.size(), 17280u);
    EXPECT_EQ(std::vector<u8>(copy.begin() + 40, copy.begin() + 44), (std::vector<u8>{0x02, 0x00, 0x00, 0xCB}));
    EXPECT_EQ(le32(copy, 56), 1u);
    EXPECT_EQ(le32(copy, 60), 1u);
    EXPECT_EQ(le32(copy, 52), d - g.maxBadBlks - 4 + 2);
    EXPECT_EQ(le32(copy, entryAt(1, 26) + 8), 7u);  // block 5 past bad blocks 1 and 2
    // Socket index 0's BADT page: its two bad blocks after the count.
    const std::vector<u8> badt = written(L, 0, kMx51BadtBlock, 1);
    ASSERT_GE(badt.size(), 538u);
    EXPECT_EQ(std::vector<u8>(badt.begin(), badt.begin() + 16),
              (std::vector<u8>{'B', 'A', 'D', 'T', 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0}));
    // Socket index 2 has none: the image page as it is.
    std::vector<PageSource::Kind> kinds;
    written(L, 2, kMx51BadtBlock, 1, &kinds);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0], PageSource::Image);
}

TEST_F(WorkSpaceFixture, Mx51SelectionLeavesTheBodyAndBlockDMinus4ToTheHost) {
    const Geometry g = mx51Geometry();
    const UL d = g.devBlocks, m = g.maxBadBlks;
    host.select(1, d - m - 4, false);
    host.select(1, d - 4, false);
    host.select(1, 3, false);
    host.select(1, d - 2, false);
    SchemeHarness& hh = made(kMx51, g);
    ASSERT_TRUE(hh.build(kMx51)) << lastError();
    for (UL b = 0; b < d; ++b) {
        const bool want = b == 3 || b == d - m - 4 || b == d - 4 ? false : !(b > d - m - 4 && b < d - 4);
        EXPECT_EQ(host.selected(1, b), want) << "block " << b;
    }
}

TEST_F(WorkSpaceFixture, Mx51PagesFromFourOnComeFromTheImage) {
    Geometry g = mx51Geometry();
    g.pagesPerBlk = 8;
    SchemeHarness& hh = up(kMx51, g, {});
    const Layout L = hh.program();
    for (UL l = g.devBlocks - 4; l < g.devBlocks; ++l) {
        std::vector<PageSource::Kind> kinds;
        written(L, 3, l, 8, &kinds);
        ASSERT_EQ(kinds.size(), 8u);
        for (UL p = 0; p < 8; ++p)
            EXPECT_EQ(kinds[p], p < 4 ? PageSource::Generated : PageSource::Image) << "logical " << l << " page " << p;
    }
    for (const auto& f : checkLayout(hh, L, *findRow(kMx51))) ADD_FAILURE() << f;
}

TEST_F(WorkSpaceFixture, Mx51BadtSignature) {
    const Geometry g = mx51Geometry();
    auto noSig = [](const Geometry&, UL b, std::vector<u8>& bytes) {
        if (b == kMx51BadtBlock) bytes[2] = 'X';
    };
    // Socket index 1 has bad blocks: it fails when the page is built; the
    // others, without any, get the image page as it is.
    SchemeHarness& hh = up(kMx51, g, {std::set<UL>{}, std::set<UL>{30}, {}, {}}, noSig);
    const Layout L = hh.program();
    EXPECT_EQ(hh.failedMask(), 0x2);
    ASSERT_FALSE(host.verdicts().empty());
    EXPECT_EQ(host.verdicts().back().op, 6);
    EXPECT_EQ(host.verdicts().back().address, 0u);
    EXPECT_EQ(host.verdicts().back().value, 1u);
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(), "BBT Signature is not correct in SKT3"),
              host.eventLog().end());
    // It gets nothing from the table page on; what it got before is the skip layout's.
    EXPECT_TRUE(L.afterVerdict.empty());
    for (const auto& [phys, writes] : L.phys[1])
        for (const auto& w : writes)
            if (w.written()) {
                EXPECT_LT(w.logical, kMx51BadtBlock) << "on block " << phys;
            }
    std::vector<PageSource::Kind> kinds;
    written(L, 0, kMx51BadtBlock, 1, &kinds);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0], PageSource::Image);
}

TEST_F(WorkSpaceFixture, Mx51WithoutATableEntryNoBadtPage) {
    const Geometry g = mx51Geometry();
    auto noTable = [](const Geometry& gg, UL b, std::vector<u8>& bytes) {
        if (b + 4 == gg.devBlocks)  // no entry names 0 after a non-zero block
            for (std::size_t j = 0; j < 16; ++j) bytes[entryAt(j, 26) + 8] = 9;
    };
    SchemeHarness& hh = up(kMx51, g, {std::set<UL>{1}, {}, {}, {}}, noTable);
    const Layout L = hh.program();
    for (UL l = 0; l + 4 < g.devBlocks; ++l) {
        std::vector<PageSource::Kind> kinds;
        written(L, 0, l, g.pagesPerBlk, &kinds);
        for (auto k : kinds) EXPECT_NE(k, PageSource::Generated) << "logical " << l;
    }
}

TEST_F(WorkSpaceFixture, Mx51BadtPageHoldsAtMost129Blocks) {
    Geometry g = mx51Geometry();
    g.devBlocks = g.imgBlocks = 400;
    g.pagesPerBlk = 4;
    g.maxBadBlks = 140;
    std::set<UL> s129, s130;
    for (UL b = 0; b < 129; ++b) s129.insert(10 + 2 * b);
    s130 = s129;
    s130.insert(300);
    SchemeHarness& hh = up(kMx51, g, {s129, s130, {}, {}});
    EXPECT_EQ(hh.failedMask(), 0x2);
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(),
                        "Too many bad blocks for the BADT page on SKT3 (130 bad blks)"),
              host.eventLog().end());
    const Layout L = hh.program();
    std::vector<std::string> faults;
    mx51Tables(hh, L, faults);
    for (const auto& f : faults) ADD_FAILURE() << f;
    const std::vector<u8> badt = written(L, 0, kMx51BadtBlock, 1);
    ASSERT_GE(badt.size(), 538u);
    EXPECT_EQ(le32(badt, 4), 129u);
    EXPECT_EQ(le32(badt, 8 + 4 * 128), 10u + 2 * 128);
}

// A job that leaves the table block out writes no BADT page: no socket fails for its list.
TEST_F(WorkSpaceFixture, Mx51LongListWithoutTheTableBlockInTheJob) {
    Geometry g = mx51Geometry();
    g.devBlocks = g.imgBlocks = 400;
    g.maxBadBlks = 140;
    std::set<UL> s130;
    for (UL b = 0; b < 130; ++b) s130.insert(10 + 2 * b);
    host.select(1, kMx51BadtBlock, false);
    SchemeHarness& hh = up(kMx51, g, {std::set<UL>{}, s130, {}, {}});
    EXPECT_EQ(hh.failedMask(), 0);
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(kMx51))) ADD_FAILURE() << f;
}

// With exactly M bad blocks below the body, logical D - M - 4 (left selected
// by the host) lands on the fourth highest good block, the work space's D - 4.
TEST_F(WorkSpaceFixture, Mx51SocketWhoseBodyReachesTheWorkSpaceFails) {
    const Geometry g = mx51Geometry();
    std::set<UL> low;
    for (UL b = 1; b <= g.maxBadBlks; ++b) low.insert(b);
    SchemeHarness& hh = up(kMx51, g, {low, {}, {}, {}});
    EXPECT_EQ(hh.failedMask(), 0x1);
    const UL l = g.devBlocks - g.maxBadBlks - 4;
    const std::string line = "Block " + std::to_string(l) + " lands on the table block " +
                             std::to_string(g.devBlocks - 4) + " on DUT4\n";
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(), line), host.eventLog().end());
    const Layout L = hh.program();
    for (const auto& f : checkLayout(hh, L, *findRow(kMx51))) ADD_FAILURE() << f;
}

TEST_F(WorkSpaceFixture, Mx51LayoutsOnBothWidths) {
    for (UC width : {UC(8), UC(16)}) {
        SCOPED_TRACE(int(width));
        Geometry g = mx51Geometry();
        g.dataWidth = width;
        g.mainWords = 4096 * 8 / width;
        g.spareWords = 224 * 8 / width;
        const SchemeRow& row = *findRow(kMx51);
        for (const auto& pattern : standardPatterns(g, row)) {
            SCOPED_TRACE(pattern.name);
            SchemeHarness& hh = up(kMx51, g, pattern.bad);
            const Layout L = hh.program();
            for (const auto& f : checkLayout(hh, L, row)) ADD_FAILURE() << f;
        }
        // On 16 bits the descriptor's entry 0 checks the whole word.
        EXPECT_EQ(h->scheme()->GetSpecialBBmark()[0], width == 8 ? 3 : 1);
    }
}

TEST_F(WorkSpaceFixture, Mx51MarkerOffsetsAndDescriptor) {
    const Geometry g = mx51Geometry();
    struct Case {
        UL value, offset;
    } cases[] = {{0, 0}, {2, 96}, {3, 183}, {1, 0}, {4, 0}};
    for (const auto& c : cases) {
        host.setValue("Bad Block Marker Offset", c.value);
        SchemeHarness& hh = made(kMx51, g);
        ASSERT_TRUE(hh.build(kMx51)) << lastError();
        EXPECT_EQ(hh.scheme()->GetBadBlockMarkOffset(), c.offset) << c.value;
    }
    // The descriptor: entry 0 high, the offset's entry with "Special BB Mark Valid", the end at 199.
    host.setValue("Bad Block Marker Offset", 198);
    host.setValue("Special BB Mark Valid", 1);
    SchemeHarness& hh = made(kMx51, g);
    ASSERT_TRUE(hh.build(kMx51)) << lastError();
    EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 1);
    const US* desc = hh.scheme()->GetSpecialBBmark();
    ASSERT_NE(desc, nullptr);
    for (UL i = 0; i < 200; ++i) EXPECT_EQ(desc[i], i == 0 || i == 198 ? 3 : i == 199 ? 15 : 0) << i;
    // At or past the end entry.
    host.setValue("Bad Block Marker Offset", 199);
    expectRefused(made(kMx51, g), kMx51, 553,
                  "Bad Block Marker Offset 199 lies outside the mark descriptor (200 entries).", kMx51File);
    // Without "Special BB Mark Valid" the offset is not placed.
    host.setValue("Special BB Mark Valid", 0);
    SchemeHarness& h2 = made(kMx51, g);
    ASSERT_TRUE(h2.build(kMx51)) << lastError();
    for (UL i = 1; i < 199; ++i) EXPECT_EQ(h2.scheme()->GetSpecialBBmark()[i], 0) << i;
    // 2 or 3 on another page size.
    host.setValue("Bad Block Marker Offset", 2);
    expectRefused(made(kMx51, mx31Geometry()), kMx51, 553, "Invalid setting for \"BB Marker Offset\"", kMx51File);
}

TEST_F(WorkSpaceFixture, Mx51Refusals) {
    const Geometry g = mx51Geometry();
    expectRefused(made(kMx51, mx31Geometry()), kMx51, 40, "", kMx51File);
    expectRefused(made(kMx51, g,
                       [](const Geometry& gg, UL b, std::vector<u8>& bytes) {
                           if (b + 4 == gg.devBlocks) bytes[0] = 0xB2;
                       }),
                  kMx51, 40, "", kMx51File);
    EXPECT_NE(std::find(host.eventLog().begin(), host.eventLog().end(), "Wrong HKT Signature in data file"),
              host.eventLog().end());
    host.setWorkSpaceSize(5 * 17280 - 1);
    expectRefused(made(kMx51, g), kMx51, 545, "Work Space not large enough, check Database !!!", kMx51File);
    host.setWorkSpaceSize(5 * 17280);
    EXPECT_TRUE(made(kMx51, g).build(kMx51)) << lastError();
    // Host memory refused for the page buffers.
    SchemeHarness& hh = made(kMx51, g);
    host.failAllocAt(6);  // four maps, the descriptor, then the first page buffer
    expectRefused(hh, kMx51, 553, "No Enough memory allocated\n", kMx51File);
}

}  // namespace
