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
#include "Repower.h"
#include "RowNames.h"

using namespace testkit;

namespace {

// The common part of the line a job of such a scheme posts at its start, and
// of the detection it names.
const char* const kNoteText = " the bad-block mark of ";
const std::string kDetection = "with \"bad block detection\" ";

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
    const std::size_t at = std::size_t(g.mainWords) * (g.dataWidth / 8) +
                           std::size_t(std::max<s32>(row.partMarkOffset, 0));
    for (const auto& [phys, writes] : L.phys[0])
        for (const auto& w : writes)
            if (!w.pages.empty() && w.pages[0].kind == PageSource::Generated && w.pages[0].bytes.size() > at &&
                w.pages[0].bytes[at] != 0xFF)
                out.insert(phys);
    return out;
}

// A part programmed by the scheme on geometry g, then programmed again as the
// next job would: power-up with the job's default "bad block detection" (0:
// the factory marks), erase, program. Empty when every socket that passed the
// first job passes the second with the same bad blocks, the same map and
// every page in place; else what went wrong. `note`: the line the job's start
// posted, before anything was written, on what such a part needs (empty: none).
std::string reprogram(const SchemeRow& row, const Geometry& g, std::string& note, UL detection = 0) {
    testreset::resetAll();
    sim::Host h;
    BoardHarness hh(h, g);
    repowerJob(hh, row);
    if (!hh.start(row.id)) return "Initialize raised " + lastError(h);
    note.clear();
    for (const std::string& line : h.eventLog())
        if (line.find(kNoteText) != std::string::npos) note = line;
    if (!hh.powerUp()) return "power-up raised " + lastError(h);
    const BadSets first = hh.listedBad();
    const u16 passed = u16(~hh.failedMask() & 0xF);
    Layout L;
    for (const auto& f : hh.walkAndCheck(row, L)) return "first program: " + f;
    std::string why;
    if (!powerUpAgain(hh, detection, why)) return why;
    const BadSets now = hh.listedBad();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!(passed & (1u << s))) continue;
        const std::string at = "socket index " + std::to_string(s) + ": ";
        if (hh.failedMask() & (1u << s)) return at + "fails the second power-up: " + lastError(h);
        if (now[size_t(s)] != first[size_t(s)]) return at + "other bad blocks listed";
    }
    h.setStep(0);
    if (h.call([&] { return hh.nand()->Erase(); }) != 0) return "second erase failed: " + lastError(h);
    Layout again;
    for (const auto& f : hh.walkAndCheck(row, again)) return "second program: " + f;
    for (const auto& [b, phys] : L.translation)
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            auto it = again.translation.find(b);
            if ((passed & (1u << s)) && (it == again.translation.end() || it->second[size_t(s)] != phys[size_t(s)]))
                return "socket index " + std::to_string(s) + ": logical " + std::to_string(b) + " placed elsewhere";
        }
    return "";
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

// Each of them on the geometries where its pages cover the mark: a part it
// programmed is programmed again by the next job with the default detection,
// or the job says at its start what such a part needs; where that is a
// detection, a part programmed again with it keeps its bad blocks and map.
TEST_F(MarkByteFormats, APartTheyProgrammedIsProgrammedAgainOrTheJobSaysWhatItNeeds) {
    Geometry part = partGeometry();
    part.imgBlocks = 16;
    for (const auto& [id, what] : known()) {
        const SchemeRow* row = findRow(id);
        ASSERT_NE(row, nullptr) << std::hex << id;
        SCOPED_TRACE(what);
        std::vector<Geometry> geometries = {row->geo};
        if (part.mainWords != row->geo.mainWords || part.devBlocks != row->geo.devBlocks) geometries.push_back(part);
        for (const Geometry& g : geometries) {
            if (markedByFormat(*row, g).empty()) continue;
            SCOPED_TRACE(std::to_string(g.mainWords) + "-word pages");
            std::string note;
            const std::string fault = reprogram(*row, g, note);
            if (fault.empty()) continue;
            EXPECT_FALSE(note.empty()) << "re-program: " << fault;
            const std::size_t at = note.find(kDetection);
            if (at == std::string::npos) continue;
            const UL detection = UL(note[at + kDetection.size()] - '0');
            EXPECT_EQ(reprogram(*row, g, note, detection), "") << note;
        }
    }
}
