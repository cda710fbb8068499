/*
 * Collects setting names from Declare objects into one shared list, and tests a concrete name
 * against the declared forms, in which %d stands for a decimal number.
 */
#include "SettingNames.h"

#include <algorithm>
#include <cctype>

namespace setting_names {
namespace {

// The list is built on first use, so Declare objects in other files may be initialised in any
// order.
std::vector<std::string>& declared() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

Declare::Declare(std::initializer_list<const char*> names) {
    for (const char* n : names) declared().emplace_back(n);
}

std::vector<std::string> all() {
    std::vector<std::string> v = declared();
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Form "ch%d" accepts "ch12": the digits take j from 2 to 4, the end of the name. It refuses "ch",
// which has no digit, and "ch12x", which has a character left over.
bool matches(std::string_view form, std::string_view name) {
    size_t i = 0, j = 0;
    for (; i < form.size(); ++i) {
        if (form.compare(i, 2, "%d") != 0) {
            if (j >= name.size() || name[j] != form[i]) return false;
            ++j;
            continue;
        }
        ++i;
        const size_t from = j;
        while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
        if (j == from) return false;
    }
    return j == name.size();
}

bool known(std::string_view name) {
    const std::vector<std::string>& v = declared();
    return std::any_of(v.begin(), v.end(), [&](const std::string& f) { return matches(f, name); });
}

}  // namespace setting_names
