// The layout checker: what must hold of every scheme after power-up and the
// program walk, whatever the bad blocks (see SchemeHarness.h for adding a
// scheme's row).
#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "SchemeHarness.h"

namespace testkit {

struct SchemeRow {
    explicit SchemeRow(UL scheme) : id(scheme) {}
    UL id;
    Geometry geo{};
    // Job settings the scheme needs, and any host selection a job of it makes.
    std::function<void(sim::Host&, const Geometry&)> setup;
    // The scheme writes image data into bad blocks by design ("None").
    bool dataOnBadBlocks = false;
    // A bad block 0 still takes logical block 0.
    bool dataOnBadBlock0 = false;
    // Where the image page of logical block b, page p comes from, when the
    // scheme places it elsewhere than at (b x pages per block + p) x page bytes.
    std::function<u64(const SchemeHarness&, UL block, UL page)> imageOffset;
    // The read places logical page (b, p) at its own image position (b x pages
    // per block + p), while imageOffset gives the image page programmed there.
    bool readKeepsBasePlace = false;
    // A selected block may stay without data on a socket that passes (the
    // scheme's own rule, e.g. free pages it leaves blank).
    bool mayLeaveUnwritten = false;
    // The image the scheme's job needs beyond the harness's pattern: edits one
    // block's bytes on geometry g (after the harness's own edits), e.g. a
    // header block the scheme reads. Applied by useRowImage (below, and the
    // board harness's).
    std::function<void(const Geometry& g, UL block, std::vector<u8>& bytes)> image;
    // Blocks per image window the sweep hands (0: 8, as the job runner does).
    UL windowBlocks = 0;
    // First blocks of the partitions or reserve areas the settings give: the
    // standard patterns put runs of bad blocks across each.
    std::vector<UL> boundaries;
    // For a block that is bad on a socket the scheme answers block 0 there and
    // withholds every page of it (its own "no block"): such a block is not
    // written on that socket.
    bool badBlocksAnswerBlock0 = false;
    // Where the parts of the board carry their factory marks (byte of the
    // spare area; -1: its first byte), when the scheme scans for them elsewhere.
    s32 partMarkOffset = -1;
    // The scheme takes any number of bad blocks (no socket fails at max + 1).
    bool noBadBlockLimit = false;
    // The scheme refuses this part's geometry with this error at Initialize
    // (its layout is then checked on its own geometry only).
    struct Refusal {
        UL code;
        const char* message;
    };
    std::optional<Refusal> refusal;
    // The scheme takes this part at Initialize but refuses its geometry with
    // this error when it hands out a generated page in the job.
    std::optional<Refusal> pageRefusal;
    // The scheme takes this part at Initialize but refuses its geometry with
    // this error at the first power-up.
    std::optional<Refusal> powerUpRefusal;
    // A known fault of the scheme, still to be mended: its layout rows are
    // disabled (skipped, naming the fault) until then.
    const char* knownFault = nullptr;
    // For schemes that generate tables: adds a fault for every generated page
    // that disagrees with the translation.
    std::function<void(const SchemeHarness&, const Layout&, std::vector<std::string>& faults)> tables;
};

// Test names show the identifier.
inline void PrintTo(const SchemeRow& r, std::ostream* os) { *os << "scheme 0x" << std::hex << r.id << std::dec; }

// The row's image edit (SchemeRow::image) in the harness's windows and in the
// host's image (pattern and edit, as the board harness builds it); nothing
// without one.
void useRowImage(SchemeHarness& h, const SchemeRow& row);

// One row per registered scheme.
const std::vector<SchemeRow>& schemeRows();
const SchemeRow* findRow(UL id);
// The row of an RBA table scheme (0x113, 0x118, 0x115, 0xC1, 0xDA): its tables
// check decodes each socket's table copies against the bad blocks and the
// translation, on the row's geometry or any other given to the harness.
SchemeRow rbaRow(UL id);

struct BadPattern {
    std::string name;
    BadSets bad;
};
// None, block 0, blocks 0-3, runs, alternate blocks in the first 40, the
// last block and the last blocks, max - 1, max and max + 1 listed blocks
// (on socket index 1), a different pattern per socket and seeded random ones,
// different on each socket; with a row, also runs across each of its
// boundaries.
std::vector<BadPattern> standardPatterns(const Geometry& geo);
std::vector<BadPattern> standardPatterns(const Geometry& geo, const SchemeRow& row);

// The invariants, for every socket that passes: each image page the scheme
// places lands once, with the image bytes of its own logical block and page;
// no data (image or generated) on a bad block, listed or factory-marked, and
// no image data outside the part; no physical block
// holding two logical blocks; every selected block written (a block without a
// physical block only with every page withheld); generated tables agreeing
// with the translation. Failed sockets receive nothing, and no data is handed
// for a socket after its verdict. Returns one text per fault, naming socket,
// block and page.
std::vector<std::string> checkLayout(const SchemeHarness& h, const Layout& layout, const SchemeRow& row);

// The read walk of the read socket `s` against the program walk: every page
// read into the image comes from the physical page where the program walk put
// that image page on that socket (pages the scheme withheld or generated are
// not image data there, and are not compared). Nothing for a failed socket.
std::vector<std::string> checkRead(const SchemeHarness& h, const Layout& layout, const std::vector<ReadPage>& read,
                                   int s, const SchemeRow* row = nullptr);

}  // namespace testkit
