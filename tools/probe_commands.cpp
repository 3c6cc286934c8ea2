// "-probetb FEN" and "-probebook FEN": what the tablebases and the book say
// about one position.
#include <iostream>

#include "protocol/module.h"
#include "tablebases/probeglue.h"
#include "tablebases/tablebases.h"
#include "tools/tablebase_report.h"

namespace Velmar {

namespace {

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
    if (ChessTablebases::largest == 0) {
        std::cout << "Tablebases not loaded." << std::endl;
        return false;
    }
    int32_t wdl = 0;
    const bool probed = probeTablebaseWdl(engine.position, &wdl) != 0;
    ChessMoveList moves;
    int32_t rootWdl = 0;
    probeTablebaseRoot(engine.position, &rootWdl, moves, true);
    std::cout << tablebaseReport(ChessTablebases::largest, fen, probed, wdl, moves) << std::flush;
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
