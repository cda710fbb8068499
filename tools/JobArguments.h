// The job as given: the job runner's arguments, its settings file and the
// checks made before the job starts.
#pragma once
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "JobSettings.h"
#include "types.h"

namespace nandjob {

constexpr u32 kSockets = 4;                 // sockets on the board, numbered 1 to 4 for the operator
constexpr u32 kWorkSpaceBytes = 64u << 20;  // the host's work space, above what any scheme asks on this part
constexpr const char* kSchemeSetting = "Bad block handling type";

enum class Op { PowerUp, Identify, Erase, Blank, Program, Verify, Read, Protect, PowerDown };

// The operation's name in the output.
const char* label(Op op);

struct Fault {
    u32 socket;  // operator's number
    std::string kind;
    std::vector<u32> args;
};

struct Seeded {
    u64 seed;
    u32 count;
};

struct FpgaKind {
    const char* name;
    u16 version;
    u8 revision;
};
inline constexpr FpgaKind kFpgas[] = {{"standard", 0x000C, 0}, {"accelerated", 0xF116, 6}, {"velocitor", 0xF117, 2}};

struct Job {
    std::vector<u32> sockets = {1, 2, 3, 4};
    std::array<std::vector<u32>, kSockets + 1> bad;  // by operator's number
    std::array<std::optional<Seeded>, kSockets + 1> seeded;
    std::vector<std::pair<std::string, Setting>> settings;
    bool schemeDefaulted = false;  // the scheme setting is the runner's, not the job's
    FpgaKind fpga = kFpgas[0];
    std::string image;
    std::string otp;  // --otp FILE: the job's OTP pages
    std::vector<Op> ops;
    std::vector<Fault> faults;
    std::string readTo, dumpDir, report;
    bool readToGiven = false, dumpGiven = false, reportGiven = false;
    bool listSchemes = false, help = false, verbose = false;
    std::optional<u32> listSettings;  // --list-settings ID
    bool defaultJob = false;
    u32 workSpace = kWorkSpaceBytes;
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct JobError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The job from its arguments (without the program name); UsageError when they do not make one.
Job parse(const std::vector<std::string>& args);

}  // namespace nandjob
