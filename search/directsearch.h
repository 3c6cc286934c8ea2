// One search run to its end on the calling thread, for the tools and tests
// that want a result without the search threads: the legal root moves, the
// limit of the engine's search mode, the root search of thread 0 and the
// search-finished event.
#pragma once

namespace Velmar {

class ChessEngine;

void runSearchOnCallingThread(ChessEngine& engine);

}  // namespace Velmar
