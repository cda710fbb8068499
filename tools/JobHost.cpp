/*
 * Stands between the algorithm and Host: it passes the algorithm's calls on and meanwhile prints
 * progress, keeps each socket's first failure and hides sockets outside the job. beginOperation
 * has to come before each operation, as it clears the state that the later calls build up.
 * BlockEnableGet and SysEvtChk then drive the progress and note where the algorithm is, EvtLogPost
 * collects the lines it posts, and SocketFailSet joins both into a verdict.
 */
#include "JobHost.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "JobOtp.h"
#include "JobReport.h"
#include "JobVerdicts.h"
#include "address_map.h"

namespace nandjob {
namespace {

const char* devOpName(AlgorithmTypes::DEV_OP_E op) {
    switch (op) {
        case AlgorithmTypes::IDENTIFY: return "identify";
        case AlgorithmTypes::BLANK_CHECK: return "blank check";
        case AlgorithmTypes::ERASE: return "erase";
        case AlgorithmTypes::PROGRAM: return "program";
        case AlgorithmTypes::PROTECT: return "protect";
        case AlgorithmTypes::VERIFY: return "verify";
        case AlgorithmTypes::READ: return "read";
        case AlgorithmTypes::BB_SCAN: return "bad-block scan";
        default: return "operation";
    }
}

}  // namespace

JobHost::JobHost(std::ostream& out, const std::vector<u32>& sockets) : m_out(out) {
    // Indexed by the operator's number, so the sockets must already be checked to lie in 1 to 4.
    for (u32 s : sockets) m_inJob[s] = true;
    // The lowest OTP sector lets BlockEnableGet pass ordinary blocks without a lookup.
    for (u32 n = 0; n < otpSectors(); ++n) m_otpFirst = std::min(m_otpFirst, otpSector(n));
}

// Fails a socket with a ready-made reason, without going through SocketFailSet. A socket that has
// already failed keeps its first reason and prints nothing more.
void JobHost::failSocket(u32 socket, Failure f) {
    if (failed(socket)) return;
    m_out << "  socket " << socket << ": FAIL " << f.what << " during " << f.during << "\n";
    m_fail[socket] = std::move(f);
    // Sockets and bits run in opposite directions: socket 1 is bit 3, socket 4 is bit 0.
    // SocketFailSet uses the same rule in reverse.
    const u32 bit = kSockets - socket;
    u16 ctrl = hw::read<u16>(sim::amap::kSktModeCtrl);
    // Clears one bit and writes the others back as read: bit 15 for socket 1, bit 12 for socket 4.
    hw::write<u16>(sim::amap::kSktModeCtrl, u16(ctrl & ~(1u << (12 + bit))));
    Host::DutStateSet(4, socket);
}

// Resets progress, posted lines and position, so a failure can't be explained by leftovers of the
// previous operation. Recorded failures and bad-block counts stay, as they belong to the whole
// job.
void JobHost::beginOperation(const char* name, u32 totalBlocks) {
    m_op = name;
    m_total = totalBlocks;
    m_done = 0;
    m_polls = 0;
    m_quarter = 0;
    m_posted.clear();
    m_block.reset();
    m_otpSector.reset();
}

void JobHost::advance(u32 n) {
    m_done = std::min(n, m_total);
    // Short operations print no progress, and a total of 0 can't reach the division below.
    if (m_total < 64) return;
    // Widened so that the product can't overflow. With 4096 blocks, q turns 1 at 1024 and 2 at
    // 2048.
    const u32 q = u32(u64(m_done) * 4 / m_total);
    // A jump over several quarters prints one line, and a count that falls back prints none.
    if (q > m_quarter) {
        m_quarter = q;
        m_out << "  [" << m_op << "] " << m_done << "/" << m_total << " blocks\n" << std::flush;
    }
}

void JobHost::EvtLogPost(const char* line) {
    Host::EvtLogPost(line);
    std::string t = line ? line : "";
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    m_out << "  | " << t << "\n" << std::flush;
    // "SktN bad blocks= < n>": the bad-block report of power-up
    unsigned skt = 0, n = 0;
    // %u skips leading blanks, so a padded count still matches. The socket range is tested before
    // it is used as an index.
    if (std::sscanf(t.c_str(), "Skt%u bad blocks= <%u>", &skt, &n) == 2 && skt >= 1 && skt <= kSockets)
        m_badFound[skt] = n;
    else if (t.find(" bad blocks= <") == std::string::npos)  // the report is no reason
        m_posted.push_back(t);
}

int JobHost::SocketFailSet(AlgorithmTypes::DEV_OP_E op, u32 socketMask, u64 address, u32 value) {
    // the socket's read-back register still holds the word that failed the compare
    std::array<u16, kSockets> readBack{};
    // Read before the call is passed on, so that nothing done there can change the registers
    // first.
    if (op == AlgorithmTypes::IDENTIFY)
        for (u32 bit = 0; bit < kSockets; ++bit) readBack[bit] = hw::read<u16>(HWRegAddrGet(13 + bit));
    const int left = Host::SocketFailSet(op, socketMask, address, value);
    // The mask can name several sockets, and each gets its own line and its own Failure.
    for (u32 bit = 0; bit < kSockets; ++bit) {
        if (!(socketMask & (1u << bit))) continue;
        const u32 s = kSockets - bit;
        // Outside OTP the address holds the block above its low 12 bits and the page within them:
        // 0x5003 is block 5, page 3.
        const std::string where = m_otpSector ? otpPlace(m_otpKind, *m_otpSector, address)
                                              : "block " + std::to_string(address >> 12) + ", page " +
                                                    std::to_string(address & 0xFFF);
        Failure f{m_op, (m_otpSector ? "OTP " : "") + std::string(devOpName(op)), address, true};
        if (op == AlgorithmTypes::IDENTIFY) {
            f.what += ": " + idVerdict(address, value, readBack[bit]);
            f.addressed = false;
            m_out << "  socket " << s << ": FAIL " << f.what << "\n";
        } else {
            m_out << "  socket " << s << ": FAIL " << devOpName(op) << " at " << hex(address) << " (" << where
                  << "), value " << hex(value, 4);
            // a scheme's verdict on the part's bad blocks: the line it posted says why
            const auto why = op == AlgorithmTypes::READ || op == AlgorithmTypes::BB_SCAN ? schemeLine(m_posted, s)
                                                                                         : std::nullopt;
            if (why) {
                f.what = *why;
                m_out << ": " << *why;
            }
            m_out << "\n";
        }
        // Later failures of the socket are still printed above, but the first stays on record.
        if (!m_fail[s]) m_fail[s] = std::move(f);
    }
    // Cleared after the loop, so every socket in the mask could look for its line, and the next
    // failure starts afresh.
    m_posted.clear();
    return left;
}

int JobHost::SFValueGet(const char* name, u32* value) {
    const int r = Host::SFValueGet(name, value);
    // Notes a setting stored as text but asked for as a number, when the lookup returned 0; the
    // answer itself is unchanged. name is tested first because a std::string can't be built from
    // null.
    if (!r && name && m_texts.count(name)) m_textAsNumber.insert(name);
    return r;
}

// Texts have to be set through here, since SFValueGet recognises them by m_texts.
void JobHost::setText(const std::string& name, const std::string& text) {
    setString(name, text);
    m_texts.insert(name);
}

int JobHost::SysEvtChk() {
    // Each poll counts as one more block done, from the zero set by beginOperation.
    blocksDone(++m_polls);
    return Host::SysEvtChk();
}

int JobHost::BlockEnableGet(u32 kind, u32 block) {
    // Tested first, so OTP sector numbers are not taken for block progress. m_otpSector then stays
    // set until the next beginOperation.
    if ((kind == 1 || kind == 2) && block >= m_otpFirst && otpIndexOf(block)) {
        // the algorithm is on the OTP sectors: its verdicts from now on are theirs
        m_otpSector = block;
        m_otpKind = kind;
        return Host::BlockEnableGet(kind, block);
    }
    blocksDone(block + 1);
    // A block left out is answered with 0 at once, without asking Host or being marked in m_asked.
    if (kind == 1 && leftOut(block)) return 0;
    if (kind == 1 && block < m_asked.size()) m_asked[block] = true;
    const int on = Host::BlockEnableGet(kind, block);
    // A disabled block changes nothing here, so position and posted lines stay with the last
    // enabled one.
    if (on) {
        m_block = block;
        m_posted.clear();
    }
    return on;
}

void JobHost::DutStateSet(u32 state, u32 socket) {
    // Swallows changes to a socket that exists but is not in the job. Numbers outside 1 to 4 are
    // passed on, and the range test keeps them from being used as an index.
    if (socket >= 1 && socket <= kSockets && !inJob(socket)) return;
    Host::DutStateSet(state, socket);
}

u32 JobHost::DutStateGet(u32 socket) {
    // The counterpart for reading: such a socket reports state 0.
    if (socket >= 1 && socket <= kSockets && !inJob(socket)) return 0;
    return Host::DutStateGet(socket);
}

}  // namespace nandjob
