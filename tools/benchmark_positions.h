// The benchmark's own positions: consecutive Black-to-move positions of one
// game, searched when no EPD file is given.
#pragma once

namespace Velmar {

inline constexpr int BenchmarkPositionCount = 24;
extern const char* const BenchmarkPositions[BenchmarkPositionCount];

}  // namespace Velmar
