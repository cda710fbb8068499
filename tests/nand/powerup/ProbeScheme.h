// A scheme for the power-up tests: it records the calls the device algorithm
// makes and answers the scan-style, marking and on-die ECC queries as a test
// configures it. Registered under kProbeId.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BadBlockMgr.h"

namespace probe {

constexpr UL kProbeId = 0x7E57;

struct Config {
    int style = BBMARK_DEFAULT;
    // GetBlocksToMarkBad: its answer and the blocks per socket.
    int markBadResult = 2;
    std::array<std::vector<UL>, MAX_SOCKET_NUM> toMark;
    // Table style: the pages holding the on-part table; each page's first two
    // words name one bad block (big-endian). BB_GetBadBlockInfo answers with
    // the table's blocks when tableComplete.
    std::vector<std::pair<int, int>> tablePages;
    bool tableComplete = true;
    // Page-check style: blocks below checkBlocks have one check page,
    // checkPage; word 0 is compared with checkWord (low byte), the rest ignored.
    UL checkBlocks = 0;
    int checkPage = 2;
    u16 checkWord = 0xA5;
    // A special mark descriptor for the default scan (empty: none).
    std::vector<US> special;
    std::function<int(int block)> eccState;
    // Called after the scan's per-step queries: GetSpecialBBmark (n counts
    // its calls from 1), BB_MarkAnalyzePageResult (n = the block) and
    // BB_TableAnalyzeResult (n = the page index).
    std::function<void(const std::string& call, int n)> onScanStep;
};

struct Log {
    std::vector<std::string> calls;                           // slot names in call order (ReportBadBlock once per run)
    std::vector<std::pair<US, UL>> reported;                  // ReportBadBlock arguments
    bool presetOk = true;                                     // block and page arrived as 0 at every query
    std::vector<std::array<u16, MAX_SOCKET_NUM>> tableWords;  // first word per socket per table page
    std::map<int, u16> checkResults;                          // page-check mismatch mask per block
    std::vector<u8> built;                                    // the scheme's own information array
};

Config& config();
Log& log();
void reset();

}  // namespace probe
