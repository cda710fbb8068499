/*
 * Turns the command line into a Job, or throws UsageError with a text meant for the operator.
 * parse walks the arguments once, handing each value to a small parser that either returns a
 * checked value or throws, so no half-read job gets out. Settings from --set and from settings
 * files go into one list in the order met. After the walk come the steps that need the whole job:
 * early returns for the listing options, the default job, the default scheme, then the checks on
 * image, output paths and power order. Their order matters, as later checks look at what the
 * defaults filled in.
 */
#include "JobArguments.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "NandPart.h"
#include "nandjob.h"

namespace nandjob {
namespace {

constexpr u32 kSeededMax = 1024;  // seeded factory bad blocks per socket, at most

// One row ties an operation's three forms together: parse searches by word, label searches by op.
struct OpName {
    Op op;
    const char* word;   // on the command line
    const char* label;  // in the output
};
// An operation without a row here can't be given on the command line, and label answers "?" for
// it. The "unknown operation" text in parse and the one in usage spell the words out by hand, so a
// new row means changing those as well.
constexpr OpName kOps[] = {
    {Op::PowerUp, "powerup", "power-up"},
    {Op::Identify, "identify", "identify"},
    {Op::Erase, "erase", "erase"},
    {Op::Blank, "blank", "blank check"},
    {Op::Program, "program", "program"},
    {Op::Verify, "verify", "verify"},
    {Op::Read, "read", "read"},
    {Op::Protect, "protect", "protect"},
    {Op::PowerDown, "powerdown", "power-down"},
};

}  // namespace

// Declared in the header, so it stands outside the unnamed namespace, which is closed before it
// and opened again after. The pointer is to a string literal and stays valid for the whole run.
const char* label(Op op) {
    for (const OpName& o : kOps)
        if (o.op == op) return o.label;
    return "?";
}

namespace {

std::string trim(const std::string& s) {
    // Both searches fail together on blank text, so testing b is enough. For " a b" followed by a
    // tab, b is 1 and e is 3, which gives the three characters "a b".
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Keeps empty pieces: "1,,3" gives "1", "" and "3", and an empty text gives one empty piece. The
// result therefore has at least one element, and a stray separator reaches the number parser,
// which refuses it, instead of being passed over.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t k = s.find(sep, start);
        // The last piece has no separator after it, and the length npos takes the rest of the
        // text.
        parts.push_back(s.substr(start, k == std::string::npos ? std::string::npos : k - start));
        if (k == std::string::npos) return parts;
        start = k + 1;
    }
}

// A number in decimal or 0x hex, the whole text, at most max.
std::optional<u64> number(const std::string& text, u64 max) {
    // Blanks around a number are accepted, so a quoted list such as "1, 3" works once split has
    // cut it.
    const std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    int base = 10;
    size_t i = 0;
    // The size test leaves a bare "0x" in decimal, where the 'x' is then refused. A leading zero
    // does not mean octal: "010" is 10.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) base = 16, i = 2;
    u64 v = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        // Tests before multiplying, so v can't overflow even when max is the largest u64. With max
        // 4095 and v 409, digit 5 gives (4095 - 5) / 10 = 409 and passes, while digit 6 gives 408
        // and is refused. The first half keeps max - d from wrapping when max is smaller than the
        // digit.
        if (u64(d) > max || v > (max - u64(d)) / u64(base)) return std::nullopt;
        v = v * u64(base) + u64(d);
    }
    return v;
}

// The throwing form of number, for options where a bad value ends the run. max is inclusive, and
// what names the option at the head of the message.
u64 need(const std::string& text, u64 max, const std::string& what) {
    if (auto v = number(text, max)) return *v;
    throw UsageError(what + ": '" + text + "' is not a number from 0 to " + std::to_string(max));
}

u32 socketNumber(const std::string& text, const std::string& what) {
    // number already refuses anything above kSockets, which leaves 0 to be caught below. The
    // result indexes the arrays of kSockets + 1 entries in Job directly, without subtracting 1.
    auto v = number(text, kSockets);
    if (!v || *v < 1) throw UsageError(what + ": socket '" + text + "' is not 1 to 4");
    return u32(*v);
}

// NAME=VALUE: a number (decimal, 0x hex, or negative decimal) or text in double quotes.
std::pair<std::string, Setting> parseSetting(const std::string& text, const std::string& where) {
    // The first '=' divides name from value, so a quoted text may itself contain '='.
    const size_t eq = text.find('=');
    if (eq == std::string::npos) throw UsageError(where + ": expected NAME=VALUE, got '" + text + "'");
    // The name is stored as askedName returns it, so the duplicate check in readSettingsFile and
    // the comparison with kSchemeSetting in parse both work on that form.
    const std::string name = askedName(trim(text.substr(0, eq))), value = trim(text.substr(eq + 1));
    if (name.empty()) throw UsageError(where + ": setting without a name in '" + text + "'");
    // Quotes make the value text even if it looks like a number. What lies between the outer
    // quotes is kept as it is, inner blanks and quotes included, with no escapes. The size test
    // stops a single quote character from serving as both ends; two quotes alone give an empty
    // text.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return {name, value.substr(1, value.size() - 2)};
    // Unsigned values come first and may use all 32 bits; a leading '-' makes number fail here and
    // falls to the next test.
    if (auto v = number(value, 0xFFFFFFFFu)) return {name, u32(*v)};
    // A negative value is stored as its 32-bit two's complement: -1 becomes 0xFFFFFFFF and
    // -2147483648 becomes 0x80000000.
    if (!value.empty() && value[0] == '-')
        if (auto v = number(value.substr(1), 0x80000000u)) return {name, u32(0u - u32(*v))};
    // digits beyond 32 bits
    const std::string digits = value.substr(!value.empty() && value[0] == '-' ? 1 : 0);
    const bool hexForm = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (!digits.empty() && std::all_of(digits.begin() + (hexForm ? 2 : 0), digits.end(), [&](char c) {
            // isxdigit is undefined for negative values, which a plain char can hold for non-ASCII
            // bytes, hence the cast.
            return hexForm ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : c >= '0' && c <= '9';
        }))
        throw UsageError(where + ": setting '" + name + "' has the value '" + value +
                         "', which is out of range (32 bits: 0 to 0xFFFFFFFF, or -2147483648 to -1)");
    throw UsageError(where + ": setting '" + name + "' has the value '" + value +
                     "', which is not a number (write text in double quotes)");
}

// Appends to job.settings in file order, behind whatever earlier options put there. The first bad
// line ends the reading with an error that carries path and line number.
void readSettingsFile(const std::string& path, Job& job) {
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file is accepted. With ec it reports
    // failures through the type instead of throwing a filesystem error that is not a UsageError.
    const auto type = std::filesystem::status(path, ec).type();
    if (type == std::filesystem::file_type::not_found)
        throw UsageError("--settings " + path + ": cannot open the file");
    // Opening a directory as a stream can succeed on some systems and then read as an empty file,
    // which would pass as a file without settings.
    if (type != std::filesystem::file_type::regular) throw UsageError("--settings " + path + ": not a regular file");
    std::ifstream in(path);
    if (!in) throw UsageError("--settings " + path + ": cannot open the file");
    std::string line;
    // The map lives for one call, so a name may still come again through --set or another file.
    // The stored number is the line of the first use.
    std::map<std::string, int> lineOf;  // each name once a file
    // n also counts blank and comment lines, so the number in an error matches what an editor
    // shows.
    for (int n = 1; std::getline(in, line); ++n) {
        // Left in place, the mark would become part of the first name, or hide a '#' at the start
        // of the line.
        if (n == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);  // a UTF-8 byte-order mark
        const std::string t = trim(line);
        // trim also drops the carriage return of a file with CRLF line ends. '#' counts at the
        // start of a line alone; after a value it belongs to the value.
        if (t.empty() || t[0] == '#') continue;
        job.settings.push_back(parseSetting(t, path + ":" + std::to_string(n)));
        // emplace leaves an existing entry alone, so on a repeat at->second is still the earlier
        // line.
        const auto [at, first] = lineOf.emplace(job.settings.back().first, n);
        if (!first)
            throw UsageError(path + ":" + std::to_string(n) + ": the setting '" + at->first +
                             "' is given twice, on lines " + std::to_string(at->second) + " and " + std::to_string(n));
    }
}

// Cuts the text at each ':' into socket, kind and arguments, then checks them against the table.
// "2:program-page-fail:10:5" has four pieces, two more than the two arguments its kind takes, and
// gives socket 2 with args 10 and 5.
Fault parseFault(const std::string& text) {
    const std::vector<std::string> f = split(text, ':');
    if (f.size() < 2) throw UsageError("--fault " + text + ": expected S:KIND[:ARGS]");
    Fault fault{socketNumber(f[0], "--fault"), f[1], {}};
    const sim::NandGeometry g;
    // kind, argument count, and the upper bound of each argument
    struct Kind {
        const char* name;
        size_t args;
        std::array<u64, 3> max;
        const char* form;
    };
    // The bounds are inclusive. The 0 for the third bit-flips argument is not used as a bound:
    // that argument is a list, and its limit comes from the geometry in the loop below.
    static const Kind kinds[] = {
        {"program-fail", 1, {4095}, "program-fail:BLOCK"},
        {"program-page-fail", 2, {4095, 63}, "program-page-fail:BLOCK:PAGE"},
        {"erase-fail", 1, {4095}, "erase-fail:BLOCK"},
        {"bit-flips", 3, {4095, 63, 0}, "bit-flips:BLOCK:PAGE:BIT[,BIT...]"},
        {"grow-bad", 2, {4095, 0xFFFF}, "grow-bad:BLOCK:ERASES"},
        {"stuck-busy", 0, {}, "stuck-busy"},
        {"wrong-id", 0, {}, "wrong-id"},
        {"write-protect", 0, {}, "write-protect"},
        {"otp-locked", 0, {}, "otp-locked"},
    };
    for (const Kind& k : kinds) {
        if (fault.kind != k.name) continue;
        // Must come before the loop, which indexes f[2 + i] without a test of its own.
        if (f.size() != 2 + k.args) throw UsageError("--fault " + text + ": expected S:" + k.form);
        for (size_t i = 0; i < k.args; ++i) {
            if (fault.kind == "bit-flips" && i == 2) {
                // The list is flattened into args: "1:bit-flips:7:2:0,9" gives 7, 2, 0, 9. For
                // this kind, everything from the third entry on is a bit number.
                for (const std::string& b : split(f[2 + i], ','))
                    fault.args.push_back(u32(need(b, u64(g.pageBytes()) * 8 - 1, "--fault bit")));
            } else {
                fault.args.push_back(u32(need(f[2 + i], k.max[i], "--fault " + text)));
            }
        }
        return fault;
    }
    // Reached when no row matched. The list is built from the table, so a new kind shows up here
    // by itself, though not in usage.
    std::string names;
    for (const Kind& k : kinds) names += std::string(" ") + k.form;
    throw UsageError("--fault " + text + ": unknown kind '" + fault.kind + "'; kinds:" + names);
}

// Whether the job may write path, a file (or a directory to create): where it
// exists, writable; where not, its nearest existing ancestor a writable directory.
std::optional<std::string> unwritable(const std::string& path, bool directory) {
    namespace fs = std::filesystem;
    // Passing ec keeps the filesystem calls from throwing; the decisions rest on the status they
    // return.
    std::error_code ec;
    // Each reason is worded to follow the option, path and colon that the caller puts before it.
    // An empty result means the path can be used.
    if (path.empty()) return "an empty path";
    fs::path p(path);
    const fs::file_status st = fs::status(p, ec);
    if (fs::exists(st)) {
        if (directory && !fs::is_directory(st)) return "not a directory";
        if (!directory && fs::is_directory(st)) return "a directory";
        // access asks without opening, so an existing file is neither truncated nor touched before
        // the job has run.
        if (::access(path.c_str(), W_OK) != 0) return "not writable";
        return std::nullopt;
    }
    // Made absolute first, because a bare "out.bin" has an empty parent and the loop would not run
    // at all.
    for (p = fs::absolute(p, ec).parent_path(); !p.empty(); p = p.parent_path()) {
        const fs::file_status up = fs::status(p, ec);
        if (!fs::exists(up)) {
            // A file needs its own directory to be there, while a directory may lack several
            // levels. With just a existing, a/b/c passes as a directory, since the walk climbs
            // from a/b to a, but fails as a file.
            if (!directory) return "in a directory that does not exist";
            // The root is its own parent, so without this the loop would not end.
            if (p == p.parent_path()) break;
            continue;
        }
        if (!fs::is_directory(up)) return "under " + p.string() + ", which is not a directory";
        // Making a new entry in a directory takes both write and search permission.
        if (::access(p.c_str(), W_OK | X_OK) != 0) return "in " + p.string() + ", which is not writable";
        return std::nullopt;
    }
    return "in a directory that does not exist";
}


}  // namespace

// Repeating an option replaces a single value such as --image or the --sockets list, but adds to
// the lists behind --bad, --set, --settings and --fault. --bad-random replaces the earlier seed
// and count of the same socket.
Job parse(const std::vector<std::string>& args) {
    Job job;
    // anyBad remembers that the user chose bad blocks, which later keeps the demo's own out of the
    // default job.
    bool anyBad = false, options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        // A flag of its own, since "--image=" gives an empty value, which must not be confused
        // with having none and taking the next argument.
        bool inlineValue = false;
        if (options && a == "--") {
            options = false;  // operations only from here on
            continue;
        }
        if (options && a.rfind("--", 0) == 0) {
            // Cuts at the first '=', so "--set=NAME=5" leaves "NAME=5" as the value.
            if (size_t eq = a.find('='); eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                inlineValue = true;
            }
        }
        // Call it once per option: without an inline value it moves i on, and a second call would
        // swallow the following argument. The next argument is taken whatever it looks like, even
        // with a leading "--".
        auto arg = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value (see --help)");
            return args[++i];
        };
        if (!options) {
            // an operation, below
        } else if (a == "--help" || a == "-h") {
            job.help = true;
        } else if (a == "--list-schemes") {
            job.listSchemes = true;
        } else if (a == "--list-settings") {
            job.listSettings = u32(need(arg(), 0xFFFFFFFFu, "--list-settings"));
        } else if (a == "--verbose") {
            job.verbose = true;
        } else if (a == "--sockets") {
            const std::string v = arg();
            // Drops the default of all four, or the list of an earlier --sockets.
            job.sockets.clear();
            for (const std::string& s : split(v, ',')) {
                const u32 n = socketNumber(s, "--sockets");
                if (std::count(job.sockets.begin(), job.sockets.end(), n))
                    throw UsageError("--sockets: socket " + std::to_string(n) + " given twice");
                job.sockets.push_back(n);
            }
            // Sorted, so "3,1" and "1,3" describe the same job and the first socket is the lowest
            // number.
            std::sort(job.sockets.begin(), job.sockets.end());
        } else if (a == "--bad") {
            const std::string v = arg();
            const size_t colon = v.find(':');
            if (colon == std::string::npos) throw UsageError("--bad " + v + ": expected S:B[,B...]");
            const u32 s = socketNumber(v.substr(0, colon), "--bad");
            for (const std::string& b : split(v.substr(colon + 1), ','))
                job.bad[s].push_back(u32(need(b, sim::NandGeometry().totalBlocks() - 1, "--bad " + v)));
            anyBad = true;
        } else if (a == "--bad-random") {
            const std::string v = arg();
            const std::vector<std::string> f = split(v, ':');
            if (f.size() != 3) throw UsageError("--bad-random " + v + ": expected S:SEED:COUNT");
            const u32 s = socketNumber(f[0], "--bad-random");
            job.seeded[s] = Seeded{need(f[1], ~u64(0), "--bad-random seed"),
                                   u32(need(f[2], kSeededMax, "--bad-random count"))};
            anyBad = true;
        } else if (a == "--set") {
            job.settings.push_back(parseSetting(arg(), "--set"));
        } else if (a == "--settings") {
            readSettingsFile(arg(), job);
        } else if (a == "--fpga") {
            const std::string v = arg();
            auto it = std::find_if(std::begin(kFpgas), std::end(kFpgas),
                                   [&](const FpgaKind& k) { return v == k.name; });
            if (it == std::end(kFpgas))
                throw UsageError("--fpga " + v + ": unknown kind (standard, accelerated or velocitor)");
            job.fpga = *it;
        } else if (a == "--image") {
            job.image = arg();
        } else if (a == "--otp") {
            job.otp = arg();
            // An empty otp stands for "no OTP pages" in the rest of the job, and there is no
            // given-flag as for --read-to, so an empty path has to be refused here.
            if (job.otp.empty()) throw UsageError("--otp '': an empty path");
        } else if (a == "--fault") {
            job.faults.push_back(parseFault(arg()));
        } else if (a == "--read-to") {
            job.readTo = arg();
            job.readToGiven = true;
        } else if (a == "--report") {
            job.report = arg();
            job.reportGiven = true;
        } else if (a == "--work-space") {
            job.workSpace = u32(need(arg(), 0xFFFFFFFFu, "--work-space"));
        } else if (a == "--dump") {
            job.dumpDir = arg();
            job.dumpGiven = true;
        } else if (!a.empty() && a[0] == '-') {
            throw UsageError("unknown option '" + a + "' (see --help)");
        }
        // The complement of the last test above, plus everything after "--". An argument with a
        // leading '-' after "--" gets here too and fails as an unknown operation, as does an empty
        // one.
        if (!options || a.empty() || a[0] != '-') {
            auto it = std::find_if(std::begin(kOps), std::end(kOps), [&](const OpName& o) { return a == o.word; });
            if (it == std::end(kOps))
                throw UsageError("unknown operation '" + a +
                                 "' (operations: powerup identify erase blank program verify read protect "
                                 "powerdown)");
            // Order and repeats are kept, because the operations run as listed.
            job.ops.push_back(it->op);
        }
    }
    // Leaves before the checks below, so these options work without a complete job. A malformed
    // argument has already thrown in the loop.
    if (job.help || job.listSchemes) return job;
    // Names nothing in the module looks up are refused before the job starts.
    for (const auto& [name, value] : job.settings)
        if (auto why = unknownSetting(name)) throw UsageError(*why);
    // Tests whether the option was given, so identifier 0 counts. It stands after the name check:
    // an unknown setting is refused even when settings are just being listed.
    if (job.listSettings) return job;

    if (job.ops.empty()) {
        // The default job.
        job.defaultJob = true;
        job.ops = {Op::PowerUp, Op::Erase, Op::Blank, Op::Program, Op::Verify, Op::Read, Op::PowerDown};
        if (!anyBad && job.image.empty()) {  // the demo; a job of the user's image keeps its parts as given
            // Indexed by socket number, with entry 0 unused. Socket 1 gets seed 101 and 3 blocks,
            // socket 4 gets seed 104 and 6 blocks.
            const u32 counts[kSockets + 1] = {0, 3, 4, 5, 6};
            for (u32 s = 1; s <= kSockets; ++s) job.seeded[s] = Seeded{100 + s, counts[s]};
            // and a few inside the image, so that the skipping shows
            job.bad[2] = {3};
            job.bad[3] = {5, 6};
            job.bad[4] = {1, 9};
        }
    }
    // Every job names its bad-block scheme; "Skip Bad Blocks" unless the job says otherwise.
    const bool typeSet = std::any_of(job.settings.begin(), job.settings.end(),
                                     [](const auto& s) { return s.first == kSchemeSetting; });
    if (!typeSet) {
        // Goes to the front, ahead of every setting given. The explicit u32 makes the Setting a
        // number of the type parseSetting stores.
        job.settings.insert(job.settings.begin(), {kSchemeSetting, u32(1)});
        job.schemeDefaulted = true;
    }
    auto has = [&](Op op) { return std::count(job.ops.begin(), job.ops.end(), op) > 0; };
    // The default job is exempt although it programs and verifies; operations listed by the user
    // need a real image for those two.
    if (job.image.empty() && !job.defaultJob)
        for (Op op : {Op::Program, Op::Verify})
            if (has(op)) throw UsageError(std::string(label(op)) + " needs an image (--image FILE)");
    // Runs after the default job is filled in, so --read-to without any operation is accepted, as
    // the default includes a read.
    if (job.readToGiven && !has(Op::Read)) throw UsageError("--read-to needs the read operation");
    if (job.readToGiven)
        if (auto why = unwritable(job.readTo, false)) throw UsageError("--read-to '" + job.readTo + "': " + *why);
    // With --otp the read writes a second file beside the first, so that name is tested as well.
    if (job.readToGiven && !job.otp.empty())
        if (auto why = unwritable(job.readTo + ".otp", false))
            throw UsageError("--read-to '" + job.readTo + ".otp': " + *why);
    if (job.reportGiven)
        if (auto why = unwritable(job.report, false)) throw UsageError("--report '" + job.report + "': " + *why);
    if (job.dumpGiven)
        if (auto why = unwritable(job.dumpDir, true)) throw UsageError("--dump '" + job.dumpDir + "': " + *why);
    // The parts take no operation before power-up, nor after power-down.
    bool powered = false;
    // Follows the supply through the list: "powerup erase powerdown read" is refused at read,
    // because powerdown cleared the flag. Identify is let through in either state.
    for (Op op : job.ops) {
        if (op == Op::PowerUp) powered = true;
        else if (op == Op::PowerDown) powered = false;
        else if (op != Op::Identify && !powered)
            throw UsageError(std::string(label(op)) + " on parts not powered: powerup must come before it");
    }
    return job;
}

// The operations, fault kinds, FPGA kinds, socket count and default work space are written out by
// hand here, so a change to their tables or constants has to be repeated in this text.
std::string usage() {
    return R"(usage: nandjob [OPTIONS] [OPERATION ...]
Runs one programming job on the simulated programmer (four sockets, the
MT29F8G08ABBCAH in each). With no operation it runs the default job.

  OPERATION              powerup identify erase blank program verify read protect
                         powerdown, run in the order given
  --sockets LIST         sockets in the job, numbered 1 to 4, e.g. 1,3 (default all four)
  --bad S:B[,B...]       factory bad blocks of socket S (repeatable)
  --bad-random S:SEED:COUNT  COUNT seeded factory bad blocks on socket S
  --set NAME=VALUE       a job setting by name (repeatable); VALUE is a number in
                         decimal or 0x hex, or text in double quotes
  --settings FILE        settings, one NAME=VALUE a line ('#' starts a comment line)
  --fpga KIND            standard (default), accelerated or velocitor
  --image FILE           the image: pages of 4096 + 224 bytes (main then spare), block
                         after block; padded with 0xFF to whole blocks
  --otp FILE             the job's OTP pages: up to 30 pages of 4096 + 224 bytes (padded
                         with 0xFF pages), sectors 0x1000 to 0x101D; blank, program,
                         verify and read include them, protect locks them
  --fault S:KIND[:ARGS]  a fault of the part in socket S: program-fail:BLOCK,
                         program-page-fail:BLOCK:PAGE, erase-fail:BLOCK,
                         bit-flips:BLOCK:PAGE:BIT[,BIT...], grow-bad:BLOCK:ERASES,
                         stuck-busy, wrong-id, write-protect, otp-locked
  --read-to FILE         where read data goes; read reads the first socket of the job
                         still in it (that has not failed); without --image it reads
                         every block the scheme maps; with --otp the OTP pages read go
                         to FILE.otp
  --work-space BYTES     the host's work space for the schemes (default 64 MiB)
  --dump DIR             DIR/socketS.bin: each part's raw pages up to its last block that
                         is not erased (factory bad blocks aside, which keep their marks),
                         erased blocks before it as holes (reading 0x00) that
                         DIR/socketS.erased lists, one range FIRST-LAST a line;
                         DIR/socketS.bad: its factory bad blocks, one a line;
                         with --otp DIR/socketS.otp: its 30 OTP pages
  --report FILE          the socket table as tab-separated values (socket, result,
                         operation, address, bad blocks found, image blocks programmed)
  --list-schemes         identifier, name and file of every bad-block scheme
  --list-settings ID     the settings scheme ID reads, the required ones, how its
                         partitions are marked unused
  --verbose              also print the algorithm's trace text (to stderr)
  -h, --help             this text
  --                     ends the options: what follows are operations

Setting names the algorithm cannot ask for are refused; names it can ask for but
did not in the job are warned about (on stderr) after the job.
Exit status: 0 every socket passed, 1 a socket failed, 2 a usage or job error
(also when --read-to or --dump could not be written after the job).
)";
}

}  // namespace nandjob
