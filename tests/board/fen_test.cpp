#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/position.h"
#include "tools/perft.h"

using namespace Velmar;

namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= Bitboard(1) << s;
    return b;
}

ChessPosition read(const std::string& fen) {
    ChessPosition p{};
    EXPECT_TRUE(p.setFEN(fen)) << fen;
    return p;
}

// The start position as the engine places it: piece by piece.
ChessPosition placedStartPosition() {
    ChessPosition p{};
    p.clear();
    const char* back = "RNBQKBNR";
    for (int f = 0; f < 8; ++f) {
        p.placePiece(f, FenPieceCode[back[f] - 64]);
        p.placePiece(8 + f, pieceCode(White, Pawn));
        p.placePiece(48 + f, pieceCode(Black, Pawn));
        p.placePiece(56 + f, FenPieceCode[back[f] + 32 - 64]);
    }
    p.sideToMove = White;
    p.castlingRights = 15;
    p.key = p.computeHashKey();
    p.pawnKey = p.computePawnKey();
    p.initCastling();
    return p;
}

}  // namespace

TEST(FenReading, StartPosition) {
    const ChessPosition p = read(StartFen);
    EXPECT_EQ(p.sideToMove, White);
    EXPECT_EQ(p.castlingRights, 15);
    EXPECT_EQ(p.epFile, 0);
    EXPECT_EQ(p.halfmoveClock, 0);
    EXPECT_EQ(p.castlingRookSquare[0][Black], 63);
    EXPECT_EQ(p.castlingRookSquare[0][White], 7);
    EXPECT_EQ(p.castlingRookSquare[1][Black], 56);
    EXPECT_EQ(p.castlingRookSquare[1][White], 0);
    EXPECT_EQ(p.castlingKingSquare[White], 4);
    EXPECT_EQ(p.castlingKingSquare[Black], 60);
    EXPECT_EQ(p.castlingPath[0][Black], squares({61, 62}));
    EXPECT_EQ(p.castlingPath[0][White], squares({5, 6}));
    EXPECT_EQ(p.castlingPath[1][Black], squares({57, 58, 59}));
    EXPECT_EQ(p.castlingPath[1][White], squares({1, 2, 3}));
    EXPECT_EQ(p.phase[White], 12);
    EXPECT_EQ(p.phase[Black], 12);
    const int side = 8 * PieceValueMid[Pawn] + 2 * (PieceValueMid[Knight] + PieceValueMid[Bishop] + PieceValueMid[Rook]) +
                     PieceValueMid[Queen];
    EXPECT_EQ(p.material[White], side);
    EXPECT_EQ(p.material[Black], side);
    // 8 pawns, 2 knights, 2 bishops, 2 rooks, 1 queen per side.
    EXPECT_EQ(p.materialSignature, 0x0012228000122280ULL);
    EXPECT_EQ(p.kingSquare[White], 4);
    EXPECT_EQ(p.kingSquare[Black], 60);
    EXPECT_EQ(p.occupied, 0xFFFF00000000FFFFULL);
    EXPECT_EQ(p.pieces[White][Knight], squares({1, 6}));
    EXPECT_EQ(p.board[59], Queen);
    EXPECT_EQ(p.key, p.computeHashKey());
    EXPECT_EQ(p.pawnKey, p.computePawnKey());
    EXPECT_NE(p.pawnKey, 0u);

    const ChessPosition placed = placedStartPosition();
    EXPECT_EQ(std::memcmp(&p, &placed, sizeof p), 0);
}

TEST(FenReading, KeysFollowSideRightsAndEnPassant) {
    const ChessPosition white = read("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    const ChessPosition black = read("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    EXPECT_EQ(white.key ^ black.key, ZobristSide);
    EXPECT_EQ(white.key, ZobristPiece[pieceCode(White, King)][4] ^ ZobristPiece[pieceCode(Black, King)][60]);
    EXPECT_EQ(white.pawnKey, 0u);

    const ChessPosition ep = read("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3");
    EXPECT_EQ(ep.epFile, 4);
    const ChessPosition noEp = read("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
    EXPECT_EQ(ep.key ^ noEp.key, ZobristEnPassant[4]);
    EXPECT_EQ(ep.pawnKey, noEp.pawnKey);
}

TEST(FenReading, FieldsAfterThePlacement) {
    const std::string board = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    EXPECT_EQ(read(board + " ").halfmoveClock, 0);
    EXPECT_EQ(read(board + " 12 1").halfmoveClock, 12);
    EXPECT_EQ(read(board + " 12").halfmoveClock, 0);
    EXPECT_EQ(read(board + " 12x 1").halfmoveClock, 0);
    EXPECT_EQ(read(board + " 300 1").halfmoveClock, 44);
    // Long digit strings wrap modulo 256 instead of overflowing.
    EXPECT_EQ(read(board + " 123456789012345678901234567890 1").halfmoveClock, 210);
    ChessPosition p{};
    EXPECT_FALSE(p.setFEN(board));
}

TEST(FenReading, EnPassantField) {
    // A double step that really happened: the victim pawn stands beyond the
    // square and the squares it crossed are empty.
    EXPECT_EQ(read("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1").epFile, 4);
    EXPECT_EQ(read("4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1").epFile, 4);
    // The field is kept even when no pawn can capture.
    EXPECT_EQ(read("4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1").epFile, 4);
    // Nothing that could just have double-stepped: read as no en passant.
    EXPECT_EQ(read("4k3/8/8/8/8/8/8/4K3 w - e6 0 1").epFile, 0);
    EXPECT_EQ(read("4k3/3p4/8/3p4/8/8/8/4K3 w - d6 0 1").epFile, 0);  // start square taken
    EXPECT_EQ(read("4k3/8/3n4/3p4/8/8/8/4K3 w - d6 0 1").epFile, 0);  // passed square taken
    EXPECT_EQ(read("4k3/8/8/3P4/8/8/8/4K3 w - d6 0 1").epFile, 0);    // own pawn
    EXPECT_EQ(read("4k3/8/8/8/8/8/8/4K3 w - e6 0 1").key, read("4k3/8/8/8/8/8/8/4K3 w - - 0 1").key);

    ChessPosition p{};
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/3Pp3/8/8/4K3 w - d3 0 1"));  // rank 3 with White to move
    EXPECT_FALSE(p.setFEN("4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1"));  // rank 6 with Black to move
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/8/4K3 w - i6 0 1"));
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/8/4K3 w - e9 0 1"));
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/8/4K3 w - e"));
}

TEST(FenReading, CastlingFieldForms) {
    EXPECT_EQ(read("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1").castlingRights, 15);
    EXPECT_EQ(read("r3k3/8/8/8/8/8/8/R3K3 w Kk - 0 1").castlingRights, 0);
    EXPECT_EQ(read("r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1").castlingRights, 2 | 4);
    EXPECT_EQ(read("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1").castlingRights, 0);
    // A king off its home rank keeps no right.
    EXPECT_EQ(read("r6r/4k3/8/8/8/8/4K3/R6R w KQkq - 0 1").castlingRights, 0);

    ChessPosition p{};
    EXPECT_FALSE(p.setFEN("r3k2r/8/8/8/8/8/8/R3K2R w KX - 0 1"));
    EXPECT_FALSE(p.setFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkqK - 0 1"));
    EXPECT_FALSE(p.setFEN("r3k2r/8/8/8/8/8/8/R3K2R w KQkq"));
}

TEST(FenReading, Chess960CastlingGeometry) {
    const ChessPosition p = read("1k6/8/8/8/8/8/8/RK5R w KQ - 0 1");
    EXPECT_EQ(p.castlingRights, 3);
    EXPECT_EQ(p.castlingKingSquare[White], 1);
    EXPECT_EQ(p.castlingRookSquare[1][White], 0);
    EXPECT_EQ(p.castlingRookSquare[0][White], 7);
    EXPECT_EQ(p.castlingPath[1][White], squares({2, 3}));
    EXPECT_EQ(p.castlingPath[0][White], squares({2, 3, 4, 5, 6}));

    const ChessPosition g = read("4k3/8/8/8/8/8/8/6KR w K - 0 1");
    EXPECT_EQ(g.castlingPath[0][White], squares({5}));
}

TEST(FenReading, LettersKAndQTakeTheOutermostRook) {
    const ChessPosition p = read("4k3/8/8/8/8/8/8/4KR1R w K - 0 1");
    EXPECT_EQ(p.castlingRookSquare[0][White], 7);
    EXPECT_EQ(p.castlingPath[0][White], squares({5, 6}));

    const ChessPosition q = read("r2r3k/8/8/8/8/8/8/4K3 b q - 0 1");
    EXPECT_EQ(q.castlingRookSquare[1][Black], 56);

    // A file letter names its rook, also the inner one.
    const ChessPosition f = read("4k3/8/8/8/8/8/8/4KR1R w F - 0 1");
    EXPECT_EQ(f.castlingRights, 1);
    EXPECT_EQ(f.castlingRookSquare[0][White], 5);
    EXPECT_EQ(f.castlingPath[0][White], squares({6}));
    // A file without a rook of that colour gives no right.
    EXPECT_EQ(read("4k3/8/8/8/8/8/8/4KR1R w G - 0 1").castlingRights, 0);
}

TEST(FenReading, BoardWithOnlyKings) {
    const ChessPosition p = read("4k3/8/8/8/8/8/8/4K3 w - - ");
    EXPECT_EQ(p.materialSignature, 0u);
    EXPECT_EQ(p.phase[White] + p.phase[Black], 0);
    EXPECT_EQ(p.material[White], 0);
}

TEST(FenReading, Chess960FlagSurvivesReading) {
    ChessPosition p{};
    p.chess960 = 1;
    ASSERT_TRUE(p.setFEN(StartFen));
    EXPECT_EQ(p.chess960, 1);
    EXPECT_FALSE(p.setFEN("garbage"));
    EXPECT_EQ(p.chess960, 1);
}

TEST(FenReading, RefusesMalformedOrImpossibleText) {
    const char* const bad[] = {
        "",
        " w - - 0 1",                                                      // no pieces, no kings
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",                     // ends in the placement
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",        // digit 9
        "rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",        // digit 0
        "rnbqkbnr/pppppppp/8/8/4X3/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // not a piece letter
        "rnbqkbnr/pppppppp/8/8/4@3/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",      // just below the table
        "rnbqkbnr/pppppppp/8/8/4\x7f" "3/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",  // just above it
        "rnbqkbnr/pppppppp/8/8/4\xc3\xa9" "2/8/PPPPPPPP/RNBQKBNR w - - 0 1",  // bytes above 127
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNRR w KQkq - 0 1",       // a piece after eight files
        "rnbqkbnr/pppppppp/8/8/72/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",       // file counter past 8
        "rnbqkbnr/pppppppp/8/8/44444444/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", // file counter far past 8
        "8/rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR/8 w - - 0 1",         // a ninth rank
        "4k3/8/8/8/8/8/8/4K3/ w - - 0 1",                                  // a ninth, empty rank
        "4k3/8/8/8/8/8/8/8 w - - 0 1",                                     // no White king
        "8/8/8/8/8/8/8/4K3 w - - 0 1",                                     // no Black king
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",                                  // two White kings
        "3kk3/8/8/8/8/8/8/4K3 w - - 0 1",                                  // two Black kings
        "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",                                  // pawn on rank 1
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",                                  // pawn on rank 8
        "p3k3/8/8/8/8/8/8/4K3 w - - 0 1",                                  // Black pawn on rank 8
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",                                  // Black pawn on rank 1
        "4k3/8/8/8/8/Q7/PPPPPPPP/QQQQKQQQ w - - 0 1",                      // 17 White pieces
    };
    for (const char* fen : bad) {
        ChessPosition p{};
        EXPECT_FALSE(p.setFEN(fen)) << fen;
    }

    // The side not to move must not be in check.
    ChessPosition p{};
    EXPECT_TRUE(p.setFEN("4k3/8/8/8/8/8/8/4K2r w - - 0 1"));
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/8/4K2r b - - 0 1"));
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/4p3/3K4 b - - 0 1"));
    EXPECT_FALSE(p.setFEN("4k3/8/5N2/8/8/8/8/3K4 w - - 0 1"));
    EXPECT_FALSE(p.setFEN("3k4/3K4/8/8/8/8/8/8 w - - 0 1"));

    // Side and separators.
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/8/4K3 x - - 0 1"));
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/8/4K3 w"));
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/8/4K3 wb - - 0 1"));
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/8/4K3 w - -x 0 1"));
    // 16 pieces is the most a side can have.
    EXPECT_TRUE(p.setFEN("4k3/8/8/8/8/8/PPPPPPPP/QQQQKQQQ w - - 0 1"));
}

TEST(FenReading, MutatedTextIsRefusedOrGivesASoundPosition) {
    // Random edits of valid texts (any byte, insertions, deletions): reading
    // never touches memory outside the record, and whatever is accepted is a
    // position the move generators and make/unmake can work with.
    const std::string seeds[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 9",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 12 40",
    };
    uint64_t state = 0xC0FFEE;
    auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return unsigned(state >> 33);
    };
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = seeds[i % 4];
        for (int edits = 1 + int(next() % 3); edits > 0; --edits) {
            const size_t at = next() % (text.size() + 1);
            const char c = char(next() & 0xFF);
            switch (next() % 3) {
            case 0:
                if (at < text.size()) text[at] = c;
                break;
            case 1:
                text.insert(at, 1, c);
                break;
            default:
                if (at < text.size()) text.erase(at, 1);
            }
        }
        ChessPosition p{};
        if (!p.setFEN(text)) continue;
        ++accepted;
        ASSERT_EQ(p.key, p.computeHashKey()) << text;
        ASSERT_EQ(popCount(p.pieces[White][King]), 1) << text;
        ASSERT_EQ(popCount(p.pieces[Black][King]), 1) << text;
        ASSERT_LE(popCount(p.occupiedBy[White]), 16) << text;
        ASSERT_LE(popCount(p.occupiedBy[Black]), 16) << text;
        ASSERT_EQ((p.pieces[White][Pawn] | p.pieces[Black][Pawn]) & (RankBits[0] | RankBits[7]), 0u) << text;
        ASSERT_FALSE(p.isSquareAttacked(p.kingSquare[p.sideToMove ^ 1], p.sideToMove)) << text;
        const ChessPosition before = p;
        (void)perftCount(p, 2);
        ASSERT_EQ(std::memcmp(&before, &p, sizeof p), 0) << text;
    }
    EXPECT_GT(accepted, 100);
}
