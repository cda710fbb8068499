// The scheme harness: builds any registered scheme by identifier on any
// geometry, with per-socket factory bad blocks, runs the scheme calls of
// power-up in the device algorithm's order, and reads out block selection,
// translation per socket and page sources of the program and read walks.
//
// Adding a scheme (every later scheme issue):
//  1. Add one row for it to schemeRows() in tests/support/SchemeRows.cpp: its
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
    u64 imageOffset = 0;      // Image: byte offset in the image
    UL words = 0;             // words written (program walk)
    std::vector<u8> bytes;    // Generated: the page's bytes
};

// What the program walk wrote, socket by socket.
struct Layout {
    struct BlockWrite {
        UL logical;
        std::vector<PageSource> pages;  // pages per block entries; None = not written
        bool written() const;
    };
    UL walked = 0;                                    // NumBlocksProgGet
    std::vector<UL> selected;                         // logical blocks walked and selected
    std::map<UL, std::array<UL, MAX_SOCKET_NUM>> translation;  // per selected block
    // Per socket: physical block -> every logical block translated there.
    std::array<std::map<UL, std::vector<BlockWrite>>, MAX_SOCKET_NUM> phys;
    std::vector<std::string> errors;                  // raises during the walk
    u16 activeMask = 0;                               // sockets in the job during the walk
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

    // The scheme calls of power-up: ResetVariantBeforeBBScan, the scan (the
    // bad sets into the information array), GetBlocksToMarkBad,
    // NewDevicesNotify, ReportBadBlock for every bad block, ReportBackBadBlock,
    // PostBadBlockInfo, BadBlocksReadNotify. Returns the last call's answer,
    // or nullopt when a call raised.
    std::optional<int> powerUp();

    // Translation of one logical block; nullopt when it raised.
    std::optional<std::array<UL, MAX_SOCKET_NUM>> translate(UL block);
    // The program walk (blocks below NumBlocksProgGet, selected by the host).
    Layout program();
    // The read walk (blocks below NumBlocksReadGet, selected by the host).
    std::vector<ReadPage> read(std::vector<std::string>* errors = nullptr);

    // The image byte at an offset (the harness's image is a fixed pattern).
    static u8 imageByte(u64 offset);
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
    BadSets bad;                 // factory bad blocks per socket
    std::vector<UC> info;        // the information array of the last power-up
    BadSets marked;              // blocks the scheme asked to mark, per socket
    // Edits the image bytes of one block (all its pages) after the fixed
    // pattern is laid down, e.g. to erase pages; the walks then see the edit.
    std::function<void(UL block, std::vector<u8>& bytes)> editImage;
    // Blocks per image window the walks hand the scheme, as a host hands them
    // (windows start at multiples of this count and end at the image's end).
    UL windowBlocks = 1;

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
