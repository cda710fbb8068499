// Rows and table checks of the schemes that write the flash bad-block table
// ("Bbt0" / "1tbB", two bits a block) into page 0 of the last two logical
// blocks: "Multiple Partition Uboot", "MPF MECC", "Generic MPF NFC BBT ECC"
// and "MPF DavinCi with Bbt".
#pragma once
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// The rows, in registry order.
void mtdTableRows(std::vector<SchemeRow>& rows);

// Where a scheme keeps its table in the page it hands out.
struct MtdTableFormat {
    bool sectors528 = false;  // table byte n at n + 16 (n / 512), else at n
    UL descriptorAt = 512;    // signature, then the version byte 0x01
    UL padBytes = 2;          // 0xFF bytes after the version
    bool swapped = false;     // the page handed out has the bytes of every 16-bit word swapped
    bool imageBased = false;  // every byte not a cleared pair is the image's (DaVinci)
};
MtdTableFormat mtdTableFormat(UL id, const Geometry& g, bool jobOption8 = false);

// Each socket's two table pages decoded: where the last two logical blocks
// land, the signatures, and a bit map that lists exactly the socket's bad
// blocks (bytes of an image-based page are the image's elsewhere). Rows of
// "MPF MECC" with an image shorter than the part have no table.
void mtdTables(UL id, const SchemeHarness& h, const Layout& L, std::vector<std::string>& faults);

// The partitions of the rows: 0 .. D/4 - 1 and D/4 .. D - 5 with 3/4 of each
// for the image, then with "BBT Enabled" 0 the table partition D - 4 .. D - 1
// of Length 2 (on a part larger than the image, "BBT Enabled" 1 for "MPF MECC"
// and the partitions over the image).
void mtdTableSettings(UL id, sim::Host& host, const Geometry& g);

// The image page as the walk handed it: the pattern with the harness's edits.
std::vector<u8> editedPage(const SchemeHarness& h, UL block, UL page);

}  // namespace testkit
