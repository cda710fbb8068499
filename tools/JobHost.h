// The programmer's host for one job: the simulated host with the operator's
// view (event log as it comes, verdicts, progress) and the job's sockets.
#pragma once
#include <array>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "JobArguments.h"
#include "SimHost.h"

namespace nandjob {

struct Failure {
    std::string during;  // the job's operation
    std::string what;    // the verdict's operation or the reason
    u64 address = 0;
    bool addressed = false;
};

class JobHost : public sim::Host {
public:
    JobHost(std::ostream& out, const std::vector<u32>& sockets);

    bool inJob(u32 socket) const { return socket >= 1 && socket <= kSockets && m_inJob[socket]; }
    const std::optional<Failure>& failure(u32 socket) const { return m_fail[socket]; }
    bool failed(u32 socket) const { return m_fail[socket].has_value(); }
    std::optional<u32> badBlocksFound(u32 socket) const { return m_badFound[socket]; }

    // The host itself fails a socket (an error ended the operation, a result without verdict, a compare).
    void failSocket(u32 socket, Failure f);

    // The operation now running and its length in blocks (0 = no progress line).
    void beginOperation(const char* name, u32 totalBlocks);
    void blocksDone(u32 n) {
        if (n > m_done && m_done < m_total) advance(n);  // asked for every block: mostly nothing to do
    }

    // ---- FlashProgAPI, as the operator sees it ----
    void EvtLogPost(const char* line) override;
    int SocketFailSet(AlgorithmTypes::DEV_OP_E op, u32 socketMask, u64 address, u32 value) override;
    // A setting given as text that the algorithm asks for as a number reads as missing to it.
    int SFValueGet(const char* name, u32* value) override;
    void setText(const std::string& name, const std::string& text);
    const std::set<std::string>& textsAskedAsNumbers() const { return m_textAsNumber; }
    int SysEvtChk() override;
    int BlockEnableGet(u32 kind, u32 block) override;
    // The event-log lines posted in this operation since its last verdict or
    // the last block it asked for and went on with (the bad-block report
    // aside), and that block.
    const std::vector<std::string>& postedSinceVerdict() const { return m_posted; }
    std::optional<u32> lastBlock() const { return m_block; }
    // From now on, which of blocks 0 .. n - 1 the algorithm asks to program.
    void watchAsks(u32 n) { m_asked.assign(n, false); }
    bool asked(u32 block) const { return block < m_asked.size() && m_asked[block]; }
    // Erased image blocks the scheme writes nothing into: the host leaves them
    // out of blank check, program, verify and read (the scheme's own selection
    // stays as it set it).
    void leaveOut(std::vector<bool> blocks) { m_leftOut = std::move(blocks); }
    bool leftOut(u32 block) const { return block < m_leftOut.size() && m_leftOut[block]; }
    // Sockets outside the job stay off whatever the algorithm asks.
    void DutStateSet(u32 state, u32 socket) override;
    u32 DutStateGet(u32 socket) override;

private:
    void advance(u32 n);  // blocksDone past the blocks done: the progress line at each quarter
    std::ostream& m_out;
    std::array<bool, kSockets + 1> m_inJob{};
    std::array<std::optional<Failure>, kSockets + 1> m_fail;
    std::array<std::optional<u32>, kSockets + 1> m_badFound;
    std::string m_op = "set-up";
    u32 m_total = 0, m_done = 0, m_polls = 0, m_quarter = 0;
    std::vector<bool> m_asked, m_leftOut;
    std::set<std::string> m_texts, m_textAsNumber;
    std::vector<std::string> m_posted;
    std::optional<u32> m_block;
    std::optional<u32> m_otpSector;  // the OTP sector the operation is on
    u32 m_otpKind = 0;
    u32 m_otpFirst = ~0u;  // the lowest OTP sector id (a block below it is none)
};

}  // namespace nandjob
