#include "eval/endgame.h"

#include <cstdint>
#include <cstdlib>

#include "board/position.h"
#include "eval/kpk.h"
#include "board/material.h"

namespace Velmar {

namespace {

// The material of one side as the counters of the position's material
// signature: pawns in bits 4-7, knights 8-11, bishops 12-15, rooks 16-19,
// queens 20-23.
constexpr uint32_t side(int pawns, int knights, int bishops, int rooks, int queens) {
    return uint32_t(pawns) << 4 | uint32_t(knights) << 8 | uint32_t(bishops) << 12 |
           uint32_t(rooks) << 16 | uint32_t(queens) << 20;
}

constexpr uint32_t Nothing = 0;
constexpr uint32_t OnePawn = side(1, 0, 0, 0, 0);
constexpr uint32_t OneKnight = side(0, 1, 0, 0, 0);
constexpr uint32_t OneBishop = side(0, 0, 1, 0, 0);
constexpr uint32_t OneRook = side(0, 0, 0, 1, 0);
constexpr uint32_t OneQueen = side(0, 0, 0, 0, 1);
constexpr uint32_t TwoKnights = side(0, 2, 0, 0, 0);
constexpr uint32_t KnightBishop = side(0, 1, 1, 0, 0);
constexpr uint32_t TwoBishops = side(0, 0, 2, 0, 0);

uint32_t sideMaterial(uint64_t signature, int colour) {
    return uint32_t(signature >> (32 * colour)) & 0xFFFFF0u;
}

bool isMinor(uint32_t m) { return m == OneKnight || m == OneBishop; }

int kingDistance(int a, int b) {
    const int df = std::abs(fileOf(a) - fileOf(b)), dr = std::abs(rankOf(a) - rankOf(b));
    return df > dr ? df : dr;
}

// King and pawn against king, from the side to move's view.
int kpkScore(const ChessPosition& position, int strong) {
    const int weak = strong ^ 1;
    if (!position.pieces[strong][Pawn]) return 0;  // signature and board disagree
    int pawn = lowestSquare(position.pieces[strong][Pawn]);
    int strongKing = position.kingSquare[strong];
    int weakKing = position.kingSquare[weak];
    // The bitbase has the pawn going up the board on files a to d.
    if (strong == Black) {
        pawn ^= 56;
        strongKing ^= 56;
        weakKing ^= 56;
    }
    if (fileOf(pawn) >= 4) {
        pawn ^= 7;
        strongKing ^= 7;
        weakKing ^= 7;
    }
    const bool strongToMove = position.sideToMove == strong;
    if (!kpkIsWin(strongToMove, pawn, strongKing, weakKing)) return 0;
    const int v = PieceValueEnd[Pawn] + 8 * rankOf(pawn);
    return strongToMove ? v : -v;
}

// A lone rook or queen with its king against the bare king.
int matingScore(const ChessPosition& position, int strong, int pieceType) {
    const int weakKing = position.kingSquare[strong ^ 1];
    const int v = EdgeBonus[weakKing] + PieceValueEnd[pieceType] +
                  KingDistanceBonus[kingDistance(position.kingSquare[strong], weakKing)];
    return position.sideToMove == strong ? v : -v;
}

}  // namespace

bool evaluateKnownEndgame(const ChessPosition& position, int* score, int* scale) {
    *scale = NormalScaleFactor;

    const bool pawnless = (position.pieces[Black][Pawn] | position.pieces[White][Pawn]) == 0;
    if (pawnless && position.material[Black] + position.material[White] <= MaxMinorValueMid) {
        *score = 0;
        return true;
    }

    const uint32_t white = sideMaterial(position.materialSignature, White);
    const uint32_t black = sideMaterial(position.materialSignature, Black);
    // Orders the two sides so that `strong` holds x and `weak` holds y.
    int strong = White;
    auto is = [&](uint32_t x, uint32_t y) {
        if (white == x && black == y) {
            strong = White;
            return true;
        }
        if (black == x && white == y) {
            strong = Black;
            return true;
        }
        return false;
    };

    if (is(OnePawn, Nothing)) {
        *score = kpkScore(position, strong);
        return true;
    }
    if (is(TwoKnights, Nothing) || (isMinor(white) && isMinor(black))) {
        *score = 0;
        return true;
    }
    if (is(OneRook, Nothing)) {
        *score = matingScore(position, strong, Rook);
        return true;
    }
    if (is(OneQueen, Nothing)) {
        *score = matingScore(position, strong, Queen);
        return true;
    }

    auto minorAgainst = [&](uint32_t other) {
        return (isMinor(white) && black == other) || (isMinor(black) && white == other);
    };
    if (minorAgainst(OnePawn) || minorAgainst(OneRook))  // the rook against a minor
        *scale = 8;
    else if (minorAgainst(TwoKnights) || minorAgainst(KnightBishop) ||
             (white == TwoKnights && black == TwoKnights))
        *scale = 2;
    else if (minorAgainst(TwoBishops))
        *scale = 4;
    return false;
}

}  // namespace Velmar
