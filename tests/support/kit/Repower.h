// A part programmed through the board harness, powered up again as a new job
// on the same parts would: the host's "bad block detection" set, the device
// algorithm initialised again, then its power-up with the real scan (the
// scheme's own scan style with a detection above 0).
#pragma once
#include <optional>
#include <string>

#include "BoardHarness.h"

namespace testkit {

// The rows' parts for a re-power: factory bad blocks on every socket but
// index 2, inside the image and at the row's boundaries, none in blocks 0-2
// or the top eight blocks (where tables live: a table lost with its block is
// another case).
BadSets repowerBadBlocks(const SchemeRow& row, const Geometry& g);

// The board harness's job of a row for a re-power on the harness's geometry:
// the row's settings (then "Check BB Marker In DataFile" 0), its window, the
// bad blocks above, the parts' mark offset and the row's image. Call before start.
void repowerJob(BoardHarness& hh, const SchemeRow& row);

// Powers the harness's parts up again with `detection`. The scheme's scan
// style (BB_QueryStyle) after the new initialisation, or nullopt with a text
// in `why` when a call raised.
std::optional<int> powerUpAgain(BoardHarness& hh, UL detection, std::string& why);

}  // namespace testkit
