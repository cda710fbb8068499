// "Skip DBBT MPF BCH8 iMX6" (0x145): an independent builder of its boot
// pages (the DBBT page from its template, the table page, the CHIP-ID page,
// each 512-byte chunk coded by a serial divider over the generator the code
// is defined by, the x16 swap), the FCB fields worked from their definitions,
// and its sweep row.
#pragma once
#include <bitset>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "LayoutChecker.h"

namespace imxdbbt {

constexpr UL kScheme = 0x145;
// "Generic MPF NFC IMX28 BBT" and "Generic MPF NFC IMX6 BBT".
constexpr UL kImx28 = 0x119, kImx6 = 0x146;
// The i.MX6 rows' "iMX DBBT Starting Page #": page 2 of the first DBBT block.
constexpr UL imx6StartPage(UL pagesPerBlk) { return 4 * pagesPerBlk + 2; }

// The serial divider of the boot pages' BCH codes: the remainder of the bit
// stream of n bytes (the bits of each byte from bit 0, the first the highest
// power) by g(x) of degree D (bit j of g the coefficient of x^j), from x^(D-1)
// down, packed from bit 0 into ceil(D / 8) bytes.
template <std::size_t D>
std::vector<u8> serialRemainder(const std::bitset<D + 1>& g, const u8* data, std::size_t n) {
    std::bitset<D> r, low;
    for (std::size_t j = 0; j < D; ++j) low[j] = g[j];
    for (std::size_t i = 0; i < n; ++i)
        for (int b = 0; b < 8; ++b) {
            const bool fb = ((data[i] >> b) & 1) != r[D - 1];
            r <<= 1;
            if (fb) r ^= low;
        }
    std::vector<u8> out((D + 7) / 8, 0);
    for (std::size_t k = 0; k < D; ++k)
        if (r[D - 1 - k]) out[k / 8] = u8(out[k / 8] | (1u << (k % 8)));
    return out;
}
// A generator from hex digits, the last digit the lowest powers.
template <std::size_t N>
std::bitset<N> hexBits(const char* hex) {
    std::bitset<N> g;
    const std::size_t n = std::char_traits<char>::length(hex);
    for (std::size_t k = 0; k < n; ++k) {
        const char c = hex[n - 1 - k];
        const unsigned v = unsigned(c <= '9' ? c - '0' : c - 'a' + 10);
        for (std::size_t b = 0; b < 4; ++b)
            if ((v >> b) & 1) g.set(4 * k + b);
    }
    return g;
}

// The 13 ECC bytes of n bytes: the remainder by the t = 8 generator (degree 104).
std::vector<u8> refBch8(const u8* data, std::size_t n);

// A code of the boot pages' 512-byte chunks: its encoder, ECC bytes and t,
// and the zero bytes written after the last code.
struct ChunkCode {
    std::vector<u8> (*encode)(const u8* data, std::size_t n);
    std::size_t eccBytes;
    int t;
    std::size_t tail;
};
inline constexpr ChunkCode kBch8Code{refBch8, 13, 8, 0};

// Every chunk of a raw page coded: chunk 0 over bytes 0 .. meta + 511, chunk j
// over its 512 data bytes at meta + (512 + E)j, its code right after them
// (E the code's ECC bytes); `tail` zero bytes after the last code.
void codeChunks(std::vector<u8>& page, std::size_t meta = 10, const ChunkCode& code = kBch8Code);
// True when each chunk with its ECC field is a codeword of the code (the
// reference decoder's syndromes), after undoing the x16 swap.
bool chunksAreCodewords(std::vector<u8> page, bool x16, std::size_t meta = 10, const ChunkCode& code = kBch8Code);
void swapPairs(std::vector<u8>& page);

// The FCB page of the row images: bytes 16 .. 523 from `seed`, the checksum
// at 12 .. 15 and the Hamming (13,8) parity of bytes 12 .. 523 at 524 .. 1035,
// worked from the definitions; the other bytes as given.
void putFcb(std::vector<u8>& page, u8 seed);
// The Hamming (13,8) parity byte of d, from the table of data bits.
u8 refHamming(u8 d);

// Puts "DBBT" at bytes 14 .. 17 of a template page.
void putTemplate(std::vector<u8>& page);

// The pages a socket with these bad blocks gets (DBBT listing all of them),
// on a page of `mainBytes` main bytes and `mainWords` words.
std::vector<u8> refDbbtPage(std::vector<u8> tmpl, std::size_t listed, std::size_t mainBytes, bool x16,
                            const ChunkCode& code = kBch8Code);
std::vector<u8> refTablePage(const std::vector<UL>& bad, std::size_t pageBytes, std::size_t mainWords, bool x16,
                             const ChunkCode& code = kBch8Code);
// The checksummed DBBT page of the table schemes (N at 22 .. 25, 4N / 2048 + 1
// table pages at 26 .. 29, the checksum over 14 .. 521 at 10 .. 13) and their
// zero-filled table page, coded also without bad blocks.
std::vector<u8> refSummedDbbtPage(std::vector<u8> tmpl, std::size_t listed, bool x16);
std::vector<u8> refZeroTablePage(const std::vector<UL>& bad, std::size_t pageBytes, std::size_t mainWords, bool x16);
// The page of each DBBT block that holds the DBBT page (the table page 4 later).
UL dbbtPage(UL scheme, UL pagesPerBlk);

// The CHIP-ID page over the image page with the 32 signature bytes.
std::vector<u8> refChipIdPage(std::vector<u8> image, const u8* signature, bool x16, const ChunkCode& code = kBch8Code);

// The pages of logical block b as handed to socket s, or null.
const testkit::Layout::BlockWrite* wrote(const testkit::Layout& L, int s, UL b);
// Page p of block b of the harness's image as edited.
std::vector<u8> editedPage(const testkit::SchemeHarness& h, UL b, UL p);
// Each DBBT copy (blocks 4 .. 7) of each active socket not failed: bad ones
// left unwritten, the others written and handed to `check` with the socket's
// listed bad blocks and a name for the faults.
using DbbtCopyCheck = std::function<void(int s, const std::vector<UL>& listed, const testkit::Layout::BlockWrite& w,
                                         const std::string& who)>;
// A copy counts as written when it holds the pages up to `firstPage` + 4 (its
// DBBT page and the table page four later). The copies are blocks
// `fcbCopies` .. `fwStart` - 1.
void checkDbbtCopies(const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults,
                     const DbbtCopyCheck& check, UL firstPage = 0, UL fcbCopies = 4, UL fwStart = 8);

// The generated pages of every written DBBT copy against a socket's expected
// pages (`expect` from its listed bad blocks, worked once per socket): the
// DBBT page at `firstPage`, the table page four later, each also judged by
// `codewords` (the table page only when coded: bad blocks listed or
// `emptyTableCoded`); `judgeOnce`: only the first copy met is judged.
struct DbbtPageCheck {
    std::function<void(const std::vector<UL>& listed, std::vector<u8>& dbbt, std::vector<u8>& table)> expect;
    std::function<bool(const std::vector<u8>& page)> codewords;
    bool emptyTableCoded = false;
    bool judgeOnce = false;
    UL firstPage = 0, fcbCopies = 4, fwStart = 8;
};
void checkDbbtPages(const testkit::SchemeHarness& h, const testkit::Layout& L, std::vector<std::string>& faults,
                    const DbbtPageCheck& c);

// The sweep row: 64 blocks of 8 pages of 2048 + 64 bytes; over the image's
// I blocks the boot partition 0 .. 7 (FCB copies 0 .. 3, DBBT copies 4 .. 7),
// a second one of (I - 8) / 4 blocks in place and a third to the image's end
// that skips; DBBT creation on; the image's FCB and template. The
// host selects each partition's image area. Its tables check compares each
// socket's DBBT and table pages with the reference builder over its listed
// bad blocks, and every chunk with the reference decoder.
// The same row of the i.MX28 and i.MX6 table schemes (`scheme`), with their
// pages and without the "Attribute" settings; the i.MX6 one with its template
// at imx6StartPage.
testkit::SchemeRow row(UL scheme = kScheme);
// The row's three partitions over the image's blocks from a boot partition of
// `fwStart` blocks (with the "Attribute" settings when asked), each selected
// over its image area.
void rowParts(sim::Host& host, const testkit::Geometry& g, UL fwStart, bool attribute);
// The row's settings (partitions, DBBT on) and its image edit.
void rowSettings(sim::Host& host, const testkit::Geometry& g, UL scheme = kScheme);
void rowImage(const testkit::Geometry& g, UL block, std::vector<u8>& bytes, UL scheme = kScheme);

}  // namespace imxdbbt
