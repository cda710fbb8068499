// The RBA table engine shared by the reserved-area table schemes: a reserved
// block area (RBA) at the top of the part whose good blocks replace the bad
// blocks below it, taken from the top down, a block map per socket, and a table
// page per socket (head, bad-block count, redirect index, {bad, replacement}
// entries) with its spare-area code, written into page 0 of the table blocks.
// The schemes differ only in the parameters; each keeps its own layout, table
// block choice, messages and source lines.
#pragma once
#include <initializer_list>

#include "BadBlockMgr.h"
#include "GeneratedPages.h"

namespace rba {

// Spare-area code of each 512-byte sector of a built page.
enum class Code : u8 {
    Bch14,        // BCH-4 over GF(2^14) at spare 16i + 9 .. 16i + 15
    Bch13,        // BCH-4 over GF(2^13) (four pad bits first) at spare 16i + 9 .. 16i + 15
    ReedSolomon,  // RS over GF(2^10) at bytes 6 .. 15 of each 528-byte sector's spare chunk
    Hamming,      // inverted EccGen3 of main bytes 0 .. 511 at spare 6 .. 8
};

struct Params {
    UL head;             // head word of the table
    bool littleEndian;   // byte order of the table's words
    bool headBigEndian;  // the head word big-endian whatever the other words are
    UC wordBytes;        // 4: head, count, redirect index, u32 entries; 2: head, count, u16 entries
    bool sectors528;     // 512 data bytes + 16 spare bytes per sector instead of main area, then spare
    Code code;
    UC mainFill;  // the table page's main bytes after the table
    // Replacement: candidates from firstCandidate down to lowestCandidate; listed
    // blocks at or above replaceBelow get none.
    UL firstCandidate, lowestCandidate, replaceBelow;
    UL countBelow;     // the count starts with the listed blocks below this
    bool countGiven;   // and counts each replacement given (it always counts passed-over candidates)
    UL entriesBelow;   // the table lists the listed blocks below this
    bool block0Fails;  // "0 block is bad block on DUT%d \n"
    UL capacity;       // entries the table page holds
};

// Source lines of the four layout tests of Initialize.
struct Lines {
    US imageBlks, uba, rba, ubaInRba;
    US blankAlloc = 0;  // source line of a failed blank-page allocation (0: the engine's own)
};

// The four layout tests of Initialize (553 at the lines given): the image
// within the device, the UBA start inside it, the RBA of `rbaCount` blocks
// from `rbaStart` inside it (with `emptyAtEnd` an RBA of no blocks at the
// device's end passes), the UBA start outside the RBA. False when one raised.
bool CheckAreas(BadBlockMgr& m, const char* file, const Lines& lines, UL ubaStart, UL rbaStart, UL rbaCount,
                bool emptyAtEnd = false);

class RbaTable {
public:
    struct BadBlkInfo {
        UL head;
        UL dwBadBlkCnt;
        UL dwReDirectBlkIdx;
        UC* scratch;
    };

    // `file`: the file text of a failed allocation.
    RbaTable(BadBlockMgr& m, const char* file) : m_BMPBuf(m, file), m_PBankpage(m, file) {}
    RbaTable(const RbaTable&) = delete;
    RbaTable& operator=(const RbaTable&) = delete;

    // Members of the table schemes, in their order. The layout words are set by
    // the scheme's Initialize before Setup.
    UL m_usRBAStart = 0;
    UL m_RBABlkCnt = 0;
    UL m_UBAStart = 0;
    UL m_UBASize = 0;
    GeneratedPages m_BMPBuf;  // the table page of each socket
    BadBlkInfo m_stBadBlkInfo[MAX_SOCKET_NUM] = {};
    UL* dwBlockMap[MAX_SOCKET_NUM] = {};
    UL m_BBTBlock = 0;
    UL m_BBTDupBlock = 0;
    GeneratedPages m_PBankpage;  // buffer 0: the blank page, when the scheme has one

    // Initialize: the event-log lines, the four layout tests (553) and the test
    // that the image blocks reach the table blocks (553), the clamp of
    // m_BlkBadMax to the RBA and the table's capacity, BadBlockMgr::Initialize,
    // the per-socket maps (all ones) and pages, and the blank page when asked.
    // `rbaShown`: the first line shows the RBA size. Host allocations are checked.
    void Setup(BadBlockMgr& m, const char* file, const Params& p, const Lines& lines, bool rbaShown, bool blank);
    // Program selection: off for offFrom .. offTo, then on for each of `on`.
    void SelectProgram(BadBlockMgr& m, UL offFrom, UL offTo, std::initializer_list<UL> on) const;

    // Power-up, per socket: the replacements (list entries), count, redirect
    // index and identity block map with the replacements. A listed block below
    // replaceBelow left without a replacement fails the socket. Returns 1 when a
    // socket failure leaves no socket.
    int MapSocket(BadBlockMgr& m, int s);
    // The table page of every socket from its list.
    void Generate(BadBlockMgr& m);
    bool Listed(const BadBlockMgr& m, int s, UL block) const;
    // Posts `msg` and fails socket s with operation 6; 1 when no socket is left.
    static int FailSocket(BadBlockMgr& m, int s, const char* msg);

    // PageDataGet: the base page lookup (its range checks apply, mode 0); then
    // page 0 of a table block is each socket's page and its other pages are the
    // blank page when there is one.
    void PageDataGet(BadBlockMgr& m, UL block, UL page, BadBlockMgr::DATA_MODE_E& mode, UC** buf,
                     ImagePageInfo& impi) const;
    // BadBlocksReadNotify after the scheme's socket check: unless the check
    // reports no socket left, the scheme's MapBlocks and every socket's table page.
    template <class MapBlocks>
    int Rebuild(BadBlockMgr& m, int checked, MapBlocks mapBlocks) {
        if (checked) return checked;
        const int result = mapBlocks();
        Generate(m);
        return result;
    }
    // The socket's map entry; all ones before the first map or beyond the device.
    void Translate(UL block, UL* phys, UL devBlocks) const;

    // Builds a page from a table stream of sectors x 512 bytes.
    void BuildPage(const BadBlockMgr& m, const u8* stream, UC* page) const;
    // The spare code of every sector of a built page.
    void SetSpareAreaValues(const BadBlockMgr& m, UC* page) const;
    // A page as read from a part (page bytes) is one of this table's pages:
    // the page built from its own table stream, which begins with the head word.
    bool IsOwnPage(const BadBlockMgr& m, const UC* page) const;

    void Release(FlashProgAPI* api);

private:
    UL Sectors(const BadBlockMgr& m) const { return (m.m_mainarea_sz_bytes + 511) / 512; }
    void Store(u8* at, UL v, bool bigEndian) const;

    Params m_p{};
};

}  // namespace rba
