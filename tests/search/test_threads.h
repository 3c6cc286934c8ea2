// The thread count of the multi-thread runs of the threading tests: 8, fewer
// on a smaller machine, but never below 4 so that split points always have
// helpers to share their moves with.
#pragma once

#include <algorithm>
#include <thread>

namespace Velmar {

inline int multiThreadTestCount() { return std::clamp(int(std::thread::hardware_concurrency()), 4, 8); }

}  // namespace Velmar
