// The job runner's checks of the settings a job gives, and the list of the
// settings a scheme reads (--list-settings).
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "types.h"

namespace nandjob {

using Setting = std::variant<u32, std::string>;

// Edit distance of two names, letter case aside.
size_t distance(const std::string& a, const std::string& b);

// The name as the module asks for it: name itself when the module can ask for
// it; otherwise the declared name that is name with blanks at its end (which a
// settings line trims), as "ARMDSP Checksum 1 " for "ARMDSP Checksum 1";
// otherwise name.
std::string askedName(const std::string& name);

// Why the module cannot ask for name, with the closest names it can ask for;
// nullopt when some code of the module looks it up.
std::optional<std::string> unknownSetting(const std::string& name);

// Prints the settings scheme id reads at initialisation on this part, with the
// job's own settings given: each name, whether it is required (initialisation
// stops with "Missing parameter" without it), and how its partitions are
// marked unused. False, with a line on err, when id names no scheme.
bool listSettings(u32 id, const std::vector<std::pair<std::string, Setting>>& given, std::ostream& out,
                  std::ostream& err);

}  // namespace nandjob
