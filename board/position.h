// The position record: bitboards, board of piece types, incrementally kept
// material, phase and material signature, castling set-up (Chess960 aware),
// en-passant file, halfmove clock and two Zobrist keys.  It is a flat value
// type: searchers copy it whole and nothing in it points anywhere.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "board/bitboard.h"
#include "board/types.h"
#include "board/zobrist.h"
#include "board/material.h"

namespace Velmar {

// ------------------------------------------------------------ fixed tables

// Piece code of a FEN letter, indexed by character - 64 (0: not a piece).
struct ChessFenPieceCodeTable {
    int v[64];
    constexpr ChessFenPieceCodeTable() : v() {
        for (int code = 0; code < 16; ++code)
            if (PieceLetters[code] != ' ') v[PieceLetters[code] - 64] = code;
    }
    constexpr int operator[](int i) const { return v[i]; }
};
inline constexpr ChessFenPieceCodeTable FenPieceCode{};

inline constexpr int PhaseWeight[8] = {0, 0, 1, 1, 2, 4, 0, 0};

inline constexpr uint64_t MaterialSignatureStep[16] = {
    0,
    uint64_t(1) << 4, uint64_t(1) << 8, uint64_t(1) << 12, uint64_t(1) << 16, uint64_t(1) << 20,
    0, 0, 0,
    uint64_t(1) << 36, uint64_t(1) << 40, uint64_t(1) << 44, uint64_t(1) << 48, uint64_t(1) << 52,
    0, 0};

// Castling rights of Black and of White.
inline constexpr uint8_t CastleRightsOfColour[2] = {0x0C, 0x03};

// Where an en-passant victim stands relative to the destination, by the
// capturing colour.
inline constexpr int EpVictimOffset[2] = {+8, -8};

// Castling destinations by [wing][colour] (wing 0 king side, 1 queen side).
inline constexpr int CastleKingTo[2][2] = {{62, 6}, {58, 2}};
inline constexpr int CastleRookTo[2][2] = {{61, 5}, {59, 3}};

// The castling-rights bit of a wing of a colour.
inline constexpr uint8_t castleRight(int wing, int colour) {
    return uint8_t((1 << wing) << (colour == White ? 0 : 2));
}

// Exchange values and the sliders each piece type may uncover when it leaves.
inline constexpr int SeePieceValue[8] = {0, 100, 325, 325, 500, 975, 5000, 0};
inline constexpr int SeeXrayClass[8] = {0, 1, 0, 1, 2, 3, 0, 0};

// ---------------------------------------------------------- records

// What makeMove saves and unmakeMove puts back; the rest of the record is
// restored by playing the move backwards.
struct ChessUndoInfo {
    uint64_t key;
    uint64_t pawnKey;
    uint8_t castlingRights;
    uint8_t epFile;
    uint8_t halfmoveClock;
};

struct ChessPosition {
    uint64_t key = 0;
    uint64_t pawnKey = 0;
    Bitboard occupied = 0;
    Bitboard occupiedBy[2] = {};
    Bitboard pieces[2][8] = {};
    uint8_t board[64] = {};
    int32_t material[2] = {};
    int32_t sideToMove = 0;
    int32_t phase[2] = {};
    int32_t padding0 = 0;  // keeps the record free of hidden padding bytes
    uint64_t materialSignature = 0;
    int32_t kingSquare[2] = {};
    uint8_t castlingRights = 0;
    uint8_t epFile = 0;
    uint8_t halfmoveClock = 0;
    uint8_t padding1[5] = {};
    Bitboard castlingPath[2][2] = {};
    int32_t castlingKingSquare[2] = {};
    int32_t castlingRookSquare[2][2] = {};
    int32_t chess960 = 0;
    int32_t padding2 = 0;

    // ----- setting up (position.cpp, fen.cpp)

    // Every field := 0 except chess960.
    void clear();
    // Puts a piece code on an empty square.
    void placePiece(ChessSquare square, int code);
    uint64_t computeHashKey() const;
    uint64_t computePawnKey() const;
    // Castling geometry from the pieces and rights, dropping unusable rights;
    // each right takes the outermost rook of its wing.
    void initCastling();
    // Reads a FEN (or X-FEN / Shredder-FEN) text.  False on malformed or
    // impossible positions (the record is then only partly filled).
    bool setFEN(std::string_view text);

    // ----- moves (inline below, and position.cpp)

    // The hot path: always expanded in place so the loops around them stay tight.
    [[gnu::always_inline]] void makeMove(ChessMove move, ChessUndoInfo& undo);
    [[gnu::always_inline]] void unmakeMove(ChessMove move, const ChessUndoInfo& undo);
    [[gnu::always_inline]] bool isSquareAttacked(ChessSquare square, int byColour) const;
    bool isPseudoLegal(ChessMove move) const;

    // ----- static exchange evaluation (see.cpp)

    int see(ChessMove move) const;

    // ----- move generation (movegen.cpp)

    void generatePieceMovesBlack(ChessMoveList& list, Bitboard targets) const;
    void generatePieceMovesWhite(ChessMoveList& list, Bitboard targets) const;
    void generatePawnCapturesBlack(ChessMoveList& list, Bitboard targets) const;
    void generatePawnCapturesWhite(ChessMoveList& list, Bitboard targets) const;
    void generatePromoCapturesBlack(ChessMoveList& list, Bitboard targets) const;
    void generatePromoCapturesWhite(ChessMoveList& list, Bitboard targets) const;
    void generateQueenPromoCapturesBlack(ChessMoveList& list, Bitboard targets) const;
    void generateQueenPromoCapturesWhite(ChessMoveList& list, Bitboard targets) const;
    void generatePawnPushesBlack(ChessMoveList& list, Bitboard targets) const;
    void generatePawnPushesWhite(ChessMoveList& list, Bitboard targets) const;
    int generateQuietsBlack(ChessMoveList& list) const;
    int generateQuietsWhite(ChessMoveList& list) const;

    // The members of the side to move.
    void generatePieceMoves(ChessMoveList& list, Bitboard targets) const;
    void generatePawnCaptures(ChessMoveList& list, Bitboard targets) const;
    void generatePromoCaptures(ChessMoveList& list, Bitboard targets) const;
    void generateQueenPromoCaptures(ChessMoveList& list, Bitboard targets) const;
    void generatePawnPushes(ChessMoveList& list, Bitboard targets) const;
    int generateQuiets(ChessMoveList& list) const;

    int generateCapturesAndQueenPromotions(ChessMoveList& list) const;
    int generateEvasions(ChessMoveList& list) const;
    int generateAll(ChessMoveList& list) const;
    int countLegalMoves();

    // ----- small queries

    // Is the side to move in check.
    bool isInCheck() const { return isSquareAttacked(kingSquare[sideToMove], sideToMove ^ 1); }
    // Piece code on a square (0 when empty).
    int pieceCodeAt(ChessSquare square) const {
        return board[square] ? pieceCode((occupiedBy[White] >> square) & 1 ? White : Black, board[square]) : 0;
    }

   private:
    void setUpCastling(const int rookFile[2][2]);
};

// Searchers copy the record as one block and tests compare it byte by byte.
static_assert(std::is_trivially_copyable_v<ChessPosition>);
static_assert(std::has_unique_object_representations_v<ChessPosition>);

// ------------------------------------------------------ hot path, inline

inline bool ChessPosition::isSquareAttacked(ChessSquare square, int byColour) const {
    const Bitboard* by = pieces[byColour];
    if (PawnAttacks[byColour ^ 1][square] & by[Pawn]) return true;
    if (KnightAttacks[square] & by[Knight]) return true;
    if (bishopAttacks(square, occupied) & (by[Bishop] | by[Queen])) return true;
    if (rookAttacks(square, occupied) & (by[Rook] | by[Queen])) return true;
    return (KingAttacks[square] & by[King]) != 0;
}

inline void ChessPosition::makeMove(ChessMove move, ChessUndoInfo& undo) {
    const int us = sideToMove, them = us ^ 1;
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = movePiece(move), captured = moveCaptured(move);

    undo.key = key;
    undo.pawnKey = pawnKey;
    undo.castlingRights = castlingRights;
    undo.epFile = epFile;
    undo.halfmoveClock = halfmoveClock;

    halfmoveClock = (piece == Pawn || captured) ? 0 : uint8_t(halfmoveClock + 1);
    const int usBase = us << 3, themBase = them << 3;
    uint64_t k = key ^ ZobristSide ^ ZobristEnPassant[epFile];
    unsigned rights = castlingRights;

    if (moveIsCastle(move)) {
        const int wing = to > from ? 0 : 1;
        const int kingTo = CastleKingTo[wing][us], rookTo = CastleRookTo[wing][us];
        const Bitboard lifted = SquareBit[from] | SquareBit[to];
        const Bitboard placed = SquareBit[kingTo] | SquareBit[rookTo];
        occupiedBy[us] = (occupiedBy[us] & ~lifted) | placed;
        pieces[us][King] = (pieces[us][King] & ~SquareBit[from]) | SquareBit[kingTo];
        pieces[us][Rook] = (pieces[us][Rook] & ~SquareBit[to]) | SquareBit[rookTo];
        board[from] = 0;
        board[to] = 0;
        board[kingTo] = King;
        board[rookTo] = Rook;
        k ^= ZobristPiece[usBase + King][from] ^ ZobristPiece[usBase + King][kingTo] ^
             ZobristPiece[usBase + Rook][to] ^ ZobristPiece[usBase + Rook][rookTo];
        kingSquare[us] = kingTo;
        rights &= ~unsigned(CastleRightsOfColour[us]);
        epFile = 0;
    } else {
        if (captured) {
            const int victim = moveIsEnPassant(move) ? to + EpVictimOffset[us] : to;
            const Bitboard victimBit = SquareBit[victim];
            materialSignature -= MaterialSignatureStep[themBase + captured];
            material[them] -= PieceValueMid[captured];
            phase[them] -= PhaseWeight[captured];
            occupiedBy[them] ^= victimBit;
            pieces[them][captured] ^= victimBit;
            board[victim] = 0;
            k ^= ZobristPiece[themBase + captured][victim];
            if (captured == Pawn) {
                pawnKey ^= ZobristPiece[themBase + Pawn][victim];
            } else if (captured == Rook) {
                if (to == castlingRookSquare[0][them])
                    rights &= ~unsigned(castleRight(0, them));
                else if (to == castlingRookSquare[1][them])
                    rights &= ~unsigned(castleRight(1, them));
            }
        }

        int placedType = piece;
        if (const int promotion = movePromotion(move)) {
            materialSignature += MaterialSignatureStep[usBase + promotion] - MaterialSignatureStep[usBase + Pawn];
            material[us] += PieceValueMid[promotion] - PieceValueMid[Pawn];
            phase[us] += PhaseWeight[promotion];
            placedType = promotion;
        }

        occupiedBy[us] ^= SquareBit[from] | SquareBit[to];
        pieces[us][piece] ^= SquareBit[from];
        pieces[us][placedType] ^= SquareBit[to];
        board[from] = 0;
        board[to] = uint8_t(placedType);
        k ^= ZobristPiece[usBase + piece][from] ^ ZobristPiece[usBase + placedType][to];

        epFile = 0;
        if (piece == Pawn) {
            if ((from ^ to) == 16) epFile = uint8_t(fileOf(to) + 1);
            pawnKey ^= ZobristPiece[usBase + Pawn][from];
            if (placedType == Pawn) pawnKey ^= ZobristPiece[usBase + Pawn][to];
        } else if (piece == King) {
            kingSquare[us] = to;
            rights &= ~unsigned(CastleRightsOfColour[us]);
        } else if (piece == Rook) {
            if (from == castlingRookSquare[0][us])
                rights &= ~unsigned(castleRight(0, us));
            else if (from == castlingRookSquare[1][us])
                rights &= ~unsigned(castleRight(1, us));
        }
    }

    occupied = occupiedBy[Black] | occupiedBy[White];
    k ^= ZobristEnPassant[epFile] ^ ZobristCastle[castlingRights ^ rights];
    castlingRights = uint8_t(rights);
    key = k;
    sideToMove = them;
}

inline void ChessPosition::unmakeMove(ChessMove move, const ChessUndoInfo& undo) {
    const int us = sideToMove ^ 1, them = sideToMove;
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = movePiece(move), captured = moveCaptured(move);
    const int usBase = us << 3, themBase = them << 3;
    sideToMove = us;

    if (moveIsCastle(move)) {
        const int wing = to > from ? 0 : 1;
        const int kingTo = CastleKingTo[wing][us], rookTo = CastleRookTo[wing][us];
        const Bitboard lifted = SquareBit[kingTo] | SquareBit[rookTo];
        const Bitboard placed = SquareBit[from] | SquareBit[to];
        occupiedBy[us] = (occupiedBy[us] & ~lifted) | placed;
        pieces[us][King] = (pieces[us][King] & ~SquareBit[kingTo]) | SquareBit[from];
        pieces[us][Rook] = (pieces[us][Rook] & ~SquareBit[rookTo]) | SquareBit[to];
        board[kingTo] = 0;
        board[rookTo] = 0;
        board[from] = King;
        board[to] = Rook;
        kingSquare[us] = from;
    } else {
        int placedType = piece;
        if (const int promotion = movePromotion(move)) {
            materialSignature -= MaterialSignatureStep[usBase + promotion] - MaterialSignatureStep[usBase + Pawn];
            material[us] -= PieceValueMid[promotion] - PieceValueMid[Pawn];
            phase[us] -= PhaseWeight[promotion];
            placedType = promotion;
        }
        occupiedBy[us] ^= SquareBit[from] | SquareBit[to];
        pieces[us][piece] ^= SquareBit[from];
        pieces[us][placedType] ^= SquareBit[to];
        board[to] = 0;
        board[from] = uint8_t(piece);
        if (piece == King) kingSquare[us] = from;

        if (captured) {
            const int victim = moveIsEnPassant(move) ? to + EpVictimOffset[us] : to;
            const Bitboard victimBit = SquareBit[victim];
            materialSignature += MaterialSignatureStep[themBase + captured];
            material[them] += PieceValueMid[captured];
            phase[them] += PhaseWeight[captured];
            occupiedBy[them] ^= victimBit;
            pieces[them][captured] ^= victimBit;
            board[victim] = uint8_t(captured);
        }
    }

    occupied = occupiedBy[Black] | occupiedBy[White];
    key = undo.key;
    pawnKey = undo.pawnKey;
    castlingRights = undo.castlingRights;
    epFile = undo.epFile;
    halfmoveClock = undo.halfmoveClock;
}

}  // namespace Velmar
