// The offer of a split point to idle threads.  Split points come with the
// YBWC workers of the thread pool; until then no thread takes moves from
// another's node, and ChessSearch::splitPossible is false with one thread.
#include "search/search.h"

namespace Velmar {

bool ChessSearch::offerSplit(ChessMovePicker&, int, int, int, int, int, bool, bool, bool, bool, int, int*,
                             ChessMove*) {
    return false;
}

}  // namespace Velmar
