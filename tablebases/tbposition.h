// The prober's own compact position and 16-bit move.  Kept apart from the
// engine's ChessPosition so the probes can copy-make positions cheaply and
// stay independent of the search's board.
#pragma once

#include <cstdint>

namespace Velmar {

// Bits 0-5 destination, 6-11 origin, 12-14 promotion (TbPromotion...).  En
// passant and double steps carry no mark: makeMove recognises them.
using ChessTablebaseMove = uint16_t;

enum : int { TbPromotionNone = 0, TbPromotionQueen = 1, TbPromotionRook = 2, TbPromotionBishop = 3, TbPromotionKnight = 4 };

// Room for every move, and every capture, of a position of at most 7 men.
inline constexpr int TbMaxMoves = 192;
inline constexpr int TbMaxCaptures = 64;

inline constexpr ChessTablebaseMove makeTablebaseMove(int from, int to, int promotion = TbPromotionNone) {
    return ChessTablebaseMove(to | (from << 6) | (promotion << 12));
}
inline constexpr int tbMoveTo(ChessTablebaseMove m) { return m & 63; }
inline constexpr int tbMoveFrom(ChessTablebaseMove m) { return (m >> 6) & 63; }
inline constexpr int tbMovePromotion(ChessTablebaseMove m) { return (m >> 12) & 7; }

// A plain value.  Expected by every operation: the colour sets are disjoint,
// the type sets are disjoint and cover the same squares, and the side to
// move has one king.  Castling does not exist here.
struct ChessTablebasePosition {
    uint64_t whitePieces = 0;
    uint64_t blackPieces = 0;
    uint64_t kings = 0;
    uint64_t queens = 0;
    uint64_t rooks = 0;
    uint64_t bishops = 0;
    uint64_t knights = 0;
    uint64_t pawns = 0;
    uint8_t halfmoveClock = 0;
    uint8_t enPassantSquare = 0;  // 0: none (a1 is never such a square)
    bool whiteToMove = true;

    // All pseudo-legal moves of the side to move, written from out; returns
    // the end.  Order: king, queens, rooks, bishops, knights, pawns; squares
    // ascending; promotions queen, knight, rook, bishop.
    ChessTablebaseMove* generateMoves(ChessTablebaseMove* out) const;
    // The captures only (en passant and capturing promotions included).
    ChessTablebaseMove* generateCaptures(ChessTablebaseMove* out) const;
    // The side that has just moved has a king and it is not attacked.
    bool isLegal() const;
    // The king of the side to move is attacked (the enemy king not counted).
    bool isCheck() const;
    // Writes the position after the move into out; returns out.isLegal().
    bool makeMove(ChessTablebaseMove move, ChessTablebasePosition& out) const;
    // Material key of the position (white as the first side), or of the
    // position with the colours exchanged.
    uint64_t materialKey(bool swapColours) const;

    // What every probe entry point asks before reading a table: the sets are
    // consistent, one king a side, no pawn on rank 1 or 8, the side not to
    // move not in check, a sane en-passant square, at most maxMen men.
    bool isProbeable(int maxMen) const;

    uint64_t occupied() const { return whitePieces | blackPieces; }
    uint64_t sideToMovePieces() const { return whiteToMove ? whitePieces : blackPieces; }
    uint64_t opponentPieces() const { return whiteToMove ? blackPieces : whitePieces; }
};

// Attack tables of the prober, built by the first ChessTablebases::init.
// Slider tables are indexed by square, then by the 6-bit occupancy pattern
// of the line's inner squares.
extern uint64_t TbKingAttacks[64];
extern uint64_t TbKnightAttacks[64];
extern uint64_t TbPawnAttacks[2][64];  // [0] black pawn (towards rank 1), [1] white
extern uint64_t TbFileAttacks[64][64];
extern uint64_t TbRankAttacks[64][64];
extern uint64_t TbDiagonalAttacks[64][64];
extern uint64_t TbAntiDiagonalAttacks[64][64];

void buildTablebaseAttackTables();

// Inner squares (files b-g, ranks 2-7) of the two diagonals through a square.
extern uint64_t TbDiagonalMasks[64];
extern uint64_t TbAntiDiagonalMasks[64];

// The 6-bit patterns: a rank's files b-g, a file's ranks 2-7 and a
// diagonal's inner squares, each gathered so that the lowest is bit 0.
inline int tbRankPattern(int square, uint64_t occupancy) { return int((occupancy >> ((square & 56) + 1)) & 63); }
inline int tbFilePattern(int square, uint64_t occupancy) {
    return int((((occupancy >> (square & 7)) & 0x0001010101010100ULL) * 0x0004081020408000ULL) >> 58);
}
inline int tbLinePattern(uint64_t innerMask, uint64_t occupancy) {
    return int(((occupancy & innerMask) * 0x0202020202020202ULL) >> 58);
}

inline uint64_t tbRookAttacks(int square, uint64_t occupancy) {
    return TbFileAttacks[square][tbFilePattern(square, occupancy)] | TbRankAttacks[square][tbRankPattern(square, occupancy)];
}
inline uint64_t tbBishopAttacks(int square, uint64_t occupancy) {
    return TbDiagonalAttacks[square][tbLinePattern(TbDiagonalMasks[square], occupancy)] |
           TbAntiDiagonalAttacks[square][tbLinePattern(TbAntiDiagonalMasks[square], occupancy)];
}
inline uint64_t tbQueenAttacks(int square, uint64_t occupancy) {
    return tbRookAttacks(square, occupancy) | tbBishopAttacks(square, occupancy);
}

}  // namespace Velmar
