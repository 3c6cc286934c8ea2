// PolyGlot opening book reader.
#pragma once

#include <cstdint>

namespace Velmar {

inline constexpr int PolyglotRandomCount = 781;
extern const uint64_t PolyglotRandom64[PolyglotRandomCount];

}  // namespace Velmar
