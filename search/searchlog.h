// One log line from the search and engine code.
#pragma once

#include <string>

namespace Velmar {

enum SearchLogLevel : int { LogInfo = 0, LogWarning = 1, LogError = 2, LogDebug = 3 };

inline void searchLog(int, const std::string&) {}

}  // namespace Velmar
