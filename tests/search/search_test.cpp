/*
 * Exercises the whole search, and single nodes of it, on one search thread. SearchTest starts a
 * search, waits for it, and reads the scores, lines and best move that RecordingListener recorded.
 * Its run helper expects exactly one finished answer per search. NodeSearchTest instead builds a
 * ChessSearch on thread 0 by hand with its own stack and calls searchPV at a chosen ply and depth.
 * This checks draws, mate scores, pruning and the deepest ply without the iterative loop around
 * them.
 */
#include "search/search.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "search/engine.h"
#include "search/legal_line.h"
#include "search/recording_listener.h"

namespace Velmar {
namespace {

using VelmarTest::playsLegally;

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<ChessEngine>();
        engine->init(16);  // one search thread
        engine->addListener(&listener);
    }

    // An empty FEN keeps the engine's current position.
    RecordingListener::Finished searchToDepth(const std::string& fen, int depth) {
        if (!fen.empty()) {
            EXPECT_TRUE(engine->setPosition(fen)) << fen;
        }
        engine->limits.mode = SearchModeDepth;
        engine->limits.depth = depth;
        return run();
    }
    // Clears earlier records first. If no answer arrives, it returns a default record with depth
    // -1 instead of reading an empty vector.
    RecordingListener::Finished run() {
        listener.infos.clear();
        listener.finished.clear();
        engine->startSearch(false);
        engine->threadPool.waitForSearchFinished();
        EXPECT_EQ(listener.finished.size(), 1u);
        return listener.finished.empty() ? RecordingListener::Finished{} : listener.finished.back();
    }


    RecordingListener listener;  // outlives the engine and its threads
    std::unique_ptr<ChessEngine> engine;
};

// A mate in n takes 2n - 1 plies, and depth 2n + 2 leaves a margin. The score is MateScore minus
// those plies, so a mate in 2 scores MateScore - 3 with a three-move line.
TEST_F(SearchTest, FindsMatesWithTheMateScore) {
    struct Case { const char* fen; int mateIn; };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1},          // back rank
        {"8/7k/1R6/8/8/8/8/R3K3 w - - 0 1", 2},            // rook ladder
        {"8/8/7k/1R6/8/8/8/R3K3 w - - 0 1", 3},
        {"8/8/8/7k/1R6/8/8/R3K3 w - - 0 1", 4},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1},      // Black mates too
    };
    for (const Case& c : cases) {
        const auto result = searchToDepth(c.fen, 2 * c.mateIn + 2);
        ASSERT_FALSE(listener.infos.empty()) << c.fen;
        const auto& info = listener.infos.back();
        EXPECT_EQ(info.score, MateScore - (2 * c.mateIn - 1)) << c.fen;
        EXPECT_EQ(result.best, info.pv.front()) << c.fen;
        // The line is legal and ends in checkmate.
        ChessPosition end{};
        ASSERT_TRUE(playsLegally(engine->position, info.pv, &end)) << c.fen;
        EXPECT_EQ(int(info.pv.size()), 2 * c.mateIn - 1) << c.fen;
        EXPECT_TRUE(end.isInCheck()) << c.fen;
        EXPECT_EQ(end.countLegalMoves(), 0) << c.fen;
    }
}

TEST_F(SearchTest, BeingMatedScoresNegativeMate) {
    // Black to move is mated next move whatever it does.
    searchToDepth("7k/8/6KQ/8/8/8/8/8 b - - 0 1", 4);
    ASSERT_FALSE(listener.infos.empty());
    // Black is mated at ply 2, so the score is minus MateScore less two.
    EXPECT_EQ(listener.infos.back().score, -(MateScore - 2));
}

// The only move, the king on h1 taking the queen on g2 (squares 7 to 14), is still searched to the
// full depth 5 rather than answered at once.
TEST_F(SearchTest, SingleLegalMoveIsPlayedAndSearchedToTheLimit) {
    const auto result = searchToDepth("7k/8/8/8/8/8/6q1/7K w - - 0 1", 5);
    EXPECT_EQ(result.best, makeMove(7, 14, King, Queen));
    EXPECT_EQ(result.depth, 5);
}

// Stalemate and checkmate both give the empty move at depth 0, without any info line.
TEST_F(SearchTest, NoLegalMoveAnswersTheEmptyMove) {
    for (const char* fen : {"k7/8/1Q6/8/8/8/8/7K b - - 0 1", "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"}) {
        const auto result = searchToDepth(fen, 4);
        EXPECT_EQ(result.best, NoMove) << fen;
        EXPECT_EQ(result.depth, 0) << fen;
        EXPECT_TRUE(listener.infos.empty());
    }
}

TEST_F(SearchTest, StalemateLineScoresTheDrawScore) {
    // Every queen move but the stalemating ones wins; with a draw score that
    // is bad for the root side the search avoids stalemate.
    engine->evalParams.drawScore = 0;
    const auto result = searchToDepth("k7/8/2K5/8/8/8/8/1Q6 w - - 0 1", 4);
    ChessPosition after{};
    ASSERT_TRUE(playsLegally(engine->position, {result.best}, &after));
    // The best move must not leave Black out of check with no legal move.
    EXPECT_FALSE(!after.isInCheck() && after.countLegalMoves() == 0) << "stalemated";
    // A score above MateThreshold means the search found a mate instead.
    EXPECT_GT(listener.infos.back().score, MateThreshold);
}

TEST_F(SearchTest, DepthLimitedSearchIsDeterministic) {
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
    const auto first = searchToDepth(fen, 6);
    const auto firstInfos = listener.infos;
    // Cleared so the second search does not start from the first one's entries; equal node counts
    // then show the same tree was searched.
    engine->hashTable.clear();
    const auto second = searchToDepth(fen, 6);
    ASSERT_EQ(firstInfos.size(), listener.infos.size());
    EXPECT_EQ(first.best, second.best);
    EXPECT_EQ(first.ponder, second.ponder);
    EXPECT_EQ(first.depth, 6);
    EXPECT_EQ(first.depth, second.depth);
    EXPECT_EQ(first.nodes, second.nodes);
    EXPECT_EQ(firstInfos.back().score, listener.infos.back().score);
    EXPECT_EQ(firstInfos.back().pv, listener.infos.back().pv);
}

// Every info line at every depth must play legally from the root. The final answer is the first
// move of the last line, and the ponder move is its second.
TEST_F(SearchTest, EveryReportedLineIsLegalFromTheRoot) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    };
    for (const char* fen : fens) {
        const auto result = searchToDepth(fen, 7);
        ASSERT_FALSE(listener.infos.empty()) << fen;
        for (const auto& info : listener.infos) {
            EXPECT_FALSE(info.pv.empty());
            EXPECT_TRUE(playsLegally(engine->position, info.pv)) << fen << " depth " << info.depth;
        }
        EXPECT_EQ(result.best, listener.infos.back().pv.front());
        if (listener.infos.back().pv.size() >= 2) {
            EXPECT_EQ(result.ponder, listener.infos.back().pv[1]);
        }
    }
}

// Expects three lines at depth 4, indexed 1 to 3, ordered by score, with neighbouring lines
// starting with different moves.
TEST_F(SearchTest, MultiPVReportsOneLinePerMoveWithoutRepeatingBestMoves) {
    engine->multiPV = 3;
    searchToDepth("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 4);
    std::vector<RecordingListener::Info> last;
    for (const auto& info : listener.infos)
        if (info.depth == 4) last.push_back(info);
    ASSERT_EQ(last.size(), 3u);
    EXPECT_EQ(last[0].index, 1);
    EXPECT_EQ(last[2].index, 3);
    EXPECT_NE(last[0].pv[0], last[1].pv[0]);
    EXPECT_NE(last[1].pv[0], last[2].pv[0]);
    EXPECT_GE(last[0].score, last[1].score);
    EXPECT_GE(last[1].score, last[2].score);
}

// A node limit of 0 and a move time of 0 must each still yield a legal answer.
TEST_F(SearchTest, StoppedBeforeTheFirstIterationStillAnswersALegalMove) {
    struct Limit { int mode; uint64_t nodes; int64_t moveTime; };
    for (const Limit& limit : {Limit{SearchModeNodes, 0, 0}, Limit{SearchModeMoveTime, 0, 0}}) {
        engine->setPosition("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        engine->limits.mode = limit.mode;
        engine->limits.nodes = limit.nodes;
        engine->limits.moveTime = limit.moveTime;
        const auto result = run();
        EXPECT_NE(result.best, NoMove);
        EXPECT_TRUE(playsLegally(engine->position, {result.best}));
    }
}

// The root entry of the table after a search stopped in iteration d + 1 is
// never an exact result of that unfinished iteration.
TEST_F(SearchTest, InterruptedRootIterationIsNotStoredAsExact) {
    const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
    searchToDepth(fen, 7);
    // Holds the node count reported at the end of each depth from 0 to 7 of the full search.
    std::vector<uint64_t> nodesAtDepth(8, 0);
    for (const auto& info : listener.infos) nodesAtDepth[size_t(info.depth)] = info.nodes;

    for (int d = 3; d < 7; ++d) {
        engine->hashTable.clear();
        engine->limits.mode = SearchModeNodes;
        // Set halfway between the node counts of depths d and d + 1, so the search stops inside
        // iteration d + 1; for d = 3 it lies between the depth-3 and depth-4 counts.
        engine->limits.nodes = (nodesAtDepth[size_t(d)] + nodesAtDepth[size_t(d + 1)]) / 2;
        run();
        const uint64_t key = engine->position.key;
        // The root key selects a bucket of four entries.
        const ChessHashEntry* bucket = engine->hashTable.entries + (key & engine->hashTable.indexMask);
        for (int i = 0; i < 4; ++i) {
            // An entry belongs to this key when its check word XOR its data gives the key back.
            if ((bucket[i].check ^ bucket[i].data) != key) continue;
            // Depth sits in the low byte and the bound in bits 56 and 57; the test compares the
            // depth against 2 * (d + 1) for iteration d + 1.
            const int depth = int(bucket[i].data & 0xFF);
            const int bound = int((bucket[i].data >> 56) & 3);
            EXPECT_FALSE(bound == BoundExact && depth == 2 * (d + 1)) << "iteration " << d + 1;
        }
    }
}

TEST_F(SearchTest, LongReversibleGameLeavesRoomForTheSearchPath) {
    engine->setStartPosition();
    // 320 reversible knight plies plus five more make a game record of 325 plies before the search
    // adds its own path, and a move must still come back.
    for (int i = 0; i < 80; ++i) ASSERT_TRUE(engine->playMoves("g1f3 g8f6 f3g1 f6g8"));
    ASSERT_TRUE(engine->playMoves("b1c3 b8c6 c3b1 c6b8 b1c3"));
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 8;
    const auto result = run();
    EXPECT_NE(result.best, NoMove);
}

// Node-level rules, on a search context built by hand on the idle thread 0.
class NodeSearchTest : public SearchTest {
protected:
    // Each test gets a fresh search stack.
    void SetUp() override {
        SearchTest::SetUp();
        stack = std::make_unique<ChessSearchStack>();
        engine->limits.mode = SearchModeDepth;
    }
    int searchAt(const char* fen, int ply, int depth, int alpha = -InfiniteScore, int beta = InfiniteScore) {
        EXPECT_TRUE(engine->setPosition(fen)) << fen;
        return searchHere(ply, depth, alpha, beta);
    }
    // Copies the game's key history into the stack so that repetitions count, and gives the parent
    // ply a real move (e2e4's squares) rather than an empty one.
    int searchHere(int ply, int depth, int alpha = -InfiniteScore, int beta = InfiniteScore) {
        stack->keyHistory = engine->keyHistory;
        stack->plies[ply - 1].move = makeMove(12, 28, Pawn);
        ChessSearch search(engine.get(), engine->threadPool.threads[0].get(), stack.get(), false);
        // The in-check flag is taken from the search's own position.
        return search.searchPV(alpha, beta, depth, ply, search.position.isInCheck());
    }
    std::unique_ptr<ChessSearchStack> stack;
};

// The stalemate returns the draw score of 25 when White is the root side and -25 when Black is.
TEST_F(NodeSearchTest, DrawScoreIsSeenFromTheRootSide) {
    engine->evalParams.drawScore = 25;
    engine->rootSide = White;
    const char* stalemate = "k7/8/1Q6/8/8/8/8/7K b - - 0 1";
    EXPECT_EQ(searchAt(stalemate, 1, 6), 25);
    engine->rootSide = Black;
    EXPECT_EQ(searchAt(stalemate, 1, 6), -25);
}

// Mated at ply 3 scores 3 - MateScore, both at depth 6 and at depth 1.
TEST_F(NodeSearchTest, MatedNodeScoresByPly) {
    const char* mated = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
    EXPECT_EQ(searchAt(mated, 3, 6), 3 - MateScore);
    EXPECT_EQ(searchAt(mated, 3, 1), 3 - MateScore);  // quiescence sees it too
}

TEST_F(NodeSearchTest, FiftyMoveRuleDrawsUnlessMated) {
    engine->evalParams.drawScore = 0;
    // At a halfmove clock of 100 a mated side still scores mate, 1 - MateScore at ply 1; otherwise
    // the node is a draw.
    EXPECT_EQ(searchAt("R5k1/5ppp/8/8/8/8/8/6K1 b - - 100 80", 1, 6), 1 - MateScore);
    EXPECT_EQ(searchAt("6k1/5ppp/8/8/8/8/8/Q5K1 b - - 100 80", 1, 6), 0);
    // One ply before the limit the losing side walks into the draw, and a
    // mate given on the hundredth ply still counts.
    EXPECT_EQ(searchAt("6k1/5ppp/8/8/8/8/8/Q5K1 b - - 99 80", 1, 6), 0);
    // The rook reaching the back rank at ply 1 mates on ply 2, worth MateScore - 2.
    EXPECT_EQ(searchAt("6k1/5ppp/8/8/8/8/8/R5K1 w - - 99 80", 1, 6), MateScore - 2);
}

// After the knights go out and back, the start position has occurred before, so the node scores
// the draw.
TEST_F(NodeSearchTest, RepetitionIsADraw) {
    engine->evalParams.drawScore = 0;
    engine->setStartPosition();
    ASSERT_TRUE(engine->playMoves("g1f3 g8f6 f3g1 f6g8"));
    EXPECT_EQ(searchHere(1, 6), 0);
    // The same position without the game record is not a draw.
    ASSERT_TRUE(engine->setPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 4 3"));
    EXPECT_NE(searchHere(1, 6), 0);
}

TEST_F(NodeSearchTest, InsufficientMaterialIsADraw) {
    engine->evalParams.drawScore = 0;
    // King and knight against king is a draw; king and rook against king is not.
    EXPECT_EQ(searchAt("8/8/4k3/8/8/3NK3/8/8 w - - 0 1", 1, 6), 0);
    EXPECT_NE(searchAt("8/8/4k3/8/8/3RK3/8/8 w - - 0 1", 1, 6), 0);
}

// At ply 5 the best possible score is a mate on ply 6, worth MateScore - 6, which is already below
// alpha = MateScore - 3, so alpha comes back.
TEST_F(NodeSearchTest, MateDistancePruningReturnsAlpha) {
    EXPECT_EQ(searchAt("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5, 8, MateScore - 3,
                       MateScore - 2),
              MateScore - 3);
}

TEST_F(NodeSearchTest, DeepestPlyReturnsWithoutSearching) {
    const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    ASSERT_TRUE(engine->setPosition(fen));
    // The static evaluation over the full window, which ply 127 must return without searching.
    const int eval = engine->evalParams.evaluate(engine->position, &engine->threadPool.threads[0]->pawnHashTable,
                                                 -InfiniteScore, InfiniteScore);
    EXPECT_EQ(searchAt(fen, 127, 6), eval);
    engine->evalParams.drawScore = 0;
    EXPECT_EQ(searchAt(fen, 127, 1), 0);  // quiescence answers a draw there
}

}  // namespace
}  // namespace Velmar
