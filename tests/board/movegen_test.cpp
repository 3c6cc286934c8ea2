/*
 * Tests ChessPosition's move generators through the text of their output: the order moves come out
 * in, which moves generateAll, generateQuiets, generateCapturesAndQueenPromotions and
 * generateEvasions each yield, and how castling and en passant are treated. countLegalMoves is
 * checked on fixed positions, including mate and stalemate. Two helpers turn a ChessMoveList into
 * moveToString texts, either as a vector or as a membership test. Several tests memcmp the
 * position afterwards to show that generating and counting change no byte of it, and the last
 * shows that a list near MaxMoves is filled only to its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "board/position.h"
#include "board_test_util.h"

using namespace Velmar;
using VelmarTest::positionFrom;

namespace {

// from lets a caller skip entries already in the list; the tests here use the default 0.
std::vector<std::string> texts(const ChessMoveList& list, int from = 0) {
    std::vector<std::string> out;
    for (int i = from; i < list.end; ++i) out.push_back(moveToString(list.moves[i].move));
    return out;
}

bool contains(const ChessMoveList& list, const std::string& text) {
    for (int i = 0; i < list.end; ++i)
        if (moveToString(list.moves[i].move) == text) return true;
    return false;
}

}  // namespace

TEST(MoveGeneration, StartPositionOrder) {
    ChessPosition p = positionFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ChessMoveList list;
    // The return value is the number of moves appended.
    EXPECT_EQ(p.generateAll(list), 20);
    const std::vector<std::string> expected = {
        "Nb1-a3", "Nb1-c3", "Ng1-f3", "Ng1-h3", "a2-a3", "b2-b3", "c2-c3", "d2-d3", "e2-e3", "f2-f3",
        "g2-g3",  "h2-h3",  "a2-a4",  "b2-b4",  "c2-c4", "d2-d4", "e2-e4", "f2-f4", "g2-g4", "h2-h4"};
    // Knight moves come first by origin then target, then every single push by destination, then
    // every double push.
    EXPECT_EQ(texts(list), expected);

    // Black mirrors it: pawn sets still by increasing destination.
    ChessPosition b = positionFrom("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
    ChessMoveList blackList;
    b.generateAll(blackList);
    // Four knight moves put a7-a6 at index 4, and four plus eight single pushes put a7-a5 at index
    // 12.
    EXPECT_EQ(texts(blackList).front(), "Nb8-a6");
    EXPECT_EQ(texts(blackList)[4], "a7-a6");
    EXPECT_EQ(texts(blackList)[12], "a7-a5");
    EXPECT_EQ(texts(blackList).back(), "h7-h5");
}

TEST(MoveGeneration, PromotionOrderAndQueenOnlyGenerator) {
    ChessPosition p = positionFrom("3r3k/4P3/8/8/8/8/8/K7 w - - 0 1");
    ChessMoveList all;
    p.generateAll(all);
    const std::vector<std::string> firstEight = {"e7xd8=Q", "e7xd8=R", "e7xd8=N", "e7xd8=B",
                                                 "e7-e8=Q", "e7-e8=R", "e7-e8=N", "e7-e8=B"};
    const std::vector<std::string> allTexts = texts(all);
    ASSERT_GE(allTexts.size(), 8u);
    // Captures precede pushes, and each promotion comes out as queen, rook, knight, bishop.
    EXPECT_EQ(std::vector<std::string>(allTexts.begin(), allTexts.begin() + 8), firstEight);

    ChessMoveList tactical;
    // The tactical generator keeps only the queen promotion for each target square.
    EXPECT_EQ(p.generateCapturesAndQueenPromotions(tactical), 2);
    EXPECT_EQ(texts(tactical), (std::vector<std::string>{"e7xd8=Q", "e7-e8=Q"}));
}

TEST(MoveGeneration, CaptureOrderWithinTheCompleteGenerator) {
    // Pieces (knight, bishop, rook, queen), king captures, pawn captures by
    // diagonal, then en passant.
    ChessPosition p = positionFrom("4k3/8/8/1p1pP3/2n2b2/2N3Q1/8/K7 w - d6 0 1");
    ChessMoveList list;
    p.generateCapturesAndQueenPromotions(list);
    // Nc3 cannot take the knight on c4 beside it; Qg3xf4 takes the bishop, and en passant comes
    // last.
    EXPECT_EQ(texts(list), (std::vector<std::string>{"Nc3xb5", "Nc3xd5", "Qg3xf4", "e5xd6"}));
    EXPECT_TRUE(moveIsEnPassant(list.moves[3].move));
    // The en passant word records a pawn as captured although d6 is empty.
    EXPECT_EQ(moveCaptured(list.moves[3].move), Pawn);
}

TEST(MoveGeneration, DoubleCheckGivesOnlyKingMoves) {
    // Rook e8 and knight d3 both check the king on e1, so only king moves can answer, and castling
    // is excluded.
    ChessPosition p = positionFrom("k3r3/8/8/8/8/3n4/8/4K2R w K - 0 1");
    ChessMoveList list;
    const int n = p.generateEvasions(list);
    ASSERT_GT(n, 0);
    for (int i = 0; i < list.end; ++i) EXPECT_EQ(movePiece(list.moves[i].move), King);
    // The count equals countLegalMoves, so every evasion generated here is legal.
    EXPECT_EQ(n, p.countLegalMoves());
}

TEST(MoveGeneration, CheckingPawnCanBeTakenEnPassant) {
    // The Black pawn on d5 checks the king on e4, and d6 is the en passant square.
    ChessPosition p = positionFrom("4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1");
    ASSERT_TRUE(p.isInCheck());
    ChessMoveList list;
    p.generateEvasions(list);
    EXPECT_TRUE(contains(list, "e5xd6"));
    // Both the en passant capture and the king's capture remove the checker.
    EXPECT_TRUE(contains(list, "Ke4xd5"));
}

TEST(MoveGeneration, EnPassantCaptureCanBlockACheck) {
    // The queen checks along the diagonal through d3; taking e4xd3 en
    // passant lands on the blocking square.
    ChessPosition p = positionFrom("8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1");
    ASSERT_TRUE(p.isInCheck());
    ChessMoveList list;
    p.generateEvasions(list);
    EXPECT_TRUE(contains(list, "e4xd3"));
    EXPECT_EQ(p.countLegalMoves(), 6);
}

TEST(MoveGeneration, EvasionsBlockAndCapture) {
    // Rook check along the rank: block with a piece, a push, a push promotion.
    ChessPosition p = positionFrom("r3K2k/1P6/8/8/8/8/8/2N5 w - - 0 1");
    ChessMoveList list;
    p.generateEvasions(list);
    EXPECT_TRUE(contains(list, "b7-b8=Q"));
    EXPECT_TRUE(contains(list, "b7xa8=N"));
    // The knight move neither blocks nor captures, so evasions omit it.
    EXPECT_FALSE(contains(list, "Nc1-e2"));
}

TEST(MoveGeneration, CastlingIsNeverGeneratedThroughAttack) {
    struct Case {
        const char* fen;
        bool kingSide, queenSide;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true},
        {"r3kr2/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, true},  // f1 attacked
        {"r3k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", false, true}, // g1 attacked
        {"r2rk3/8/8/8/8/8/8/R3K2R w KQq - 0 1", true, false},   // d1 attacked
        {"r1r1k3/8/8/8/8/8/8/R3K2R w KQq - 0 1", true, false},  // c1 attacked
        {"rr2k3/8/8/8/8/8/8/R3K2R w KQq - 0 1", true, true},    // only b1 attacked: the king does not cross it
        {"r3k3/8/8/8/8/8/8/R3K1NR w KQq - 0 1", false, true},   // path blocked
        {"4k3/8/8/8/8/8/8/R3K2r w Q - 0 1", false, false},      // in check
    };
    for (const Case& c : cases) {
        ChessPosition p = positionFrom(c.fen);
        ChessMoveList list;
        p.generateAll(list);
        // Castles print as O-O and O-O-O from moveToString, so presence is checked by that text.
        EXPECT_EQ(contains(list, "O-O"), c.kingSide) << c.fen;
        EXPECT_EQ(contains(list, "O-O-O"), c.queenSide) << c.fen;
    }
}

TEST(MoveGeneration, Chess960KingOnBFileLeavesTheDestinationToTheCaller) {
    ChessPosition p = positionFrom("2r1k3/8/8/8/8/8/8/RK6 w Q - 0 1");
    ChessMoveList list;
    p.generateQuiets(list);
    // The castle word runs from b1 to the rook on a1, and it is the first quiet generated.
    const ChessMove castle = makeMove(1, 0, King) | MoveCastleFlag;
    ASSERT_EQ(list.moves[0].move, castle);
    ChessUndoInfo undo;
    // Generation did not check c1, which the c8 rook attacks; making the move shows the king lands
    // in check.
    p.makeMove(castle, undo);
    EXPECT_TRUE(p.isSquareAttacked(p.kingSquare[White], Black));  // c1 is attacked
    p.unmakeMove(castle, undo);
    ChessMoveList legal;
    // countLegalMoves drops the castle, leaving only the listed king and rook moves.
    EXPECT_EQ(p.countLegalMoves(), 9);  // Ka2, Kb2, Ra2-Ra8
}

TEST(MoveGeneration, CountLegalMoves) {
    struct Case {
        const char* fen;
        int legal;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 20},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 0},  // checkmate
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},                                 // stalemate
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 48},
    };
    for (const Case& c : cases) {
        ChessPosition p = positionFrom(c.fen);
        ChessPosition before = p;
        EXPECT_EQ(p.countLegalMoves(), c.legal) << c.fen;
        // Counting legal moves must leave every byte of the record as it was.
        EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
    }
}

TEST(MoveGeneration, GeneratorsLeaveThePositionAlone) {
    for (const std::string& fen : VelmarTest::treePositions()) {
        ChessPosition p = positionFrom(fen);
        ChessPosition before = p;
        ChessMoveList list;
        p.generateAll(list);
        p.generateCapturesAndQueenPromotions(list);
        // generateEvasions is called only when in check; all three generators append to one list.
        if (p.isInCheck()) p.generateEvasions(list);
        EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0) << fen;
    }
}

TEST(MoveGeneration, QuietsAndCapturesSplitTheCompleteSet) {
    // generateAll = captures and promotions first, then generateQuiets; the
    // partial generators of both colours are mirror images.
    for (const std::string& fen : VelmarTest::treePositions()) {
        ChessPosition p = positionFrom(fen);
        ChessMoveList all, quiets;
        const int n = p.generateAll(all);
        const int q = p.generateQuiets(quiets);
        ASSERT_EQ(all.end, n);
        ASSERT_LE(q, n);
        // Quiets fill the last q slots of the complete list, in the same order as generateQuiets.
        for (int i = 0; i < q; ++i) EXPECT_EQ(all.moves[n - q + i].move, quiets.moves[i].move) << fen;
        // Everything before them is a capture or promotion.
        for (int i = 0; i < n - q; ++i) EXPECT_FALSE(moveIsQuiet(all.moves[i].move)) << fen;
        for (int i = 0; i < q; ++i) EXPECT_TRUE(moveIsQuiet(quiets.moves[i].move)) << fen;
    }
}

TEST(MoveGeneration, AFullListIsNeverWrittenPastItsEnd) {
    ChessPosition p = positionFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ChessMoveList list;
    // Pretends the list already holds MaxMoves - 3 entries.
    list.end = MaxMoves - 3;
    // Only 3 of the 20 moves fit; the return counts moves actually appended and end stops at
    // MaxMoves.
    EXPECT_EQ(p.generateAll(list), 3);
    EXPECT_EQ(list.end, MaxMoves);
    // A full list takes nothing more.
    EXPECT_EQ(p.generateAll(list), 0);
    EXPECT_EQ(list.end, MaxMoves);
}
