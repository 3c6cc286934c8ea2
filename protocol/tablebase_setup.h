// Setting up the endgame tablebases named by SyzygyPath.  No prober is
// linked in yet, so every path leaves the search without tablebases.
#pragma once

#include <string>

namespace Velmar {

void initTablebases(const std::string& path);

}  // namespace Velmar
