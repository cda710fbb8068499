// libFuzzer target: any registered scheme, driven through the board harness
// with fuzzed settings and fuzzed part contents for its read-back. Every row
// of tests/support/kit/SchemeRows.cpp is a target, so a scheme registered later
// is fuzzed without new code.
//
// Input: the scheme's identifier (2 bytes, little-endian; an identifier
// without a row picks a row by its remainder), then setting lines up to a
// line "--": "NAME=VALUE" sets that setting, "#K=VALUE" the K-th setting the
// scheme asks for when built with its row's settings (values decimal or 0x
// hex). The rest is written page by page, from block 0 on, into the part of
// socket index 0 before power-up, where the scan and the scheme read it.
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoardHarness.h"
#include "LM_Phapi.h"
#include "LayoutChecker.h"
#include "TestReset.h"

using namespace testkit;

namespace {

// The settings a row's scheme asks for, built once per row.
const std::vector<std::string>& queried(const SchemeRow& row) {
    static std::map<UL, std::vector<std::string>> cache;
    auto it = cache.find(row.id);
    if (it != cache.end()) return it->second;
    testreset::resetAll();
    auto board = std::make_unique<sim::Board>();
    board->install();
    sim::Host host;
    LM_Phapi::LMRegisterAPI(&host);
    if (row.setup) row.setup(host, row.geo);
    {
        SchemeHarness h(host, row.geo);
        h.build(row.id);
    }
    std::vector<std::string> names;
    for (const auto& n : host.settingQueries())
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    testreset::resetAll();
    return cache.emplace(row.id, names).first->second;
}

bool number(const std::string& t, u32& v) {
    if (t.empty()) return false;
    char* end = nullptr;
    const unsigned long long x = std::strtoull(t.c_str(), &end, 0);
    if (*end) return false;
    v = u32(x);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 2) return 0;
    const UL id = UL(data[0] | data[1] << 8);
    const auto& rows = schemeRows();
    const SchemeRow* row = findRow(id);
    if (!row) row = &rows[id % rows.size()];
    const std::vector<std::string>& names = queried(*row);

    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    size_t at = 0;
    std::vector<std::pair<std::string, u32>> settings;
    while (at < rest.size()) {
        size_t nl = rest.find('\n', at);
        if (nl == std::string::npos) nl = rest.size();
        const std::string line = rest.substr(at, nl - at);
        at = nl + 1;
        if (line == "--") break;
        const size_t eq = line.find('=');
        u32 v = 0;
        if (eq == std::string::npos || !number(line.substr(eq + 1), v)) continue;
        std::string name = line.substr(0, eq);
        if (!name.empty() && name[0] == '#') {
            u32 k = 0;
            if (!number(name.substr(1), k) || names.empty()) continue;
            name = names[k % names.size()];
        }
        settings.emplace_back(name, v);
    }

    testreset::resetAll();
    sim::Host host;
    if (row->setup) row->setup(host, row->geo);
    for (const auto& [n, v] : settings) host.setValue(n, v);
    {
        BoardHarness h(host, row->geo);
        h.windowBlocks = row->windowBlocks ? row->windowBlocks : 8;
        h.markOffset = row->partMarkOffset;
        h.useRowImage(*row);
        if (h.start(row->id)) {
            const u32 pageBytes = row->geo.pageBytes(), rows = row->geo.devBlocks * row->geo.pagesPerBlk;
            for (u32 r = 0; at < rest.size() && r < rows; ++r, at += pageBytes)
                h.board().part(0).writePage(
                    r, std::vector<u8>(rest.begin() + std::ptrdiff_t(at),
                                       rest.begin() + std::ptrdiff_t(std::min<size_t>(rest.size(), at + pageBytes))));
            if (h.powerUp()) {
                Layout L;
                h.walkAndCheck(*row, L);
                h.powerUp();
            }
        }
    }
    testreset::resetAll();
    return 0;
}
