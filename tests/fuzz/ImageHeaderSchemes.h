// The schemes that read headers out of the image (MTK IM and file-system
// headers, i.MX FCB/DBBT and boot data, UBI image headers, GBBM/XSR headers):
// the image-header fuzz target mutates their sweep rows' images.
#pragma once
#include <array>

#include "types.h"

namespace fuzzkit {

inline constexpr std::array<UL, 18> kImageHeaderSchemes = {
    0xB2,  0xB9,  0xE8,                                     // MTK IM and file-system headers
    0x145, 0x119, 0x146, 0x14D, 0x156, 0x152, 0x15A, 0xB1,  // i.MX FCB/DBBT and boot data
    0xFA,  0x104, 0x11A,                                    // UBI image headers
    0x5F,  0x70,  0x4D,  0x106,                             // GBBM/XSR headers
};

}  // namespace fuzzkit
