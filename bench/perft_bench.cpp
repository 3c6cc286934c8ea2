// Move-generation speed: perft by make, king test and unmake.
//
//   perft_bench-<flavour>                 start position to depth 6, Kiwipete to depth 5
//   perft_bench-<flavour> --quick         the same two positions one ply shallower
//   perft_bench-<flavour> --chess960 [D]  the Chess960 suite to depth D (default 5),
//                                         checked against the suite's counts
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/position.h"
#include "tools/perft.h"

using namespace Velmar;

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed wall time as a double, measured on the steady clock so a change to the system time
// cannot skew the result.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Counts the leaf nodes of `fen` to `depth` and prints the count, the time and millions of nodes
// per second. It returns false only for an unreadable FEN, or when `expected` is nonzero and the
// count differs from it. An `expected` of zero turns the check off.
bool runPosition(const char* name, const char* fen, int depth, uint64_t expected) {
    ChessPosition position{};
    if (!position.setFEN(fen)) {
        std::printf("%s: bad FEN\n", name);
        return false;
    }
    const Clock::time_point start = Clock::now();
    const uint64_t nodes = perftCount(position, depth);
    const double seconds = secondsSince(start);
    // The WRONG COUNT flag uses the same test as the return value, so the printed line and the
    // exit status always agree.
    std::printf("%-10s depth %d  nodes %12llu  time %8.3f s  %8.2f Mnps%s\n", name, depth,
                static_cast<unsigned long long>(nodes), seconds, nodes / seconds / 1e6,
                expected && nodes != expected ? "  WRONG COUNT" : "");
    return !expected || nodes == expected;
}

int runChess960(int depth) {
    std::vector<ChessPerftCase> cases;
    // VELMAR_SHARED_DIR must be defined at build time; the suite file sits under its data/perft
    // folder.
    const std::string path = std::string(VELMAR_SHARED_DIR) + "/data/perft/chess960.perft";
    if (!loadPerftSuite(path, cases)) {
        std::printf("cannot read %s\n", path.c_str());
        return 1;
    }
    uint64_t total = 0;
    int wrong = 0, checked = 0;
    const Clock::time_point start = Clock::now();
    for (const ChessPerftCase& c : cases) {
        ChessPosition position{};
        // The suite entries are stored without the halfmove and fullmove fields, so " 0 1" is
        // appended to make a full FEN.
        if (!position.setFEN(c.fen + " 0 1")) {
            std::printf("%s: bad FEN %s\n", c.name.c_str(), c.fen.c_str());
            ++wrong;
            continue;
        }
        const uint64_t nodes = perftCount(position, depth);
        total += nodes;
        // Only a stored count for exactly the requested depth is checked. A case without one still
        // adds to `total` but not to `checked`, so `checked` can be smaller than the number of
        // positions.
        for (const auto& [d, expected] : c.counts)
            if (d == depth) {
                ++checked;
                if (nodes != expected) {
                    ++wrong;
                    std::printf("%s: depth %d gives %llu, expected %llu\n", c.name.c_str(), depth,
                                static_cast<unsigned long long>(nodes), static_cast<unsigned long long>(expected));
                }
            }
    }
    const double seconds = secondsSince(start);
    std::printf("chess960 suite: %zu positions, depth %d, nodes %llu, time %.3f s, %.2f Mnps, %d of %d counts wrong\n",
                cases.size(), depth, static_cast<unsigned long long>(total), seconds, total / seconds / 1e6, wrong,
                checked);
    // Exits with 1 when any FEN was refused or any checked count was wrong.
    return wrong ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(VELMAR_USE_PEXT)
    const char* flavour = "pext";
#elif defined(VELMAR_USE_POPCNT)
    const char* flavour = "popcount";
#else
    const char* flavour = "generic";
#endif
    if (argc >= 2 && std::strcmp(argv[1], "--chess960") == 0) {
        // atoi gives 0 for text that is not a number; the clamp below turns that, and any negative
        // value, into depth 1.
        const int depth = argc >= 3 ? std::atoi(argv[2]) : 5;
        std::printf("perft bench (%s)\n", flavour);
        return runChess960(depth < 1 ? 1 : depth);
    }
    const bool quick = argc >= 2 && std::strcmp(argv[1], "--quick") == 0;
    std::printf("perft bench (%s): make, king test, unmake for every move\n", flavour);
    const Clock::time_point start = Clock::now();
    // The expected figures are the known counts of the start position at depths 5 and 6.
    bool ok = runPosition("startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", quick ? 5 : 6,
                          quick ? 4865609 : 119060324);
    // `ok` is written after the call so that Kiwipete still runs when the start position failed.
    ok = runPosition("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q2/PPPBBPPP/R3K2R w KQkq - 0 1",
                     quick ? 4 : 5, quick ? 4394221 : 213222679) &&
         ok;
    std::printf("total time %.3f s\n", secondsSince(start));
    return ok ? 0 : 1;
}
