// Rows and the tables check of the FlashFX 3 block-map schemes (0x4C, 0x8E,
// 0x8D, 0xD2, 0xD4): each socket's two map pages decoded against its bad
// blocks and the translation.
#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

void fx3Rows(std::vector<SchemeRow>& rows);

// How a scheme's map page differs from the FlashFX 3.0 one.
struct Fx3Format {
    UL fsStart = 0;        // replacement entries count from this block (TI X-Loader: F), with odd parity
    bool topDown = false;  // reserved bad blocks below the last entry written may stay free; a good block
                           // right above a bad one may be given up
    // The spare area of page 0 of a map block (natural byte order), given its
    // main area and the bus width: what the scheme places there (0xFF for 0x4C).
    std::function<std::vector<u8>(const std::vector<u8>& main, UL spareBytes, UL bytesPerWord)> spare;
};
Fx3Format fx3Format(UL id);
// The FlashFX 3.0 row geometry: 256 blocks (R = 6), an image of 16 blocks.
Geometry fx3Geometry(UL mainBytes = 2048, UC width = 8);
// The check, for the schemes' own tests too.
void fx3Tables(const SchemeHarness& h, const Layout& L, const Fx3Format& f, std::vector<std::string>& faults);
// The FlashFX 4.1 sector code of 512 bytes from their parities worked bit by bit.
std::vector<u8> fx3V41Code(const u8* sector);
// Host selection of a job: image blocks after the two map copies are left out.
void fx3DeselectTail(sim::Host& host, UL imgBlocks, UL dataBlocks);

}  // namespace testkit
