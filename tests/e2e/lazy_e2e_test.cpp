// The engine program with several Lazy SMP threads, driven over UCI and CECP
// through pipes: every search kind, pondering, stop, quit, thread and mode
// changes between searches, and the largest pool.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/cecp_game.h"
#include "e2e/engine_process.h"
#include "e2e/game_referee.h"
#include "e2e/line_shapes.h"

using namespace VelmarTest;

namespace {

// True only when the child ended through exit with this exact code. A process killed by a signal
// fails the check, because WIFEXITED is false for it.
bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// The process sits behind a pointer so that it can be started after the work folder exists.
// Members are destroyed in reverse order, so the process goes before its folder.
struct LazyUciEngine {
    WorkFolder folder;
    std::unique_ptr<ChildProcess> process;

    // Started, "uciok" received, Lazy mode with `threads` threads set.
    void start(int threads) {
        process = std::make_unique<ChildProcess>(VELMAR_ENGINE_PATH, std::vector<std::string>{}, folder.str());
        ChildProcess& p = *process;
        // The banner is read before any command is sent, so it must be the very first line the
        // program writes.
        EXPECT_EQ(p.readLine().value_or(""), "Velmar 3.2.1 by Orlewin");
        p.send("uci");
        EXPECT_TRUE(p.waitForLine("uciok")) << p.transcript();
        p.send("setoption name SMPMode value lazy");
        p.send("setoption name Threads value " + std::to_string(threads));
        // The isready round trip makes sure both options were read before the caller's first
        // search.
        sync();
    }
    ChildProcess& p() { return *process; }
    // The minute-long wait covers starting large thread pools. The ASSERT ends only this helper,
    // not the calling test.
    void sync() { ASSERT_TRUE(p().send("isready") && p().waitForLine("readyok", nullptr, 60000)) << p().transcript(); }
    // The "bestmove" line; the lines before it go to `before`.
    std::string awaitBestMove(std::vector<std::string>* before = nullptr) {
        auto line = p().waitForPrefix("bestmove", before);
        EXPECT_TRUE(line) << p().transcript();
        // On timeout this returns an empty string, and GameReferee::play rejects that, so a
        // missing bestmove also fails the legality checks.
        return line.value_or("");
    }
    int quit() {
        p().send("quit");
        auto status = p().waitExit();
        EXPECT_TRUE(status) << p().transcript();
        return status ? *status : -1;
    }
};

// The referee plays the best move and, when given, the ponder move after it.
bool playsBestAndPonder(GameReferee& referee, const std::string& line) {
    // The ponder move is played after the best move, so it must be legal for the other side in the
    // position the best move leaves. An absent ponder word passes.
    if (!referee.play(valueAfter(line, "bestmove"))) return false;
    const std::string ponder = valueAfter(line, "ponder");
    return ponder.empty() || referee.play(ponder);
}

}  // namespace

TEST(LazySmpProgram, UciSearchesOfEveryKindWithFourThreads) {
    LazyUciEngine engine;
    engine.start(4);
    ChildProcess& p = engine.p();
    p.send("setoption name Ponder value true");
    for (const std::string go : {"go depth 6", "go nodes 60000", "go movetime 300",
                                 "go wtime 3000 btime 3000 winc 100 binc 100", "go depth 3 wtime 2000 btime 2000"}) {
        // The position is sent again for each search, so every kind of search starts from 1.e4 e5.
        p.send("position startpos moves e2e4 e7e5");
        p.send(go);
        std::vector<std::string> infos;
        const std::string best = engine.awaitBestMove(&infos);
        GameReferee referee;
        ASSERT_TRUE(referee.play("e2e4") && referee.play("e7e5"));
        EXPECT_TRUE(playsBestAndPonder(referee, best)) << go << ": " << best;
        ASSERT_FALSE(infos.empty()) << go;
        for (const auto& info : infos) {
            // Only the info lines that carry a pv are held to the full UCI info shape.
            if (info.find(" pv") != std::string::npos) {
                EXPECT_TRUE(fitsShape(info, UciInfoShape)) << go << ": " << info;
            }
        }
        engine.sync();  // exactly one bestmove
    }
    // A proven mate in two.
    p.send("position fen 8/7k/1R6/8/8/8/8/R3K3 w - - 0 1");
    p.send("go depth 6");
    std::vector<std::string> infos;
    const std::string best = engine.awaitBestMove(&infos);
    ASSERT_FALSE(infos.empty());
    // The last info line belongs to the deepest finished iteration, and its score must read as
    // mate in 2.
    EXPECT_EQ(valueAfter(infos.back(), "mate"), "2") << infos.back();
    GameReferee mate("8/7k/1R6/8/8/8/8/R3K3 w - - 0 1");
    EXPECT_TRUE(playsBestAndPonder(mate, best)) << best;
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(LazySmpProgram, UciPonderStopAndChangesBetweenSearches) {
    LazyUciEngine engine;
    engine.start(4);
    ChildProcess& p = engine.p();
    p.send("setoption name Ponder value true");
    // Ponder hit: the move comes once the budget, counted from the start, is used.
    p.send("position startpos moves e2e4 e7e5");
    p.send("go ponder movetime 300");
    // The 500 ms drain outlasts the 300 ms budget, so while pondering no bestmove may come even
    // after the budget has run out.
    for (const auto& l : p.drain(500)) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
    p.send("ponderhit");
    std::string best = engine.awaitBestMove();
    EXPECT_TRUE(fitsShape(best, "bestmove <move> ponder <move>")) << best;
    GameReferee afterHit;
    ASSERT_TRUE(afterHit.play("e2e4") && afterHit.play("e7e5"));
    EXPECT_TRUE(playsBestAndPonder(afterHit, best)) << best;
    engine.sync();
    // Ponder, then stop; an analysis, then stop.
    for (const char* go : {"go ponder wtime 60000 btime 60000", "go infinite"}) {
        p.send("position startpos moves d2d4");
        p.send(go);
        // Draining lets the search, helpers included, get going before the stop arrives.
        p.drain(300);
        p.send("stop");
        GameReferee referee;
        ASSERT_TRUE(referee.play("d2d4"));
        EXPECT_TRUE(referee.play(valueAfter(engine.awaitBestMove(), "bestmove"))) << go;
        engine.sync();
    }
    // Every change arrives while an analysis runs; the next search is sound.
    for (const char* change : {"setoption name Threads value 8", "setoption name Hash value 8",
                               "setoption name SMPMode value ybwc", "setoption name SMPMode value lazy",
                               "setoption name Threads value 2"}) {
        p.send("position startpos");
        p.send("go infinite");
        p.drain(100);
        // No stop is sent. The change itself must end the running analysis with a bestmove before
        // the depth-5 search runs under the new setting.
        p.send(change);
        EXPECT_FALSE(engine.awaitBestMove().empty()) << change;
        p.send("go depth 5");
        GameReferee referee;
        EXPECT_TRUE(referee.play(valueAfter(engine.awaitBestMove(), "bestmove"))) << change;
        engine.sync();
    }
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
    const auto log = engine.folder.logLines();
    // The log is read only after the process has exited. The 8-thread line comes from the first
    // change made during an analysis.
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO Using 8 threads"), log.end());
}

TEST(LazySmpProgram, UciTwoHundredFiftySixThreads) {
    LazyUciEngine engine;
    engine.start(256);
    ChildProcess& p = engine.p();
    p.send("position startpos moves e2e4");
    p.send("go depth 5");
    GameReferee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    EXPECT_TRUE(referee.play(valueAfter(engine.awaitBestMove(), "bestmove")));
    engine.sync();
    // Quit during an analysis still answers, then every thread is joined.
    p.send("go infinite");
    p.drain(300);
    p.send("quit");
    EXPECT_FALSE(engine.awaitBestMove().empty());
    auto status = p.waitExit();
    ASSERT_TRUE(status) << p.transcript();
    EXPECT_TRUE(exitedWith(*status, 0));
    const auto log = engine.folder.logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO Using 256 threads"), log.end());
    // Starting and joining 256 threads must leave no ERROR line in the log.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return startsWith(l, "ERROR"); }), 0);
}

TEST(LazySmpProgram, CecpGameWithFourThreadsEach) {
    // CECP has no thread option: the configuration file sets them.
    struct Player {
        WorkFolder folder;
        std::unique_ptr<ChildProcess> process;
        void start(bool ponder) {
            // The configuration is written into the work folder before the process starts there.
            folder.write("velmar.ini", "SMPMode = lazy\nMaxThreads = 4\nLogLevel = 7\n");
            process = std::make_unique<ChildProcess>(VELMAR_ENGINE_PATH, std::vector<std::string>{}, folder.str());
            ChildProcess& p = *process;
            EXPECT_EQ(p.readLine().value_or(""), "Velmar 3.2.1 by Orlewin");
            p.send("xboard");
            p.send("protover 2");
            EXPECT_TRUE(p.waitForLine("feature done=1")) << p.transcript();
            p.send("new");
            p.send(ponder ? "hard" : "easy");
            p.send("level 0 0:10 0.1");
            p.send("post");
        }
        int quit() {
            process->send("quit");
            auto status = process->waitExit();
            EXPECT_TRUE(status) << process->transcript();
            return status ? *status : -1;
        }
    };
    Player white, black;
    white.start(false);
    black.start(true);  // Black ponders: hits, misses and hand-overs with helpers
    // Black alone is put in force mode before the game starts.
    black.process->send("force");
    const CecpGameResult result = playCecpGame(*white.process, *black.process, 10000, 100, 80);
    EXPECT_TRUE(result.finished) << result.failure;
    EXPECT_GT(result.plies, 0);
    EXPECT_TRUE(exitedWith(white.quit(), 0));
    EXPECT_TRUE(exitedWith(black.quit(), 0));
    // Both logs must show four threads and Lazy SMP. That shows the configuration file, not a
    // protocol command, set the pool.
    for (const Player* player : {&white, &black}) {
        const auto log = player->folder.logLines();
        EXPECT_NE(std::find(log.begin(), log.end(), "INFO Using 4 threads"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "INFO using Lazy SMP"), log.end());
    }
}
