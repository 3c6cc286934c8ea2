// Evaluation speed: evaluations per second over a fixed set of positions
// (the tricky perft positions and positions reached from them by fixed random
// playouts), with the pawn hash table warm and cold, in the full window and
// in a narrow one where the lazy cut may answer.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/parameters.h"
#include "eval/pawnhash.h"

using namespace Velmar;

namespace {

// The starting position and four middle-game positions; each is expanded by the random playouts
// below.
const char* const BuiltInFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r2qkbnr/ppp2p1p/2n5/3P4/2BP1pb1/2N2p2/PPPQ2PP/R1B2RK1 b kq - 0 1",
    "5r1r/p1kqbR1p/8/np6/3P1B2/5Q2/PPP3PP/R5K1 b - - 0 1",
    "3q4/p3b2p/8/2P5/pk1P4/3Q4/1P4PP/6K1 b - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 1",
};

// Adds the "epd " lines of the perft file, appending " 0 1" as halfmove and fullmove counters;
// without the file only the built-in positions are used.
std::vector<ChessPosition> benchPositions() {
    std::vector<std::string> fens(std::begin(BuiltInFens), std::end(BuiltInFens));
    std::ifstream in(std::string(VELMAR_SHARED_DIR) + "/data/perft/tricky.perft");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("epd ", 0) == 0) fens.push_back(line.substr(4) + " 0 1");

    std::vector<ChessPosition> positions;
    // The fixed seed 7 makes every run benchmark the same positions, so rates and checksums
    // compare across builds.
    std::mt19937 random(7u);
    for (const std::string& fen : fens) {
        ChessPosition start;
        if (!start.setFEN(fen)) continue;
        positions.push_back(start);
        // Twenty playouts of up to 40 plies, so each start position gives up to 1 + 20 × 40 = 801
        // positions.
        for (int playout = 0; playout < 20; ++playout) {
            ChessPosition p = start;
            for (int ply = 0; ply < 40; ++ply) {
                ChessMoveList list;
                if (p.isInCheck())
                    p.generateEvasions(list);
                else
                    p.generateAll(list);
                ChessMove legal[MaxMoves];
                int n = 0;
                ChessUndoInfo undo;
                // Filters the pseudo-legal moves: after each move the side that moved is
                // sideToMove ^ 1, and the move is kept only when that side's king is not attacked.
                for (int i = 0; i < list.end; ++i) {
                    p.makeMove(list.moves[i].move, undo);
                    if (!p.isSquareAttacked(p.kingSquare[p.sideToMove ^ 1], p.sideToMove))
                        legal[n++] = list.moves[i].move;
                    p.unmakeMove(list.moves[i].move, undo);
                }
                // Checkmate or stalemate ends this playout early.
                if (n == 0) break;
                p.makeMove(legal[random() % n], undo);
                positions.push_back(p);
            }
        }
    }
    return positions;
}

enum class Mode { Warm, Cold, WarmNarrow };

double run(const ChessEvalParameters& params, const std::vector<ChessPosition>& positions,
           ChessPawnHashTable& table, Mode mode, int64_t& checksum) {
    // 32000 serves as the full window; narrow mode passes -50..50.
    const int window = mode == Mode::WarmNarrow ? 50 : 32000;
    // Fill the table once so that the warm runs find every structure.
    for (const ChessPosition& p : positions) params.evaluate(p, &table, -32000, 32000);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int64_t evaluations = 0;
    double seconds = 0;
    // Whole passes run until at least one second has gone, e.g. 3 passes over 1000 positions in
    // 1.2 s give 2500 evaluations/s.
    while (seconds < 1.0) {
        for (const ChessPosition& p : positions) {
            if (mode == Mode::Cold) table.entry(p.pawnKey).key = 0;  // forces the pawn structure to be computed
            // Every score feeds the checksum printed at the end, so a change in evaluation shows
            // as a different checksum.
            checksum += params.evaluate(p, &table, -window, window);
        }
        evaluations += int64_t(positions.size());
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return double(evaluations) / seconds;
}

}  // namespace

int main() {
    initSliderAttacks();
    ChessEvalParameters params;
    params.setDefaults();
    const std::vector<ChessPosition> all = benchPositions();
    // The middle game, where every term has work to do.
    std::vector<ChessPosition> middle;
    for (const ChessPosition& p : all)
        if (p.phase[Black] + p.phase[White] >= 16) middle.push_back(p);
    auto table = std::make_unique<ChessPawnHashTable>();

    int64_t checksum = 0;
    const struct {
        const char* name;
        Mode mode;
    } modes[] = {{"pawn hash warm, full window  ", Mode::Warm},
                 {"pawn hash cold, full window  ", Mode::Cold},
                 {"pawn hash warm, window +-50  ", Mode::WarmNarrow}};
    const struct {
        const char* name;
        const std::vector<ChessPosition>& positions;
    } sets[] = {{"all positions", all}, {"phase 16 and more", middle}};
    for (const auto& set : sets) {
        std::printf("%s: %zu positions\n", set.name, set.positions.size());
        for (const auto& m : modes) {
            // Cleared before every mode, so no mode inherits entries from the previous one; run
            // then fills it again.
            table->clear();
            const double rate = run(params, set.positions, *table, m.mode, checksum);
            std::printf("  %s %10.0f evaluations/s\n", m.name, rate);
        }
    }
    // Cast to long long to match %lld on every platform.
    std::printf("checksum %lld\n", static_cast<long long>(checksum));
    return 0;
}
