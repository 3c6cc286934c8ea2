// "-benchmark HASH THREADS {depth|time} VALUE [FILE]".
#include <iostream>

#include "protocol/module.h"
#include "tablebases/tablebases.h"
#include "tools/benchmark.h"
#include "tools/chesstools.h"

namespace Velmar {

// Prints "bad parameter" and returns false when the arguments are not a benchmark's. The positions
// are gathered before the engine is sized and started.
bool ChessModule::benchmark(const std::vector<std::string>& arguments) {
    ChessBenchmarkRequest request;
    if (!readBenchmarkArguments(arguments, request)) {
        std::cout << "bad parameter" << std::endl;
        return false;
    }
    const std::vector<std::string> positions = benchmarkPositionList(request);

    ChessTools tools(&engine, &engine.position);
    engine.init(request.hashSize);
    engine.threadPool.setThreads(request.threads, engine);
    engine.newGame();
    engine.syzygyProbeDepth = syzygyProbeDepth;
    engine.syzygyProbeLimit = syzygyProbeLimit;
    engine.syzygy50MoveRule = syzygy50MoveRule != 0;
    initTablebases(syzygyPath);
    engine.toolMode = false;
    setBenchmarkLimits(engine, request);
    // quiet keeps onSearchInfo silent, so the output holds only the position counters and the
    // totals. toolMode is turned on only after the limits are set.
    tools.quiet = true;
    engine.toolMode = true;

    const ChessBenchmarkTotals totals = searchBenchmarkPositions(engine, tools, positions);
    printBenchmarkTotals(request, totals);
    // Both switches are turned back off before the settings are printed.
    engine.toolMode = false;
    tools.quiet = false;
    printBenchmarkSettings(request);
    return true;
}

}  // namespace Velmar
