/*
 * GoogleTest checks for the chess evaluator, run against the default parameter set and a pawn hash
 * table. Each test gets a fresh `ChessEvalParameters` and table from the fixture, and the `eval`
 * helper clears the table before every call. Helpers parse FEN text, write colour-flipped and
 * file-mirrored FEN copies of a position, and grow a fixed test set from a shared perft file by
 * seeded random playouts. `countTerm` measures one parameter by evaluating with it set to 0/0 and
 * then to 100/100. The tests cover exact scores, the lazy-cut boundary, endgame scale, pawn-table
 * caching, symmetry, king safety and clamping to the score limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/evaluation.h"
#include "eval/parameters.h"
#include "eval/pawnhash.h"
#include "support/shared_data.h"

namespace Velmar {
namespace {

// Alpha/beta bounds wide enough that the tests below treat them as "no cut"; `eval` and most
// direct `evaluate` calls use ±FullWindow by default.
constexpr int FullWindow = 32000;

// ------------------------------------------------------------ helpers

ChessPosition fromFen(const std::string& fen) {
    ChessPosition position;
    // A failed parse is reported as a test failure but still returns the position, so the calling
    // test keeps running and shows its own mismatch too.
    EXPECT_TRUE(position.setFEN(fen)) << fen;
    return position;
}

// FEN text of a position after moving every piece with `squareMap` and, when
// `swapColours`, giving it to the other side.
std::string transformedFen(const ChessPosition& p, int squareMap, bool swapColours) {
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            // Each output square reads the source square XOR `squareMap`: 56 swaps ranks and 7
            // swaps files, so the result is always a whole-board reflection.
            int code = p.pieceCodeAt(makeSquare(file, rank) ^ squareMap);
            if (!code) {
                ++empty;
                continue;
            }
            // Runs of empty squares never exceed eight, so a single digit always fits.
            if (empty) fen += char('0' + empty);
            empty = 0;
            // Flipping bit 8 of the piece code is how this helper swaps a piece's colour, indexing
            // `PieceLetters` for the other side.
            if (swapColours) code ^= 8;
            fen += PieceLetters[code];
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    // `side` is the side to move in the new FEN; the en-passant rank below depends on it, not on
    // the old side.
    const int side = swapColours ? p.sideToMove ^ 1 : p.sideToMove;
    fen += side == White ? " w " : " b ";
    std::string castling;
    // Castling rights are carried over only for the pure colour flip; any file mirror (low bits of
    // `squareMap` set) leaves "-", because the rook corners change sides.
    if (swapColours && (squareMap & 7) == 0) {
        // White's rights become Black's and the reverse.
        const unsigned r = p.castlingRights;
        if (r & CastleBlackKingSide) castling += 'K';
        if (r & CastleBlackQueenSide) castling += 'Q';
        if (r & CastleWhiteKingSide) castling += 'k';
        if (r & CastleWhiteQueenSide) castling += 'q';
    }
    fen += castling.empty() ? "-" : castling;
    // `epFile` holds file+1 with 0 for none, so the stored value is decremented before it is
    // mirrored.
    if (p.epFile) {
        const int file = (p.epFile - 1) ^ (squareMap & 7);
        fen += ' ';
        fen += char('a' + file);
        // The target square lies behind the pawn that just moved: on rank 6 when White is to move
        // and on rank 3 when Black is.
        fen += side == White ? '6' : '3';
    } else {
        fen += " -";
    }
    // Move counters are written as "0 1" for every generated FEN.
    fen += " 0 1";
    return fen;
}

// Board mirrored top to bottom, colours and side to move swapped.
std::string colourFlipped(const ChessPosition& p) { return transformedFen(p, 56, true); }
// Board mirrored left to right (castling rights dropped).
std::string fileMirrored(const ChessPosition& p) { return transformedFen(p, 7, false); }

// If the shared file cannot be opened, `getline` fails at once and the list comes back empty; the
// symmetry tests guard against this with their size checks.
std::vector<std::string> trickyPositions() {
    std::vector<std::string> fens;
    // Only lines starting with "epd " are used; the prefix is removed and the move counters are
    // added so `setFEN` gets a complete FEN.
    const std::string path = VelmarTest::sharedDataFile("perft/tricky.perft");
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("epd ", 0) == 0) fens.push_back(line.substr(4) + " 0 1");
    return fens;
}

// The tricky positions and positions reached from them by random legal moves
// (fixed seed, so every run sees the same set).
std::vector<ChessPosition> symmetryPositions() {
    // Each start position yields itself plus up to 12 positions from each of 4 playouts (every
    // even ply of at most 24), so at most 49 per line of the file.
    std::vector<ChessPosition> positions;
    // Fixed seed; together with the file's order this makes the drawn moves, and so the set, the
    // same on every run.
    std::mt19937 random(20240611u);
    for (const std::string& fen : trickyPositions()) {
        const ChessPosition start = fromFen(fen);
        positions.push_back(start);
        for (int playout = 0; playout < 4; ++playout) {
            ChessPosition p = start;
            for (int ply = 1; ply <= 24; ++ply) {
                ChessMoveList list;
                // Evasions are generated in check, every move otherwise; either list may still
                // hold moves that leave the king attacked, so they are filtered below.
                if (p.isInCheck())
                    p.generateEvasions(list);
                else
                    p.generateAll(list);
                std::vector<ChessMove> legal;
                ChessUndoInfo undo;
                for (int i = 0; i < list.end; ++i) {
                    p.makeMove(list.moves[i].move, undo);
                    // After `makeMove` the mover is `sideToMove ^ 1`; a move is kept only if that
                    // king is not attacked by the side now to move.
                    if (!p.isSquareAttacked(p.kingSquare[p.sideToMove ^ 1], p.sideToMove))
                        legal.push_back(list.moves[i].move);
                    p.unmakeMove(list.moves[i].move, undo);
                }
                // Mate or stalemate ends the playout early, keeping only the positions collected
                // so far.
                if (legal.empty()) break;
                p.makeMove(legal[random() % legal.size()], undo);
                if (ply % 2 == 0) positions.push_back(p);
            }
        }
    }
    return positions;
}

class Evaluation : public ::testing::Test {
protected:
    // Runs before every test, so `lazyMargin` or weight changes made inside one test never reach
    // another.
    void SetUp() override {
        params.setDefaults();
        table = std::make_unique<ChessPawnHashTable>();
    }

    int eval(const std::string& fen, int alpha = -FullWindow, int beta = FullWindow) {
        // Clearing first means no score depends on pawn entries left by an earlier call in the
        // same test.
        table->clear();
        return params.evaluate(fromFen(fen), table.get(), alpha, beta);
    }

    ChessEvalParameters params;
    std::unique_ptr<ChessPawnHashTable> table;
};

// ------------------------------------------------------------ scores

TEST_F(Evaluation, StartPositionScoresOnlyTheTempo) {
    // Both sides get the same +10, which shows the score is from the side to move's point of view.
    EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"), 10);
    EXPECT_EQ(eval("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"), 10);
}

TEST_F(Evaluation, BenchmarkPositions) {
    // FENs without move counters are accepted as well.
    EXPECT_EQ(eval("r2qkbnr/ppp2p1p/2n5/3P4/2BP1pb1/2N2p2/PPPQ2PP/R1B2RK1 b kq - "), 202);
    EXPECT_EQ(eval("5r1r/p1kqbR1p/8/np6/3P1B2/5Q2/PPP3PP/R5K1 b - - "), -41);
    EXPECT_EQ(eval("3q4/p3b2p/8/2P5/pk1P4/3Q4/1P4PP/6K1 b - - "), 43);
}

TEST_F(Evaluation, LazyCutReturnsTheMaterialWithoutTempo) {
    // White is a queen up: 1094 lies far outside (-50, 50) for either side.
    const std::string queenUp = "4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1";
    EXPECT_EQ(eval(queenUp, -50, 50), 1094);
    // The same material seen by the side that is behind gives the negated value.
    EXPECT_EQ(eval("4k3/pppp4/8/8/8/8/PPPP4/3QK3 b - - 0 1", -50, 50), -1094);
    // Inside the full window the same position is evaluated in full.
    EXPECT_NE(eval(queenUp), 1094);
}

TEST_F(Evaluation, LazyCutBoundaryIsStrict) {
    // A rook and a pawn up: d = 478.
    const std::string fen = "r3k3/pppp4/8/8/8/8/PPPPP3/R3K2R w - - 0 1";
    const int full = eval(fen);
    ASSERT_NE(full, 478);
    params.lazyMargin = 427;  // 478 - 427 = 51 > 50: cut
    // The cut happens only when the difference minus the margin is strictly above beta.
    EXPECT_EQ(eval(fen, -50, 50), 478);
    params.lazyMargin = 428;  // 50 is not above 50: full evaluation
    EXPECT_EQ(eval(fen, -50, 50), full);
    params.lazyMargin = 462;  // the default margin never cuts here
    EXPECT_EQ(eval(fen, -50, 50), full);
    // The other side of the window: the side to move is behind.
    params.lazyMargin = 427;
    // From Black's side d is −478, and −478 + 427 = −51 lies below alpha −50, so the mirror case
    // cuts as well.
    EXPECT_EQ(eval("r3k3/pppp4/8/8/8/8/PPPPP3/R3K2R b - - 0 1", -50, 50), -478);
}

TEST_F(Evaluation, SettledEndgamesReturnWithoutTempo) {
    // Both sides to move give the same value here, in contrast to the +10 tempo in the opening
    // test.
    EXPECT_EQ(eval("4k3/8/8/8/8/8/8/4KN2 w - - 0 1"), 0);
    EXPECT_EQ(eval("4k3/8/8/8/8/8/8/4KN2 b - - 0 1"), 0);
    EXPECT_EQ(eval("k7/8/2K5/8/8/8/8/7R w - - 0 1"), 899);
    EXPECT_EQ(eval("4k3/8/4K3/4P3/8/8/8/8 b - - 0 1"), -173);
}

TEST_F(Evaluation, UnsettledEndgamesKeepTheirScale) {
    struct Case {
        const char* fen;
        int scale;
    } cases[] = {
        {"4k3/4p3/8/8/8/8/8/4KN2 w - - 0 1", 8},
        {"2b1kb2/8/8/8/8/8/8/4KB2 w - - 0 1", 4},
        {"2n1k1n1/8/8/8/8/8/8/4KB2 w - - 0 1", 2},
        {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", 32},
        {"4k3/8/8/8/8/8/3PPN2/4K3 w - - 0 1", 32},           // not in the table
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 32},  // phase above 8
    };
    for (const Case& c : cases) {
        ChessEvalInfo info;
        ChessEvalTerms terms;
        int decided = 0;
        // A false return means the position was not settled early, so `terms` is fully collected
        // and its scale can be read.
        EXPECT_FALSE(collectEvalTerms(params, fromFen(c.fen), table.get(), -FullWindow, FullWindow, info, terms,
                                      &decided))
            << c.fen;
        EXPECT_EQ(terms.scale, c.scale) << c.fen;
    }
}

// How much one single term adds, White minus Black, in a position: the term
// is set to 100/100 and compared with 0/0 (phase and scale do not matter for
// a pair with equal halves, up to the truncation of the taper).
int countTerm(ChessEvalParameters params, ChessScorePair ChessEvalParameters::*term, const std::string& fen) {
    const ChessPosition position = fromFen(fen);
    auto table = std::make_unique<ChessPawnHashTable>();
    params.*term = {0, 0};
    const int without = params.evaluate(position, table.get(), -FullWindow, FullWindow);
    // The table must be emptied between the two runs: pawn-structure terms are cached in it, and
    // an entry with a matching key is reused unchanged, so the second run would otherwise still
    // see the 0/0 result.
    table->clear();
    params.*term = {100, 100};
    const int with = params.evaluate(position, table.get(), -FullWindow, FullWindow);
    // Truncation in the taper may move the score by one more or less.
    const int delta = position.sideToMove == White ? with - without : without - with;
    // Rounding absorbs that one point: a delta of 99, 100 or 101 gives 1, and −101 gives −1.
    return int(std::lround(delta / 100.0));
}

TEST_F(Evaluation, SingleTermsFireWhereTheyShould) {
    using P = ChessEvalParameters;
    struct Case {
        const char* what;
        ChessScorePair P::*term;
        const char* fen;
        int count;  // White minus Black
    } cases[] = {
        {"rook f1, king g1: not trapped", &P::trappedRook, "r3k3/pppp4/8/8/8/8/PPPPP3/5RK1 w - - 0 1", 0},
        {"rook h1, king g1: trapped", &P::trappedRook, "r3k3/pppp4/8/8/8/8/PPPPP3/6KR w - - 0 1", 1},
        {"rook a1, king b1: trapped", &P::trappedRook, "4k3/pppp4/8/8/8/8/PPPPP3/RK5r w - - 0 1", 1},
        {"rook b1, king c1: trapped", &P::trappedRook, "4k3/pppp4/8/8/8/8/PPPPP3/1RK4r w - - 0 1", 1},
        {"rook c1, king b1: free", &P::trappedRook, "4k3/pppp4/8/8/8/8/PPPPP3/1KR4r w - - 0 1", 0},
        {"rook a1, king e1: free", &P::trappedRook, "4k3/pppp4/8/8/8/8/PPPPP3/R3K2r w - - 0 1", 0},
        {"black rook h8, king f8: trapped", &P::trappedRook, "5k1r/pppp4/8/8/8/8/PPPPP3/R3K3 b - - 0 1", -1},
        {"white knight a7 boxed in", &P::trappedKnight, "4k3/Np6/p7/8/8/8/PPPP4/4K3 w - - 0 1", 1},
        {"white knight a7, no pawn on b7", &P::trappedKnight, "4k3/N7/p7/8/8/8/PPPP4/4K3 w - - 0 1", 0},
        {"black knight h2 boxed in", &P::trappedKnight, "4k3/pppp4/8/8/8/7P/6Pn/4K3 w - - 0 1", -1},
        {"white bishop h7 shut in by g6", &P::trappedBishop, "4k3/7B/6p1/8/8/8/PPPP4/4K3 w - - 0 1", 1},
        {"black bishop a2 shut in by b3", &P::trappedBishop, "4k3/pppp4/8/8/8/1P6/b7/4K3 w - - 0 1", -1},
        {"blocked d2 and e7 pawns", &P::trappedPawn, "4k3/4p3/4n3/8/8/3B4/3P4/4K3 w - - 0 1", 0},
        {"blocked d2 pawn", &P::trappedPawn, "4k3/4p3/8/8/8/3B4/3P4/4K3 w - - 0 1", 1},
        {"open file and semi-open file", &P::rookOpenFile, "r3k3/1ppp4/8/8/8/8/1PPP4/R3K2R w - - 0 1", 1},
        {"semi-open file for black", &P::rookSemiOpenFile, "4k2r/pppp4/8/8/8/8/PPPP3P/R3K3 w - - 0 1", -1},
        {"rook on the seventh, king on the back rank", &P::rook7th, "4k3/R7/8/8/8/8/PPPP4/4K3 w - - 0 1", 1},
        {"rook on the seventh, king off the back rank", &P::rook7th, "8/R7/4k3/8/8/8/PPPP4/4K3 w - - 0 1", 0},
        {"rook on the seventh with a pawn there", &P::rook7th, "8/R4p2/4k3/8/8/8/PPPP4/4K3 w - - 0 1", 1},
        {"black rook on the second", &P::rook7th, "4k3/pppp4/8/8/8/8/r7/4K3 w - - 0 1", -1},
        {"bishop pair against one bishop", &P::bishopPair, "2b1k3/pppp4/8/8/8/8/PPPP4/2B1KB2 w - - 0 1", 1},
        {"bishops of one colour still a pair", &P::bishopPair, "4k3/pppp4/8/8/8/8/PPPP4/B1B1K3 w - - 0 1", 1},
    };
    // `c.what` is printed on failure, naming the case that went wrong.
    for (const Case& c : cases) EXPECT_EQ(countTerm(params, c.term, c.fen), c.count) << c.what;
}

// ------------------------------------------------------------ pawn structure

TEST_F(Evaluation, DoubledIsolatedAndPassedPawns) {
    // White pawns c2 and c3: c2 doubled and isolated, c3 isolated and passed
    // (a passed pawn takes no structure penalty).
    const ChessPosition position = fromFen("4k3/8/8/8/8/2P5/2P5/4K3 w - - 0 1");
    params.evaluate(position, table.get(), -FullWindow, FullWindow);
    // `entry` looks up the slot for this key; the key check below proves `evaluate` actually
    // stored this position's pawn data there.
    const ChessPawnHashEntry& entry = table->entry(position.pawnKey);
    ASSERT_EQ(entry.key, position.pawnKey);
    // Only c3 (index 18) is marked passed for White, and no black pawn is.
    EXPECT_EQ(entry.passedPawns[White], SquareBit[18]);
    EXPECT_EQ(entry.passedPawns[Black], 0u);
    // White pawns are read from `psqt` at the rank-flipped square (index ^ 56).
    const ChessScorePair c2 = params.psqt[Pawn][10 ^ 56], c3 = params.psqt[Pawn][18 ^ 56];
    const ChessScorePair m = params.material[Pawn];
    // The cached pawn score includes both pawns' material and square values plus one doubled and
    // one isolated penalty, the passed c3 taking none.
    EXPECT_EQ(entry.score.mid, c2.mid + c3.mid + 2 * m.mid + params.doubledPawn.mid + params.isolatedPawn.mid);
    EXPECT_EQ(entry.score.end, c2.end + c3.end + 2 * m.end + params.doubledPawn.end + params.isolatedPawn.end);
}

TEST_F(Evaluation, PawnStructureTerms) {
    using P = ChessEvalParameters;
    struct Case {
        const char* what;
        ChessScorePair P::*term;
        const char* fen;
        int count;
    } cases[] = {
        {"isolated pawns", &P::isolatedPawn, "4k3/p1p5/8/8/8/8/P3P3/4K3 w - - 0 1", 0},
        {"isolated but passed", &P::isolatedPawn, "4k3/8/8/8/8/8/P7/4K3 w - - 0 1", 0},
        {"isolated and blocked", &P::isolatedPawn, "4k3/p7/8/8/8/8/P7/4K3 w - - 0 1", 0},
        {"black isolated pawn", &P::isolatedPawn, "4k3/p7/8/8/8/8/PP6/4K3 w - - 0 1", -1},
        {"doubled behind a passer", &P::doubledPawn, "4k3/8/8/8/8/1P6/1P6/4K3 w - - 0 1", 1},
        {"an isolated pawn is not also backward", &P::backwardPawn, "4k3/8/2p5/4p3/3P4/8/8/4K3 w - - 0 1", 0},
        {"pawns side by side support each other", &P::backwardPawn, "4k3/8/3p4/1p6/1PP5/8/8/4K3 w - - 0 1", 0},
        {"isolated pawns under attack are not backward", &P::backwardPawn,
         "4k3/8/8/2p5/8/1P1P4/8/4K3 w - - 0 1", 0},
        {"a neighbour on the same rank supports", &P::backwardPawn, "4k3/8/8/3p4/8/3PP3/8/4K3 w - - 0 1", 0},
        {"backward d3 behind e4", &P::backwardPawn, "4k3/8/8/2p5/4P3/3P4/8/4K3 w - - 0 1", 1},
        {"black pawn supported from behind", &P::backwardPawn, "4k3/8/4p3/3p4/2P5/8/8/4K3 w - - 0 1", 0},
        {"backward black d6 behind c5", &P::backwardPawn, "4k3/8/3p4/2p5/4P3/8/8/4K3 w - - 0 1", -1},
    };
    // Each count is White minus Black, so 0 can also mean equal counts for both sides, as in the
    // first isolated-pawn case.
    for (const Case& c : cases) EXPECT_EQ(countTerm(params, c.term, c.fen), c.count) << c.what;
}

TEST_F(Evaluation, PawnlessPositionNeverTouchesThePawnTable) {
    const ChessPosition position = fromFen("r3k3/8/8/8/8/8/8/RNBQK3 w - - 0 1");
    // A position with no pawns has pawn key 0; the test relies on that.
    ASSERT_EQ(position.pawnKey, 0u);
    params.evaluate(position, table.get(), -FullWindow, FullWindow);
    // `make_unique` value-initialises the fixture's table, so any write by `evaluate` would show
    // up as a byte difference from this empty one.
    const ChessPawnHashTable empty{};
    EXPECT_EQ(std::memcmp(static_cast<const void*>(table.get()), static_cast<const void*>(&empty), sizeof(empty)),
              0);
}

TEST_F(Evaluation, MatchingPawnEntryIsUsedUnchanged) {
    const ChessPosition position = fromFen("r3k3/pppp4/8/8/8/8/PPPPP3/R3K2R w - - 0 1");
    const int cold = params.evaluate(position, table.get(), -FullWindow, FullWindow);
    ChessPawnHashEntry& entry = table->entry(position.pawnKey);
    ASSERT_EQ(entry.key, position.pawnKey);
    // Raising both halves by 240 raises the tapered score by exactly 240 whatever the phase, and
    // White is to move, so the result must rise by 240.
    entry.score.mid += 240;
    entry.score.end += 240;
    EXPECT_EQ(params.evaluate(position, table.get(), -FullWindow, FullWindow), cold + 240);
    // A different key in the slot is overwritten, not trusted.
    entry.key ^= 1;
    EXPECT_EQ(params.evaluate(position, table.get(), -FullWindow, FullWindow), cold);
    EXPECT_EQ(entry.key, position.pawnKey);
}

TEST_F(Evaluation, SameScoreWithColdWarmOrNoPawnTable) {
    VELMAR_REQUIRE_SHARED_FILE(path, "perft/tricky.perft");
    const std::vector<ChessPosition> positions = symmetryPositions();
    std::vector<int> cold;
    for (const ChessPosition& p : positions) {
        table->clear();
        cold.push_back(params.evaluate(p, table.get(), -FullWindow, FullWindow));
    }
    // Warm: the table now holds entries of all the other positions too.
    for (size_t i = 0; i < positions.size(); ++i) {
        // Evaluating twice checks that an entry written by a call gives the same result when it is
        // read back.
        EXPECT_EQ(params.evaluate(positions[i], table.get(), -FullWindow, FullWindow), cold[i]) << i;
        EXPECT_EQ(params.evaluate(positions[i], table.get(), -FullWindow, FullWindow), cold[i]) << i;
        // With a null table the score must still match the cold and warm results.
        EXPECT_EQ(params.evaluate(positions[i], nullptr, -FullWindow, FullWindow), cold[i]) << i;
    }
}

// ------------------------------------------------------------ symmetry

TEST_F(Evaluation, ColourFlippedPositionScoresTheSame) {
    VELMAR_REQUIRE_SHARED_FILE(path, "perft/tricky.perft");
    const std::vector<ChessPosition> positions = symmetryPositions();
    // The size guard fails the test if the data file gave too few positions, instead of passing on
    // an empty loop.
    ASSERT_GT(positions.size(), 300u);
    for (const ChessPosition& p : positions) {
        const std::string flipped = colourFlipped(p);
        ChessPosition q;
        ASSERT_TRUE(q.setFEN(flipped)) << flipped;
        EXPECT_EQ(params.evaluate(p, table.get(), -FullWindow, FullWindow),
                  params.evaluate(q, table.get(), -FullWindow, FullWindow))
            << flipped;
        // The narrow window exercises the lazy cut on both sides too.
        EXPECT_EQ(params.evaluate(p, table.get(), -30, 30), params.evaluate(q, table.get(), -30, 30)) << flipped;
    }
}

TEST_F(Evaluation, FileMirroredPositionScoresTheSame) {
    VELMAR_REQUIRE_SHARED_FILE(path, "perft/tricky.perft");
    int compared = 0;
    for (const ChessPosition& p : symmetryPositions()) {
        const std::string mirrored = fileMirrored(p);
        ChessPosition q;
        ASSERT_TRUE(q.setFEN(mirrored)) << mirrored;
        EXPECT_EQ(params.evaluate(p, table.get(), -FullWindow, FullWindow),
                  params.evaluate(q, table.get(), -FullWindow, FullWindow))
            << mirrored;
        ++compared;
    }
    // Counting shows the loop really compared enough positions.
    EXPECT_GT(compared, 300);
}

// ------------------------------------------------------------ king safety

TEST_F(Evaluation, KingAttackWeightsGoByPieceType) {
    const ChessPosition position = fromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const int e1 = 4;
    // `info` is filled by hand, so only the listed attack maps feed the king-attack sum.
    ChessEvalInfo info = {};
    // One knight square, two bishop squares, three rook squares next to e1.
    info.attacks[Black][Knight] = SquareBit[3];
    info.attacks[Black][Bishop] = SquareBit[5] | SquareBit[11];
    // Square 40 is not next to e1 and adds nothing; square 11 counts once for the bishop and once
    // for the rook, because each piece type is counted on its own.
    info.attacks[Black][Rook] = SquareBit[11] | SquareBit[12] | SquareBit[13] | SquareBit[40];
    info.attacks[White][Queen] = KingAttacks[e1];  // own pieces do not count
    // Weights are indexed in the order knight, bishop, rook, queen, as the squares set above show.
    params.kingAttackWeight[0] = 1;
    params.kingAttackWeight[1] = 10;
    params.kingAttackWeight[2] = 100;
    params.kingAttackWeight[3] = 1000;
    // The return value is just the king's square score; the attack penalty goes into
    // `info.kingPenalty` instead.
    const ChessScorePair psqt = params.kingAttackWhite(position, info);
    EXPECT_EQ(psqt.mid, params.psqt[King][e1 ^ 56].mid);
    EXPECT_EQ(psqt.end, params.psqt[King][e1 ^ 56].end);
    const int g = 1 * 1 + 2 * 10 + 3 * 100;
    // g = 1 + 20 + 300 = 321, so mid is −(103041 / 2) = −51520 and end is −(321 / 16) = −20, with
    // integer division.
    EXPECT_EQ(info.kingPenalty[White].mid, -(g * g / 2));
    EXPECT_EQ(info.kingPenalty[White].end, -(g / 16));

    // A single white queen square next to e8 gives g = 1000 for Black: mid −500000, end −62.
    info.attacks[White][Queen] = SquareBit[59];  // d8, next to e8
    params.kingAttackBlack(position, info);
    EXPECT_EQ(info.kingPenalty[Black].mid, -(1000 * 1000 / 2));
    EXPECT_EQ(info.kingPenalty[Black].end, -(1000 / 16));
}

ChessScorePair sum(std::initializer_list<ChessScorePair> values) {
    ChessScorePair s = {0, 0};
    for (const ChessScorePair& v : values) {
        s.mid += v.mid;
        s.end += v.end;
    }
    return s;
}

TEST_F(Evaluation, ShelterAndStorm) {
    const ChessEvalParameters& p = params;
    // King g1; f2 shields, g2 faces an open storm pawn on g4, the h3 pawn is
    // met head-on by h4.
    const ChessScorePair expected = sum({p.pawnShield[2][1], p.pawnStormOpen[2][0], p.pawnShield[1][1],
                                         p.pawnStormOpen[1][3], p.pawnShield[0][2], p.pawnStormClose[0][3]});
    const ChessPosition white = fromFen("4k3/8/8/8/6pp/7P/5PP1/6K1 w - - 0 1");
    const ChessScorePair w = p.kingShelterWhite(white);
    EXPECT_EQ(w.mid, expected.mid);
    EXPECT_EQ(w.end, expected.end);
    // This is the white position mirrored top to bottom with colours swapped, so Black's shelter
    // must equal the same sum.
    const ChessPosition black = fromFen("6k1/5pp1/7p/6PP/8/8/8/4K3 b - - 0 1");
    const ChessScorePair b = p.kingShelterBlack(black);
    EXPECT_EQ(b.mid, expected.mid);
    EXPECT_EQ(b.end, expected.end);

    // King on the a-file looks at files a to c; pawns behind the king are
    // outside the zone, one beside it is inside; an unmoved enemy pawn
    // counts as rank 6.
    const ChessPosition corner = fromFen("4k3/2p5/8/8/8/KP6/PP6/8 w - - 0 1");
    const ChessScorePair expectedCorner = sum({p.pawnShield[0][0], p.pawnStormOpen[0][0], p.pawnShield[1][2],
                                               p.pawnStormOpen[1][0], p.pawnShield[2][0], p.pawnStormOpen[2][6]});
    const ChessScorePair c = p.kingShelterWhite(corner);
    EXPECT_EQ(c.mid, expectedCorner.mid);
    EXPECT_EQ(c.end, expectedCorner.end);
}

// ------------------------------------------------------------ range

TEST_F(Evaluation, ScoreStaysClearOfTablebaseAndMateScores) {
    // Queen values are inflated until the raw sum far exceeds the limit, so only clamping can
    // produce the expected result.
    for (ChessScorePair& v : params.psqt[Queen]) v = {1000, 1000};
    for (ChessScorePair& v : params.mobilityQueen) v = {1000, 1000};
    params.material[Queen] = {2000, 2000};
    // Fifteen queens for the side not to move clamp to exactly −EvalScoreLimit, and the mirrored
    // case with White to move gives the same value.
    EXPECT_EQ(eval("QQQQQQQQ/QQQQQQQ1/8/8/8/8/8/K6k b - - 0 1"), -EvalScoreLimit);
    EXPECT_EQ(eval("qqqqqqqq/qqqqqqq1/8/8/8/8/8/K6k w - - 0 1"), -EvalScoreLimit);

    // Far more material than any FEN allows, placed piece by piece: the lazy
    // cut's material difference is kept inside the range as well.
    ChessPosition crowd{};
    crowd.clear();
    crowd.placePiece(0, pieceCode(White, King));
    crowd.placePiece(63, pieceCode(Black, King));
    for (int s = 8; s < 56; ++s) crowd.placePiece(s, pieceCode(White, Queen));
    crowd.sideToMove = White;
    // The hash and pawn keys are computed once all pieces are placed, because the position was
    // built square by square instead of through `setFEN`.
    crowd.key = crowd.computeHashKey();
    crowd.pawnKey = crowd.computePawnKey();
    // The ±50 window reaches the lazy cut, and ±InfiniteScore shows the clamp holds even with no
    // bound at all.
    const int windows[][2] = {{-FullWindow, FullWindow}, {-50, 50}, {-InfiniteScore, InfiniteScore}};
    for (const auto& w : windows) {
        EXPECT_EQ(params.evaluate(crowd, table.get(), w[0], w[1]), EvalScoreLimit);
        crowd.sideToMove = Black;
        EXPECT_EQ(params.evaluate(crowd, table.get(), w[0], w[1]), -EvalScoreLimit);
        // The side to move is set back to White so that each window starts from the same position.
        crowd.sideToMove = White;
    }
}

}  // namespace
}  // namespace Velmar
