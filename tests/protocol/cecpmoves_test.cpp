/*
 * Tests the helpers that turn CECP move words into moves and moves back into text.
 * isCecpCastlingWord checks the word's shape alone, while cecpKingMove reads castling words and
 * king moves against a position and returns a castling, a king step or NoMove. cecpPonderHit
 * decides whether the opponent's word is exactly the move the engine pondered on, so that a king
 * step to the castling square never counts as the castling. cecpMoveText and cecpMoveListText
 * write moves back, switching to O-O or O-O-O wherever the square text could be misread.
 */
#include "protocol/cecpmoves.h"

#include <gtest/gtest.h>

using namespace Velmar;

namespace {

// A FEN that does not parse fails the test, but its position is still returned so that the
// remaining cases run.
ChessPosition positionOf(const std::string& fen) {
    ChessPosition position;
    EXPECT_TRUE(position.setFEN(fen)) << fen;
    return position;
}

ChessMove castling(int king, int rook) { return makeMove(king, rook, King) | MoveCastleFlag; }
ChessMove kingStep(int from, int to, int captured = 0) { return makeMove(from, to, King, captured); }

// Squares are numbered rank * 8 + file.
constexpr int A1 = 0, B1 = 1, C1 = 2, D1 = 3, E1 = 4, F1 = 5, G1 = 6, H1 = 7;
constexpr int E2 = 12, E4 = 28, E7 = 52, E8 = 60, G8 = 62, H8 = 63, A8 = 56, B8 = 57, D8 = 59;

}  // namespace

TEST(CecpCastlingWord, LettersOrZeros) {
    // Letters and zeros may not be mixed within one word, and no check or other suffix is allowed.
    for (const char* word : {"O-O", "O-O-O", "0-0", "0-0-0"}) EXPECT_TRUE(isCecpCastlingWord(word)) << word;
    for (const char* word : {"o-o", "OO", "O-O-O-O", "O-0", "e1g1", "O-O+", ""})
        EXPECT_FALSE(isCecpCastlingWord(word)) << word;
}

// Each case reads a word in a position: a castling if the word or the king's route means one, a
// king step, or NoMove when the word is illegal or not a king move.
TEST(CecpKingMove, ReadsCastlingWordsAndKingWordsAsTheGuiMeansThem) {
    const std::string standard = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const std::string kingOnG1 = "r5kr/8/8/8/8/8/8/R5KR w KQkq - 0 1";
    const std::string kingOnF1 = "5k1r/8/8/8/8/8/8/5K1R w Kk - 0 1";
    const std::string rookOnC1 = "3k4/8/8/8/8/8/8/2RK4 w Q - 0 1";
    const std::string rooksAroundB1 = "1k6/8/8/8/8/8/8/RKR5 w KQ - 0 1";
    const std::string blackOnG8 = "r5kr/8/8/8/8/8/8/6KR b Kkq - 0 1";
    const std::string throughCheck = "4k1r1/8/8/8/8/8/8/4K2R w K - 0 1";
    struct Case {
        const std::string& fen;
        const char* word;
        ChessMove move;
    } cases[] = {
        // Standard chess: every form it always had.
        {standard, "O-O", castling(E1, H1)},
        {standard, "0-0-0", castling(E1, A1)},
        {standard, "e1g1", castling(E1, H1)},
        {standard, "e1h1", castling(E1, H1)},
        {standard, "e1c1", castling(E1, A1)},
        {standard, "e1f1", kingStep(E1, F1)},
        {standard, "e1e3", NoMove},
        {standard, "e2e4", NoMove},  // not the king's: left to the game
        // The king already on its castling square.
        {kingOnG1, "O-O", castling(G1, H1)},
        {kingOnG1, "g1h1", castling(G1, H1)},
        {kingOnG1, "g1g1", castling(G1, H1)},
        {kingOnG1, "g1f1", kingStep(G1, F1)},
        {kingOnG1, "O-O-O", castling(G1, A1)},
        {kingOnG1, "g1c1", castling(G1, A1)},
        // A step to the castling square stays a step.
        {kingOnF1, "f1g1", kingStep(F1, G1)},
        {kingOnF1, "f1h1", castling(F1, H1)},
        {kingOnF1, "0-0", castling(F1, H1)},
        {kingOnF1, "O-O-O", NoMove},
        // King takes rook on the king's destination.
        {rookOnC1, "d1c1", castling(D1, C1)},
        {rookOnC1, "O-O-O", castling(D1, C1)},
        {rookOnC1, "O-O", NoMove},
        // b1c1 takes the c1 rook (short); the long castling is blocked by it.
        {rooksAroundB1, "b1c1", castling(B1, C1)},
        {rooksAroundB1, "O-O", castling(B1, C1)},
        {rooksAroundB1, "O-O-O", NoMove},
        {blackOnG8, "O-O", castling(G8, H8)},
        {blackOnG8, "g8g8", castling(G8, H8)},
        {blackOnG8, "O-O-O", castling(G8, A8)},
        {throughCheck, "O-O", NoMove},
        {throughCheck, "e1g1", NoMove},
        {throughCheck, "e1f1", kingStep(E1, F1)},
    };
    for (const auto& c : cases) {
        const ChessPosition position = positionOf(c.fen);
        // The position and the word are printed with any failure, since several cases share one
        // position.
        EXPECT_EQ(cecpKingMove(position, c.word), c.move) << c.fen << "  " << c.word;
    }
}

// A hit needs the word to read, in the position before the move, as exactly the expected move.
TEST(CecpPonderHit, TheWordMustReadAsTheExpectedMove) {
    const ChessPosition start = positionOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const ChessPosition promotion = positionOf("8/4P3/8/8/8/8/k7/7K w - - 0 1");
    const ChessPosition standard = positionOf("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const ChessPosition kingOnF1 = positionOf("5k1r/8/8/8/8/8/8/5K1R w Kk - 0 1");
    const ChessMove e2e4 = makeMove(E2, E4, Pawn);
    const ChessMove promoteQueen = makeMove(E7, E8, Pawn, 0, Queen);
    struct Case {
        const ChessPosition& before;
        const char* word;
        ChessMove expected;
        bool hit;
    } cases[] = {
        {start, "e2e4", e2e4, true},
        {start, "e2e3", e2e4, false},
        {start, "a1a1", NoMove, false},
        {promotion, "e7e8q", promoteQueen, true},
        {promotion, "e7e8n", promoteQueen, false},
        {promotion, "e7e8", promoteQueen, false},
        {standard, "e1g1", castling(E1, H1), true},
        {standard, "e1h1", castling(E1, H1), true},
        {standard, "O-O", castling(E1, H1), true},
        {standard, "O-O-O", castling(E1, H1), false},
        {standard, "e1f1", castling(E1, H1), false},
        // The step f1g1 is not the castling, whose king also ends on g1.
        {kingOnF1, "f1g1", castling(F1, H1), false},
        {kingOnF1, "0-0", castling(F1, H1), true},
        {kingOnF1, "f1h1", castling(F1, H1), true},
        {kingOnF1, "f1g1", kingStep(F1, G1), true},
        {kingOnF1, "O-O", kingStep(F1, G1), false},
    };
    for (const auto& c : cases) EXPECT_EQ(cecpPonderHit(c.before, c.word, c.expected), c.hit) << c.word;
}

// The two flags are the chess960 and fischerandom modes: chess960 writes king-takes-rook text,
// fischerandom writes every castling as a word, and otherwise only e1/e8 with a corner rook keeps
// the standard text.
TEST(CecpMoveText, CastlingThatCouldBeMisreadIsWrittenAsOO) {
    struct Case {
        ChessMove move;
        bool chess960, fischerandom;
        const char* text;
    } cases[] = {
        // Normal chess: the standard castling keeps its text.
        {castling(E1, H1), false, false, "e1g1"},
        {castling(E1, A1), false, false, "e1c1"},
        {castling(E8, H8), false, false, "e8g8"},
        {castling(E8, A8), false, false, "e8c8"},
        // King not on e1/e8, or the rook not in its corner.
        {castling(G1, H1), false, false, "O-O"},
        {castling(C1, A1), false, false, "O-O-O"},
        {castling(B1, A1), false, false, "O-O-O"},
        {castling(F1, H1), false, false, "O-O"},
        {castling(E1, G1), false, false, "O-O"},
        {castling(E1, B1), false, false, "O-O-O"},
        {castling(B8, A8), false, false, "O-O-O"},
        {castling(D8, H8), false, false, "O-O"},
        // A fischerandom game: every castling.
        {castling(E1, H1), false, true, "O-O"},
        {castling(E8, A8), false, true, "O-O-O"},
        {castling(G1, H1), false, true, "O-O"},
        // Everything else is unchanged.
        {castling(E1, H1), true, false, "e1h1"},
        {makeMove(E2, E4, Pawn), false, true, "e2e4"},
        {makeMove(E7, E8, Pawn, 0, Queen), false, false, "e7e8q"},
        {kingStep(F1, G1), false, true, "f1g1"},
        {kingStep(E1, F1), false, true, "e1f1"},
        {NoMove, false, false, "a1a1"},
    };
    for (const auto& c : cases) EXPECT_EQ(cecpMoveText(c.move, c.chess960, c.fischerandom), c.text) << c.text;

    const ChessMove pv[3] = {makeMove(E2, E4, Pawn), castling(G8, H8), castling(E1, A1)};
    // Moves are joined by single spaces; a count of 0 gives an empty string.
    EXPECT_EQ(cecpMoveListText(pv, 3, false, false), "e2e4 O-O e1c1");
    EXPECT_EQ(cecpMoveListText(pv, 3, false, true), "e2e4 O-O O-O-O");
    EXPECT_EQ(cecpMoveListText(pv, 0, false, true), "");
}
