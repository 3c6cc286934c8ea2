/*
 * Runs one command-line tool in place of the protocol loop. runCommandLineTool sets quitRequested,
 * matches the first argument exactly and hands over to the test-suite, perft, probe or benchmark
 * routine. Refused arguments print a message and the usage text through refuse, and the call
 * yields false; help and version only print. The test-suite and perft routines check their
 * argument count and numbers before any engine setup.
 */
#include "protocol/commandline.h"

#include <algorithm>
#include <iostream>

#include "protocol/module.h"
#include "tablebases/tablebases.h"
#include "protocol/texts.h"
#include "base/textutil.h"
#include "tools/chesstools.h"
#include "tools/perft_report.h"

namespace Velmar {

namespace {

std::string versionLine() { return ProductName + " 3.2.1 by " + AuthorName; }

// A refused action: its message, then the usage text.
bool refuse(const std::string& message) {
    std::cout << message << std::endl;
    printUsage();
    return false;
}

bool runTestSuite(ChessModule& module, const std::vector<std::string>& arguments) {
    int32_t hashSize = 0, threads = 0, value = 0;
    // Exactly seven arguments: the program, -testsuite, hash size, thread count, depth or time,
    // the value, and the file.
    if (arguments.size() != 7 || !parseInt32(arguments[2], hashSize) || !parseInt32(arguments[3], threads) ||
        !parseInt32(arguments[5], value) || (arguments[4] != "depth" && arguments[4] != "time"))
        return refuse("bad parameter");

    ChessEngine& engine = module.engine;
    ChessTools tools(&engine, &engine.position);
    engine.init(hashSize);
    engine.threadPool.setThreads(threads, engine);
    engine.syzygy50MoveRule = module.syzygy50MoveRule != 0;
    engine.syzygyProbeDepth = module.syzygyProbeDepth;
    engine.syzygyProbeLimit = module.syzygyProbeLimit;
    initTablebases(module.syzygyPath);
    engine.newGame();
    engine.toolMode = true;
    if (arguments[4] == "depth") {
        engine.limits.mode = SearchModeDepth;
        // A depth outside 1..127 is clamped, so 0 gives depth 1 and 500 gives 127.
        engine.limits.depth = std::clamp(value, 1, 127);
    } else {
        engine.limits.mode = SearchModeMoveTime;
        // In 64 bits: a time beyond 2147483 s still gives its full count of ms.
        engine.limits.moveTime = std::max<int64_t>(int64_t(value) * 1000, 0);
    }
    tools.runTestSuite(arguments[6]);
    return true;
}

enum class PerftKind { Nodes, Detailed, Divide };

bool runPerft(ChessModule& module, const std::vector<std::string>& arguments, PerftKind kind) {
    int32_t depth = 0;
    // Three arguments, or five with -fen and a FEN. Only an upper depth bound is checked, against
    // MaxPerftDepth.
    if ((arguments.size() != 3 && arguments.size() != 5) || !parseInt32(arguments[2], depth) ||
        (arguments.size() == 5 && arguments[3] != "-fen") || depth > MaxPerftDepth)
        return refuse("bad parameter");

    module.engine.init(1);
    // An empty FEN argument is accepted and leaves the position as it stands after init.
    if (arguments.size() == 5 && !arguments[4].empty() && !module.engine.setPosition(arguments[4]))
        return refuse(kind == PerftKind::Divide ? "bad FEN string !" : "Bad FEN string !");
    if (kind == PerftKind::Nodes)
        module.perft(depth);
    else if (kind == PerftKind::Detailed)
        module.perftDetailed(depth);
    else
        module.divide(depth);
    return true;
}

}  // namespace

void printUsage() {
    const std::string fen = "\"FEN_STRING\"";
    std::cout << versionLine() << "\n\n"
              << ProductName << " -testsuite HASH_SIZE NB_THREADS {depth|time} VALUE FILENAME.epd\n"
              << ProductName << " -perft DEPTH [-fen " << fen << "]\n"
              << ProductName << " -perftd DEPTH [-fen " << fen << "]\n"
              << ProductName << " -divide DEPTH [-fen " << fen << "]\n"
              << ProductName << " -benchmark HASH_SIZE NB_THREADS {depth|time} VALUE [FILENAME.epd]\n"
              << ProductName << " -probetb " << fen << "\n"
              << ProductName << " -probebook " << fen << "\n"
              << std::flush;
}

bool runCommandLineTool(ChessModule& module, const std::vector<std::string>& arguments) {
    // Set first, so it holds on every return path, including refusals and a bare program name.
    module.quitRequested = true;
    // Only the program path was given: there is nothing to run, and that counts as success.
    if (arguments.size() < 2) return true;
    const std::string& first = arguments[1];
    const size_t count = arguments.size();

    if (first == "-help" || first == "-h" || first == "--help") {
        printUsage();
        return true;
    }
    if (first == "--version") {
        std::cout << versionLine() << "\n" << std::endl;
        return true;
    }
    if (first == "-testsuite") return runTestSuite(module, arguments);
    if (first == "-perftd") return runPerft(module, arguments, PerftKind::Detailed);
    if (first == "-perft") return runPerft(module, arguments, PerftKind::Nodes);
    if (first == "-divide") return runPerft(module, arguments, PerftKind::Divide);
    // -probetb and -probebook need exactly one FEN argument. When the probe itself fails, only the
    // usage text follows, with no refusal message from this function.
    if (first == "-probetb") {
        if (count != 3) return refuse("bad parameter");
        if (module.probeTablebases(arguments[2])) return true;
        printUsage();
        return false;
    }
    if (first == "-probebook") {
        if (count != 3) return refuse("bad parameter");
        if (module.probeBook(arguments[2])) return true;
        printUsage();
        return false;
    }
    if (first == "-benchmark") {
        // All arguments go to the benchmark without a check here; a false result prints the usage
        // text.
        if (module.benchmark(arguments)) return true;
        printUsage();
        return false;
    }
    return refuse("Unknown command line parameter '" + first + "'");
}

}  // namespace Velmar
