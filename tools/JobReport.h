// The job runner's figures per operation and its per-socket report for line
// software (--report: tab-separated values).
#pragma once
#include <ctime>
#include <iosfwd>
#include <string>
#include <vector>

#include "types.h"

namespace nandjob {

// One operation's virtual device time and the host CPU time it took.
struct OpFigures {
    std::string op;
    u64 deviceNs = 0;
    double cpuSeconds = 0;
};

// Measures from construction to destruction into figures (also when the operation raises).
class OpTimer {
public:
    OpTimer(std::vector<OpFigures>& figures, const char* op);
    ~OpTimer();
    OpTimer(const OpTimer&) = delete;
    OpTimer& operator=(const OpTimer&) = delete;

private:
    std::vector<OpFigures>& m_figures;
    const char* m_op;
    u64 m_ns0;
    std::clock_t m_cpu0;
};

// "  power-up      device 0.120 s  host CPU 0.010 s", one line an operation.
void printFigures(std::ostream& out, const std::vector<OpFigures>& figures);

// A socket's row of the table.
struct SocketRow {
    u32 socket = 0;
    bool pass = true;
    std::string failedIn;        // "program: program", empty on a pass
    std::string address;         // "0x0000500A", empty when none
    std::string badBlocksFound;  // "-" when no power-up reported them
    u64 imageBlocksProgrammed = 0;
};

// The rows as tab-separated values with a header line; false when the file cannot be written.
bool writeReport(const std::string& path, const std::vector<SocketRow>& rows);

// "1 block", "3 blocks".
std::string counted(u64 n, const std::string& noun);

// "0x0000500A": v in hex, zero-padded to width digits.
std::string hex(u64 v, int width = 8);

}  // namespace nandjob
