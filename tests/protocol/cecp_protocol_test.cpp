// ChessProtocolCECP in the process: time controls, clocks and reply lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "protocol/captured_output.h"
#include "protocol/cecp.h"

using namespace Velmar;
using VelmarTest::CapturedModule;

namespace {

// Each test gets a fresh module whose lines are captured, with a CECP protocol object built, set
// as the module's protocol and started before the body runs; the tests reach it both as `cecp` and
// through the module.
struct CecpFixture : public ::testing::Test {
    CapturedModule m;
    ChessModule& module = *m.module;
    ChessEngine& engine = module.engine;
    ChessProtocolCECP* cecp = nullptr;

    void SetUp() override {
        // Replaces the preset hash size of 32 with 1 before the protocol object is built and
        // started.
        module.hashSize = 1;
        cecp = new ChessProtocolCECP(&engine, &module);
        module.protocol = cecp;
        module.protocolType = ProtocolCECP;
        // start() sets movesToGo and movesPerSession to 30 and turns `post` on without sending any
        // line (see StartSetsThirtyMovesPerControl).
        cecp->start();
        // Hooks the module to the engine's events; TearDown removes it again.
        engine.addListener(&module);
    }
    void TearDown() override {
        // Stops any search still running, such as a ponder search left by a test, before the
        // listener is removed and the search threads are destroyed.
        module.stopAllSearches();
        engine.removeListener(&module);
        engine.threadPool.destroyThreads();
    }
    // Feeds one line as a stream of words; the result is what processCommand returns, false for
    // "quit" and true for the other commands these tests check.
    bool command(const std::string& line) {
        std::istringstream words(line);
        return cecp->processCommand(words);
    }
    // Waits for a search started by a command to end by itself.
    void awaitSearch() { engine.threadPool.waitForSearchFinished(); }
};

}  // namespace

TEST_F(CecpFixture, StartSetsThirtyMovesPerControl) {
    EXPECT_EQ(module.movesToGo, 30);
    EXPECT_EQ(module.movesPerSession, 30);
    EXPECT_TRUE(cecp->post);
    EXPECT_TRUE(m.lines.take().empty());  // nothing is sent at start
}

TEST_F(CecpFixture, LevelStAndSd) {
    // Five minutes become 300000 ms, and the 40 moves go to both the module and the engine limits
    // with clock mode.
    command("level 40 5 0");
    EXPECT_EQ(module.movesToGo, 40);
    EXPECT_EQ(module.movesPerSession, 40);
    EXPECT_EQ(engine.limits.timeLeft[White], 300000);
    EXPECT_EQ(engine.limits.mode, SearchModeClock);
    EXPECT_EQ(engine.limits.movesToGo, 40);
    EXPECT_EQ(engine.limits.increment[White], 0);
    // An MPS of 0 means no move count; 2 minutes give 120000 ms and the 12 s increment 12000 ms
    // for both sides.
    command("level 0 2 12");
    EXPECT_EQ(module.movesPerSession, 0);
    EXPECT_EQ(engine.limits.timeLeft[White], 120000);
    EXPECT_EQ(engine.limits.increment[White], 12000);
    EXPECT_EQ(engine.limits.increment[Black], 12000);
    // "0:30" is read as minutes:seconds (30000 ms) and "0.5" as half a second (500 ms).
    command("level 40 0:30 0.5");
    EXPECT_EQ(engine.limits.timeLeft[White], 30000);
    EXPECT_EQ(engine.limits.increment[Black], 500);
    // A malformed increment gives 0 while the rest of the level is still taken.
    command("level 40 5 1.2.3");
    EXPECT_EQ(engine.limits.increment[White], 0);
    command("level");  // no MPS: no effect
    EXPECT_EQ(module.movesPerSession, 40);
    command("st 10");
    EXPECT_EQ(engine.limits.mode, SearchModeMoveTime);
    EXPECT_EQ(engine.limits.moveTime, 10000);
    // Seconds become milliseconds in 64 bits, so the largest int does not overflow.
    command("st 2147483647");
    EXPECT_EQ(engine.limits.moveTime, int64_t(2147483647) * 1000);
    // A negative move time gives 0.
    command("st -4");
    EXPECT_EQ(engine.limits.moveTime, 0);
    // sd clamps its depth into 1..127: 0 gives 1 and 200 gives 127.
    command("sd 0");
    EXPECT_EQ(engine.limits.mode, SearchModeDepth);
    EXPECT_EQ(engine.limits.depth, 1);
    command("sd 200");
    EXPECT_EQ(engine.limits.depth, 127);
}

// "time" holds the engine's own clock and "otim" the opponent's, both in centiseconds; they are
// only stored until a search starts.
TEST_F(CecpFixture, ClocksApplyToTheSideToMoveWhenTheSearchStarts) {
    command("new");
    command("force");
    command("e2e4");
    command("sd 1");
    command("time 30000");
    command("otim 29000");
    EXPECT_EQ(engine.limits.timeLeft[Black], 300000);  // not yet applied
    command("go");                                       // the engine plays Black
    awaitSearch();
    // After e2e4 the engine plays Black, so Black gets 30000 cs = 300000 ms from "time" and White
    // 29000 cs = 290000 ms from "otim".
    EXPECT_EQ(engine.limits.timeLeft[Black], 300000);
    EXPECT_EQ(engine.limits.timeLeft[White], 290000);
}

// Ten half-moves are entered in force mode before the first go.
TEST_F(CecpFixture, FirstGoCountsTheMovesPlayedBefore) {
    command("new");
    command("force");
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"})
        command(move);
    command("sd 1");
    command("go");
    awaitSearch();
    // Ten words are five moves each, so 30 - 5 = 25 moves remain for the search.
    EXPECT_EQ(engine.limits.movesToGo, 25);
    EXPECT_EQ(module.movesToGo, 24);  // the engine's move counts down
}

// Thinking lines read depth, score, time in centiseconds, nodes and moves: 1234 ms prints as 123,
// and nodes 5000 go in the fourth field.
TEST_F(CecpFixture, ThinkingLinesFollowPost) {
    const ChessMove pv[2] = {makeMove(12, 28, Pawn), makeMove(52, 36, Pawn)};
    cecp->sendSearchInfo(0, 7, -31, pv, 2, 5000, 1234, 9, BoundUpper, 0);
    // A line with an empty move list still ends in the separating space.
    cecp->sendSearchInfo(2, 7, 12, pv, 0, 5000, 9, 9, BoundExact, 0);
    command("nopost");
    // After nopost, search info, hash fill, depth and current move send nothing, but a message
    // such as the illegal-move notice still goes out.
    cecp->sendSearchInfo(0, 8, 0, pv, 2, 6000, 2000, 9, BoundExact, 0);
    cecp->sendHashFull(100);
    cecp->sendSearchDepth(3);
    cecp->sendCurrentMove(pv[0], 1);
    cecp->sendMessage("Illegal move: e2e5");
    EXPECT_EQ(m.lines.take(), (std::vector<std::string>{"7 -31 123 5000 e2e4 e7e5", "7 12 0 5000 ", "Illegal move: e2e5"}));
}

TEST_F(CecpFixture, ProtoverPingAndQuit) {
    // "protover 2" answers with the twelve feature lines that end with done=1.
    command("protover 2");
    auto lines = m.lines.take();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.back(), "feature done=1");
    // A version that is not a number gives no reply; "ping" echoes its argument as text, even when
    // it is not a number.
    command("protover x");
    command("ping 7");
    command("ping abc");
    EXPECT_EQ(m.lines.take(), (std::vector<std::string>{"pong 7", "pong abc"}));
    EXPECT_TRUE(command("accepted setboard"));  // unknown words are ignored
    EXPECT_FALSE(command("quit"));
}

TEST_F(CecpFixture, NoMoveLineWithoutALegalMove) {
    // Black to move is mated (queen g7 guarded by the king on g6), so the search has no move to
    // report.
    command("setboard 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    command("sd 3");
    command("go");
    awaitSearch();
    EXPECT_TRUE(m.lines.take().empty());
}

namespace {

// Squares are numbered rank * 8 + file, a1 = 0 to h8 = 63.
constexpr int B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7, A8 = 56, B8 = 57, C8 = 58, D8 = 59, E8 = 60,
              F8 = 61, G8 = 62, H8 = 63, A1 = 0;

// A castling is encoded as the king taking its own rook, plus the castle flag.
ChessMove castling(int king, int rook) { return makeMove(king, rook, King) | MoveCastleFlag; }

}  // namespace

// With the king on g1 and the rook on h1, O-O leaves the king on g1 and moves the rook to f1;
// Black's long castling from g8 with the a8 rook ends with the king on c8 and the rook on d8.
TEST_F(CecpFixture, FischerandomCastlingWordsAsOpponentMoves) {
    // Both kings on their king-side castling squares, queen-side rooks in
    // the corners: what the GUI sends, with undo and refusals in between.
    command("new");
    command("variant fischerandom");
    command("force");
    command("setboard r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1");
    command("O-O");
    EXPECT_EQ(engine.gameMoves.back(), castling(G1, H1));
    EXPECT_EQ(engine.position.board[F1], Rook);
    EXPECT_EQ(engine.position.kingSquare[White], G1);
    command("0-0-0");
    EXPECT_EQ(engine.gameMoves.back(), castling(G8, A8));
    EXPECT_EQ(engine.position.kingSquare[Black], C8);
    EXPECT_EQ(engine.position.board[D8], Rook);
    command("undo");
    command("undo");
    EXPECT_TRUE(engine.gameMoves.empty());
    EXPECT_EQ(engine.position.board[H1], Rook);
    // A side that has castled cannot castle again: refused, nothing played.
    command("O-O");
    command("0-0");
    command("e2e3");
    command("O-O-O");
    EXPECT_EQ(m.lines.take(), std::vector<std::string>{"Illegal move: O-O-O"});
    EXPECT_EQ(engine.gameMoves.size(), 3u);
    EXPECT_EQ(engine.gameMoves[1], castling(G8, H8));
    // The same castling in king-takes-rook text, and a plain king step.
    command("setboard 3k4/8/8/8/8/8/8/2RK3R w Q - 0 1");
    command("d1c1");
    EXPECT_EQ(engine.gameMoves.back(), castling(D1, C1));
    command("setboard 5k1r/8/8/8/8/8/8/5K1R w Kk - 0 1");
    // The king on f1 does not reach the h1 rook, so f1g1 is an ordinary king step and the rook
    // stays on h1.
    command("f1g1");
    EXPECT_EQ(engine.gameMoves.back(), makeMove(F1, G1, King));
    EXPECT_EQ(engine.position.board[H1], Rook);
    EXPECT_TRUE(m.lines.take().empty());
}

TEST_F(CecpFixture, CastlingWordInAnalysis) {
    command("setboard r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1");
    command("analyze");
    // A castling word is accepted in analysis too, and the move stays played after "exit".
    command("O-O");
    EXPECT_EQ(engine.gameMoves.back(), castling(G1, H1));
    command("exit");
    EXPECT_EQ(engine.position.sideToMove, Black);
}

// For each variant and position, both the thinking line and the best-move line must write the
// castling in the same text, and sendBestMove must also play the move into the game.
TEST_F(CecpFixture, EngineCastlingInMoveHintAndThinkingLines) {
    const std::string standard = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    struct Case {
        const char* variant;
        std::string fen;
        ChessMove move;
        std::string text;
    } cases[] = {
        // Normal chess keeps the standard text.
        {"", standard, castling(E1, H1), "e1g1"},
        {"normal", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1", castling(E8, A8), "e8c8"},
        // In a fischerandom game every castling is O-O / O-O-O.
        {"fischerandom", standard, castling(E1, H1), "O-O"},
        {"fischerandom", "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1", castling(G1, H1), "O-O"},
        {"fischerandom", "r1k4r/pppppppp/8/8/8/8/PPPPPPPP/R1K4R w KQkq - 0 1", castling(C1, A1), "O-O-O"},
        {"fischerandom", "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R b KQkq - 0 1", castling(B8, A8), "O-O-O"},
        {"fischerandom", "r4k1r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R b KQkq - 0 1", castling(F8, H8), "O-O"},
        {"fischerandom", "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1", castling(E1, G1), "O-O"},
        // "new" ends the variant; a castling that could be misread is still
        // written as O-O.
        {"", "r5kr/pppppppp/8/8/8/8/PPPPPPPP/R5KR w KQkq - 0 1", castling(G1, H1), "O-O"},
        {"", "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1", castling(E1, G1), "O-O"},
    };
    for (const auto& c : cases) {
        // "new" is sent first so that no variant carries over from the previous case.
        command("new");
        if (*c.variant) command(std::string("variant ") + c.variant);
        command("setboard " + c.fen);
        // Drops any lines the setup commands produced, so only the two lines under test remain.
        m.lines.take();
        cecp->sendSearchInfo(0, 3, 10, &c.move, 1, 100, 10, 3, BoundExact, 0);
        cecp->sendBestMove(c.move, NoMove, 3, 3, 100, 10);
        // The thinking line reads depth 3, score 10, 10 ms = 1 cs and 100 nodes, followed by the
        // move text.
        EXPECT_EQ(m.lines.take(), (std::vector<std::string>{"3 10 1 100 " + c.text, "move " + c.text})) << c.fen;
        EXPECT_EQ(engine.gameMoves.back(), c.move) << c.fen;
    }
}

TEST_F(CecpFixture, PonderingOnACastlingHitsOnlyOnThatCastling) {
    // The engine (Black) moves, expects White's O-O from f1 and ponders.
    const std::string fen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4K1R b KQkq - 0 1";
    // Square 48 is a7 and 40 is a6.
    const ChessMove blackMove = makeMove(48, 40, Pawn);  // a7a6
    for (const char* answer : {"O-O", "f1h1", "f1g1"}) {
        SCOPED_TRACE(answer);
        command("new");
        command("variant fischerandom");
        command("sd 2");
        // "hard" turns pondering on; "easy" below turns it off and ends the ponder search.
        command("hard");
        command("setboard " + fen);
        m.lines.take();
        // The ponder move is sent as the hint, written O-O because the game is fischerandom.
        cecp->sendBestMove(blackMove, castling(F1, H1), 2, 2, 100, 10);
        // Called here rather than on the search thread, the ponder search
        // may report before the move goes out.
        std::vector<std::string> sent = m.lines.take();
        // Keeps only the lines that start with "move " or "Hint: ": rfind with position 0 returns
        // 0 only on a prefix match, and npos (true) otherwise.
        sent.erase(std::remove_if(sent.begin(), sent.end(),
                                  [](const std::string& l) { return l.rfind("move ", 0) && l.rfind("Hint: ", 0); }),
                   sent.end());
        EXPECT_EQ(sent, (std::vector<std::string>{"move a7a6", "Hint: O-O"}));
        // O-O and f1h1 are the expected castling; f1g1 is a plain king step and must not be taken
        // as a ponder hit.
        command(answer);
        // The reply comes (and the engine ponders again): wait for it, then
        // end that ponder search, which takes its expected move back.
        std::vector<std::string> lines;
        // The 60 s deadline bounds the polling loop if no reply ever comes.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto moveLines = [&] {
            return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("move ", 0) == 0; });
        };
        while (moveLines() == 0 && std::chrono::steady_clock::now() < deadline) {
            for (auto& l : m.lines.take()) lines.push_back(l);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        command("easy");
        for (auto& l : m.lines.take()) lines.push_back(l);
        // Exactly one move line: the engine answers White's move once.
        EXPECT_EQ(moveLines(), 1) << ::testing::PrintToString(lines);
        // Whatever the engine's reply, the game holds White's real move.
        ASSERT_EQ(engine.gameMoves.size(), 3u);
        const ChessMove white = engine.gameMoves[1];
        if (std::string(answer) == "f1g1") {
            EXPECT_EQ(white, makeMove(F1, G1, King));
        } else {
            EXPECT_EQ(white, castling(F1, H1));
        }
    }
}
