/*
 * Keeps reset hooks in a list built on first use, so static initialisers can add to it in any
 * order.
 */
#include "TestReset.h"

#include <algorithm>
#include <vector>

namespace testreset {
namespace {
std::vector<Hook>& hooks() {
    static std::vector<Hook> h;
    return h;
}
}  // namespace

bool add(Hook h) {
    auto& v = hooks();
    if (std::find(v.begin(), v.end(), h) == v.end()) v.push_back(h);
    return true;
}

void resetAll() {
    for (Hook h : hooks()) h();
}

}  // namespace testreset
