// Rows and page checks of the block-group partition scheme with its BCH-4
// table (0xF9) and of "BBM YQLT" (0x4B, block-head tables and a table with
// line/column parity codes), each page worked out from the format here,
// apart from the schemes' code: BCH-4 codewords judged by the reference
// decoder, parities and CRCs worked bit by bit.
#pragma once
#include <array>
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace testkit {

constexpr UL kMbbsBch4 = 0xF9, kYqlt = 0x4B;

// The rows, in registry order.
void groupHeadRows(std::vector<SchemeRow>& rows);

// ---- 0xF9 ----
// {Start, Length, Size} of the "ALG_MBBS: Partition N" settings from 0; the
// others unused. The row's: 0 (9 blocks, 6 of data, groups of 3), then two
// skip partitions below the table area.
using MbbsPart = std::array<UL, 3>;
void mbbsSettings(sim::Host& host, const std::vector<MbbsPart>& parts);
std::vector<MbbsPart> mbbsRowParts(const Geometry& g);
// The n-th good block (n = 0: the highest) of [lo, hi] counted down, all
// ones when there is none.
UL goodFromTop(const std::set<UL>& bad, UL n, UL hi, UL lo);
// "" when a table page as written (on 2048 + S bytes) holds exactly the
// pairs of `bad` for the first `blocks` blocks, each sector's eight code
// bytes form a BCH-4 codeword with it by the reference decoder (zero bits
// after the 52 parity bits), the signature of `copy` (1 main, 2 mirror) and
// version `version` lie at spare 56 to 60 and every other spare byte is 0xFF;
// else the first fault. version < 0: not checked.
std::string mbbsTableFault(const std::vector<u8>& page, const std::set<UL>& bad, UL blocks, int copy, int version);

// ---- 0x4B ----
// "QMP Partition N" {Start, End, Length} from 1; the row's: three partitions,
// block-head tables in partitions 2 and 3.
void yqltSettings(sim::Host& host, const std::vector<std::array<UL, 3>>& parts);
std::vector<std::array<UL, 3>> yqltRowParts(const Geometry& g);
// The spare code of one 512-byte sector: LP7..LP0, LP15..LP8, CP5..CP0 LP17
// LP16 of its bytes, worked bit by bit; then "AFM" and LP16 + 2 x LP17.
std::vector<u8> yqltSectorSpare(const u8* sector);
// The table page as written on 2048 + S bytes: the plain map of `bad` (first
// `blocks` blocks), the spare codes of each sector taken over its bytes with
// every 4-byte group reversed, signature and version 1 at spare 8 to 12, the
// rest 0xFF.
std::vector<u8> yqltTablePage(const std::set<UL>& bad, UL blocks, bool main, UL spareBytes);
// A block-head table of 32768 little-endian words: the version, the offsets
// given, zeros, the word CRC (worked with a bit-serial table).
std::vector<u8> yqltBlockHead(UL version, const std::vector<UL>& offsets);
// Page p of a block-head copy as written: table bytes 2048p.., its spare codes.
std::vector<u8> yqltHeadPage(const std::vector<u8>& table, UL page, UL spareBytes);

}  // namespace testkit
