// A won ending played out over UCI with the shared tables against Stockfish
// defending without them: the engine must mate within the 50-move rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "e2e/engine_process.h"
#include "e2e/game_referee.h"
#include "support/shared_data.h"

using namespace VelmarTest;

namespace {

// Starts a UCI engine and waits for "uciok" and "readyok".
bool startUci(ChildProcess& p) {
    p.send("uci");
    if (!p.waitForLine("uciok")) return false;
    p.send("isready");
    return p.waitForLine("readyok").has_value();
}

// The player's move in the game so far, "" when none came.
std::string askMove(ChildProcess& p, const std::string& fen, const GameReferee& game, int moveTimeMs,
                    std::vector<std::string>* infos = nullptr) {
    const std::string moves = game.moveList();
    p.send("position fen " + fen + (moves.empty() ? "" : " moves " + moves));
    p.send("go movetime " + std::to_string(moveTimeMs));
    auto line = p.waitForPrefix("bestmove", infos);
    return line ? valueAfter(*line, "bestmove") : std::string();
}

}  // namespace

TEST(TablebaseGame, WonEndingsAreMatedWithinTheFiftyMoveRule) {
    const std::string stockfish = findProgram({"/usr/games/stockfish", "/usr/bin/stockfish", "/usr/local/bin/stockfish"});
    if (stockfish.empty()) GTEST_SKIP() << "stockfish is not installed (apt-get install -y stockfish)";
    VELMAR_REQUIRE_SHARED_FILE(table, "syzygy/KQvKR.rtbw");
    const std::string tables = std::filesystem::path(table).parent_path().string();

    // White (the engine) wins each; Black defends with Stockfish, no tables.
    const char* const endings[] = {
        "8/8/8/3k4/8/8/2r5/4K1Q1 w - - 0 1",  // KQvKR
        "8/8/8/4k3/8/8/8/K1BN4 w - - 0 1",   // KBNvK
    };
    for (const char* fen : endings) {
        WorkFolder folder;
        folder.write("velmar.ini", "LogLevel = 1\nSyzygyPath = " + tables + "\n");
        ChildProcess velmar(VELMAR_ENGINE_PATH, {}, folder.str());
        ChildProcess defender(stockfish, {}, std::string());
        ASSERT_TRUE(startUci(velmar)) << velmar.transcript();
        ASSERT_TRUE(startUci(defender)) << defender.transcript();

        GameReferee game(fen);
        bool sawTbHits = false;
        while (!game.over() && game.moves().size() < 300) {
            std::vector<std::string> infos;
            const bool engineToMove = game.whiteToMove();
            // Short thinking leaves the choice among the winning moves to the
            // tables: the win must still come within the 50 moves.
            const std::string move = engineToMove ? askMove(velmar, fen, game, 20, &infos)
                                                  : askMove(defender, fen, game, 20);
            ASSERT_TRUE(game.play(move)) << fen << ": illegal or missing move '" << move << "' after "
                                         << game.moveList();
            for (const auto& l : infos)
                if (valueAfter(l, "tbhits") != "" && valueAfter(l, "tbhits") != "0") sawTbHits = true;
        }
        EXPECT_TRUE(game.checkmated() && !game.whiteToMove()) << fen << ": " << game.moveList();
        EXPECT_TRUE(sawTbHits) << fen;

        velmar.send("quit");
        defender.send("quit");
        ASSERT_TRUE(velmar.waitExit());
        defender.waitExit();
        const auto log = folder.logLines();
        EXPECT_NE(std::find(log.begin(), log.end(), "INFO init tablebases from " + tables), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "INFO tablebase largest = 4"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "INFO free tablebases"), log.end());
    }
}
