/*
 * Collects time figures per operation and formats them, along with the tab-separated socket report
 * and small text helpers. An OpTimer on the stack adds one row as its scope ends, and printFigures
 * later prints the rows in that order.
 */
#include "JobReport.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <ostream>

#include "ose_sim.h"

namespace nandjob {

OpTimer::OpTimer(std::vector<OpFigures>& figures, const char* op)
    : m_figures(figures), m_op(op), m_ns0(ose::VirtualClock::instance().nowNs()), m_cpu0(std::clock()) {}

// Runs during stack unwinding too. The vector is held by reference, so it must outlive the timer.
OpTimer::~OpTimer() {
    m_figures.push_back(
        {m_op, ose::VirtualClock::instance().nowNs() - m_ns0, double(std::clock() - m_cpu0) / CLOCKS_PER_SEC});
}

void printFigures(std::ostream& out, const std::vector<OpFigures>& figures) {
    if (figures.empty()) return;
    out << "per operation:\n";
    for (const OpFigures& f : figures) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-14s device %8.3f s  host CPU %7.3f s\n", f.op.c_str(),
                      double(f.deviceNs) / 1e9, f.cpuSeconds);
        out << line;
    }
}

bool writeReport(const std::string& path, const std::vector<SocketRow>& rows) {
    std::ofstream f(path, std::ios::trunc);
    f << "socket\tresult\toperation\taddress\tbad blocks found\timage blocks programmed\n";
    for (const SocketRow& r : rows)
        f << r.socket << '\t' << (r.pass ? "pass" : "FAIL") << '\t' << r.failedIn << '\t' << r.address << '\t'
          << r.badBlocksFound << '\t' << r.imageBlocksProgrammed << '\n';
    // Closing flushes the buffer, so the result also covers late write errors.
    f.close();
    return bool(f);
}

std::string counted(u64 n, const std::string& noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

// width is a minimum: 0x500A gives 0x0000500A, while a longer value keeps all its digits.
std::string hex(u64 v, int width) {
    std::ostringstream s;
    s << "0x" << std::uppercase << std::hex << std::setw(width) << std::setfill('0') << v;
    return s.str();
}

}  // namespace nandjob
