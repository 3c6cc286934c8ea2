// The match runner's arithmetic (score, Elo, error margin) and its board:
// the rules that end a game, move reading and the game record's notation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/match_board.h"
#include "bench/match_stats.h"

namespace {

using namespace Velmar;

TEST(MatchStats, EloOfKnownScores) {
    EXPECT_DOUBLE_EQ(eloFromScore(0.5), 0.0);
    EXPECT_NEAR(eloFromScore(0.75), 190.85, 0.01);
    EXPECT_NEAR(eloFromScore(0.25), -190.85, 0.01);
    EXPECT_NEAR(eloFromScore(0.64), 100.0, 0.2);
    EXPECT_TRUE(std::isinf(eloFromScore(1.0)) && eloFromScore(1.0) > 0);
    EXPECT_TRUE(std::isinf(eloFromScore(0.0)) && eloFromScore(0.0) < 0);
}

TEST(MatchStats, MarginFromPerGameVariance) {
    // 60 wins, 20 draws, 20 losses: score 0.7, per-game variance
    // (60*0.09 + 20*0.04 + 20*0.49) / 100 = 0.16, deviation of the mean 0.04.
    const MatchScore result{60, 20, 20};
    EXPECT_DOUBLE_EQ(result.score(), 0.7);
    const EloEstimate estimate = estimateElo(result);
    EXPECT_NEAR(estimate.elo, 147.19, 0.01);
    const double low = 0.7 - 1.959963984540054 * 0.04, high = 0.7 + 1.959963984540054 * 0.04;
    EXPECT_NEAR(estimate.margin, (eloFromScore(high) - eloFromScore(low)) / 2, 1e-9);
    EXPECT_NEAR(estimate.margin, 66.0, 0.1);

    // The margin shrinks with the square root of the games played.
    const EloEstimate more = estimateElo(MatchScore{600, 200, 200});
    EXPECT_NEAR(more.elo, estimate.elo, 1e-9);
    EXPECT_NEAR(more.margin * std::sqrt(10.0), estimate.margin, 1.5);

    // Only draws: no spread at all; a clean sweep or no games: unbounded.
    EXPECT_DOUBLE_EQ(estimateElo(MatchScore{0, 10, 0}).margin, 0.0);
    EXPECT_TRUE(std::isinf(estimateElo(MatchScore{10, 0, 0}).margin));
    EXPECT_TRUE(std::isinf(estimateElo(MatchScore{}).margin));
}

// Plays protocol moves that must all be legal.
MatchBoard boardAfter(const std::string& fen, const std::vector<std::string>& moves) {
    MatchBoard board;
    EXPECT_TRUE(board.setFEN(fen)) << fen;
    for (const auto& text : moves) {
        const ChessMove move = board.findMove(text);
        EXPECT_NE(move, NoMove) << text;
        if (move != NoMove) board.play(move);
    }
    return board;
}

TEST(MatchBoard, RulesThatEndTheGame) {
    struct Case {
        const char* fen;
        std::vector<std::string> moves;
        MatchOutcome outcome;
        const char* reason;
    };
    const Case cases[] = {
        {MatchBoard::StartFEN.c_str(), {"f2f3", "e7e5", "g2g4", "d8h4"}, MatchOutcome::BlackWins, "checkmate"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {}, MatchOutcome::Draw, "stalemate"},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 99 80", {"a1a2"}, MatchOutcome::Draw, "fifty-move rule"},
        // Mate on the hundredth quiet ply is still mate.
        {"4k3/R7/4K3/8/8/8/8/8 w - - 99 80", {"a7a8"}, MatchOutcome::WhiteWins, "checkmate"},
        {MatchBoard::StartFEN.c_str(),
         {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"},
         MatchOutcome::Draw,
         "threefold repetition"},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", {}, MatchOutcome::Draw, "insufficient material"},
        {"2b1k3/8/8/8/8/8/8/4KB2 w - - 0 1", {}, MatchOutcome::Draw, "insufficient material"},  // both light
        {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", {}, MatchOutcome::Draw, "insufficient material"},  // both dark
        {"8/8/8/8/8/8/8/K6k w - - 0 1", {}, MatchOutcome::Draw, "insufficient material"},
    };
    for (const auto& c : cases) {
        const MatchVerdict verdict = boardAfter(c.fen, c.moves).verdict();
        EXPECT_EQ(verdict.outcome, c.outcome) << c.fen;
        EXPECT_EQ(verdict.reason, c.reason) << c.fen;
    }

    // Games that go on: twofold repetition, mating material left.
    const char* const going[] = {
        "4k3/8/8/8/8/8/8/4KBB1 w - - 0 1",  // bishops of both colours
        "4k3/8/8/8/8/8/8/4KNN1 w - - 0 1",  // two knights can mate with help
        "1b2k3/8/8/8/8/8/8/4KB2 w - - 0 1",  // opposite bishops
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    };
    for (const char* fen : going) EXPECT_EQ(boardAfter(fen, {}).verdict().outcome, MatchOutcome::Undecided) << fen;
    EXPECT_EQ(boardAfter(MatchBoard::StartFEN, {"g1f3", "g8f6", "f3g1", "f6g8"}).verdict().outcome,
              MatchOutcome::Undecided);
}

TEST(MatchBoard, ReadsOnlyLegalMoves) {
    const MatchBoard start;
    for (const char* bad : {"", "e2e5", "e7e5", "e2", "e2e4x", "e1g1", "z9z9", "bestmove", "0000", "(none)"})
        EXPECT_EQ(start.findMove(bad), NoMove) << bad;
    EXPECT_EQ(start.legalMoves().size(), 20u);

    // Castling in either text; a pinned piece may not move.
    const MatchBoard castle = boardAfter("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {});
    EXPECT_NE(castle.findMove("e1g1"), NoMove);
    EXPECT_EQ(castle.findMove("e1g1"), castle.findMove("e1h1"));
    const MatchBoard pinned = boardAfter("4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", {});
    EXPECT_EQ(pinned.findMove("e2c3"), NoMove);
}

TEST(MatchBoard, StandardNotation) {
    struct Case {
        const char* fen;
        const char* move;
        const char* san;
    };
    const Case cases[] = {
        {MatchBoard::StartFEN.c_str(), "g1f3", "Nf3"},
        {MatchBoard::StartFEN.c_str(), "e2e4", "e4"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", "a1d1", "Rad1"},   // file tells them apart
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},            // rank does
        {"7k/8/8/8/2Q1Q3/8/2Q5/4K3 w - - 0 1", "c4d3", "Qc4d3"},       // both needed
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},          // en passant
        {"1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", "axb8=Q+"},
        {"6k1/5ppp/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", "Ra8#"},
    };
    for (const auto& c : cases) {
        const MatchBoard board = boardAfter(c.fen, {});
        const ChessMove move = board.findMove(c.move);
        ASSERT_NE(move, NoMove) << c.fen << " " << c.move;
        EXPECT_EQ(board.san(move), c.san) << c.fen;
    }
}

}  // namespace
