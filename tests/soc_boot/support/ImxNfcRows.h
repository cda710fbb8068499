// The i.MX NFC table schemes "Generic MPF NFC_IMX_ECC & BBT" (0xad) and
// "Generic MPF IMX27 BBT" (0x10e): an independent builder of their table
// pages in the NFC sector format (entries, signature at S = main words / 4,
// the x16 swap, the NFC Hamming codes worked from the line and column
// parities one data bit at a time) and their sweep rows.
#pragma once
#include <set>
#include <vector>

#include "LayoutChecker.h"

namespace imxnfc {

constexpr UL kImxEcc = 0xad, kImx27 = 0x10e;

// The NFC Hamming codes: 3 bytes over 512 data bytes, 2 over 3 spare bytes.
std::vector<u8> refDataCode(const u8* data);
std::vector<u8> refSpareCode(const u8* data);

// Page 0 of the main table (`mirror` false, "Bbt0") or the mirror ("1tbB") for
// a socket with these bad blocks on geometry g, over `base` (the image's own
// page for 0xad, erased for 0x10e).
std::vector<u8> refTablePage(const testkit::Geometry& g, const std::set<UL>& bad, bool mirror, std::vector<u8> base);

// The image page 0xad takes its table from: "Bbt0", 1, 0xFF, then the image's bytes.
void putImageTableHead(std::vector<u8>& bytes);

// The sweep row: three partitions (0xad: the last one the table partition,
// the device's top four blocks, all selected; 0x10e: the last one ending
// below the four top blocks); its tables check compares each socket's
// generated pages with refTablePage over the socket's listed bad blocks. On
// this part the image ends below the table blocks: the range error (40).
testkit::SchemeRow row(UL id);

}  // namespace imxnfc
