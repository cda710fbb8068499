// "Skip DBBT MPF iMX6 D3" (0x156): an independent builder of its boot pages
// (the DBBT page from its template, the table page, each chunk behind 12
// metadata bytes coded by the serial divider of the t = 8 code, the x16
// swap), its ETFS marker page, and its sweep row.
#pragma once
#include <vector>

#include "LayoutChecker.h"

namespace imxd3 {

constexpr UL kScheme = 0x156;
constexpr std::size_t kMeta = 12;
// The defaults: FCB copies 0 .. 7, DBBT copies 8 .. 15, firmware from 16.
constexpr UL kFcbCopies = 8, kFwStart = 16;

// Puts "DBBT" at bytes 16 .. 19 of a template page.
void putTemplate(std::vector<u8>& page);
// The DBBT page: the template with ceil(4N / M) at 28 .. 31, every chunk coded.
std::vector<u8> refDbbtPage(std::vector<u8> tmpl, std::size_t listed, std::size_t mainBytes, bool x16);
// The table page: 0xFF; with bad blocks byte 0 = 0, byte M_w = 0xFF, 12 .. 15
// zero, N at 16 .. 19, the entries from 20; every chunk coded.
std::vector<u8> refTablePage(const std::vector<UL>& bad, std::size_t pageBytes, std::size_t mainWords, bool x16);
// 0xFF with "iwlufmbp" at bytes 8 .. 15: page 0 of an erased ETFS block.
std::vector<u8> markerPage(std::size_t pageBytes);

// The boot blocks of the row on geometry g: the defaults, or on an image of
// fewer than 32 blocks FCB copies 0 .. 3 and DBBT copies 4 .. 7 (set).
struct Boot {
    UL fcbCopies, fwStart;
};
Boot boot(const testkit::Geometry& g);

// The sweep row: 64 blocks of 8 pages of 2048 + 64 bytes, the default boot
// blocks, partitions 0 .. 15 and 16 .. 27 in place and a last one from 28
// to the end that skips (the ETFS partition, without a marker page); DBBT
// creation on; the image's FCB and template. Its tables check compares each
// socket's DBBT and table pages with the builder over its listed bad blocks,
// and every chunk with the reference decoder.
testkit::SchemeRow row();
void rowSettings(sim::Host& host, const testkit::Geometry& g);
void rowImage(const testkit::Geometry& g, UL block, std::vector<u8>& bytes);

}  // namespace imxd3
