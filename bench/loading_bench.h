#pragma once
// What opening instances costs: creating one (hosts create instances to scan
// them, and projects hold dozens), and creating one, restoring its stored
// state and setting it up, as a host opens a project.

#include <string>

namespace olvenna::bench {

// Appends the table to `report`; false when a target is missed. `longest`
// is the factory slot of the longest response.
bool RunLoadingBench(int repetitions, int longest, std::string& report);

}  // namespace olvenna::bench
