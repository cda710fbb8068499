// Settings of the "Samsung PocketMory Filesystem" scheme (0x6F), the layout of
// its sweep row, the context it must build (worked out here from a bad-block
// set), and the check of its context pages against the translation.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

// One bank's seven regions (index 0 = region 1) and "PocketMory 1 Option".
struct PocketMoryLayout {
    UL start[7], end[7], length[7];
    UL option = 0;
    UL banks() const { return ((option >> 24) & 0xF ? 2 : 1) * ((option >> 28) & 0xF ? 2 : 1); }
    UL planes() const { return (option >> 16) & 0xF ? 2 : 1; }
    UL span() const { return end[6] + 1; }
};

// The 28 settings ("PocketMory N Start", End, Length, Option; regions 2-7's
// Option 0).
void setPocketMory(sim::Host& host, const PocketMoryLayout& l);

// The row's bank of 32 blocks: region 1 at 1-3, the TOC at 4-6 (one block),
// pairs at 7-12 (four blocks), the first VFS area 13-18 (four), the context
// candidates 19-26, the reserve 27-29, the second VFS area 30-31.
PocketMoryLayout pocketMoryRowLayout(UL option);
// Its settings, and the reserve left out of the job (a real image leaves it
// erased).
void pocketMoryRowSetup(sim::Host& host, const Geometry& g, const PocketMoryLayout& l);
SchemeRow pocketMoryRow();

// The VFLCxt of bank `bank` for a socket with these bad blocks, before the
// context position is set (3).
std::vector<u8> pocketMoryContext(const PocketMoryLayout& l, const std::set<UL>& bad, UL bank, UL devBlocks);

// Faults of a generated page's spare area against its main area: the fixed
// bytes of the layout for 2048- and 4096-byte main areas (0xFF elsewhere), each
// 7-byte code a codeword over its 512 bytes by the reference BCH check, the
// meta buffer's code over the meta bytes the spare area carries.
std::vector<std::string> pocketMorySpareFaults(const u8* main, std::size_t mainBytes, const u8* spare,
                                               std::size_t spareBytes, int mark);

// Each passing socket's context page (and status page on parts of 127 pages
// or more) decoded: its bad-block list names the socket's bad blocks in the VFS
// areas, each translated to the reserve block of its entry; the context
// position names the candidate the context block is translated to.
void pocketMoryTables(const SchemeHarness& h, const Layout& L, const PocketMoryLayout& l,
                      std::vector<std::string>& faults);

}  // namespace testkit
