/*
 * Checks that making and unmaking moves keeps every derived field of ChessPosition exact and
 * restores the record byte for byte, and that isPseudoLegal accepts only words the generators
 * produce. expectConsistent recomputes keys, occupancy, material, phase, king squares and the
 * material signature from the piece bitboards. walk applies it after each pseudo-legal move down a
 * tree, then compares the unmade record with a memcpy snapshot. Those byte comparisons depend on
 * ChessPosition having no padding, which the first test asserts. Targeted cases then trace double
 * steps, Chess960 castling, loss of castling rights, promotion and en passant, and the
 * pseudo-legality tests feed hand-made and random move words.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "board/movetext.h"
#include "board/position.h"
#include "board_test_util.h"

using namespace Velmar;
using VelmarTest::findMove;
using VelmarTest::positionFrom;
using VelmarTest::squareSet;

namespace {

// Every field that can be recomputed from the pieces agrees with them.
void expectConsistent(const ChessPosition& p) {
    // ASSERT macros here return only from this helper, so callers have to check HasFatalFailure
    // themselves, as walk does.
    ASSERT_EQ(p.key, p.computeHashKey());
    ASSERT_EQ(p.pawnKey, p.computePawnKey());
    ASSERT_EQ(p.occupied, p.occupiedBy[Black] | p.occupiedBy[White]);
    ASSERT_EQ(p.occupiedBy[Black] & p.occupiedBy[White], 0u);
    for (int c = Black; c <= White; ++c) {
        Bitboard all = 0;
        int material = 0, phase = 0;
        for (int t = Pawn; t <= King; ++t) {
            ASSERT_EQ(all & p.pieces[c][t], 0u);
            all |= p.pieces[c][t];
            material += popCount(p.pieces[c][t]) * PieceValueMid[t];
            phase += popCount(p.pieces[c][t]) * PhaseWeight[t];
        }
        ASSERT_EQ(all, p.occupiedBy[c]);
        // Slots 0 and 7 of each colour's table lie outside the Pawn..King loop above and must hold
        // no pieces.
        ASSERT_EQ(p.pieces[c][0] | p.pieces[c][7], 0u);
        ASSERT_EQ(p.material[c], material);
        ASSERT_EQ(p.phase[c], phase);
        // The king bitboard must be exactly one bit at kingSquare, so a kingSquare left stale by a
        // king move fails here.
        ASSERT_EQ(p.pieces[c][King], SquareBit[p.kingSquare[c]]);
    }
    uint64_t signature = 0;
    for (int s = 0; s < 64; ++s) {
        const int code = p.pieceCodeAt(s);
        ASSERT_EQ(p.board[s] != 0, (p.occupied & SquareBit[s]) != 0);
        if (code) {
            ASSERT_TRUE(p.pieces[codeColour(code)][codeType(code)] & SquareBit[s]);
        }
        // Empty squares also add the entry for code 0, so the sum runs over all 64 squares.
        signature += MaterialSignatureStep[code];
    }
    ASSERT_EQ(p.materialSignature, signature);
}

// Walks the whole tree of pseudo-legal moves, checking every node.
void walk(ChessPosition& p, int depth, uint64_t& nodes) {
    ChessMoveList list;
    p.generateAll(list);
    for (int i = 0; i < list.end; ++i) {
        const ChessMove move = list.moves[i].move;
        ChessPosition before;
        // Raw byte snapshot; the memcmp after unmaking also catches fields expectConsistent cannot
        // recompute, such as epFile and halfmoveClock.
        std::memcpy(&before, &p, sizeof p);
        ChessUndoInfo undo;
        p.makeMove(move, undo);
        // nodes counts every made pseudo-legal move, illegal ones included.
        ++nodes;
        expectConsistent(p);
        // On a fatal failure the move is left made and unwinding stops; the message names the move
        // that broke consistency.
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "after " << moveToString(move);
            return;
        }
        // makeMove has already flipped sideToMove, so the mover is sideToMove ^ 1 and the move is
        // legal when that king is not attacked by the side now to move.
        const bool legal = !p.isSquareAttacked(p.kingSquare[p.sideToMove ^ 1], p.sideToMove);
        // Illegal positions are still checked and unmade but never searched further.
        if (legal && depth > 1) walk(p, depth - 1, nodes);
        p.unmakeMove(move, undo);
        // A whole-record memcmp is only meaningful because the record has no padding bytes.
        ASSERT_EQ(std::memcmp(&before, &p, sizeof p), 0) << "unmake of " << moveToString(move);
        if (::testing::Test::HasFatalFailure()) return;
    }
}


}  // namespace

// The trait holds only when objects of equal value always have identical bytes, which every memcmp
// comparison in this file relies on.
TEST(MakeUnmake, RecordHasNoHiddenPaddingBytes) {
    EXPECT_TRUE(std::has_unique_object_representations_v<ChessPosition>);
}

TEST(MakeUnmake, KeysStayExactAndUnmakeRestoresTheRecordAlongWholeTrees) {
    for (const std::string& fen : VelmarTest::treePositions()) {
        ChessPosition p = positionFrom(fen);
        uint64_t nodes = 0;
        // Depth 3 covers root moves and two plies below each legal one.
        walk(p, 3, nodes);
        // walk's ASSERTs return only from walk, so this re-raises a fatal failure labelled with
        // the position that caused it.
        ASSERT_FALSE(HasFatalFailure()) << fen;
        EXPECT_GT(nodes, 0u);
    }
}

TEST(MakeUnmake, DoubleStepSetsTheEnPassantFileEvenWithoutACapturer) {
    ChessPosition p = positionFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    ChessUndoInfo u1, u2;
    const uint64_t startKey = p.key;
    const ChessMove e4 = findMove(p, "e2-e4");
    p.makeMove(e4, u1);
    // epFile is set after e2-e4 even though no Black pawn can take on e3, and the incremental key
    // must still match the recomputed one.
    EXPECT_EQ(p.epFile, 5);
    EXPECT_EQ(p.key, p.computeHashKey());
    const ChessMove nf6 = findMove(p, "Ng8-f6");
    p.makeMove(nf6, u2);
    // The reply clears epFile to 0; the clock reads 1 because e2-e4 reset it to 0 and the knight
    // move added one.
    EXPECT_EQ(p.epFile, 0);
    EXPECT_EQ(p.halfmoveClock, 1);
    EXPECT_EQ(p.key, p.computeHashKey());
    p.unmakeMove(nf6, u2);
    p.unmakeMove(e4, u1);
    // Unmaking both moves in reverse order must give back the starting key exactly.
    EXPECT_EQ(p.key, startKey);
}

TEST(MakeUnmake, Chess960CastlingPlacesKingAndRook) {
    struct Case {
        const char* fen;
        const char* move;
        // Squares are numbered a1 = 0 to h8 = 63 rank by rank, so 6 is g1, 5 is f1, 58 is c8 and
        // 59 is d8.
        int kingTo, rookTo;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/5KR1 w K - 0 1", "O-O", 6, 5},            // king onto the rook's square
        {"4k3/8/8/8/8/8/8/RK6 w Q - 0 1", "O-O-O", 2, 3},           // king b1, rook a1
        {"4k3/8/8/8/8/8/8/2RK4 w Q - 0 1", "O-O-O", 2, 3},          // rook onto the king's square
        {"r1k5/8/8/8/8/8/8/4K3 b q - 0 1", "O-O-O", 58, 59},        // king already on c8
        {"6kr/8/8/8/8/8/8/4K3 b k - 0 1", "O-O", 62, 61},           // king already on g8
    };
    for (const Case& c : cases) {
        ChessPosition p = positionFrom(c.fen);
        const ChessMove m = findMove(p, c.move);
        ASSERT_NE(m, NoMove) << c.fen;
        // The castle word points the king at its own rook's square yet records no capture.
        EXPECT_EQ(moveCaptured(m), 0) << c.fen;
        ChessPosition before = p;
        ChessUndoInfo undo;
        p.makeMove(m, undo);
        // makeMove flips sideToMove, so the castling side is the one not to move now.
        const int us = p.sideToMove ^ 1;
        EXPECT_EQ(p.pieces[us][King], SquareBit[c.kingTo]) << c.fen;
        EXPECT_EQ(p.pieces[us][Rook], SquareBit[c.rookTo]) << c.fen;
        // board holds the bare piece type for either colour, which is why the Black cases also
        // compare with King and Rook.
        EXPECT_EQ(p.board[c.kingTo], King);
        EXPECT_EQ(p.board[c.rookTo], Rook);
        // Castling clears both of the mover's rights, not just the side used.
        EXPECT_EQ(p.castlingRights & CastleRightsOfColour[us], 0);
        // Castling neither captures nor moves a pawn, so the clock goes from 0 to 1.
        EXPECT_EQ(p.halfmoveClock, 1);
        expectConsistent(p);
        p.unmakeMove(m, undo);
        EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0) << c.fen;
    }
}

TEST(MakeUnmake, CastlingRightsLostByKingRookAndRookCapture) {
    struct Case {
        const char* fen;
        const char* move;
        // The cases imply one bit per right: 1 White king side, 2 White queen side, 4 Black king
        // side, 8 Black queen side; from 15, Ke1-f1 leaves 12 and Rh1xh8 clears 1 and 4 to leave
        // 10.
        int rightsAfter;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Ke1-f1", 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Rh1-g1", 14},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Ra1-b1", 13},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Rh1xh8", 10},  // also takes Black's king side
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "Ra8xa1", 4 | 1},
        {"1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb - 0 1", "Rg1xg8", 2 | 8},
    };
    for (const Case& c : cases) {
        ChessPosition p = positionFrom(c.fen);
        ChessUndoInfo undo;
        p.makeMove(findMove(p, c.move), undo);
        // A rook capture strips the victim's right on that corner as well; in the Chess960 case
        // with rights on the b and g files, Rg1xg8 clears both g-file rights and leaves 2 | 8.
        EXPECT_EQ(p.castlingRights, c.rightsAfter) << c.fen << " " << c.move;
        // The hash has to follow every change to the rights.
        EXPECT_EQ(p.key, p.computeHashKey());
    }
}

TEST(MakeUnmake, PromotionMovesMaterialBetweenCounters) {
    ChessPosition p = positionFrom("3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    const ChessPosition before = p;
    ChessUndoInfo undo;
    const ChessMove m = findMove(p, "e7-e8=N");
    p.makeMove(m, undo);
    // Promotion swaps the pawn's phase weight for the knight's, which this expectation puts one
    // higher.
    EXPECT_EQ(p.phase[White], before.phase[White] + 1);
    EXPECT_EQ(p.materialSignature, before.materialSignature - MaterialSignatureStep[pieceCode(White, Pawn)] +
                                       MaterialSignatureStep[pieceCode(White, Knight)]);
    EXPECT_EQ(p.pawnKey, 0u);
    // Promotion is a pawn move, so the clock resets.
    EXPECT_EQ(p.halfmoveClock, 0);
    expectConsistent(p);
    // Unmaking restores the record, so the same undo record can be reused for the capture below.
    p.unmakeMove(m, undo);

    const ChessMove capture = findMove(p, "e7xd8=Q");
    p.makeMove(capture, undo);
    EXPECT_EQ(p.pieces[Black][Rook], 0u);
    EXPECT_EQ(p.phase[Black], 0);
    // expectConsistent sums the King entry too, so this equality also requires the king to add
    // nothing to material.
    EXPECT_EQ(p.material[White], PieceValueMid[Queen]);
    expectConsistent(p);
}

TEST(MakeUnmake, EnPassantRemovesTheVictim) {
    ChessPosition p = positionFrom("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    ChessUndoInfo undo;
    // e5 is 36 and d6 is 43, while the taken pawn stands on d5, square 35, behind the destination.
    const ChessMove m = findMove(p, "e5xd6");
    EXPECT_TRUE(moveIsEnPassant(m));
    p.makeMove(m, undo);
    EXPECT_EQ(p.pieces[Black][Pawn], 0u);
    EXPECT_EQ(p.pieces[White][Pawn], SquareBit[43]);
    // The victim's square is cleared in board, not only in the bitboards.
    EXPECT_EQ(p.board[35], 0);
    expectConsistent(p);
}

TEST(PseudoLegality, StaleWordsAreRefused) {
    // Killer whose destination now holds our own piece.
    ChessPosition p = positionFrom("4k3/8/8/8/8/5N2/8/4K1N1 w - - 0 1");
    // makeMove takes from, to, piece, then captured type and promotion; 6 is g1, 21 is f3, where
    // our knight already stands, and 23 is h3.
    EXPECT_FALSE(p.isPseudoLegal(makeMove(6, 21, Knight)));
    EXPECT_TRUE(p.isPseudoLegal(makeMove(6, 23, Knight)));
    // A capture whose victim has gone.
    EXPECT_FALSE(p.isPseudoLegal(makeMove(21, 38, Knight, Pawn)));
    EXPECT_FALSE(p.isPseudoLegal(NoMove));
    // Castling after the path filled up or a path square came under attack.
    ChessPosition c = positionFrom("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    // The castle word sends the king from e1 to its rook's square h1.
    const ChessMove castle = makeMove(4, 7, King) | MoveCastleFlag;
    EXPECT_TRUE(c.isPseudoLegal(castle));
    // These three positions refuse the same word for a blocked f1, an attacked f1 and a missing
    // right.
    EXPECT_FALSE(positionFrom("4k3/8/8/8/8/8/8/4KB1R w K - 0 1").isPseudoLegal(castle));
    EXPECT_FALSE(positionFrom("4kr2/8/8/8/8/8/8/4K2R w K - 0 1").isPseudoLegal(castle));
    EXPECT_FALSE(positionFrom("4k3/8/8/8/8/8/8/4K2R w - - 0 1").isPseudoLegal(castle));
    // Chess960: the castling rook shields the king's destination until it
    // moves (enemy rook a1, our rook b1, king d1 castling to c1).
    ChessPosition shield = positionFrom("4k3/8/8/8/8/8/8/rR1K4 w Q - 0 1");
    const ChessMove longCastle = makeMove(3, 1, King) | MoveCastleFlag;
    // c1 is judged with b1 already empty, so the a1 rook's attack along the rank counts; with that
    // rook gone the same word passes.
    EXPECT_FALSE(shield.isPseudoLegal(longCastle));
    EXPECT_TRUE(positionFrom("4k3/8/8/8/8/8/8/1R1K4 w Q - 0 1").isPseudoLegal(longCastle));
    // Double step across an occupied square; pawn jumping across the edge.
    ChessPosition d = positionFrom("4k3/8/8/8/8/4n3/4P2P/4K3 w - - 0 1");
    // e2 to e4 has to cross e3, where the knight stands.
    EXPECT_FALSE(d.isPseudoLegal(makeMove(12, 28, Pawn)));
    // 15 is h2 and 24 is a4; the next line's 15 to 16 is h2 to a3, one index along but on the far
    // edge.
    EXPECT_FALSE(d.isPseudoLegal(makeMove(15, 24, Pawn, 0)));
    EXPECT_FALSE(positionFrom("4k3/8/8/8/8/p7/7P/4K3 w - - 0 1").isPseudoLegal(makeMove(15, 16, Pawn, Pawn)));
    // A promotion word for a piece other than a pawn.
    EXPECT_FALSE(p.isPseudoLegal(makeMove(6, 23, Knight, 0, Queen)));
}

TEST(PseudoLegality, AgreesWithTheGeneratorsOnEveryMoveWord) {
    for (const std::string& fen : VelmarTest::treePositions()) {
        ChessPosition p = positionFrom(fen);
        ChessMoveList all;
        p.generateAll(all);
        std::vector<ChessMove> generated = VelmarTest::movesOf(all);
        // Castles are exempt because a generated castle may land on an attacked square, which the
        // generator leaves to the caller and isPseudoLegal refuses, as in the Chess960 shield
        // case.
        for (ChessMove m : generated) EXPECT_TRUE(p.isPseudoLegal(m) || moveIsCastle(m)) << fen << moveToString(m);

        // Every other word of the 23 meaningful bits: accepted words must be
        // generated ones (castling words may be accepted only when legal).
        std::sort(generated.begin(), generated.end());
        // A fixed seed and a 64-bit linear congruential step give the same 200000 words on every
        // run.
        uint64_t state = 0x1234567;
        for (int i = 0; i < 200000; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 23 bits of the state form one word covering every meaningful bit.
            ChessMove m = ChessMove(state >> 41) & 0x7FFFFF;
            if (i & 1) {  // bias toward plausible words: one of our pieces, the board's victim
                Bitboard ours = p.occupiedBy[p.sideToMove];
                // Clears a random count of lowest bits to pick one of our pieces; popCount is
                // nonzero while our king is on the board, so the modulo is defined.
                for (int skip = int((state >> 8) % uint64_t(popCount(ours))); skip > 0; --skip) ours &= ours - 1;
                const int from = lowestSquare(ours), to = moveTo(m);
                // The victim type is taken from the board so capture fields look plausible; a
                // square without an enemy piece yields 0.
                const int victim = (p.occupiedBy[p.sideToMove ^ 1] & SquareBit[to]) ? p.board[to] : 0;
                const ChessMove flags = (state >> 30) & 1 ? m & (MoveCastleFlag | MoveEnPassantFlag) : 0;
                m = makeMove(from, to, p.board[from], victim, (state >> 20) & 1 ? movePromotion(m) : 0) | flags;
            }
            if (!p.isPseudoLegal(m)) continue;
            // Any accepted word outside the generated set fails, reported in hex and as text.
            ASSERT_TRUE(std::binary_search(generated.begin(), generated.end(), m))
                << fen << " word " << std::hex << m << " " << moveToString(m);
        }
    }
}
