// Timing runs over the pipe harness, for the release build; disabled in the
// normal suite (sanitizer builds are far too slow for them).  Run with
//   velmar_tests --gtest_also_run_disabled_tests --gtest_filter='Timing.*'
// VELMAR_TIMING_RUNS and VELMAR_TIMING_GAMES change the counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "e2e/cecp_game.h"
#include "e2e/engine_process.h"
#include "e2e/game_referee.h"

using namespace VelmarTest;

namespace {

// Reads a count from the environment and keeps it only when atoi gives a positive number. An unset
// variable, text such as "abc" (atoi gives 0) or "-5" all fall back, so VELMAR_TIMING_RUNS=abc
// still runs 100 searches.
int countFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// One engine in its own fresh folder, ready for UCI commands once constructed. The folder member
// is declared first so that it exists when the process initializer reads folder.str().
struct UciPlayer {
    WorkFolder folder;
    ChildProcess process{VELMAR_ENGINE_PATH, {}, folder.str()};
    UciPlayer() {
        process.send("uci");
        // A failed handshake is only recorded with EXPECT, so construction always finishes and the
        // test goes on with a player that may not answer.
        EXPECT_TRUE(process.waitForLine("uciok"));
        process.send("isready");
        EXPECT_TRUE(process.waitForLine("readyok"));
    }
    // Ending the player sends quit and waits for exit, so each self-play game's two engines are
    // gone before the next game builds new ones.
    ~UciPlayer() {
        process.send("quit");
        process.waitExit();
    }
};

}  // namespace

TEST(Timing, DISABLED_MoveTimeLatency) {
    const int runs = countFromEnvironment("VELMAR_TIMING_RUNS", 100);
    UciPlayer engine;
    ChildProcess& p = engine.process;
    std::vector<double> delays;
    auto referee = std::make_unique<GameReferee>();
    for (int i = 0; i < runs; ++i) {
        // A game goes on move by move, so every search meets a new position.
        if (referee->over() || referee->moves().size() > 60) referee = std::make_unique<GameReferee>();
        p.send("position startpos" + (referee->moves().empty() ? "" : " moves " + referee->moveList()));
        // The clock starts before "go" is written, so each delay includes the pipe round trip as
        // well as the search.
        const auto started = Clock::now();
        p.send("go movetime 1000");
        // The 10 s wait is ten times the requested move time, so a hang fails the run instead of
        // blocking it.
        auto best = p.waitForPrefix("bestmove", nullptr, 10000);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        ASSERT_TRUE(best) << p.transcript();
        delays.push_back(ms);
        // Playing the answer checks that it is legal and advances the game, so the next run
        // searches a different position.
        ASSERT_TRUE(referee->play(valueAfter(*best, "bestmove"))) << *best;
    }
    std::sort(delays.begin(), delays.end());
    // Odd count takes the middle value; even count averages the two middle ones, e.g. sorted 990,
    // 1000, 1005, 1010 gives (1000 + 1005) / 2 = 1002.5.
    const double median = delays.size() % 2 ? delays[delays.size() / 2]
                                            : (delays[delays.size() / 2 - 1] + delays[delays.size() / 2]) / 2;
    std::printf("go movetime 1000 -> bestmove over %d runs: median %.1f ms, best %.1f ms, worst %.1f ms\n", runs, median,
                delays.front(), delays.back());
    // Only the worst run is bounded: it may overshoot the 1000 ms budget by less than 100 ms.
    EXPECT_LT(delays.back(), 1100.0);
}

TEST(Timing, DISABLED_UciSelfPlayTimeLosses) {
    const int games = countFromEnvironment("VELMAR_TIMING_GAMES", 20);
    int losses = 0, plies = 0, finished = 0;
    double tightest = 1e9;  // the smallest clock left after a move, ms
    for (int game = 0; game < games; ++game) {
        // Index 0 is Black and 1 is White, matching clock[] and the side computed from whiteToMove
        // below.
        UciPlayer players[2];  // Black first
        for (auto& player : players) player.process.send("ucinewgame");
        GameReferee referee;
        double clock[2] = {10000, 10000};
        bool lost = false;
        while (!referee.over() && referee.moves().size() < 400) {
            const int side = referee.whiteToMove() ? 1 : 0;
            ChildProcess& p = players[side].process;
            p.send("position startpos" + (referee.moves().empty() ? "" : " moves " + referee.moveList()));
            const auto started = Clock::now();
            // wtime comes from clock[1] and btime from clock[0], truncated to whole milliseconds.
            p.send("go wtime " + std::to_string(int(clock[1])) + " btime " + std::to_string(int(clock[0])) +
                   " winc 100 binc 100");
            auto best = p.waitForPrefix("bestmove", nullptr, 30000);
            clock[side] -= std::chrono::duration<double, std::milli>(Clock::now() - started).count();
            ASSERT_TRUE(best) << p.transcript();
            // The tightest clock is taken before the flag check, so a loss on time shows as a
            // negative value.
            tightest = std::min(tightest, clock[side]);
            // A negative clock ends the game as a time loss; its move is not played.
            if (clock[side] < 0) {
                lost = true;
                break;
            }
            // The increment is added only after the move came in time, e.g. 1000 ms left and 300
            // spent gives 700, then 800.
            clock[side] += 100;
            ASSERT_TRUE(referee.play(valueAfter(*best, "bestmove"))) << *best << "\n" << referee.moveList();
        }
        plies += int(referee.moves().size());
        if (lost) ++losses;
        else ++finished;
        std::printf("game %d: %zu plies, %s, clocks %.0f / %.0f ms\n", game + 1, referee.moves().size(),
                    lost ? "LOST ON TIME" : "ended", clock[1], clock[0]);
        std::fflush(stdout);
    }
    std::printf("UCI self-play, %d games at 10 s + 0.1 s: %d time losses, %d plies, least clock left %.0f ms\n", games,
                losses, plies, tightest);
    EXPECT_EQ(losses, 0);
}

TEST(Timing, DISABLED_CecpSelfPlayTimeLosses) {
    const int games = countFromEnvironment("VELMAR_TIMING_GAMES", 20);
    int losses = 0, plies = 0;
    for (int game = 0; game < games; ++game) {
        WorkFolder whiteFolder, blackFolder;
        ChildProcess white(VELMAR_ENGINE_PATH, {}, whiteFolder.str());
        ChildProcess black(VELMAR_ENGINE_PATH, {}, blackFolder.str());
        for (ChildProcess* p : {&white, &black}) {
            p->send("xboard");
            p->send("protover 2");
            // Each engine must finish its feature list before it gets the game setup.
            ASSERT_TRUE(p->waitForLine("feature done=1"));
            p->send("new");
            p->send("hard");  // both ponder
            p->send("level 0 0:10 0.1");
        }
        // Black is put in force mode after setup, so only White starts thinking after "new".
        black.send("force");
        const CecpGameResult result = playCecpGame(white, black, 10000, 100, 400, 30000);
        ASSERT_TRUE(result.finished) << result.failure;
        // timeLosses counts the moves made after a flag fell, as the per-game line prints it.
        losses += result.timeLosses;
        plies += result.plies;
        std::printf("game %d: %d plies, %d moves after the flag\n", game + 1, result.plies, result.timeLosses);
        std::fflush(stdout);
        white.send("quit");
        black.send("quit");
        white.waitExit();
        black.waitExit();
    }
    std::printf("CECP self-play with pondering, %d games at 10 s + 0.1 s: %d time losses, %d plies\n", games, losses,
                plies);
    EXPECT_EQ(losses, 0);
}
