// The re-codes of the QMP pattern: their registry rows, setting names, mark
// descriptors, deselection, budget messages and raise lines, and the slots of
// their own (the UBI area, on-die ECC per partition, block 0 taken as good).
#include <string>

#include "MpfTestKit.h"
#include "TestNames.h"
#include "partition/BBMgr_Dunmark_UBI.h"
#include "partition/BBMgr_SKIP_MPF_OMAP_V3.h"
#include "partition/BBMgr_SkipMPF_XMM7160.h"

using namespace testkit;
using namespace mpftest;

namespace {

// One re-code: registry row, destructor text, its settings and raise lines.
struct Recode {
    UL id;
    const char* name;
    const char* file;
    const char* dtor;
    const char* prefix;  // of the partition settings
    UL count;            // partitions
    bool attribute;      // also "<prefix>N Attribute"
    const char* budget;  // formatted with partition 0 and socket index 0 (shown as 4)
    US start, end, length, endCheck, width, pageSize, assertEnd, assertStart;  // raise lines, 0: none
};

const char* const kSkt = "Not enough blocks in partition 0 on SKT 4 \n";
const char* const kDut = "Not enough blocks in partition 0 on DUT4 \n";

const Recode kRecodes[] = {
    {0x69, "Marvell File System", "..\\BBMgr_Marvell", "BBMgr_Marvell: dtor\n", "QMP Partition ", 16, false, kDut, 234,
     235, 236, 241, 320, 0, 479, 480},
    {0x88, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF", "BBMgr_InfinionMPF: dtor\n", "IMP Partition ",
     16, false, kDut, 189, 192, 195, 200, 294, 0, 453, 454},
    {0x9a, "Gravlin Multiple Partition style", "..\\BBMgr_GravlinHDRMPF", "BBMgr_GravlinHDRMPF: dtor\n",
     "QMP Partition ", 16, false, kSkt, 244, 245, 246, 251, 377, 0, 572, 573},
    {0xbe, "Tovenna Multiple Partition style", "..\\BBMgr_TovennaMPF", "BBMgr_TovennaMPF: dtor\n", "QMP Partition ", 16,
     false, kDut, 305, 306, 307, 312, 440, 0, 635, 636},
    {0xd9, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP", "BBMgr_Skip_MPF_OMAP: dtor\n",
     "QMP Partition ", 16, false, kSkt, 308, 309, 310, 315, 450, 0, 696, 697},
    {0x11b, "Marvell Multiple Partition style", "..\\BBMgr_MarvellMPF", "MarvellMPF: dtor\n", "MMP Partition ", 16,
     false, kSkt, 242, 243, 244, 249, 345, 0, 539, 540},
    {0x109, "BBM_Dunmark", "..\\BBMgr_Dunmark", "BBMgr_Dunmark: dtor\n", "QMP Partition ", 256, false, kSkt, 186, 189,
     192, 197, 331, 0, 526, 527},
    {0x127, "Skip With 3ByteSAMECC", "..\\BBMgr_Skip_With_3ByteSAMECC", "BBMgr_Skip_With_3ByteSAMECC: dtor\n",
     "QMP Partition ", 16, false, kSkt, 186, 189, 192, 197, 331, 0, 526, 527},
    {0x137, "Skip BCH4", "..\\BBMgr_Skip_BCH4", "BBMgr_Skip_BCH4: dtor\n", "QMP Partition ", 16, false, kSkt, 245, 246,
     247, 252, 0, 0, 579, 580},
    {0x147, "Skip MPF unlimit BLK", "..\\BBMgr_SkipMPF_UnlimitBLK", "BBMgr_SkipMPFUnLimitBLK: dtor\n", "QMP Partition ",
     16, false, kSkt, 236, 237, 238, 243, 374, 320, 569, 570},
    {0x114, "BBM_Dunmark_UBI", "..\\BBMgr_Dunmark_UBI", "BBMgr_Dunmark_UBI: dtor\n", "QMP Partition ", 256, false, kSkt,
     191, 194, 197, 202, 346, 292, 566, 567},
    {0x14e, "SKIP MPF OMAP V3", "..\\BBMgr_SKIP_MPF_OMAP_V3", "BBMgr_Skip_MPF_OMAP_V3: dtor\n", "QMP Partition ", 256,
     true, kSkt, 212, 215, 218, 225, 0, 0, 442, 443},
    {0x154, "SKip MPF XMM7160", "..\\BBMgr_SkipMPF_XMM7160", "BBMgr_SkipMPFXMM7160: dtor\n", "QMP Partition ", 16,
     false, "Not enough\tblocks in partition\t0 on SKT 4 \n", 230, 231, 232, 237, 0, 309, 566, 567},
};

const Recode& recode(UL id) {
    for (const Recode& r : kRecodes)
        if (r.id == id) return r;
    throw std::runtime_error("no such re-code");
}

void PrintTo(const Recode& r, std::ostream* os) { *os << r.name << " (0x" << std::hex << r.id << std::dec << ")"; }

// The used partitions as given, the rest of the scheme's not used (attribute
// 1 where the scheme has one, unless given).
void setRecodeParts(sim::Host& host, const Recode& r, const std::vector<Part>& parts,
                    const std::vector<UL>& attributes = {}) {
    for (UL n = 1; n <= r.count; ++n) {
        const std::string p = r.prefix + std::to_string(n);
        const Part q = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
        host.setValue(p + " Start", q.start);
        host.setValue(p + " End", q.end);
        host.setValue(p + " Length", q.length);
        if (r.attribute) host.setValue(p + " Attribute", n <= attributes.size() ? attributes[n - 1] : 1);
    }
}

const std::vector<Part> kTwo = {{0, 99, 90}, {100, 199, 95}};

PartitionEngine& engineOf(SchemeHarness& h) {
    PartitionEngine* e =
        engineAmong<BBMgr_Marvell, BBMgr_InfinionMPF, BBMgr_GravlinHDRMPF, BBMgr_TovennaMPF, BBMgr_Skip_MPF_OMAP,
                    MarvellMPF, BBMgr_Dunmark, BBMgr_Skip_With_3ByteSAMECC, BBMgr_Skip_BCH4, BBMgr_SkipMPFUnLimitBLK,
                    BBMgr_Dunmark_UBI, BBMgr_Skip_MPF_OMAP_V3, BBMgr_SkipMPFXMM7160>(h.scheme());
    if (!e) throw std::runtime_error("not a QMP re-code");
    return *e;
}

class Recodes : public SchemeFixture {
protected:
    SchemeHarness& built(const Recode& r, const std::vector<Part>& parts, const Geometry& g = part4096(),
                         const std::vector<UL>& attributes = {}) {
        setRecodeParts(host, r, parts, attributes);
        SchemeHarness& hh = harness(g);
        EXPECT_TRUE(hh.build(r.id)) << (host.errors().empty() ? "" : host.errors().back().message);
        return hh;
    }
    std::string lastError() const { return host.errors().empty() ? "" : host.errors().back().message; }
};

class EachRecode : public Recodes, public ::testing::WithParamInterface<Recode> {};

}  // namespace

// Registry row, the pattern's selection and maps, the budget message with
// socket index 0 shown as 4, the destructor text and nothing left behind.
TEST_P(EachRecode, RunsThePatternWithItsOwnRowAndMessages) {
    const Recode& r = GetParam();
    BadBlockMgr::BBQueryFunc q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(int(r.id), &q));
    void* a = nullptr;
    ASSERT_TRUE(q(BadBlockMgr::BBQ_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), r.name);
    ASSERT_TRUE(q(BadBlockMgr::BBQ_FILE_NAME, &a));
    EXPECT_STREQ(static_cast<const char*>(a), r.file);

    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = built(r, kTwo);
    for (UL b = 0; b < 4096; ++b) {
        const bool image = b < 90 || (b >= 100 && b < 195);
        ASSERT_EQ(host.selected(1, b), image) << b;
    }
    for (UL b = 0; b < 11; ++b) hh.bad[0].insert(3 * b + 1);  // 11 against partition 0's reserve of 10
    hh.bad[2] = {5, 50, 100};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x1u);
    EXPECT_TRUE(host.logContains(r.budget));
    const std::pair<UL, UL> at[] = {{4, 4}, {5, 6}, {49, 51}, {89, 91}, {100, 101}, {194, 195}};
    for (auto [logical, phys] : at) {
        const auto t = *hh.translate(logical);
        EXPECT_EQ(t[2], phys) << logical;
        EXPECT_EQ(t[1], logical);
    }
    EXPECT_EQ((*hh.translate(200))[1], kNone);
    EXPECT_EQ(hh.scheme()->NumBlocksProgGet(), 4096u);
    for (const auto& f : checkLayout(hh, hh.program(), *findRow(r.id))) ADD_FAILURE() << f;

    ose::DebugChannel::instance().clear();
    hh.destroy();
    EXPECT_TRUE(ose::DebugChannel::instance().contains(r.dtor));
    EXPECT_EQ(host.liveAllocations(), 0u);
}

// Each raise at its own line, naming the scheme's file text.
TEST_P(EachRecode, RaisesAtItsOwnLines) {
    const Recode& r = GetParam();
    struct Case {
        const char* what;
        US line;
        std::function<void()> setup;
        Geometry geo;
        std::string message;
        bool atPowerUp = false;
    };
    const std::string p1 = std::string(r.prefix) + "1";
    std::vector<Case> cases = {
        {"Start missing", r.start, [&] { host.removeSetting(p1 + " Start"); }, part4096(),
         "Missing parameter: " + p1 + " Start"},
        {"End missing", r.end, [&] { host.removeSetting(p1 + " End"); }, part4096(),
         "Missing parameter: " + p1 + " End"},
        {"Length missing", r.length, [&] { host.removeSetting(p1 + " Length"); }, part4096(),
         "Missing parameter: " + p1 + " Length"},
        {"End beyond the device", r.endCheck, [&] { host.setValue(p1 + " End", 4097); }, part4096(),
         "Partition End Address exceeds device size."},
        {"End at the device's end", r.assertEnd, [&] { host.setValue(p1 + " End", 4096); }, part4096(),
         "assert failed: endPart<m_dev_blocks", true},
    };
    if (r.width)
        cases.push_back(
            {"bus width", r.width, [] {}, small(512, 16, 32), "device data width specified niether 16 nor 8!?"});
    if (r.pageSize) cases.push_back({"page size", r.pageSize, [] {}, small(1024, 32, 8), "Page Size is not supported"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setRecodeParts(host, r, {{0, 63, 10}});
        c.setup();
        SchemeHarness& hh = harness(c.geo);
        if (c.atPowerUp) {
            ASSERT_TRUE(hh.build(r.id)) << lastError();
            EXPECT_FALSE(hh.powerUp());
        } else {
            EXPECT_FALSE(hh.build(r.id));
        }
        ASSERT_FALSE(host.errors().empty());
        const auto& e = host.errors().back();
        EXPECT_EQ(e.code, c.atPowerUp ? 32u : 553u);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.file, r.file);
        EXPECT_EQ(e.message, c.message);
    }
    if (!r.width) {  // no bus-width test: a 32-bit bus is built
        setRecodeParts(host, r, {{0, 63, 10}});
        EXPECT_TRUE(harness(small(512, 16, 32)).build(r.id)) << lastError();
    }
    if (!r.pageSize) {  // no page-size test: 1024-byte pages are built
        setRecodeParts(host, r, {{0, 63, 10}});
        EXPECT_TRUE(harness(small(1024, 32, 8)).build(r.id)) << lastError();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, EachRecode, ::testing::ValuesIn(kRecodes), testnames::schemeId<Recode>);

// Every descriptor byte for byte, worked out from each scheme's layout.
TEST_F(Recodes, MarkDescriptorsOnBothWidths) {
    struct Case {
        UL id;
        Geometry geo;
        UL valid, offset;                      // "Special BB Mark Valid", "Bad Block Marker Offset"
        UL entries;                            // up to and with the end code
        std::vector<std::pair<UL, US>> marks;  // the entries that are not 0, the end excepted
        int has;                               // HasSpecialBBmark
    } cases[] = {
        // Fixed 7: entries 0 and 5 whatever the page size; the settings play no part.
        {0x69, small(4096, 224, 8), 1, 3, 7, {{0, 3}, {5, 3}}, 1},
        {0x69, small(1024, 32, 16), 0, 0, 7, {{0, 1}, {5, 1}}, 1},
        // Fixed 55: 8-bit 0, 52, 53 and the end at 54; 16-bit 0, 26, 27 and the end at 28.
        {0x88, small(2048, 64, 8), 1, 3, 55, {{0, 3}, {52, 3}, {53, 3}}, 1},
        {0x88, small(512, 16, 8), 0, 0, 55, {{0, 3}, {52, 3}, {53, 3}}, 0},
        {0x88, small(1024, 32, 16), 0, 0, 29, {{0, 1}, {26, 1}, {27, 1}}, 1},
        {0x88, small(256, 8, 16), 0, 0, 29, {{0, 1}, {26, 1}, {27, 1}}, 0},
        // Fixed 225: 8-bit 0 and 90, the end at 224; 16-bit 0 and 45, the end at 112.
        {0x11b, small(4096, 224, 8), 1, 3, 225, {{0, 3}, {90, 3}}, 1},
        {0x11b, small(1024, 32, 16), 0, 0, 113, {{0, 1}, {45, 1}}, 1},
        // 64 entries whatever the spare area, with the settings.
        {0xbe, small(4096, 224, 8), 1, 10, 64, {{0, 3}, {10, 3}}, 1},
        {0xbe, small(256, 8, 16), 0, 0, 64, {{0, 1}, {5, 1}}, 1},
        {0xbe, small(512, 16, 8), 0, 0, 64, {{0, 3}, {5, 3}}, 1},
        // One code per spare byte, also on 8192-byte pages (no page-size test).
        {0x9a, small(4096, 224, 8), 1, 100, 224, {{0, 3}, {100, 3}}, 1},
        {0x9a, small(8192, 448, 8), 0, 0, 448, {{0, 3}}, 1},
        {0x9a, small(4096, 224, 16), 0, 0, 448, {{0, 1}}, 1},
        {0x109, small(2048, 64, 8), 0, 0, 64, {{0, 3}}, 1},
        {0x127, small(512, 16, 8), 0, 0, 16, {{0, 3}, {5, 3}}, 1},
        {0x147, small(2048, 64, 8), 1, 7, 64, {{0, 3}, {7, 3}}, 1},
        {0x114, small(1024, 32, 16), 1, 7, 64, {{0, 1}, {7, 1}}, 1},
        // 16, 64 or 224 codes by page size, one per spare byte otherwise.
        {0xd9, small(512, 16, 8), 0, 0, 16, {{0, 3}, {5, 3}}, 1},
        {0xd9, small(2048, 128, 8), 0, 0, 64, {{0, 3}}, 1},
        {0xd9, small(4096, 224, 8), 0, 0, 224, {{0, 3}}, 1},
        {0xd9, small(8192, 448, 8), 0, 0, 448, {{0, 3}}, 1},
        {0xd9, small(256, 8, 16), 0, 0, 16, {{0, 1}, {5, 1}}, 1},
        {0xd9, small(1024, 64, 16), 1, 9, 64, {{0, 1}, {9, 1}}, 1},
        {0x109, small(256, 8, 16), 0, 0, 16, {{0, 1}, {5, 1}}, 1},
        {0x127, small(1024, 32, 16), 0, 0, 64, {{0, 1}}, 1},
        {0x147, small(2048, 112, 16), 0, 0, 224, {{0, 1}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scheme 0x" + std::to_string(c.id) + " entries " + std::to_string(c.entries));
        host.setValue("Special BB Mark Valid", c.valid);
        host.setValue("Bad Block Marker Offset", c.offset);
        host.setValue("Bad Block Mark Masks", 0);
        SchemeHarness& hh = built(recode(c.id), {{0, 63, 60}}, c.geo);
        EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), c.has);
        expectDescriptor(*hh.scheme(), c.entries, c.marks);
        EXPECT_EQ(engineOf(hh).m_SpecialBBMarkEntries, c.entries);
    }
}

// Schemes without a descriptor read none of the mark settings: an offset far
// outside any descriptor changes nothing.
TEST_F(Recodes, SchemesWithoutADescriptorIgnoreTheMarkSettings) {
    host.setValue("Special BB Mark Valid", 1);
    host.setValue("Bad Block Marker Offset", 5000);
    for (UL id : {0x137u, 0x14eu, 0x154u}) {
        SCOPED_TRACE(id);
        SchemeHarness& hh = built(recode(id), kTwo);
        EXPECT_EQ(hh.scheme()->HasSpecialBBmark(), 0);
        EXPECT_EQ(hh.scheme()->GetSpecialBBmark(), nullptr);
        for (const auto& q : host.settingQueries()) EXPECT_EQ(q.find("Bad Block Mark"), std::string::npos) << q;
    }
    // Those with one refuse the offset.
    setRecodeParts(host, recode(0x9a), kTwo);
    EXPECT_FALSE(harness(part4096()).build(0x9a));
    EXPECT_EQ(host.errors().back().message,
              "Bad Block Marker Offset 5000 lies outside the mark descriptor (224 entries).");
}

// "Marvell File System" leaves the tail behind a used partition 16 selected
// and commits once; behind a last used partition below 16 the tail goes.
TEST_F(Recodes, MarvellKeepsTheTailBehindPartition16) {
    std::vector<Part> sixteen;
    for (UL p = 0; p < 15; ++p) sixteen.push_back({p * 100, p * 100 + 99, 90});
    sixteen.push_back({4000, 4095, 50});
    built(recode(0x69), sixteen);
    EXPECT_EQ(host.commits(), 1u);
    EXPECT_FALSE(host.uncommittedSets());
    for (UL b = 4050; b < 4096; ++b) EXPECT_TRUE(host.selected(1, b)) << b;
    EXPECT_FALSE(host.selected(1, 3999));
    EXPECT_TRUE(host.selected(1, 4049));
    // The same partitions under another re-code lose the tail.
    for (UL b = 0; b < 4096; ++b) host.select(1, b, true);
    built(recode(0x9a), sixteen);
    for (UL b = 4050; b < 4096; ++b) EXPECT_FALSE(host.selected(1, b)) << b;
    EXPECT_EQ(host.commits(), 1u + 16u);

    for (UL b = 0; b < 4096; ++b) host.select(1, b, true);
    built(recode(0x69), kTwo);
    for (UL b : {195u, 1000u, 4095u}) EXPECT_FALSE(host.selected(1, b)) << b;
    EXPECT_TRUE(host.selected(1, 194));
}

// "Marvell File System" behind a used partition 16: the image blocks left
// selected that a socket's walk puts past End (or on no block) are withheld
// there, and data among them fails that socket with a line naming the
// partition; erased ones are withheld silently.
TEST_F(Recodes, MarvellDataPastPartition16FailsTheSocket) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.maxBadBlks = 8;
    std::vector<Part> parts;
    for (UL p = 0; p < 15; ++p) parts.push_back({2 * p, 2 * p + 1, 1});
    struct Case {
        const char* what;
        UL end;
        UL erasedFrom;  // image blocks from here on erased
        u16 failed;
        std::vector<std::string> lines;
    } cases[] = {
        // 57-59 go to 61-63 on socket index 0; 60-63 have no block anywhere.
        {"End 59, data to the end",
         59,
         64,
         0xF,
         {"Image block 57 of partition 15 lies past its End 59 on DUT4 \n",
          "Image block 60 of partition 15 lies past its End 59 on DUT3 \n"}},
        {"End 59, erased from 52", 59, 52, 0, {}},
        {"End 63, data to the end", 63, 64, 0x1, {"Image block 60 of partition 15 lies past its End 63 on DUT4 \n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearEventLog();
        SchemeHarness::setActive(0xF);
        parts.resize(15);
        parts.push_back({40, c.end, 12});
        SchemeHarness& hh = built(recode(0x69), parts, g);
        hh.bad[0] = {40, 56, 58, 60};
        hh.editImage = [&](UL block, std::vector<u8>& bytes) {
            if (block >= c.erasedFrom) std::fill(bytes.begin(), bytes.end(), 0xFF);
        };
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0u);
        const Layout L = hh.program();
        EXPECT_EQ(hh.failedMask(), c.failed);
        for (const auto& l : c.lines) EXPECT_TRUE(host.logContains(l)) << l;
        // Nothing lands past End on any socket.
        for (int s = 0; s < 4; ++s)
            for (const auto& [phys, writes] : L.phys[size_t(s)]) {
                if (phys != kNone && phys > c.end) {
                    for (const auto& w : writes) EXPECT_FALSE(w.written()) << s << " " << phys;
                }
            }
    }
}

// "BBM_Dunmark" with only partition 200 used: every setting is still read,
// and only partition 200's image blocks stay selected.
TEST_F(Recodes, DunmarkWithOnlyPartition200) {
    const Recode& r = recode(0x109);
    setRecodeParts(host, r, {});
    host.setValue("QMP Partition 200 Start", 1000);
    host.setValue("QMP Partition 200 End", 1099);
    host.setValue("QMP Partition 200 Length", 80);
    SchemeHarness& hh = harness(part4096());
    ASSERT_TRUE(hh.build(0x109)) << lastError();
    for (UL b = 0; b < 4096; ++b) ASSERT_EQ(host.selected(1, b), b >= 1000 && b < 1080) << b;
    const auto& gaps = engineOf(hh).m_PartGapBlks;
    EXPECT_EQ(gaps[199], 1000u);
    EXPECT_EQ(gaps[200], 4096u - 1080u);
    EXPECT_EQ(host.commits(), 256u);
    hh.bad[1] = {1000, 1050};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ((*hh.translate(1000))[1], 1001u);
    EXPECT_EQ((*hh.translate(1079))[1], 1081u);
    EXPECT_EQ((*hh.translate(999))[1], kNone);
    for (const auto& f : checkLayout(hh, hh.program(), *findRow(0x109))) ADD_FAILURE() << f;

    // Partition 256's Length is required like the others.
    host.removeSetting("QMP Partition 256 Length");
    EXPECT_FALSE(harness(part4096()).build(0x109));
    EXPECT_EQ(host.errors().back().message, "Missing parameter: QMP Partition 256 Length");
    EXPECT_EQ(host.errors().back().line, 192u);
}

// Unused partitions count as absent for Dunmark; overlaps and partitions out
// of order stay refused, as does a layout without any partition; the schemes
// of 16 partitions keep the refusal of a used partition after an unused one.
TEST_F(Recodes, GapsAmongUsedPartitions) {
    const Recode& dun = recode(0x109);
    setRecodeParts(host, dun, {{kNone, kNone, 0}, {100, 199, 50}, {kNone, kNone, 0}, {300, 399, 50}});
    SchemeHarness& hh = harness(part4096());
    ASSERT_TRUE(hh.build(0x109)) << lastError();
    for (UL b = 0; b < 4096; ++b) ASSERT_EQ(host.selected(1, b), (b >= 100 && b < 150) || (b >= 300 && b < 350)) << b;
    const auto& gaps = engineOf(hh).m_PartGapBlks;
    EXPECT_EQ(gaps[1], 100u);
    EXPECT_EQ(gaps[2], 0u);
    EXPECT_EQ(gaps[3], 150u);
    EXPECT_EQ(gaps[4], 4096u - 350u);

    struct Refused {
        const char* what;
        UL id;
        std::vector<Part> parts;
        const char* message;
    } refused[] = {
        {"overlap",
         0x109,
         {{kNone, kNone, 0}, {100, 199, 50}, {kNone, kNone, 0}, {150, 399, 50}},
         "Partition 3 overlaps partition 1."},
        {"out of order",
         0x109,
         {{kNone, kNone, 0}, {1000, 1099, 50}, {kNone, kNone, 0}, {0, 99, 50}},
         "Partition 3 starts before the image area of partition 1 ends."},
        {"none used", 0x109, {}, "No partition is used."},
        {"hole, 16 partitions",
         0x9a,
         {{0, 99, 90}, {kNone, kNone, 0}, {200, 299, 90}},
         "Partition 2 is used after the unused partition 1."},
        {"hole, 256 partitions with attributes",
         0x14e,
         {{0, 99, 90}, {kNone, kNone, 0}, {200, 299, 90}},
         "Partition 2 is used after the unused partition 1."},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        setRecodeParts(host, recode(c.id), c.parts);
        EXPECT_FALSE(harness(part4096()).build(c.id));
        EXPECT_EQ(host.errors().back().code, 553u);
        EXPECT_EQ(host.errors().back().message, c.message);
    }
}

// "BBM_Dunmark_UBI": the partition of block 1000 with two bad blocks on
// socket index 0 tolerates them from "MTD1 Start block" 1000 on (its last two
// blocks get none there) and fails the socket when it starts at 999.
TEST_F(Recodes, DunmarkUbiAreaAt999And1000) {
    const Recode& r = recode(0x114);
    for (UL start : {1000u, 999u}) {
        SCOPED_TRACE(start);
        SchemeHarness::setActive(0xF);
        host.clearEventLog();
        host.setValue("MTD1 Start block", 1000);
        host.setValue("MTD2 Start block", 1);  // stored, not used
        ose::DebugChannel::instance().clear();
        SchemeHarness& hh = built(r, {{0, 99, 90}, {100, 199, 95}, {start, start + 99, 100}});
        EXPECT_TRUE(ose::DebugChannel::instance().contains("m_MTD1_StartBLK=3e8\n"));
        const std::string gap = start == 1000 ? "325" : "324";  // 1000 or 999 less partition 1's image end, 195
        EXPECT_TRUE(ose::DebugChannel::instance().contains("m_dwPad[2]=" + gap + "\n"));
        hh.bad[0] = {start + 10, start + 20};
        ASSERT_EQ(hh.powerUp(), 0);
        if (start == 999) {
            EXPECT_EQ(hh.failedMask(), 0x1u);
            EXPECT_TRUE(host.logContains("Not enough blocks in partition 2 on SKT 4 \n"));
            continue;
        }
        EXPECT_EQ(hh.failedMask(), 0u);
        EXPECT_EQ((*hh.translate(1097))[0], 1099u);
        for (UL l : {1098u, 1099u}) {
            const auto t = *hh.translate(l);
            EXPECT_EQ(t[0], kNone) << l;
            EXPECT_EQ(t[1], l);
        }
        EXPECT_TRUE(
            ose::DebugChannel::instance().contains("UBI area: block 1098 of partition 2 has no good block on SKT 4\n"));
        // The program walk withholds exactly those blocks from that socket.
        const Layout L = hh.program();
        ASSERT_TRUE(L.errors.empty()) << L.errors[0];
        for (const auto& w : L.phys[0].at(kNone)) {
            EXPECT_TRUE(w.logical == 1098 || w.logical == 1099) << w.logical;
            EXPECT_FALSE(w.written()) << w.logical;
        }
        EXPECT_TRUE(L.phys[1].at(1099)[0].written());
        EXPECT_TRUE(L.phys[0].at(1099)[0].written());  // logical 1097
    }
    // Without "MTD1 Start block" there is no UBI area: the budget is strict.
    host.removeSetting("MTD1 Start block");
    SchemeHarness::setActive(0xF);
    SchemeHarness& hh = built(r, {{1000, 1099, 100}});
    hh.bad[0] = {1010};
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x1u);
    // A page beyond the geometry raises 40 with no message.
    UC* buf[4] = {};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    ImagePageInfo impi{};
    for (const auto& at : {std::pair<UL, UL>{4096, 0}, {0, 2}}) {
        EXPECT_FALSE(host.callVoid([&] { hh.scheme()->PageDataGet(at.first, at.second, mode, buf, impi); }));
        EXPECT_EQ(host.errors().back().code, 40u);
        EXPECT_EQ(host.errors().back().line, 643u);
        EXPECT_EQ(host.errors().back().message, "");
    }
}

// "SKIP MPF OMAP V3": on-die ECC for the blocks of partitions of attribute 4.
TEST_F(Recodes, OmapV3OnDieEccPerPartition) {
    const Recode& r = recode(0x14e);
    SchemeHarness& hh = built(r, {{0, 31, 30}, {32, 4095, 100}, {kNone, kNone, 0}}, part4096(), {4, 1, 4});
    auto* s = hh.scheme();
    for (int b : {0, 31}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 15) << b;
    for (int b : {32, 4095, 4096, -1}) EXPECT_EQ(s->QueryExpOnChipECCState(b), 0) << b;

    // Blocks outside every partition, and an attribute of all ones, answer 0.
    SchemeHarness& h2 = built(r, {{10, 19, 5}, {20, 29, 5}}, part4096(), {4, kNone});
    for (int b : {0, 9, 20, 29, 30}) EXPECT_EQ(h2.scheme()->QueryExpOnChipECCState(b), 0) << b;
    EXPECT_EQ(h2.scheme()->QueryExpOnChipECCState(10), 15);

    // The Attribute is required, after the partition's Length.
    setRecodeParts(host, r, {{0, 31, 30}});
    host.removeSetting("QMP Partition 7 Attribute");
    EXPECT_FALSE(harness(part4096()).build(0x14e));
    EXPECT_EQ(host.errors().back().message, "Missing parameter: QMP Partition 7 Attribute");
    EXPECT_EQ(host.errors().back().line, 221u);

    // Overlapping partitions (where the later attribute would win) are refused.
    setRecodeParts(host, r, {{0, 63, 30}, {40, 99, 30}}, {4, 2});
    EXPECT_FALSE(harness(part4096()).build(0x14e));
    EXPECT_EQ(host.errors().back().message, "Partition 1 overlaps partition 0.");
}

// "SKip MPF XMM7160": block 0 is never listed or counted; the checks speak
// with tabs.
TEST_F(Recodes, Xmm7160TakesBlock0AsGood) {
    const Recode& r = recode(0x154);
    SchemeHarness::setActive(0xF);
    Geometry g = part4096();
    g.maxBadBlks = 10;
    SchemeHarness& hh = built(r, {{0, 99, 80}, {100, 199, 80}}, g);
    hh.bad[2] = {0, 7};
    hh.bad[1] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};          // ten and block 0: passes
    for (UL b = 1; b <= 11; ++b) hh.bad[3].insert(150 + b);  // eleven: fails
    host.clearEventLog();
    ASSERT_EQ(hh.powerUp(), 0);
    EXPECT_EQ(hh.failedMask(), 0x8u);
    EXPECT_TRUE(host.logContains("To many bad blocks on\tSkt1, need:12 blocks"));
    EXPECT_EQ(hh.scheme()->m_BadBlkListed[2], 1u);
    EXPECT_EQ(hh.scheme()->m_BadBlkFound[2], 1u);
    EXPECT_EQ(hh.scheme()->m_BadBlkListed[1], 10u);
    EXPECT_TRUE(host.logContains("Skt2 bad blocks= < 1> 7,"));
    const auto t0 = *hh.translate(0), t7 = *hh.translate(7);
    EXPECT_EQ(t0[2], 0u);
    EXPECT_EQ(t7[2], 8u);
    EXPECT_EQ((*hh.translate(0))[1], 0u);
    EXPECT_EQ((*hh.translate(1))[1], 11u);

    // A bad block in the required good block area fails only that socket.
    host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_start, 20);
    host.setValue(BadBlockMgr::m_spec_func_needed_good_blk_size, 4);
    SchemeHarness::setActive(0xF);
    host.clearEventLog();
    SchemeHarness& h2 = built(r, {{0, 99, 80}}, g);
    h2.bad[0] = {23};
    h2.bad[1] = {24};
    ASSERT_EQ(h2.powerUp(), 0);
    EXPECT_EQ(h2.failedMask(), 0x1u);
    EXPECT_TRUE(host.logContains("Bad block\tin Required\tgood block area\ton Skt4"));
    host.removeSetting(BadBlockMgr::m_spec_func_needed_good_blk_start);
    host.removeSetting(BadBlockMgr::m_spec_func_needed_good_blk_size);

    // Over a partition's budget: the tab-separated message.
    SchemeHarness::setActive(0xF);
    SchemeHarness& h3 = built(r, {{0, 99, 95}}, g);
    h3.bad[0] = {0, 10, 11, 12, 13, 14};  // block 0 does not count: five fit
    h3.bad[1] = {10, 11, 12, 13, 14, 15};
    ASSERT_EQ(h3.powerUp(), 0);
    EXPECT_EQ(h3.failedMask(), 0x2u);
    EXPECT_TRUE(host.logContains("Not enough\tblocks in partition\t0 on SKT 3 \n"));

    // 2048-byte pages pass, 1024-byte pages do not.
    setRecodeParts(host, r, {{0, 63, 10}});
    EXPECT_TRUE(harness(small(1024, 64, 16)).build(0x154)) << lastError();
    EXPECT_FALSE(harness(small(1024, 32, 8)).build(0x154));
    EXPECT_EQ(host.errors().back().message, "Page Size is not supported");
}

// Bad blocks at, before and after every partition boundary, up to and one
// past each reserve, through the layout checker, for every re-code.
TEST_F(Recodes, BadBlocksOnEveryPartitionBoundary) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.maxBadBlks = 8;
    const std::vector<Part> parts = {{0, 15, 12}, {16, 31, 12}, {32, 63, 28}};  // reserves 4, 4, 4
    std::vector<std::pair<std::set<UL>, bool>> patterns;                        // bad blocks, over a budget
    for (UL b : {15u, 16u, 31u, 32u, 63u}) {
        patterns.push_back({{b}, false});
        patterns.push_back({{b - 1, b}, false});
        if (b + 1 < 64) patterns.push_back({{b, b + 1}, false});
    }
    for (const Part& p : parts) {
        std::set<UL> full;
        for (UL k = 0; k < 4; ++k) full.insert(p.end - k);
        patterns.push_back({full, false});
        full.insert(p.start + 1);
        patterns.push_back({full, true});
    }
    for (const Recode& r : kRecodes) {
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            SCOPED_TRACE(std::string(r.name) + " pattern " + std::to_string(i));
            SchemeHarness::setActive(0xF);
            SchemeHarness& hh = built(r, parts, g);
            hh.bad[1] = patterns[i].first;
            ASSERT_EQ(hh.powerUp(), 0);
            // Block 0 is good for XMM7160 (pattern 0 never holds it).
            EXPECT_EQ(hh.failedMask(), patterns[i].second ? 0x2u : 0u);
            const Layout L = hh.program();
            for (const auto& f : checkLayout(hh, L, *findRow(r.id))) ADD_FAILURE() << f;
            for (const Part& p : parts)
                for (UL j = 0; j < p.length && !patterns[i].second; ++j)
                    EXPECT_EQ(L.translation.at(p.start + j)[1], goodBlock(hh.bad[1], p.start, j, 64));
        }
    }
}

// Runs of bad blocks across the UBI area's start ("MTD1 Start block" 32, the
// third partition's start, whose Length is its whole Size): the layout checker
// passes every socket, and the blocks beyond End on a socket are withheld there.
TEST_F(Recodes, LayoutCheckerAtTheUbiAreaStart) {
    Geometry g;
    g.devBlocks = g.imgBlocks = 64;
    g.maxBadBlks = 12;
    const std::vector<Part> parts = {{0, 15, 12}, {16, 31, 12}, {32, 63, 32}};
    host.setValue("MTD1 Start block", 32);
    const std::set<UL> patterns[] = {{31, 32}, {32, 33, 34}, {30, 31}, {28, 29, 30, 31, 32, 33}, {63}, {40, 50, 60}};
    for (const auto& pattern : patterns) {
        SCOPED_TRACE(*pattern.begin());
        SchemeHarness::setActive(0xF);
        SchemeHarness& hh = built(recode(0x114), parts, g);
        hh.bad[1] = pattern;
        ASSERT_EQ(hh.powerUp(), 0);
        EXPECT_EQ(hh.failedMask(), 0u);
        const Layout L = hh.program();
        for (const auto& f : checkLayout(hh, L, *findRow(0x114))) ADD_FAILURE() << f;
        UL inArea = 0;
        for (UL b : pattern) inArea += b >= 32;
        std::set<UL> withheld;
        if (L.phys[1].count(kNone))
            for (const auto& w : L.phys[1].at(kNone)) withheld.insert(w.logical);
        std::set<UL> want;
        for (UL k = 0; k < inArea; ++k) want.insert(63 - k);
        EXPECT_EQ(withheld, want);
    }
}
