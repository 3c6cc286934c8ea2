// "-probetb FEN" and "-probebook FEN": what the tablebases and the book say
// about one position.
#include <iostream>

#include "protocol/module.h"
#include "protocol/tablebase_setup.h"

namespace Velmar {

namespace {

// Men of the largest tablebase found.  No prober is built in yet, so no
// table is ever found.
int largestTablebase() { return 0; }

// The engine as both printers want it; false (after the message) when the
// FEN text is refused.
bool setUpProbe(ChessEngine& engine, const std::string& fen) {
    engine.init(1);
    engine.threadPool.setThreads(1, engine);
    engine.newGame();
    if (engine.setPosition(fen)) return true;
    std::cout << "bad FEN string !" << std::endl;
    return false;
}

}  // namespace

bool ChessModule::probeTablebases(const std::string& fen) {
    if (!setUpProbe(engine, fen)) return false;
    engine.syzygy50MoveRule = syzygy50MoveRule != 0;
    engine.syzygyProbeDepth = syzygyProbeDepth;
    engine.syzygyProbeLimit = syzygyProbeLimit;
    initTablebases(syzygyPath);
    if (largestTablebase() == 0) {
        std::cout << "Tablebases not loaded." << std::endl;
        return false;
    }
    return true;
}

bool ChessModule::probeBook(const std::string& fen) {
    if (!setUpProbe(engine, fen)) return false;
    if (!useBook) {
        std::cout << "book not loaded" << std::endl;
        return false;
    }
    engine.bookLoaded = engine.book.open(bookPath);
    if (!engine.bookLoaded) {
        std::cout << "book file not found" << std::endl;
        return false;
    }
    engine.book.printMoves(engine.position);
    return true;
}

}  // namespace Velmar
