// The job-setting names the module's code can look up. Each source file that
// looks settings up declares the names it asks for beside that code, so the
// list follows the lookups; the host uses it to refuse a name nothing in the
// module can ask for. In a declared name "%d" stands for a decimal number (a
// partition's or an area's number), as in the format the code builds it with.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace setting_names {

// Declares names at load time: `static const setting_names::Declare kSettingNames{"A", "B %d"};`
struct Declare {
    Declare(std::initializer_list<const char*> names);
};

// Every declared name (the forms with "%d"), sorted, each once.
std::vector<std::string> all();
// Whether the code can ask for name: it equals a declared name, "%d" matching one or more digits.
bool known(std::string_view name);
// Whether name matches the declared form.
bool matches(std::string_view form, std::string_view name);

}  // namespace setting_names
