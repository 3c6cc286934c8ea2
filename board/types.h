// Basic chess types shared by every part of the engine: squares, colours,
// pieces, packed moves, move lists and score constants.
#pragma once

#include <cstdint>

namespace Velmar {

using Bitboard = uint64_t;
using ChessSquare = int;      // a1 = 0, b1 = 1 ... h8 = 63
using ChessMove = uint32_t;   // packed, see the accessors below

enum ChessColour : int { Black = 0, White = 1 };

enum ChessPieceType : int {
    NoPiece = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6
};

// Piece code: colour * 8 + type (Black 1..6, White 9..14).
inline constexpr int pieceCode(int colour, int type) { return colour * 8 + type; }
inline constexpr int codeColour(int code) { return code > 7 ? White : Black; }
inline constexpr int codeType(int code) { return code & 7; }
inline constexpr const char* PieceLetters = " pnbrqk  PNBRQK ";

inline constexpr int fileOf(ChessSquare s) { return s & 7; }
inline constexpr int rankOf(ChessSquare s) { return s >> 3; }
inline constexpr ChessSquare makeSquare(int file, int rank) { return file + 8 * rank; }

// Castling-rights bits.
enum : int {
    CastleWhiteKingSide = 1,
    CastleWhiteQueenSide = 2,
    CastleBlackKingSide = 4,
    CastleBlackQueenSide = 8
};

// ChessMove layout: bits 0-5 from, 6-11 to, 12-14 moving type, 15-17 captured
// type (pawn for en passant), 18-20 promotion type, 21 castling, 22 en passant.
// Castling is stored as the king moving onto its own rook's square.
inline constexpr ChessMove NoMove = 0;
inline constexpr ChessMove MoveCastleFlag = 1u << 21;
inline constexpr ChessMove MoveEnPassantFlag = 1u << 22;
inline constexpr ChessMove MoveHashMask = 0xFFFFFFu;  // the bits the hash table keeps

inline constexpr ChessMove makeMove(int from, int to, int piece, int captured = 0, int promotion = 0) {
    return ChessMove(from) | (ChessMove(to) << 6) | (ChessMove(piece) << 12) |
           (ChessMove(captured) << 15) | (ChessMove(promotion) << 18);
}
inline constexpr int moveFrom(ChessMove m) { return int(m & 63); }
inline constexpr int moveTo(ChessMove m) { return int((m >> 6) & 63); }
inline constexpr int movePiece(ChessMove m) { return int((m >> 12) & 7); }
inline constexpr int moveCaptured(ChessMove m) { return int((m >> 15) & 7); }
inline constexpr int movePromotion(ChessMove m) { return int((m >> 18) & 7); }
inline constexpr bool moveIsCastle(ChessMove m) { return (m & MoveCastleFlag) != 0; }
inline constexpr bool moveIsEnPassant(ChessMove m) { return (m & MoveEnPassantFlag) != 0; }
// Quiet: neither a capture nor a promotion.
inline constexpr bool moveIsQuiet(ChessMove m) { return (m & (0x3Fu << 15)) == 0; }

struct ChessScoredMove {
    ChessMove move;
    int32_t score;
};

inline constexpr int MaxMoves = 256;

// A move list: 256 entries and an end marker.  Generators append at `end`
// and write only the move word (the score belongs to whoever sorts the list).
// A list never grows past its capacity: positions with absurd material could
// otherwise have more pseudo-legal moves than fit, and those extra moves are
// dropped rather than written beyond the array.
struct ChessMoveList {
    ChessScoredMove moves[MaxMoves];
    int end = 0;

    void clear() { end = 0; }
    int size() const { return end; }
    bool full() const { return end >= MaxMoves; }
    void add(ChessMove m) {
        if (end < MaxMoves) moves[end++].move = m;
    }
};

// Scores, in centipawns from the side to move's view.
inline constexpr int MateScore = 32000;
inline constexpr int MateThreshold = 31744;
inline constexpr int TablebaseWinScore = 31743;
inline constexpr int InfiniteScore = 32001;

struct ChessScorePair {
    int32_t mid;
    int32_t end;
};

enum ChessBound : int { BoundExact = 0, BoundUpper = 1, BoundLower = 2, BoundNone = 3 };

enum ChessSearchMode : int {
    SearchModeDepth = 0,
    SearchModeNodes = 1,
    SearchModeMoveTime = 2,
    SearchModeClock = 3,
    SearchModeInfinite = 4
};

}  // namespace Velmar
