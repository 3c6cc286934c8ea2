// Text forms of squares and moves: the readable long algebraic form (logs,
// tools, book and tablebase printers) and the protocol's coordinate form.
#pragma once

#include <string>

#include "board/types.h"

namespace Velmar {

// Destination printed for a castling move when Chess960 text is off: the
// king's g- or c-file square when the rook stands in its corner, else the
// rook's own square (king takes rook).
struct ChessCastleKingTargetTable {
    int v[64];
    constexpr ChessCastleKingTargetTable() : v() {
        for (int s = 0; s < 64; ++s) v[s] = s;
        v[0] = 2;
        v[7] = 6;
        v[56] = 58;
        v[63] = 62;
    }
    constexpr int operator[](int i) const { return v[i]; }
};
inline constexpr ChessCastleKingTargetTable CastleKingTarget{};

// Two characters: file letter and rank digit ("a1" for 0, "h8" for 63).
std::string squareToString(ChessSquare square);

// Readable text: "Ng1-f3", "e5xd6", "e7xd8=Q", "O-O", "O-O-O"; "" for no move.
std::string moveToString(ChessMove move);

// Protocol text of one move: "e2e4", "e7e8q"; castling as the king's target
// square ("e1g1") unless `chess960` is set or the rook is not in its corner,
// then as the king moving onto its rook ("e1h1").  No move gives "a1a1".
std::string formatMove(ChessMove move, bool chess960);

// Protocol texts of `count` moves joined by single blanks.
std::string formatMoveList(const ChessMove* moves, int count, bool chess960);

}  // namespace Velmar
