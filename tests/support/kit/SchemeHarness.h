// The scheme harness: builds any registered scheme by identifier on any
// geometry, with per-socket factory bad blocks, runs the scheme calls of
// power-up in the device algorithm's order, and reads out block selection,
// translation per socket and page sources of the program and read walks.
//
// Adding a scheme:
//  1. Add one row for it to schemeRows() in tests/support/kit/SchemeRows.cpp: its
//     identifier, the settings it needs (`setup`), its geometry if the default
//     does not suit it, the allowances it has by design (data on bad
//     blocks, a bad block 0 that still takes block 0), and, when it writes
//     tables of its own, a `tables` check that compares them with the
//     translation. The registry self-check (tests/bbm) fails for a registered
//     scheme without a row, and constructs every scheme with its row.
//  2. Nothing else: the layout test in tests/bbm runs every row over the
//     standard bad-block patterns (standardPatterns()) with checkLayout().
//     Expectations of one scheme go into that scheme's own tests, which can
//     use SchemeFixture / SchemeHarness directly.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "HostFixture.h"
#include "SimHost.h"

namespace testkit {

// Geometry of a scheme test; becomes BB_SCHEME_PARAMS.
struct Geometry {
    UL devBlocks = 64;
    UL imgBlocks = 48;
    UL pagesPerBlk = 4;
    UL maxBadBlks = 6;
    UL mainWords = 2048;
    UL spareWords = 64;
    UC dataWidth = 8;
    UL dieAvailStart = 0, dieImgStart = 0, dieAvailEnd = 0, dieImgEnd = 0, wholeUserDataMax = 0;

    BadBlockMgr::BB_SCHEME_PARAMS params(FlashProgAPI* api) const;
    UL pageBytes() const { return (mainWords + spareWords) * (dataWidth / 8); }
};
// The part of this system: 4096 blocks of 64 pages of 4096 + 224 bytes.
Geometry partGeometry(UL maxBadBlks = 80);

using BadSets = std::array<std::set<UL>, MAX_SOCKET_NUM>;

// Where a page's bytes came from.
struct PageSource {
    enum Kind : u8 { None, Image, Generated };
    Kind kind = None;
    u64 imageOffset = 0;    // Image: byte offset in the image
    UL words = 0;           // words written (program walk)
    std::vector<u8> bytes;  // Generated: the page's bytes
};

// What the program walk wrote, socket by socket.
struct Layout {
    struct BlockWrite {
        UL logical;
        std::vector<PageSource> pages;  // pages per block entries; None = not written
        bool written() const;
    };
    UL walked = 0;                                             // NumBlocksProgGet
    std::vector<UL> selected;                                  // logical blocks walked and selected
    std::map<UL, std::array<UL, MAX_SOCKET_NUM>> translation;  // per selected block
    // Per socket: physical block -> every logical block translated there.
    std::array<std::map<UL, std::vector<BlockWrite>>, MAX_SOCKET_NUM> phys;
    std::vector<std::string> errors;  // raises during the walk
    u16 activeMask = 0;               // sockets in the job during the walk
    // Host-selected image blocks the walk never reached (at or past `walked`).
    std::vector<UL> unwalked;
    // Pages that landed on a socket after its verdict (it stayed in the job).
    struct Handed {
        int socket;
        UL block, page;
    };
    std::vector<Handed> afterVerdict;
};

// One page of the read walk: where PageDataGetRead stores it.
struct ReadPage {
    UL block, page;
    std::array<UL, MAX_SOCKET_NUM> phys;
    PageSource dest;  // Image: stored at its image offset; None: not wanted
};

class SchemeHarness {
public:
    // Scheme calls made directly, with `bad` written into the information array.
    SchemeHarness(sim::Host& host, const Geometry& geo);
    virtual ~SchemeHarness();
    SchemeHarness(const SchemeHarness&) = delete;
    SchemeHarness& operator=(const SchemeHarness&) = delete;

    // Builds scheme `id` as the device algorithm does: the setting "Bad block
    // handling type", Construct, then GetBadBlockMarkOffset, Initialize and
    // NewImageDataNotify. False when a call raised (see host.errors()).
    bool build(UL id);
    BadBlockMgr* scheme() const { return m_scheme; }
    // Destroys the scheme (DeleteObj); the destructor does it too.
    void destroy();

    // The scheme calls of power-up: ResetVariantBeforeBBScan, the scan (see
    // scan()), GetBlocksToMarkBad, NewDevicesNotify, ReportBadBlock for every
    // bad block, ReportBackBadBlock, PostBadBlockInfo, BadBlocksReadNotify.
    // Returns the last call's answer, or nullopt when a call raised or the
    // scan failed.
    std::optional<int> powerUp();

    // ---- the parts and the device algorithm's scans ----
    // The scan into `out` (one byte per block), as the device algorithm runs
    // it: BB_InitialHandleBBMark, then with `detection` 0 (or a default style)
    // the factory-mark scan, which finds the bad sets; otherwise the scheme's
    // style over `parts`: style 2 asks BB_TableQueryPage (block and page
    // preset to 0) for index 0, 1, ... below BB_TableGetNumPages and the
    // device's pages, reads that page of every socket (one 16-bit entry per
    // bus word) and goes on while BB_TableAnalyzeResult answers non-zero;
    // style 1 asks BB_MarkQueryPage (page preset to 0) for the pages
    // BB_MarkGetNumPages names of every block, compares each bus word with the
    // expected word under its mask (mask bits set are not compared) and ends
    // the check when BB_MarkAnalyzePageResult's high byte names an active
    // socket. Then, with no active socket left, the scan fails; otherwise
    // BB_GetBadBlockInfo (out): non-zero takes its array; 0 fails every
    // active socket for the bad-block scan (operation 7) and the scan with
    // `detection` 1, and runs the factory-mark scan with 2 or more. False when
    // the scan failed. A raise passes through.
    bool scan(std::vector<UC>& out);
    // The power-down rescan: the scan into a second array, then every active
    // socket whose bits differ from the power-up's is failed with operation 6.
    // The sockets that differed, or nullopt when the scan raised or failed.
    std::optional<u16> powerDown();
    // The page socket s's part holds at a physical block and page: what
    // `parts` holds, else erased; a factory bad block not held carries its
    // mark (0x00 at the first spare byte of page 0).
    std::vector<u8> partPage(int s, UL block, UL page) const;
    // Puts a page (main plus spare bytes) into socket s's part, as test pages do.
    void putPage(int s, UL block, UL page, std::vector<u8> bytes);
    // Erases socket s's part (nothing held).
    void erasePart(int s) { parts[size_t(s)].clear(); }

    // Translation of one logical block; nullopt when it raised.
    std::optional<std::array<UL, MAX_SOCKET_NUM>> translate(UL block);
    // The program walk: the scheme's pre-program blocks (GetPreProgBlock's
    // logical and physical blocks), then the blocks below NumBlocksProgGet
    // selected by the host.
    Layout program();
    // The read walk (blocks below NumBlocksReadGet, selected by the host).
    std::vector<ReadPage> read(std::vector<std::string>* errors = nullptr);

    // The image byte at an offset (the harness's image is a fixed pattern).
    static u8 imageByte(u64 offset);
    // n image bytes from offset on (as imageByte of each).
    static void imageBytes(u8* out, std::size_t n, u64 offset);
    std::vector<u8> imagePage(UL block, UL page) const;
    // The whole image of geo.imgBlocks blocks: the fixed pattern with editImage applied.
    std::vector<u8> editedImage() const;
    // Sets the sockets in the job (bit n = socket index n), as the host does.
    static void setActive(u16 mask);
    // Sets the socket a read takes (socket index n), as the host does.
    static void setReadSocket(int n);
    // Sockets failed with a verdict since the last power-up began.
    u16 failedMask() const;
    // Sockets with a verdict on record since the harness was built.
    u16 failedEver() const;
    // Blocks listed as bad per socket at the last power-up: the information array's bits.
    BadSets listedBad() const;

    sim::Host& host;
    Geometry geo;
    BadBlockMgr::BB_SCHEME_PARAMS params;
    BadSets bad;           // factory bad blocks per socket
    std::vector<UC> info;  // the information array of the last power-up
    BadSets marked;        // blocks the scheme asked to mark, per socket
    // Edits the image bytes of one block (all its pages) after the fixed
    // pattern is laid down, e.g. to erase pages; the walks then see the edit.
    std::function<void(UL block, std::vector<u8>& bytes)> editImage;
    // Blocks per image window the walks hand the scheme, as a host hands them
    // (windows start at multiples of this count and end at the image's end).
    UL windowBlocks = 1;
    // The job's "bad block detection" (see scan()).
    UL detection = 0;
    // Each socket's part: (physical block, page) -> the page's bytes, as the
    // program walk wrote them when `keepParts` is set (a page written twice
    // holds the AND of both), or as a test put them.
    std::array<std::map<std::pair<UL, UL>, std::vector<u8>>, MAX_SOCKET_NUM> parts;
    bool keepParts = false;
    // The table pages the last scan named: {index, block, page}.
    std::vector<std::array<int, 3>> tableQueries;

protected:
    // The walks run on a scheme the harness does not own (the device algorithm's).
    void adopt(BadBlockMgr* scheme) { m_scheme = scheme, m_owned = false; }
    // Called by program() for every page handed to socket s, in walk order.
    virtual void landed(int /*s*/, UL /*phys*/, UL /*page*/, const PageSource& /*src*/) {}
    // The bytes a page source stands for (image bytes from the current window,
    // or the generated bytes), a whole page, 0xFF past the words written.
    std::vector<u8> sourceBytes(const PageSource& src) const;
    size_t m_verdictsAtStart = 0;
    size_t m_verdictsAtPowerUp = 0;

private:
    void fillWindow(UL block);
    void keep(int s, UL phys, UL page, const PageSource& src);
    void scanTable(u16 active);
    void scanPageCheck(u16 active);
    // A page of socket s as 16-bit bus words (the byte in the low half on an 8-bit part).
    std::vector<u16> busWords(int s, UL block, UL page) const;
    PageSource classify(const UC* p, UL words) const;
    void cleanUpMarks();

    BadBlockMgr* m_scheme = nullptr;
    bool m_owned = true;
    UL m_windowFirst = 0;
    std::vector<u8> m_blockBuf;
    ImagePageInfo m_window;
    int m_markCounts[MAX_SOCKET_NUM] = {};
    UL* m_markLists[MAX_SOCKET_NUM] = {};
    bool m_marksOut = false;
    std::vector<UC> m_powerUpInfo;
};

// A host fixture with the host registered and a harness at hand.
class SchemeFixture : public HostFixture {
protected:
    SchemeFixture() { registerHost(); }
    ~SchemeFixture() override { h.reset(); }
    SchemeHarness& harness(const Geometry& geo = Geometry{}) {
        h.reset();
        h = std::make_unique<SchemeHarness>(host, geo);
        return *h;
    }
    std::unique_ptr<SchemeHarness> h;
};

}  // namespace testkit
