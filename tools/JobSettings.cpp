/*
 * Checks setting names against the declared forms and finds out which settings a bad-block scheme
 * reads. askedName and unknownSetting work on names alone. listSettings runs the scheme's
 * initialisation again and again through probe, each time on a fresh simulated host, and learns
 * from the names asked and the error raised. Each probe resets the global state around itself, so
 * it must not run while a job is using that state.
 */
#include "JobSettings.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <set>

#include "BadBlockMgr.h"
#include "Board.h"
#include "FlashProgAPI.h"
#include "LM_Phapi.h"
#include "SettingNames.h"
#include "SimHost.h"
#include "TestReset.h"
#include "ose.h"

namespace nandjob {

// Edit distance without regard to case, kept in a single row. After round i, row[j] is the cost of
// turning the first i characters of a into the first j of b: "Strt" to "Start" costs 1, "start" to
// "Start" 0.
size_t distance(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Before it is overwritten, row[j] still holds the previous round's value, which the
            // next column needs as its diagonal.
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

namespace {

// A declared form as the operator writes it: "QMP Partition N Start".
std::string shown(const std::string& form) {
    std::string out;
    for (size_t i = 0; i < form.size(); ++i) {
        if (form.compare(i, 2, "%d") == 0) {
            out += 'N';
            // Together with the loop's own step this skips both characters of the placeholder.
            ++i;
        } else {
            out += form[i];
        }
    }
    return out;
}

}  // namespace

// Some declared forms end in spaces, which an operator would hardly type. A name that matches such
// a form without them gets them back, so that it equals what the algorithm asks for; other names
// return unchanged.
std::string askedName(const std::string& name) {
    if (name.empty() || setting_names::known(name)) return name;
    for (const std::string& form : setting_names::all()) {
        const size_t end = form.find_last_not_of(' ') + 1;
        if (end < form.size() && setting_names::matches(form.substr(0, end), name)) return name + form.substr(end);
    }
    return name;
}

std::optional<std::string> unknownSetting(const std::string& name) {
    if (setting_names::known(name)) return std::nullopt;
    std::vector<std::pair<size_t, std::string>> near;
    // A partition's digit counts as one edit against the N shown: "QMP Partition 3 Strt" is 2 away
    // from "QMP Partition N Start".
    for (const std::string& f : setting_names::all()) near.emplace_back(distance(name, shown(f)), shown(f));
    // Pairs sort by distance first, then by text, so ties come out in a fixed order.
    std::sort(near.begin(), near.end());
    std::string why = "the setting \"" + name + "\" is not one the algorithm can ask for";
    for (size_t i = 0; i < near.size() && i < 3; ++i)
        why += (i ? ", \"" : "; the closest known: \"") + near[i].second + "\"";
    return why;
}

namespace {

// One initialisation of the scheme on this part, as the device algorithm
// builds it, on a host that holds the given settings. The names asked, in
// order, and the error that stopped it (nullopt: it passed).
struct Probe {
    std::vector<std::string> asked;
    std::optional<std::string> error;
};

Probe probe(const std::map<std::string, Setting>& settings) {
    // Clears what an earlier run left behind, so that the names asked depend on the given settings
    // alone.
    testreset::resetAll();
    sim::Board board;
    board.install();
    sim::Host host;
    for (const auto& [n, v] : settings) {
        if (auto x = std::get_if<u32>(&v)) host.setValue(n, *x);
        else host.setString(n, std::get<std::string>(v));
    }
    LM_Phapi::LMRegisterAPI(&host);
    const sim::NandGeometry g;
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = g.totalBlocks();
    p.img_blocks = g.totalBlocks();
    p.pages_per_blk = g.pagesPerBlock;
    p.max_bad_blks = 80;
    p.mainarea_sz_words = g.mainBytes;
    p.spare_sz_words = g.spareBytes;
    p.data_width = 8;
    p.flashapi_p = &host;
    Probe r;
    BadBlockMgr* scheme = nullptr;
    try {
        scheme = BadBlockMgr::Construct(&p, nullptr);
        if (scheme) {
            // The result is not used; the call is made for the settings it may ask for and the
            // errors it may raise.
            scheme->GetBadBlockMarkOffset();
            scheme->Initialize();
            scheme->NewImageDataNotify();
        }
    } catch (const HostError& e) {
        r.error = e.message();
    }
    // scheme is still null when Construct itself raised the error.
    if (scheme) scheme->DeleteObj();
    // Read after the catch, so a run that stopped early still yields the names it asked up to that
    // point.
    r.asked = host.settingQueries();
    // host is local to this function, so the registered pointer has to be withdrawn before it goes
    // out of scope.
    LM_Phapi::LMRegisterAPI(nullptr);
    testreset::resetAll();
    return r;
}

constexpr const char* kMissing = "Missing parameter: ";

}  // namespace

bool listSettings(u32 id, const std::vector<std::pair<std::string, Setting>>& given, std::ostream& out,
                  std::ostream& err) {
    const char* const type = BadBlockMgr::m_spec_func_BB_type;
    std::map<std::string, Setting> settings(given.begin(), given.end());
    // The identifier passed in replaces a scheme type among the given settings.
    settings[type] = id;
    // Kept apart from the filled-in copies: both fill rounds start from it, and the listing marks
    // as given only what is in it.
    const std::map<std::string, Setting> own = settings;
    // Each run that stops for a missing setting gives it a value and runs
    // again: the names it stopped for are the required ones. Two values, 0 and
    // all ones (which marks a partition unused), reach the names behind both.
    std::vector<std::string> order;
    std::set<std::string> required, seen;
    std::optional<std::string> lastError;
    for (const u32 fill : {0u, 0xFFFFFFFFu}) {
        std::map<std::string, Setting> s = own;
        // Each further run needs one more missing name, so the loop normally ends by a break; the
        // bound stops a scheme that keeps asking for new names.
        for (size_t runs = 0; runs < 4096; ++runs) {
            const Probe r = probe(s);
            for (const std::string& n : r.asked)
                if (seen.insert(n).second) order.push_back(n);
            lastError = r.error;
            // rfind with position 0 tests for a prefix. A pass or any other error ends this round,
            // and the names gathered so far still count.
            if (!r.error || r.error->rfind(kMissing, 0) != 0) break;
            const std::string name = r.error->substr(std::string(kMissing).size());
            // The name already has a value and is still reported missing, so another run would end
            // the same way.
            if (name == type || s.count(name)) break;
            required.insert(name);
            s[name] = fill;
        }
        if (lastError && lastError->rfind("Unsupported ", 0) == 0) {
            err << "nandjob: --list-settings: no scheme has the identifier 0x" << std::hex << id << std::dec << "\n";
            return false;
        }
    }
    out << "settings the scheme 0x" << std::hex << id << std::dec
        << " reads at initialisation on this part (with the job's settings):\n";
    // Names appear in the order they were first asked over both rounds.
    for (const std::string& n : order) {
        if (n == type) continue;
        out << "  " << (required.count(n) ? "required  " : "optional  ") << "\"" << n << "\"";
        if (auto v = own.find(n); v != own.end()) {
            if (auto x = std::get_if<u32>(&v->second)) out << " = " << *x << " (given)";
            else out << " = \"" << std::get<std::string>(v->second) << "\" (given)";
        }
        out << "\n";
    }
    out << "optional settings take the scheme's own value when the job does not give them.\n";
    // The hint is printed only when some probe asked for a partition's start.
    const bool qmp = std::any_of(order.begin(), order.end(), [](const std::string& n) {
        return setting_names::matches("QMP Partition %d Start", n);
    });
    if (qmp) out << "a partition is unused when its Start is 0xFFFFFFFF (give End 0xFFFFFFFF and Length 0 too)\n";
    return true;
}

}  // namespace nandjob
