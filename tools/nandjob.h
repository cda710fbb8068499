// nandjob: one programmer job on the simulated platform, from the command line
// and files. The runner is the programmer's host: it builds the board, loads
// the module over the hand-shake signals, runs the operations in order and
// reports verdicts and a summary.
#pragma once
#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace nandjob {

// Exit status of a job.
enum Status : int {
    kPass = 0,      // every socket in the job passed
    kFail = 1,      // a socket failed
    kJobError = 2,  // usage or job error (bad arguments, missing image, ...)
};

// A program's image blocks, as the job's summary shows them.
struct ImageBlockCounts {
    bool counted = false;      // a program ran
    unsigned holdingData = 0;  // image blocks with a byte that is not 0xFF
    unsigned programmed = 0;   // of those, the blocks the scheme programmed
    unsigned leftOut = 0;      // deselected by the scheme: not on the parts
    unsigned cutShort = 0;     // selected but never programmed: the job fails
    // Per socket (1 to 4): programmed image blocks holding data that the
    // scheme translates to no block on that socket's part (withheld there).
    std::array<std::vector<unsigned>, 5> withheld;
};

// Runs one job from its arguments (without the program name). The job's
// output goes to out, messages about bad input and job errors to err.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The text of --help.
std::string usage();

}  // namespace nandjob
