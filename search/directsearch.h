// One search run to its end, for the tools and tests that want a result
// before going on.  With search threads running it is an ordinary start
// followed by the wait for the search-finished event; without any (an engine
// never given init) the search runs on the calling thread: the same
// preparation, the root search of a thread-0 object and the event.
#pragma once

namespace Velmar {

class ChessEngine;

void runSearchOnCallingThread(ChessEngine& engine);

}  // namespace Velmar
