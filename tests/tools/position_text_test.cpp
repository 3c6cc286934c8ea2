// The debug commands' pictures of the game position.
#include "tools/position_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "search/engine.h"

namespace Velmar {
namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The text is split at newlines. getline yields no empty piece after a trailing newline, so a
// picture ending in "\n" gives no extra line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(BoardPicture, StartPosition) {
    ChessEngine engine;
    engine.setStartPosition();
    const std::string picture = boardPicture(engine.position);
    ASSERT_EQ(picture.back(), '\n');
    const auto lines = linesOf(picture);
    // The 19 lines are a leading blank line, nine separators, the eight ranks and the side-to-move
    // line. Rank 8 comes first, with Black's pieces in lower case.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[0], "");
    for (int i = 1; i < 18; i += 2) EXPECT_EQ(lines[i], "|---|---|---|---|---|---|---|---|");
    EXPECT_EQ(lines[2], "| r | n | b | q | k | b | n | r |");
    EXPECT_EQ(lines[4], "| p | p | p | p | p | p | p | p |");
    EXPECT_EQ(lines[6], "|   |   |   |   |   |   |   |   |");
    EXPECT_EQ(lines[14], "| P | P | P | P | P | P | P | P |");
    EXPECT_EQ(lines[16], "| R | N | B | Q | K | B | N | R |");
    EXPECT_EQ(lines[18], "White to play");
    ASSERT_TRUE(engine.playMoves("e2e4"));
    EXPECT_EQ(linesOf(boardPicture(engine.position))[18], "Black to play");
}

TEST(PositionFen, AfterMoves) {
    const struct {
        const char* moves;
        const char* fen;
    } cases[] = {
        {"", StartFen},
        {"e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
        {"e2e4 c7c5 g1f3", "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 1"},
        {"e2e4 c7c5 e4e5 d7d5", "rnbqkbnr/pp2pppp/8/2ppP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 1"},
        {"g1f3 g8f6 h1g1 h8g8 f3g5 f6g4", "rnbqkbr1/pppppppp/8/6N1/6n1/8/PPPPPPPP/RNBQKBR1 w Qq - 6 1"},
    };
    // The e.p. square is recorded after any double step, even when no capture is possible. The
    // half-move clock counts plies since the last pawn move: 1 after g1f3, and 6 after six piece
    // moves. Moving a rook off h1 or h8 drops K or k.
    for (const auto& c : cases) {
        ChessEngine engine;
        engine.setStartPosition();
        ASSERT_TRUE(engine.playMoves(c.moves)) << c.moves;
        EXPECT_EQ(positionToFEN(engine.position), c.fen) << c.moves;
    }
}

TEST(PositionFen, ReadsBackTheSamePosition) {
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 13 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
                            "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 1"}) {
        ChessPosition p{};
        ASSERT_TRUE(p.setFEN(fen));
        // Writing the position back must reproduce the exact text that was read, clocks and e.p.
        // square included.
        EXPECT_EQ(positionToFEN(p), fen);
    }
}

TEST(PositionText, HashKeyAndEval) {
    // Keys are written as 16 lowercase hex digits, padded on the left with zeros.
    EXPECT_EQ(hashKeyText(0), "0000000000000000");
    EXPECT_EQ(hashKeyText(0x0123456789abcdefull), "0123456789abcdef");
    EXPECT_EQ(hashKeyText(0xFEDCBA9876543210ull), "fedcba9876543210");
    EXPECT_EQ(hashKeyText(0x42), "0000000000000042");
    // Centipawns are shown as pawns with two decimals. The sign is kept even when the whole part
    // is zero, as -5 gives "-0.05".
    EXPECT_EQ(evalText(12), "eval = 0.12");
    EXPECT_EQ(evalText(-130), "eval = -1.30");
    EXPECT_EQ(evalText(0), "eval = 0.00");
    EXPECT_EQ(evalText(-5), "eval = -0.05");
    EXPECT_EQ(evalText(31999), "eval = 319.99");
}

}  // namespace
}  // namespace Velmar
