// What every i.MX DBBT scheme does alike, one row per scheme: the DBBTs read
// back from parts the scheme wrote, a fresh part beside re-programmed ones,
// fresh parts on their factory marks, and the table page's limit. Each row:
// the scheme, its settings, image and geometry, its texts, and the reference
// pages its own checks compare with. The cases only one scheme has stay in
// that scheme's file.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ImxBch16Rows.h"
#include "ImxBch4Rows.h"
#include "ImxBootFixture.h"
#include "ImxD3Rows.h"
#include "ImxDbbtRows.h"

using namespace testkit;
using mpftest::Part;

namespace {

// A geometry of 64 blocks, x8 or x16.
Geometry widthOf(Geometry g, UC width) {
    if (width == 16) g.mainWords /= 2, g.spareWords /= 2, g.dataWidth = 16;
    return g;
}

struct Row {
    const char* name;
    UL id;
    Geometry (*geometry)(UC width);
    std::vector<Part> parts;
    imxtest::ImxBootFixture<>::Settings settings;
    imxtest::ImxBootFixture<>::Image image;
    // The line of a fresh part beside re-programmed ones.
    const char* mixedLine;
    // The sweep row whose tables check compares each socket's pages with the
    // reference builder.
    testkit::SchemeRow (*pages)(UL id);

    // ---- read-back ----
    // Further settings and image edit of the parts programmed for the read-back.
    std::function<void(sim::Host&)> readBackMore{};
    std::function<void(UL, std::vector<u8>&)> readBackEdit{};
    // Lines of the read-back power-up, its table queries (0: not counted) and
    // one socket's count of table entries (socket index -1: not checked).
    std::vector<const char*> readBackLines{};
    UL tableQueries = 0;
    int countSocket = -1;
    UL count = 0;

    // ---- the table page's limit ----
    struct Limit {
        UL blocks, maxBad;
        std::vector<Part> parts;
        std::vector<UL> fit;  // entry counts that fit
        UL fail;              // the count that fails the socket
        // Socket index 1 with n entries (30, 32, ...), its pages written.
        std::function<void(const Layout& L, UL n)> fits;
    };
    std::optional<Limit> limit{};
};

std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.name; }

const std::vector<Part> kParts = {{0, 7, 8}, {8, 23, 16}, {24, 63, 32}};
const char* const kTabMixed = "Fresh and Reprogram\tdevices\tare\tmixed  skt:2 badDUT:4\t2";
const char* const kSpaceMixed = "Fresh and Reprogram devices are mixed  skt:2 badDUT:4 2";

std::vector<u8> bytesOf(const std::vector<u8>& p, std::size_t from, std::size_t to) {
    return std::vector<u8>(p.begin() + std::ptrdiff_t(from), p.begin() + std::ptrdiff_t(to));
}

Row bch8() {
    Row r{"Bch8",
          imxdbbt::kScheme,
          [](UC w) { return widthOf(imxdbbt::row().geo, w); },
          kParts,
          [](sim::Host& hst, const Geometry& g) { imxdbbt::rowSettings(hst, g); },
          [](const Geometry& g, UL block, std::vector<u8>& bytes) { imxdbbt::rowImage(g, block, bytes); },
          kSpaceMixed,
          [](UL) { return imxdbbt::row(); }};
    r.tableQueries = 25;
    r.limit = Row::Limit{512, 130, {{0, 7, 8}, {8, 23, 16}, {24, 511, 300}}, {1, 126}, 127, [](const Layout& L, UL) {
                             const Layout::BlockWrite* w = imxdbbt::wrote(L, 1, 7);
                             ASSERT_NE(w, nullptr);
                             EXPECT_EQ(bytesOf(w->pages[0].bytes, 26, 30), (std::vector<u8>{1, 0, 0, 0}));
                         }};
    return r;
}

Row bch16() {
    Row r{"Bch16",
          imxbch16::kScheme,
          [](UC w) { return imxbch16::geometry(w); },
          kParts,
          [](sim::Host& hst, const Geometry& g) { imxdbbt::rowSettings(hst, g, imxbch16::kScheme); },
          [](const Geometry& g, UL block, std::vector<u8>& bytes) {
              imxdbbt::rowImage(g, block, bytes, imxbch16::kScheme);
          },
          kTabMixed,
          [](UL) { return imxbch16::row(); }};
    r.tableQueries = 25;
    // 126 entries fit before chunk 0's code at 522.
    r.limit = Row::Limit{300, 130, {{0, 7, 8}, {8, 23, 16}, {24, 299, 100}}, {126}, 127, [](const Layout& L, UL) {
                             const Layout::BlockWrite* w = imxdbbt::wrote(L, 1, 7);
                             ASSERT_NE(w, nullptr);
                             const std::vector<u8>& t = w->pages[4].bytes;
                             // Entry 125 ends at byte 521: block 280.
                             EXPECT_EQ(bytesOf(t, 518, 522), (std::vector<u8>{0x18, 0x01, 0, 0}));
                             EXPECT_TRUE(imxbch16::chunksAreCodewords(t, false));
                         }};
    return r;
}

Row d3() {
    Row r{"D3",
          imxd3::kScheme,
          [](UC w) { return widthOf(imxd3::row().geo, w); },
          {{0, 15, 16}, {16, 27, 12}, {28, 63, 27}},
          [](sim::Host& hst, const Geometry& g) { imxd3::rowSettings(hst, g); },
          [](const Geometry& g, UL block, std::vector<u8>& bytes) { imxd3::rowImage(g, block, bytes); },
          kTabMixed,
          [](UL) { return imxd3::row(); }};
    // Blocks 9 and 10 hold the DBBT page and the table page the queries read.
    r.readBackMore = [](sim::Host& hst) { hst.setValue("Debug Messages in Eventlog", 2); };
    r.readBackLines = {"DBBT-Table found in\tDut: 4\t indx: 24  BB Count: 3",
                       "\tTables here: DUT:  4 0 BB-cnt\t3\t BB-Blk#: 2 41",
                       "Searching\tDBBT pageindex:#0 MaxBlk#:25 Psize:", "TableQuery\t pI, bchkI,\tpchkI  20 9 0",
                       "Adr:10 data: 44 42 42\t54"};
    r.countSocket = 0, r.count = 1;
    // 126 entries fit before chunk 0's ECC field at 524.
    r.limit =
        Row::Limit{512, 130, {{0, 15, 16}, {16, 27, 12}, {28, 511, 300}}, {126}, 127, [](const Layout& L, UL) {
                       const Layout::BlockWrite* w = imxdbbt::wrote(L, 1, 15);
                       ASSERT_NE(w, nullptr);
                       EXPECT_EQ(bytesOf(w->pages[4].bytes, 516, 524), (std::vector<u8>{0x16, 1, 0, 0, 0x18, 1, 0, 0}));
                   }};
    return r;
}

Row bch4(UL id) {
    Row r{id == imxbch4::kSkip ? "Bch4Skip" : "Bch4Mixed",
          id,
          [](UC w) { return widthOf(imxbch4::row(imxbch4::kSkip).geo, w); },
          kParts,
          imxbch4::rowSettings,
          imxbch4::rowImage,
          kTabMixed,
          imxbch4::row};
    // Socket index 0's first DBBT copy (block 4) is bad: found in block 5.
    r.readBackLines = {"DBBT-Table found in\tDut: 4\t indx: 9  BB Count: 3",
                       "DBBT-Table found in\tDut: 1\t indx: 4  BB Count: 1"};
    if (id != imxbch4::kSkip) return r;
    // 510 entries end with the data area of a 2048-byte page (the last ones in
    // the last chunk, across the marker); 511 would pass it.
    r.limit = Row::Limit{1100, 520, {{0, 7, 8}, {8, 23, 16}, {24, 1099, 300}}, {510}, 511, [](const Layout& L, UL n) {
                             const Layout::BlockWrite* w = imxdbbt::wrote(L, 1, 7);
                             ASSERT_NE(w, nullptr);
                             EXPECT_EQ(bytesOf(w->pages[0].bytes, 26, 30), (std::vector<u8>{1, 0, 0, 0}));
                             // Every entry comes back from the packed page, the last one ending the data area.
                             const std::vector<u8> back = imxbch4::unpack(w->pages[4].bytes, 2048, 2018);
                             ASSERT_EQ(back.size(), 2058u);
                             for (UL k = 0; k < n; ++k) {
                                 const std::size_t at = 18 + 4 * k;
                                 EXPECT_EQ(UL(back[at] | back[at + 1] << 8 | back[at + 2] << 16 |
                                              UL(back[at + 3]) << 24),
                                           30 + 2 * k);
                             }
                         }};
    return r;
}

Row table(UL id) {
    Row r{id == imxdbbt::kImx28 ? "Imx28" : "Imx6",
          id,
          id == imxdbbt::kImx28 ? +[](UC w) { return widthOf(imxdbbt::row(imxdbbt::kImx28).geo, w); }
                                : +[](UC w) { return widthOf(imxdbbt::row(imxdbbt::kImx6).geo, w); },
          kParts,
          [id](sim::Host& hst, const Geometry& g) { imxdbbt::rowSettings(hst, g, id); },
          [id](const Geometry& g, UL block, std::vector<u8>& bytes) { imxdbbt::rowImage(g, block, bytes, id); },
          kSpaceMixed,
          imxdbbt::row};
    if (id == imxdbbt::kImx6) {
        // S = 32: its pages at 0 and 4, where the queries look.
        r.readBackMore = [](sim::Host& hst) { hst.setValue("iMX DBBT Starting Page #", 32); };
        r.readBackEdit = [](UL block, std::vector<u8>& bytes) {
            if (block == 4) imxdbbt::putTemplate(bytes);
        };
    }
    r.countSocket = 2, r.count = 3;  // the table's N
    return r;
}

std::vector<Row> rows() {
    return {bch8(),
            bch16(),
            d3(),
            bch4(imxbch4::kSkip),
            bch4(imxbch4::kMixed),
            table(imxdbbt::kImx28),
            table(imxdbbt::kImx6)};
}
std::vector<Row> limitRows() {
    std::vector<Row> out;
    for (Row& r : rows())
        if (r.limit) out.push_back(std::move(r));
    return out;
}

class ImxDbbtSchemes : public imxtest::ImxBootFixture<>, public ::testing::WithParamInterface<Row> {
protected:
    ImxDbbtSchemes() { use(GetParam().id, GetParam().settings, GetParam().image); }
    const Row& row() const { return GetParam(); }
    Geometry geo(UC width = 8, UL blocks = 64, UL maxBad = 6) const {
        Geometry g = row().geometry(width);
        g.devBlocks = g.imgBlocks = blocks;
        g.maxBadBlks = maxBad;
        return g;
    }
    SchemeHarness& built(const Geometry& g, const std::vector<Part>& parts) { return build(g, parts, true); }
    SchemeHarness& built(UC width = 8) { return built(geo(width), row().parts); }
    // The row's read-back settings and edit, the parts programmed over `original`.
    SchemeHarness& programmed(UC width = 8) {
        more = row().readBackMore;
        edit = row().readBackEdit;
        return ImxBootFixture::programmed(built(width));
    }
};

class ImxDbbtTableLimit : public ImxDbbtSchemes {};

std::string rowName(const ::testing::TestParamInfo<Row>& i) { return i.param.name; }

}  // namespace

TEST_P(ImxDbbtSchemes, ReprogrammedPartsGiveTheirBadBlocksBack) {
    for (UL detection : {1u, 2u})
        for (UC width : {8, 16}) {
            SCOPED_TRACE(std::to_string(detection) + " x" + std::to_string(int(width)));
            SchemeHarness& hh = programmed(width);
            hh.bad = {};  // the DBBTs decide, not the factory marks
            hh.detection = detection;
            host.clearEventLog();
            ASSERT_EQ(hh.powerUp(), 0);
            EXPECT_EQ(hh.listedBad(), original);
            EXPECT_EQ(hh.failedMask(), 0);
            if (row().tableQueries) {
                EXPECT_EQ(hh.tableQueries.size(), row().tableQueries);
            }
            EXPECT_EQ(scheme().m_DbbtFound, 0xF);
            EXPECT_EQ(scheme().m_TableRead, 0xD);  // socket index 1 lists none: its DBBT announces no table
            if (row().countSocket >= 0) {
                EXPECT_EQ(scheme().m_DbbtTableCount[row().countSocket], row().count);
            }
            for (const char* line : row().readBackLines) EXPECT_TRUE(host.logContains(line)) << line;
            h.reset();
        }
}

TEST_P(ImxDbbtSchemes, AFreshPartBesideReprogrammedOnesFails) {
    expectFreshBesideReprogrammedFails(programmed(), row().mixedLine);
    EXPECT_EQ(host.socketVerdict(2)->value, 1u);
}

// Without DBBTs: on the first detection every socket fails the scan, on the
// second the factory marks decide.
TEST_P(ImxDbbtSchemes, FreshPartsGoToTheFactoryMarks) {
    for (UL detection : {1u, 2u}) {
        SCOPED_TRACE(detection);
        SchemeHarness& hh = built();
        hh.bad = original;
        hh.detection = detection;
        const auto r = hh.powerUp();
        std::vector<UC> info(64, 0);
        EXPECT_EQ(scheme().BB_GetBadBlockInfo(info.data()), 0);
        EXPECT_EQ(scheme().m_DbbtFound, 0);
        if (detection == 1) {
            EXPECT_FALSE(r.has_value());
            continue;
        }
        ASSERT_EQ(r, 0);
        EXPECT_EQ(hh.listedBad(), original);
        EXPECT_EQ(hh.failedMask(), 0);
    }
}

// The entry counts that fit the table page are written; one more fails that socket.
TEST_P(ImxDbbtTableLimit, MoreEntriesThanTheTablePageHoldsFailTheSocket) {
    const Row::Limit& lim = *row().limit;
    std::vector<UL> counts = lim.fit;
    counts.push_back(lim.fail);
    for (UL n : counts) {
        SCOPED_TRACE(n);
        host.clearEventLog();
        SchemeHarness& hh = built(geo(8, lim.blocks, lim.maxBad), lim.parts);
        hh.bad = {};
        for (UL k = 0; k < n; ++k) hh.bad[1].insert(30 + 2 * k);
        ASSERT_EQ(hh.powerUp(), 0);
        if (n == lim.fail) {
            EXPECT_EQ(hh.failedMask(), 0x2);
            ASSERT_TRUE(host.socketVerdict(1));
            EXPECT_EQ(host.socketVerdict(1)->op, AlgorithmTypes::READ);
            const std::string line = "Too many bad blocks (" + std::to_string(n) + ") for the DBBT table page on DUT3";
            EXPECT_TRUE(host.logContains(line)) << line;
            continue;
        }
        EXPECT_EQ(hh.failedMask(), 0);
        const Layout L = hh.program();
        std::vector<std::string> faults;
        row().pages(row().id).tables(*h, L, faults);
        EXPECT_EQ(faults, std::vector<std::string>{});
        lim.fits(L, n);
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, ImxDbbtSchemes, ::testing::ValuesIn(rows()), rowName);
INSTANTIATE_TEST_SUITE_P(Schemes, ImxDbbtTableLimit, ::testing::ValuesIn(limitRows()), rowName);
