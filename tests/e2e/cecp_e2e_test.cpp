// The engine program driven over CECP (xboard) through pipes.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/cecp_game.h"
#include "e2e/engine_process.h"
#include "e2e/game_referee.h"
#include "e2e/line_shapes.h"

using namespace VelmarTest;

namespace {

// Owns one engine process and its folder. Members are destroyed in reverse order, so the process
// is killed before the folder it runs in is removed.
struct CecpEngine {
    WorkFolder folder;
    std::unique_ptr<ChildProcess> process;

    // Started, "xboard" and "protover 2" answered; the feature lines.
    std::vector<std::string> start() {
        // No arguments, and the fresh folder as working directory, so the ini file and the log
        // belong to this test alone.
        process = std::make_unique<ChildProcess>(VELMAR_ENGINE_PATH, std::vector<std::string>{}, folder.str());
        ChildProcess& p = *process;
        EXPECT_EQ(p.readLine().value_or(""), "Velmar 3.2.1 by Orlewin");
        p.send("xboard");
        p.send("protover 2");
        std::vector<std::string> features;
        auto done = p.waitForLine("feature done=1", &features);
        EXPECT_TRUE(done) << p.transcript();
        // waitForLine returns the matching line apart from the lines before it, so it is appended
        // to end the list, as the expected list does.
        features.push_back(done.value_or(""));
        return features;
    }
    ChildProcess& p() { return *process; }
    // Every command before has been read once "pong" arrives; the lines
    // that came before it.
    std::vector<std::string> sync() {
        // Shared by every engine in the test program, so each sync gets a number not used before.
        static int n = 0;
        const std::string id = std::to_string(++n);
        std::vector<std::string> before;
        p().send("ping " + id);
        EXPECT_TRUE(p().waitForLine("pong " + id, &before)) << p().transcript();
        return before;
    }
    int quit() {
        p().send("quit");
        auto status = p().waitExit();
        EXPECT_TRUE(status) << p().transcript();
        return status ? *status : -1;
    }
};

// True only for a normal exit with the given code; a child ended by a signal does not count.
bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// The engine's next move; the lines before it go to `before`.
std::string awaitMove(ChildProcess& p, std::vector<std::string>* before = nullptr, int timeoutMs = DefaultTimeoutMs) {
    auto line = p.waitForPrefix("move ", before, timeoutMs);
    EXPECT_TRUE(line) << p.transcript();
    // substr(5) drops the "move " prefix; on a timeout the result is empty.
    return line ? line->substr(5) : std::string();
}

// True when no line is a move; used to show that a command made the engine play nothing.
bool noMoveLines(const std::vector<std::string>& lines) {
    return std::none_of(lines.begin(), lines.end(), [](const std::string& l) { return startsWith(l, "move "); });
}

}  // namespace

TEST(CecpProgram, FeaturesPingAndQuit) {
    CecpEngine engine;
    const auto features = engine.start();
    const std::vector<std::string> expected = {"feature myname=\"Velmar 3.2.1\"",
                                               "feature setboard=1",
                                               "feature analyze=1",
                                               "feature ping=1",
                                               "feature draw=0",
                                               "feature sigint=0",
                                               "feature sigterm=0",
                                               "feature colors=0",
                                               "feature smp=1",
                                               "feature variants=\"normal,fischerandom\"",
                                               "feature option=\"Clear Hash -button\"",
                                               "feature done=1"};
    // The whole list is compared, so the order matters and any added or dropped feature line
    // fails.
    EXPECT_EQ(features, expected);
    ChildProcess& p = engine.p();
    p.send("ping abc");
    EXPECT_TRUE(p.waitForLine("pong abc"));
    p.send("protover");  // no number: nothing
    p.send("ping");      // no word: nothing
    // The pong must be the first reply, which shows that the two argument-less commands were
    // ignored without output.
    EXPECT_TRUE(engine.sync().empty());
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
    const auto log = engine.folder.logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO using protocol CECP"), log.end());
    EXPECT_EQ(log.back(), "INFO End.");
}

TEST(CecpProgram, RepliesToOpponentMovesWithThinkingLines) {
    CecpEngine engine;
    engine.start();
    ChildProcess& p = engine.p();
    p.send("new");
    // One second per move. After "new" the engine plays Black, so White's move draws a reply
    // without "go".
    p.send("st 1");
    p.send("e2e4");
    std::vector<std::string> before;
    const std::string reply = awaitMove(p, &before);
    GameReferee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    EXPECT_TRUE(referee.play(reply)) << reply;
    ASSERT_FALSE(before.empty());
    // Every line that came before the move must have the thinking shape.
    for (const auto& l : before) EXPECT_TRUE(fitsShape(l, CecpThinkingShape)) << l;

    // With nopost only the move comes.
    p.send("nopost");
    p.send("sd 3");
    p.send("d2d4");
    before.clear();
    const std::string second = awaitMove(p, &before);
    EXPECT_TRUE(before.empty()) << p.transcript();
    ASSERT_TRUE(referee.play("d2d4"));
    EXPECT_TRUE(referee.play(second)) << second;
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(CecpProgram, ForceGoUndoAndTheFirstGo) {
    CecpEngine engine;
    engine.start();
    ChildProcess& p = engine.p();
    p.send("new");
    p.send("force");
    p.send("sd 2");
    // In force mode the three moves are only recorded; the sync shows that none of them drew a
    // reply.
    for (const char* m : {"e2e4", "e7e5", "g1f3"}) p.send(m);
    EXPECT_TRUE(noMoveLines(engine.sync()));
    // Undo takes back g1f3, so the referee replays only the first two moves.
    p.send("undo");
    p.send("go");  // White to move again after the undo
    GameReferee referee;
    ASSERT_TRUE(referee.play("e2e4") && referee.play("e7e5"));
    const std::string white = awaitMove(p);
    EXPECT_TRUE(referee.play(white)) << white;
    // Not in force mode after "go": the opponent's move gets a reply.
    p.send("b8c6");
    ASSERT_TRUE(referee.play("b8c6"));
    EXPECT_TRUE(referee.play(awaitMove(p)));
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(CecpProgram, IllegalMovesAreRefusedAndNothingIsSearched) {
    CecpEngine engine;
    engine.start();
    ChildProcess& p = engine.p();
    p.send("new");
    p.send("sd 2");
    // e2e5 is not legal from the start, and e2e4x has an extra character; each must be refused by
    // name.
    p.send("e2e5");
    ASSERT_TRUE(p.waitForLine("Illegal move: e2e5")) << p.transcript();
    p.send("e2e4x");
    ASSERT_TRUE(p.waitForLine("Illegal move: e2e4x")) << p.transcript();
    // Half a second of silence shows that neither refused move started a search.
    EXPECT_TRUE(noMoveLines(p.drain(500)));
    p.send("e2e4");
    GameReferee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    EXPECT_TRUE(referee.play(awaitMove(p)));
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(CecpProgram, SetboardAndPositionsWithoutALegalMove) {
    CecpEngine engine;
    engine.start();
    ChildProcess& p = engine.p();
    p.send("new");
    p.send("sd 4");
    // White mates in one with b1b8 here, and a depth-4 search must find it.
    p.send("setboard 6k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1");
    p.send("go");
    EXPECT_EQ(awaitMove(p), "b1b8");
    // Black is mated now: the engine's move ended the game.
    p.send("setboard 6k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1");
    // The mating move is now entered in force mode, and "go" asks the engine to play the mated
    // side, so no move may come within a second.
    p.send("force");
    p.send("b1b8");
    p.send("go");
    EXPECT_TRUE(noMoveLines(p.drain(1000))) << p.transcript();
    // An opponent move that mates the engine: nothing is searched or sent.
    p.send("new");
    p.send("setboard 6k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1");
    p.send("b1b8");
    EXPECT_TRUE(noMoveLines(p.drain(1000))) << p.transcript();
    // A broken FEN is not reported; "new" still sets the start position.
    p.send("setboard not a position at all");
    p.send("new");
    p.send("sd 2");
    p.send("go");
    GameReferee referee;
    EXPECT_TRUE(referee.play(awaitMove(p)));
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(CecpProgram, AnalysisReportsAndEndsWithoutAMove) {
    CecpEngine engine;
    engine.start();
    ChildProcess& p = engine.p();
    p.send("new");
    p.send("hard");  // pondering on must not make the analysis play
    p.send("force");
    p.send("e2e4");
    p.send("analyze");
    // Analysis never ends by itself, so the output is gathered for a fixed 800 ms instead of up to
    // a line.
    std::vector<std::string> lines = p.drain(800);
    ASSERT_FALSE(lines.empty()) << p.transcript();
    GameReferee afterE4;
    ASSERT_TRUE(afterE4.play("e2e4"));
    for (const auto& l : lines) {
        ASSERT_TRUE(fitsShape(l, CecpThinkingShape)) << l;
        const auto words = splitWords(l);
        // The fifth word of a thinking line is the first move of its variation, which must be
        // legal for Black after e2e4.
        if (words.size() > 4) {
            EXPECT_TRUE(afterE4.isLegal(words[4])) << l;
        }
    }
    // A move in analyze mode: the analysis goes on from the new position.
    p.send("e7e5");
    p.drain(300);
    // Undo takes back e7e5, so the game is back to the position after e2e4.
    p.send("undo");
    p.drain(300);
    p.send("exit");
    lines = engine.sync();
    EXPECT_TRUE(noMoveLines(lines)) << p.transcript();
    // The game is unchanged: after e2e4, Black to move.
    p.send("sd 2");
    p.send("go");
    EXPECT_TRUE(afterE4.play(awaitMove(p)));
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(CecpProgram, PonderHitAndPonderMiss) {
    CecpEngine engine;
    engine.start();
    ChildProcess& p = engine.p();
    p.send("new");
    p.send("hard");
    // One minute for the game with no increment; both clocks are set to 6000 centiseconds, that is
    // 60 seconds.
    p.send("level 0 1 0");
    p.send("time 6000");
    p.send("otim 6000");
    p.send("go");
    GameReferee referee;
    bool hitTried = false, missTried = false;
    // At most eight engine moves; the loop stops early once both a hit and a miss have been
    // played.
    for (int round = 0; round < 8 && !(hitTried && missTried); ++round) {
        std::vector<std::string> before;
        const std::string move = awaitMove(p, &before);
        ASSERT_TRUE(referee.play(move)) << move << "\n" << p.transcript();
        if (referee.over()) break;
        // "Hint: " follows the move at once when the engine ponders.
        auto hint = p.readLine(3000);
        std::string answer;
        // Without a hint the engine is not pondering, so a move from the referee is sent and
        // neither case is counted.
        if (!hint || !startsWith(*hint, "Hint: ")) {
            answer = referee.anotherMove("");
        } else if (!hitTried) {
            // The first hint is played as given: a ponder hit.
            answer = hint->substr(6);
            hitTried = true;
        } else {
            // A move other than the hint is asked of the referee, for a ponder miss; an empty
            // answer leaves missTried false and fails the assertion below.
            answer = referee.anotherMove(hint->substr(6));
            missTried = !answer.empty();
        }
        ASSERT_FALSE(answer.empty());
        p.drain(300);  // let the ponder search run a little
        p.send("time 6000");
        p.send("otim 6000");
        p.send(answer);
        ASSERT_TRUE(referee.play(answer));
    }
    EXPECT_TRUE(hitTried);
    EXPECT_TRUE(missTried);
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(CecpProgram, CommandsDuringPonderingEndItWithoutOutput) {
    // Each command gets a fresh engine, so one that leaves it in a bad state cannot spoil the
    // next.
    for (const char* command : {"easy", "result 1-0 {resign}", "new", "force", "undo"}) {
        CecpEngine engine;
        engine.start();
        ChildProcess& p = engine.p();
        p.send("new");
        p.send("hard");
        p.send("st 1");
        p.send("e2e4");
        awaitMove(p);
        auto hint = p.waitForPrefix("Hint: ", nullptr, 10000);
        if (!hint) continue;  // no ponder move in this line: nothing to test
        p.drain(200);
        p.send(command);
        // The command must end pondering silently: neither the lines up to the pong nor the next
        // 1.5 seconds may hold a move.
        const auto lines = engine.sync();
        EXPECT_TRUE(noMoveLines(lines)) << command << "\n" << p.transcript();
        EXPECT_TRUE(noMoveLines(p.drain(1500))) << command << "\n" << p.transcript();
        EXPECT_TRUE(exitedWith(engine.quit(), 0)) << command;
    }
}

TEST(CecpProgram, CommandsDuringTheEnginesSearchNeverHang) {
    CecpEngine engine;
    engine.start();
    ChildProcess& p = engine.p();
    // "?" moves at once.
    p.send("new");
    // A 600-second move time, so any move that comes sooner was forced by a command.
    p.send("st 600");
    p.send("go");
    p.drain(300);
    p.send("?");
    GameReferee referee;
    EXPECT_TRUE(referee.play(awaitMove(p, nullptr, 20000)));
    // Game changes while it thinks: the search is ended, its move dropped.
    for (const char* command : {"force", "new", "undo", "setboard 8/8/8/8/8/8/k7/7K w - - 0 1", "level 40 5 0",
                                "st 2", "sd 3", "analyze", "go"}) {
        p.send("new");
        p.send("st 600");
        p.send("go");
        p.drain(200);
        const auto started = Clock::now();
        p.send(command);
        auto lines = engine.sync();
        // The pong must come within 30 seconds, far below the move time, so the command cannot
        // have waited for the search to end.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count(), 30) << command;
        EXPECT_TRUE(noMoveLines(lines)) << command << "\n" << p.transcript();
        // Analyze and go leave the engine busy, so they are ended before the next round: the
        // analysis by "exit", the new search by "?" and its move.
        if (std::string(command) == "analyze") p.send("exit");
        if (std::string(command) == "go") p.send("?"), awaitMove(p, nullptr, 20000);
        engine.sync();
    }
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(CecpProgram, ClearHashOptionAndClocks) {
    CecpEngine engine;
    engine.start();
    ChildProcess& p = engine.p();
    p.send("new");
    p.send("option Clear Hash");
    p.send("option Hash 64");
    // 40 moves in 30 seconds with a half-second increment, and 30 seconds left on each clock.
    p.send("level 40 0:30 0.5");
    p.send("time 3000");
    p.send("otim 3000");
    p.send("e2e4");
    const auto started = Clock::now();
    GameReferee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    EXPECT_TRUE(referee.play(awaitMove(p)));
    // 30 seconds for 40 moves: far less than the whole clock per move.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count(), 25);
    // Absurd clock values are taken without harm.
    p.send("level 99999999 99999999:99999999 99999999999.9");
    p.send("time 2147483647");
    p.send("otim -2147483648");
    p.send("sd 2");
    p.send("d2d4");
    ASSERT_TRUE(referee.play("d2d4"));
    EXPECT_TRUE(referee.play(awaitMove(p)));
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

namespace {

// One engine process for one side of a CECP game.
struct CecpPlayer {
    CecpEngine engine;
    // The handshake first, then the new game, the ponder mode, the time control and thinking
    // output, as playCecpGame expects of both players.
    void setUp(bool ponder, const std::string& level) {
        engine.start();
        ChildProcess& p = engine.p();
        p.send("new");
        p.send(ponder ? "hard" : "easy");
        p.send(level);
        p.send("post");
    }
};

}  // namespace

TEST(CecpProgram, PlaysAWholeGameAgainstItself) {
    CecpPlayer white, black;
    white.setUp(false, "level 0 0:10 0.1");
    black.setUp(true, "level 0 0:10 0.1");  // Black ponders
    // playCecpGame starts White with "go" and tells Black the first move later, so Black must sit
    // in force mode until then.
    black.engine.p().send("force");
    // Ten-second clocks with 100 ms added per move and at most 300 plies; a game that reaches the
    // ply limit still counts as finished.
    const CecpGameResult result = playCecpGame(white.engine.p(), black.engine.p(), 10000, 100, 300);
    EXPECT_TRUE(result.finished) << result.failure;
    EXPECT_GT(result.plies, 0);
    EXPECT_TRUE(exitedWith(white.engine.quit(), 0));
    EXPECT_TRUE(exitedWith(black.engine.quit(), 0));
}

// Four YBWC threads from the configuration file (CECP has no thread
// command): a whole game with pondering, then an analysis ended by "exit".
TEST(CecpProgram, PlaysAWholeGameWithFourYbwcThreads) {
    CecpPlayer white, black;
    for (CecpPlayer* player : {&white, &black})
        player->engine.folder.write("velmar.ini", "MaxThreads = 4\nSMPMode = ybwc\nLogLevel = 7\n");
    white.setUp(false, "level 0 0:10 0.1");
    black.setUp(true, "level 0 0:10 0.1");  // Black ponders
    black.engine.p().send("force");
    const CecpGameResult result = playCecpGame(white.engine.p(), black.engine.p(), 10000, 100, 160);
    EXPECT_TRUE(result.finished) << result.failure;
    EXPECT_GT(result.plies, 0);

    ChildProcess& p = white.engine.p();
    // White leaves the game through force and new, then analyzes the start position for 1.5
    // seconds.
    p.send("force");
    p.send("new");
    p.send("analyze");
    std::vector<std::string> lines = p.drain(1500);
    p.send("exit");
    // The lines that arrive between the drain and the pong are added, so no move after "analyze"
    // goes unseen.
    for (const auto& l : white.engine.sync()) lines.push_back(l);
    EXPECT_TRUE(noMoveLines(lines)) << p.transcript();
    EXPECT_TRUE(exitedWith(white.engine.quit(), 0));
    EXPECT_TRUE(exitedWith(black.engine.quit(), 0));
    const auto log = white.engine.folder.logLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO Using 4 threads"), log.end());
}
