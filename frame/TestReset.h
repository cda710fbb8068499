// Module-wide state that a test must be able to restore to its load-time values.
#pragma once

namespace testreset {

using Hook = void (*)();
// Registers a hook run by resetAll (static initialisers call it; duplicates are ignored).
bool add(Hook h);
// Restores every registered piece of module-wide state. For tests only.
void resetAll();

}  // namespace testreset
