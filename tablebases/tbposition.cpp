// Move generation, legality, copy-make and material key of the prober's
// position.  Everything is a table lookup on bitboards: the probes call
// these for every node of their small searches.
#include "tablebases/tbposition.h"

#include "board/bitboard.h"
#include "tablebases/tbmaterial.h"

namespace Velmar {

namespace {

// Bits 0-7 are a1-h1 and bits 56-63 are a8-h8; isProbeable uses both masks to reject any pawn on a
// back rank.
constexpr uint64_t Rank1 = 0x00000000000000FFULL;
constexpr uint64_t Rank8 = 0xFF00000000000000ULL;

// Returns the index of the lowest set bit and clears it. set must be nonzero, because
// __builtin_ctzll(0) is undefined. Example: set 0b1100 returns 2 and leaves 0b1000.
inline int popLowest(uint64_t& set) {
    int s = __builtin_ctzll(set);
    set &= set - 1;
    return s;
}

// Writes one move per target bit, in ascending square order, and returns the new end. The caller
// must supply room, which TbMaxMoves or TbMaxCaptures is sized for.
inline ChessTablebaseMove* emitMoves(ChessTablebaseMove* out, int from, uint64_t targets) {
    while (targets) *out++ = makeTablebaseMove(from, popLowest(targets));
    return out;
}

// A pawn's destinations in ascending order, four promotions on rank 1 or 8.
inline ChessTablebaseMove* emitPawnMoves(ChessTablebaseMove* out, int from, uint64_t targets) {
    // A destination on rank 1 or 8 writes four entries, so a pawn with three promoting
    // destinations writes 12 moves.
    while (targets) {
        int to = popLowest(targets);
        if ((to >> 3) == 0 || (to >> 3) == 7) {
            *out++ = makeTablebaseMove(from, to, TbPromotionQueen);
            *out++ = makeTablebaseMove(from, to, TbPromotionKnight);
            *out++ = makeTablebaseMove(from, to, TbPromotionRook);
            *out++ = makeTablebaseMove(from, to, TbPromotionBishop);
        } else {
            *out++ = makeTablebaseMove(from, to);
        }
    }
    return out;
}

// One body serves both generators. CapturesOnly narrows the targets to enemy men and skips pushes.
// Otherwise ~us allows any empty or enemy square.
template <bool CapturesOnly>
ChessTablebaseMove* generate(const ChessTablebasePosition& pos, ChessTablebaseMove* out) {
    const uint64_t us = pos.sideToMovePieces();
    const uint64_t them = pos.opponentPieces();
    const uint64_t all = us | them;
    const uint64_t targets = CapturesOnly ? them : ~us;

    // Only the lowest king bit is used, relying on the one-king-per-side invariant.
    if (uint64_t king = us & pos.kings) {
        int s = __builtin_ctzll(king);
        out = emitMoves(out, s, TbKingAttacks[s] & targets);
    }
    for (uint64_t set = us & pos.queens; set;) {
        int s = popLowest(set);
        out = emitMoves(out, s, tbQueenAttacks(s, all) & targets);
    }
    for (uint64_t set = us & pos.rooks; set;) {
        int s = popLowest(set);
        out = emitMoves(out, s, tbRookAttacks(s, all) & targets);
    }
    for (uint64_t set = us & pos.bishops; set;) {
        int s = popLowest(set);
        out = emitMoves(out, s, tbBishopAttacks(s, all) & targets);
    }
    for (uint64_t set = us & pos.knights; set;) {
        int s = popLowest(set);
        out = emitMoves(out, s, TbKnightAttacks[s] & targets);
    }
    // side 1 means white, matching TbPawnAttacks[1] as the white pawn's attacks.
    const int side = pos.whiteToMove ? 1 : 0;
    const int forward = pos.whiteToMove ? 8 : -8;
    const int startRank = pos.whiteToMove ? 1 : 6;
    for (uint64_t set = us & pos.pawns; set;) {
        int s = popLowest(set);
        // The en-passant square is empty, so the capture mask below never contains it and it is
        // emitted here separately, in captures mode too. It carries no mark: makeMove recognises
        // it because to equals enPassantSquare.
        if (pos.enPassantSquare != 0 && (TbPawnAttacks[side][s] & (uint64_t(1) << pos.enPassantSquare)))
            *out++ = makeTablebaseMove(s, pos.enPassantSquare);
        uint64_t destinations = TbPawnAttacks[side][s] & them;
        const int front = s + forward;
        // The bounds check keeps the shift in range. The double step is only tried from the start
        // rank, where twoAhead is always on the board.
        if (!CapturesOnly && front >= 0 && front < 64 && !(all & (uint64_t(1) << front))) {
            destinations |= uint64_t(1) << front;
            const int twoAhead = front + forward;
            if ((s >> 3) == startRank && !(all & (uint64_t(1) << twoAhead))) destinations |= uint64_t(1) << twoAhead;
        }
        out = emitPawnMoves(out, s, destinations);
    }
    return out;
}

// Whether the pieces of `attackers` attack the king on square k, with the
// occupancy `all` (pawn attacks seen from the king's colour).
inline bool attacked(const ChessTablebasePosition& pos, int k, int kingColour, uint64_t attackers, uint64_t all) {
    // Kings are not tested here, so callers handle king contact themselves. Pawn attacks are
    // looked up from the king's square with the king's own colour. Example: a white king on e4 is
    // hit by black pawns on d5 or f5, exactly TbPawnAttacks[1][e4].
    if (attackers & (pos.rooks | pos.queens) & tbRookAttacks(k, all)) return true;
    if (attackers & (pos.bishops | pos.queens) & tbBishopAttacks(k, all)) return true;
    if (attackers & pos.knights & TbKnightAttacks[k]) return true;
    return (attackers & pos.pawns & TbPawnAttacks[kingColour][k]) != 0;
}

}  // namespace

ChessTablebaseMove* ChessTablebasePosition::generateMoves(ChessTablebaseMove* out) const {
    return generate<false>(*this, out);
}

ChessTablebaseMove* ChessTablebasePosition::generateCaptures(ChessTablebaseMove* out) const {
    return generate<true>(*this, out);
}

// Checks the king of the side that has just moved. If white is to move, that king is black, hence
// colour index 0.
bool ChessTablebasePosition::isLegal() const {
    const uint64_t king = kings & opponentPieces();
    if (!king) return false;
    const int k = __builtin_ctzll(king);
    const uint64_t attackers = sideToMovePieces();
    // This king-contact test is needed because attacked ignores kings.
    if (attackers & kings & TbKingAttacks[k]) return false;
    return !attacked(*this, k, whiteToMove ? 0 : 1, attackers, occupied() & ~king);
}

bool ChessTablebasePosition::isCheck() const {
    const uint64_t king = kings & sideToMovePieces();
    if (!king) return false;
    const int k = __builtin_ctzll(king);
    return attacked(*this, k, whiteToMove ? 1 : 0, opponentPieces(), occupied() & ~king);
}

bool ChessTablebasePosition::makeMove(ChessTablebaseMove move, ChessTablebasePosition& out) const {
    const int from = tbMoveFrom(move), to = tbMoveTo(move), promotion = tbMovePromotion(move);
    const uint64_t fromBit = uint64_t(1) << from, toBit = uint64_t(1) << to;
    const uint64_t clear = ~(fromBit | toBit);
    // Every set loses both from and to, and only sets that held from gain to. A captured man
    // therefore disappears from its colour and type sets. Example: a white rook takes on a8, so a8
    // leaves blackPieces and knights and joins whitePieces and rooks.
    auto moveIn = [&](uint64_t set) { return (set & clear) | ((set & fromBit) ? toBit : 0); };

    out.whitePieces = moveIn(whitePieces);
    out.blackPieces = moveIn(blackPieces);
    out.kings = moveIn(kings);
    out.queens = moveIn(queens);
    out.rooks = moveIn(rooks);
    out.bishops = moveIn(bishops);
    out.knights = moveIn(knights);
    out.pawns = moveIn(pawns);
    out.whiteToMove = !whiteToMove;
    out.enPassantSquare = 0;

    // moveIn has already carried the pawn bit to to. It is swapped here for the promoted type,
    // with the default branch covering TbPromotionKnight.
    if (promotion != TbPromotionNone) {
        out.pawns &= ~toBit;
        switch (promotion) {
            case TbPromotionQueen: out.queens |= toBit; break;
            case TbPromotionRook: out.rooks |= toBit; break;
            case TbPromotionBishop: out.bishops |= toBit; break;
            default: out.knights |= toBit; break;
        }
        out.halfmoveClock = 0;
    } else if (pawns & fromBit) {
        out.halfmoveClock = 0;
        // The square is set only when an enemy pawn could take (pins aside).
        if (whiteToMove && (from >> 3) == 1 && to == from + 16) {
            if (TbPawnAttacks[1][from + 8] & pawns & blackPieces) out.enPassantSquare = uint8_t(from + 8);
        } else if (!whiteToMove && (from >> 3) == 6 && to == from - 16) {
            if (TbPawnAttacks[0][from - 8] & pawns & whitePieces) out.enPassantSquare = uint8_t(from - 8);
        } else if (enPassantSquare != 0 && to == enPassantSquare) {
            // The captured pawn stands behind to, not on it, so moveIn left it in place and it is
            // removed here.
            const uint64_t victim = uint64_t(1) << (whiteToMove ? to - 8 : to + 8);
            out.whitePieces &= ~victim;
            out.blackPieces &= ~victim;
            out.pawns &= ~victim;
        }
    } else {
        // Saturates: a wrapped clock would pass for a zeroing move.
        out.halfmoveClock = (occupied() & toBit) ? 0 : uint8_t(halfmoveClock == 255 ? 255 : halfmoveClock + 1);
    }
    // out is fully written even when the move proves illegal.
    return out.isLegal();
}

// Sums count times multiplier with wrapping 64-bit arithmetic, and kings add nothing. Example: a
// lone white rook gives TbMaterialMultipliers[0][1], or [1][1] with swapColours.
uint64_t ChessTablebasePosition::materialKey(bool swapColours) const {
    const uint64_t first = swapColours ? blackPieces : whitePieces;
    const uint64_t second = swapColours ? whitePieces : blackPieces;
    const uint64_t types[5] = {queens, rooks, bishops, knights, pawns};
    uint64_t key = 0;
    for (int t = 0; t < 5; ++t)
        key += uint64_t(popCount(first & types[t])) * TbMaterialMultipliers[0][t] +
               uint64_t(popCount(second & types[t])) * TbMaterialMultipliers[1][t];
    return key;
}

bool ChessTablebasePosition::isProbeable(int maxMen) const {
    const uint64_t all = whitePieces | blackPieces;
    const uint64_t types = kings | queens | rooks | bishops | knights | pawns;
    if (whitePieces & blackPieces) return false;
    if (types != all) return false;
    // The popcounts add up to the union's count only when no square sits in two type sets.
    if (popCount(kings) + popCount(queens) + popCount(rooks) + popCount(bishops) + popCount(knights) +
            popCount(pawns) != popCount(all))
        return false;
    if (popCount(kings & whitePieces) != 1 || popCount(kings & blackPieces) != 1) return false;
    if (pawns & (Rank1 | Rank8)) return false;
    if (popCount(all) > maxMen) return false;
    if (enPassantSquare != 0) {
        // On the third rank from the mover's view, empty, with the pawn that
        // has just stepped over it behind.
        const int ep = enPassantSquare;
        // ep > 63 guards the shift below. With white to move, the square must be on rank 6 (index
        // 5).
        if (ep > 63 || (ep >> 3) != (whiteToMove ? 5 : 2) || (all & (uint64_t(1) << ep))) return false;
        const int victim = whiteToMove ? ep - 8 : ep + 8;
        if (!(opponentPieces() & pawns & (uint64_t(1) << victim))) return false;
    }
    // Runs last, after the cheap set checks have ensured the invariants that isLegal relies on.
    return isLegal();
}

}  // namespace Velmar
