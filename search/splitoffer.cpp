// The offer of a split point to idle threads.  The YBWC workers keep their
// split points ready, but opening one (ChessSearchThreadYBWC::split) is not
// built yet: every offer is declined and thread 0 searches every node itself,
// the other threads waiting idle.  With one thread no split is ever offered.
#include "search/search.h"

namespace Velmar {

bool ChessSearch::offerSplit(ChessMovePicker&, int, int, int, int, int, bool, bool, bool, bool, int, int*,
                             ChessMove*) {
    return false;
}

}  // namespace Velmar
