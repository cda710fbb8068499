// The formats that put a byte other than 0xFF where the part keeps its
// factory mark (the first spare byte of page 0, or the row's mark byte): found
// from the pages every registered scheme generates, on its row's geometry and
// on this part where the scheme takes it, over an image whose spare areas are
// erased (image data of its own carry no mark). The list is held here, so that
// a format joining or leaving it shows; the README names the same schemes.
#include <map>
#include <set>

#include "HostFixture.h"
#include "LM_Phapi.h"
#include "LayoutChecker.h"

using namespace testkit;

namespace {

// Scheme -> where its generated pages cover the factory-mark byte.
const std::map<UL, const char*>& known() {
    static const std::map<UL, const char*> m{
        {0x21, "Samsung GBBM2: its table blocks (55, 63 on its row's geometry)"},
        {0x4B, "BBM YQLT: the sector code's byte 0 at spare byte 0 of its table pages"},
        {0x63, "MTK File Trans format: the pattern pages on this part"},
        {0xB2, "MTK RLB/TF4/JM8 Style: the file-system pages on this part"},
        {0xDE, "Pristane RBA style: 0x00 at spare byte 16s of block 0 page 0"},
        {0x105, "Skip ECC BL: its code byte at spare byte 0 of block 0 page 0"},
        {0x110, "Skip KZ BBT MPF V2: the table blocks (mark offset 48 in a BCH-18 field)"},
        {0x12F, "Skip KZ BBT MPF V2 2PBBT: the table blocks, as 0x110"},
        {0x14F, "Generic MPF256 BCH18 BBT: the table blocks, as 0x110"},
        {0x115, "RBAQTX14: its 528-byte sectors put data at byte 4096 of block 0"},
    };
    return m;
}

// The physical blocks (page 0) where a generated page puts a byte other than
// 0xFF on the mark byte, on one geometry; empty when the scheme refuses it.
std::set<UL> markedByFormat(const SchemeRow& row, const Geometry& g) {
    testreset::resetAll();
    sim::Host host;
    LM_Phapi::LMRegisterAPI(&host);
    SchemeHarness::setActive(0xF);
    if (row.setup) row.setup(host, g);
    SchemeHarness hh(host, g);
    hh.editImage = [g, edit = row.image](UL b, std::vector<u8>& bytes) {
        const std::size_t main = std::size_t(g.mainWords) * (g.dataWidth / 8);
        for (std::size_t at = 0; at + g.pageBytes() <= bytes.size(); at += g.pageBytes())
            std::fill(bytes.begin() + std::ptrdiff_t(at + main), bytes.begin() + std::ptrdiff_t(at + g.pageBytes()),
                      u8(0xFF));
        if (edit) edit(g, b, bytes);
    };
    host.setImage(hh.editedImage());
    std::set<UL> out;
    if (!hh.build(row.id) || !hh.powerUp()) return out;
    const Layout L = hh.program();
    const std::size_t at = std::size_t(g.mainWords) * (g.dataWidth / 8) + std::size_t(std::max<s32>(row.partMarkOffset, 0));
    for (const auto& [phys, writes] : L.phys[0])
        for (const auto& w : writes)
            if (!w.pages.empty() && w.pages[0].kind == PageSource::Generated && w.pages[0].bytes.size() > at &&
                w.pages[0].bytes[at] != 0xFF)
                out.insert(phys);
    return out;
}

}  // namespace

class MarkByteFormats : public HostFixture {};

TEST_F(MarkByteFormats, EveryRegisteredSchemeWhosePagesCoverTheFactoryMark) {
    Geometry part = partGeometry();
    part.imgBlocks = 16;
    std::map<UL, std::string> found;
    for (const SchemeRow& row : schemeRows()) {
        if (row.knownFault) continue;
        std::set<UL> blocks = markedByFormat(row, row.geo);
        if (!row.refusal && !row.powerUpRefusal && !row.pageRefusal)
            for (UL b : markedByFormat(row, part)) blocks.insert(b + (1u << 20));
        if (blocks.empty()) continue;
        std::string where;
        for (UL b : blocks) where += (b >> 20 ? " part:" : " ") + std::to_string(b & 0xFFFFF);
        found[row.id] = where;
    }
    for (const auto& [id, where] : found)
        if (!known().count(id)) ADD_FAILURE() << "scheme 0x" << std::hex << id << " covers the mark byte at" << where;
    std::set<UL> ids, want;
    for (const auto& [id, w] : found) ids.insert(id);
    for (const auto& [id, w] : known()) want.insert(id);
    EXPECT_EQ(ids, want);
}
