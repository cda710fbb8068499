// Debian's crcmod (python3-crcmod) as a CRC reference written apart from the
// codecs under test.
#pragma once
#include <string>
#include <vector>

#include "types.h"

namespace testkit {

// crcmod.mkCrcFun(poly, initCrc=init, rev=rev, xorOut=xorOut) over `data`;
// poly with its top bit (0x11021 for a 16-bit CRC). A missing python3-crcmod
// fails the calling test.
u64 crcmod(u64 poly, u64 init, bool rev, u64 xorOut, const std::vector<u8>& data);

}  // namespace testkit
