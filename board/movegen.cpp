// Pseudo-legal move generators.  The emission order is fixed (the move
// picker and the perft tools rely on it): pieces by increasing from-square,
// destinations by increasing square, pawn sets by increasing destination.
#include "board/position.h"

namespace Velmar {

namespace {

// Per-colour constants and shifts are fixed at compile time, so each generator below has one body
// for both colours. StartRank is the double-step rank and BeforePromotion is the rank whose pushes
// and captures promote.
template <int Us>
struct PawnGeometry {
    static constexpr int Forward = Us == White ? 8 : -8;
    static constexpr Bitboard StartRank = Us == White ? RankBits[1] : RankBits[6];
    static constexpr Bitboard BeforePromotion = Us == White ? RankBits[6] : RankBits[1];
    static constexpr Bitboard PromotionRank = Us == White ? RankBits[7] : RankBits[0];

    static Bitboard forward(Bitboard b) { return Us == White ? b << 8 : b >> 8; }
    // First diagonal: White +7 (toward the a-file), Black -7 (toward the h-file).
    static Bitboard firstDiagonal(Bitboard b) { return Us == White ? (b & ~FileABits) << 7 : (b & ~FileHBits) >> 7; }
    // The steps match the shifts, so from = to - step recovers the pawn's square. The file masks
    // applied before each diagonal shift stop wrapping: a White pawn on a2 (8) shifted by 7 would
    // otherwise land on h2 (15).
    static constexpr int FirstStep = Us == White ? 7 : -7;
    // Second diagonal: White +9, Black -9.
    static Bitboard secondDiagonal(Bitboard b) { return Us == White ? (b & ~FileHBits) << 9 : (b & ~FileABits) >> 9; }
    static constexpr int SecondStep = Us == White ? 9 : -9;
};

// Emits moves by rising destination, recovering each from-square as to - step and reading the
// captured piece from the board at the destination.
inline void addPawnMoves(const ChessPosition& p, ChessMoveList& list, Bitboard destinations, int step) {
    while (destinations) {
        const int to = popLowestSquare(destinations);
        list.add(makeMove(to - step, to, Pawn, p.board[to]));
    }
}

// Emits the queen first, then rook, knight and bishop; queenOnly stops after the queen.
inline void addPromotions(const ChessPosition& p, ChessMoveList& list, Bitboard destinations, int step,
                          bool queenOnly) {
    while (destinations) {
        const int to = popLowestSquare(destinations);
        const int from = to - step, captured = p.board[to];
        list.add(makeMove(from, to, Pawn, captured, Queen));
        if (queenOnly) continue;
        list.add(makeMove(from, to, Pawn, captured, Rook));
        list.add(makeMove(from, to, Pawn, captured, Knight));
        list.add(makeMove(from, to, Pawn, captured, Bishop));
    }
}

// Emits knights, bishops, rooks and queens, each by rising from-square. Only `targets` filters
// destinations, so callers must leave their own pieces out of it: captures pass enemy squares,
// quiets pass empty ones, and evasions mask out their own side.
template <int Us>
void pieceMoves(const ChessPosition& p, ChessMoveList& list, Bitboard targets) {
    const Bitboard occupied = p.occupied;
    for (Bitboard b = p.pieces[Us][Knight]; b;) {
        const int from = popLowestSquare(b);
        for (Bitboard a = KnightAttacks[from] & targets; a;) {
            const int to = popLowestSquare(a);
            list.add(makeMove(from, to, Knight, p.board[to]));
        }
    }
    for (Bitboard b = p.pieces[Us][Bishop]; b;) {
        const int from = popLowestSquare(b);
        for (Bitboard a = bishopAttacks(from, occupied) & targets; a;) {
            const int to = popLowestSquare(a);
            list.add(makeMove(from, to, Bishop, p.board[to]));
        }
    }
    for (Bitboard b = p.pieces[Us][Rook]; b;) {
        const int from = popLowestSquare(b);
        for (Bitboard a = rookAttacks(from, occupied) & targets; a;) {
            const int to = popLowestSquare(a);
            list.add(makeMove(from, to, Rook, p.board[to]));
        }
    }
    for (Bitboard b = p.pieces[Us][Queen]; b;) {
        const int from = popLowestSquare(b);
        for (Bitboard a = queenAttacks(from, occupied) & targets; a;) {
            const int to = popLowestSquare(a);
            list.add(makeMove(from, to, Queen, p.board[to]));
        }
    }
}

template <int Us>
void kingMoves(const ChessPosition& p, ChessMoveList& list, Bitboard targets) {
    // Attacked destinations are not filtered here; countLegalMoves drops such moves after making
    // them.
    const int from = p.kingSquare[Us];
    for (Bitboard a = KingAttacks[from] & targets; a;) {
        const int to = popLowestSquare(a);
        list.add(makeMove(from, to, King, p.board[to]));
    }
}

// En-passant captures are allowed when the victim is in `targets`, or when
// the destination is in `epDestinations` (an evasion whose capture lands on a
// square that blocks the check).
template <int Us>
void pawnCaptures(const ChessPosition& p, ChessMoveList& list, Bitboard targets, Bitboard epDestinations = 0) {
    using G = PawnGeometry<Us>;
    // Pawns on the rank before promotion are left to promoCaptures, so every capture onto the last
    // rank comes out as a promotion.
    const Bitboard pawns = p.pieces[Us][Pawn] & ~G::BeforePromotion;
    addPawnMoves(p, list, G::firstDiagonal(pawns) & targets, G::FirstStep);
    addPawnMoves(p, list, G::secondDiagonal(pawns) & targets, G::SecondStep);
    if (p.epFile) {
        // epFile holds file + 1, and 0 means there is no en passant.
        const int file = p.epFile - 1;
        // The victim stands on the fifth rank for a White capture (index 4) or the fourth for a
        // Black one, and `to` is the square it passed over.
        const int victim = makeSquare(file, Us == White ? 4 : 3);
        const int to = victim + G::Forward;
        if ((targets & SquareBit[victim]) || (epDestinations & SquareBit[to])) {
            // The capturing pawns are on the squares a pawn of the other colour standing on `to`
            // would attack. For White with the victim on e5 and `to` on e6, PawnAttacks[Black][e6]
            // gives d5 and f5. `to` is empty, so the captured piece is given as Pawn.
            for (Bitboard b = PawnAttacks[Us ^ 1][to] & p.pieces[Us][Pawn]; b;)
                list.add(makeMove(popLowestSquare(b), to, Pawn, Pawn) | MoveEnPassantFlag);
        }
    }
}

template <int Us>
void promoCaptures(const ChessPosition& p, ChessMoveList& list, Bitboard targets, bool queenOnly) {
    using G = PawnGeometry<Us>;
    // Takes only pawns one step from promotion; when there are none, both diagonal passes are
    // skipped.
    const Bitboard pawns = p.pieces[Us][Pawn] & G::BeforePromotion;
    if (!pawns) return;
    addPromotions(p, list, G::firstDiagonal(pawns) & targets, G::FirstStep, queenOnly);
    addPromotions(p, list, G::secondDiagonal(pawns) & targets, G::SecondStep, queenOnly);
}

template <int Us>
void pawnPushes(const ChessPosition& p, ChessMoveList& list, Bitboard targets) {
    using G = PawnGeometry<Us>;
    const Bitboard empty = ~p.occupied;
    // Single pushes onto the promotion rank are left out here; pushPromotions emits them.
    const Bitboard single = G::forward(p.pieces[Us][Pawn]) & empty & ~G::PromotionRank;
    addPawnMoves(p, list, single & targets, G::Forward);
    // A double push needs both the passed-over square and the destination empty, but `targets`
    // tests only the destination. In an evasion, for example, e2-e4 needs e3 empty and e4 on a
    // blocking square.
    const Bitboard fromStart = G::forward(p.pieces[Us][Pawn] & G::StartRank) & empty;
    addPawnMoves(p, list, G::forward(fromStart) & empty & targets, 2 * G::Forward);
}

// Promotions by a push onto the given squares.
template <int Us>
void pushPromotions(const ChessPosition& p, ChessMoveList& list, Bitboard targets, bool queenOnly) {
    using G = PawnGeometry<Us>;
    const Bitboard pawns = p.pieces[Us][Pawn] & G::BeforePromotion;
    if (!pawns) return;
    // Intersects with the empty squares itself, so callers may pass every square as targets.
    addPromotions(p, list, G::forward(pawns) & ~p.occupied & targets, G::Forward, queenOnly);
}

// Castling is tried only when a right remains, the king is not in check, the path squares set up
// by setUpCastling are empty, and no square the king crosses is attacked, up to and including
// CastleKingTo.
template <int Us>
void castlingMoves(const ChessPosition& p, ChessMoveList& list) {
    constexpr int Them = Us ^ 1;
    if (!(p.castlingRights & CastleRightsOfColour[Us])) return;
    const int king = p.castlingKingSquare[Us];
    if (p.isSquareAttacked(p.kingSquare[Us], Them)) return;

    if ((p.castlingRights & castleRight(0, Us)) && !(p.castlingPath[0][Us] & p.occupied)) {
        bool safe = true;
        // The kingside check runs from the square after the king up to its destination, and the
        // queenside check from the destination up to the square before the king. The move's
        // destination is the rook's square, which identifies the rook whatever file it started on.
        for (int s = king + 1; s <= CastleKingTo[0][Us] && safe; ++s) safe = !p.isSquareAttacked(s, Them);
        if (safe) list.add(makeMove(king, p.castlingRookSquare[0][Us], King) | MoveCastleFlag);
    }
    if ((p.castlingRights & castleRight(1, Us)) && !(p.castlingPath[1][Us] & p.occupied)) {
        bool safe = true;
        for (int s = CastleKingTo[1][Us]; s <= king - 1 && safe; ++s) safe = !p.isSquareAttacked(s, Them);
        if (safe) list.add(makeMove(king, p.castlingRookSquare[1][Us], King) | MoveCastleFlag);
    }
}

// Generates moves onto empty squares: castling first, then pieces, the king and non-promoting pawn
// pushes. Returns the number of moves appended, counted from list.end on entry, so the list may
// already hold moves.
template <int Us>
int quiets(const ChessPosition& p, ChessMoveList& list) {
    const int start = list.end;
    const Bitboard empty = ~p.occupied;
    castlingMoves<Us>(p, list);
    pieceMoves<Us>(p, list, empty);
    kingMoves<Us>(p, list, empty);
    pawnPushes<Us>(p, list, empty);
    return list.end - start;
}

template <int Us>
int capturesAndQueenPromotions(const ChessPosition& p, ChessMoveList& list) {
    const int start = list.end;
    // Targets are the opponent's squares; promotions are added as queens only, by capture or by a
    // push to any empty square.
    const Bitboard targets = p.occupiedBy[Us ^ 1];
    pieceMoves<Us>(p, list, targets);
    kingMoves<Us>(p, list, targets);
    pawnCaptures<Us>(p, list, targets);
    promoCaptures<Us>(p, list, targets, true);
    pushPromotions<Us>(p, list, ~Bitboard(0), true);
    return list.end - start;
}

// Generates every pseudo-legal move: captures, all four promotion pieces on captures and on
// pushes, then the quiet moves including castling.
template <int Us>
int allMoves(const ChessPosition& p, ChessMoveList& list) {
    const int start = list.end;
    const Bitboard targets = p.occupiedBy[Us ^ 1];
    pieceMoves<Us>(p, list, targets);
    kingMoves<Us>(p, list, targets);
    pawnCaptures<Us>(p, list, targets);
    promoCaptures<Us>(p, list, targets, false);
    pushPromotions<Us>(p, list, ~Bitboard(0), false);
    quiets<Us>(p, list);
    return list.end - start;
}

// Is the square attacked by `by` when the occupancy is `occupancy`.
inline bool attackedThrough(const ChessPosition& p, int square, int by, Bitboard occupancy) {
    // A `by` pawn attacks `square` exactly when it stands where the other colour's pawn pattern
    // from `square` reaches. Sliders use the given occupancy, so passing the board without the
    // king makes squares behind the king on a checking ray count as attacked.
    const Bitboard* pc = p.pieces[by];
    return (PawnAttacks[by ^ 1][square] & pc[Pawn]) || (KnightAttacks[square] & pc[Knight]) ||
           (bishopAttacks(square, occupancy) & (pc[Bishop] | pc[Queen])) ||
           (rookAttacks(square, occupancy) & (pc[Rook] | pc[Queen])) || (KingAttacks[square] & pc[King]);
}

template <int Us>
int evasions(const ChessPosition& p, ChessMoveList& list) {
    constexpr int Them = Us ^ 1;
    const int start = list.end;
    const int king = p.kingSquare[Us];
    // The king is lifted so that retreating along a checker's ray is refused: a rook on a1
    // checking a king on d1 still reaches e1 once d1 is empty.
    const Bitboard withoutKing = p.occupied & ~SquareBit[king];

    for (Bitboard a = KingAttacks[king] & ~p.occupiedBy[Us]; a;) {
        const int to = popLowestSquare(a);
        if (!attackedThrough(p, to, Them, withoutKing)) list.add(makeMove(king, to, King, p.board[to]));
    }

    const Bitboard* enemy = p.pieces[Them];
    const Bitboard checkers = (KnightAttacks[king] & enemy[Knight]) | (PawnAttacks[Us][king] & enemy[Pawn]) |
                              (rookAttacks(king, p.occupied) & (enemy[Rook] | enemy[Queen])) |
                              (bishopAttacks(king, p.occupied) & (enemy[Bishop] | enemy[Queen]));
    // Against two checkers only a king move helps, so the list ends here; a count of zero also
    // ends here. The enemy king is never counted as a checker.
    if (popCount(checkers) != 1) return list.end - start;

    const int checker = lowestSquare(checkers);
    // Empty for a knight checker, a pawn checker or an adjacent checker, which leaves capturing
    // the checker as the only answer besides a king move.
    const Bitboard block = BetweenSquares[king][checker];
    // Pins are not examined here; countLegalMoves discards moves that leave the king attacked.
    pieceMoves<Us>(p, list, (checkers | block) & ~p.occupiedBy[Us]);
    // The checker is the only capture target. An en passant capture is also allowed when it lands
    // on a blocking square, and when the checker is the pawn that just double-stepped it qualifies
    // as the victim.
    pawnCaptures<Us>(p, list, checkers, block);
    promoCaptures<Us>(p, list, checkers, false);
    pawnPushes<Us>(p, list, block);
    // Push promotions must land on a blocking square on the promotion rank, since pawnPushes above
    // skips that rank.
    pushPromotions<Us>(p, list, block & PawnGeometry<Us>::PromotionRank, false);
    return list.end - start;
}

}  // namespace

// The colour-suffixed wrappers fix the colour at compile time; the unsuffixed ones below choose it
// from sideToMove.
void ChessPosition::generatePieceMovesBlack(ChessMoveList& list, Bitboard targets) const {
    pieceMoves<Black>(*this, list, targets);
}
void ChessPosition::generatePieceMovesWhite(ChessMoveList& list, Bitboard targets) const {
    pieceMoves<White>(*this, list, targets);
}
void ChessPosition::generatePawnCapturesBlack(ChessMoveList& list, Bitboard targets) const {
    pawnCaptures<Black>(*this, list, targets);
}
void ChessPosition::generatePawnCapturesWhite(ChessMoveList& list, Bitboard targets) const {
    pawnCaptures<White>(*this, list, targets);
}
void ChessPosition::generatePromoCapturesBlack(ChessMoveList& list, Bitboard targets) const {
    promoCaptures<Black>(*this, list, targets, false);
}
void ChessPosition::generatePromoCapturesWhite(ChessMoveList& list, Bitboard targets) const {
    promoCaptures<White>(*this, list, targets, false);
}
void ChessPosition::generateQueenPromoCapturesBlack(ChessMoveList& list, Bitboard targets) const {
    promoCaptures<Black>(*this, list, targets, true);
}
void ChessPosition::generateQueenPromoCapturesWhite(ChessMoveList& list, Bitboard targets) const {
    promoCaptures<White>(*this, list, targets, true);
}
void ChessPosition::generatePawnPushesBlack(ChessMoveList& list, Bitboard targets) const {
    pawnPushes<Black>(*this, list, targets);
}
void ChessPosition::generatePawnPushesWhite(ChessMoveList& list, Bitboard targets) const {
    pawnPushes<White>(*this, list, targets);
}
int ChessPosition::generateQuietsBlack(ChessMoveList& list) const { return quiets<Black>(*this, list); }
int ChessPosition::generateQuietsWhite(ChessMoveList& list) const { return quiets<White>(*this, list); }

void ChessPosition::generatePieceMoves(ChessMoveList& list, Bitboard targets) const {
    sideToMove == White ? pieceMoves<White>(*this, list, targets) : pieceMoves<Black>(*this, list, targets);
}
void ChessPosition::generatePawnCaptures(ChessMoveList& list, Bitboard targets) const {
    sideToMove == White ? pawnCaptures<White>(*this, list, targets) : pawnCaptures<Black>(*this, list, targets);
}
void ChessPosition::generatePromoCaptures(ChessMoveList& list, Bitboard targets) const {
    sideToMove == White ? promoCaptures<White>(*this, list, targets, false)
                        : promoCaptures<Black>(*this, list, targets, false);
}
void ChessPosition::generateQueenPromoCaptures(ChessMoveList& list, Bitboard targets) const {
    sideToMove == White ? promoCaptures<White>(*this, list, targets, true)
                        : promoCaptures<Black>(*this, list, targets, true);
}
void ChessPosition::generatePawnPushes(ChessMoveList& list, Bitboard targets) const {
    sideToMove == White ? pawnPushes<White>(*this, list, targets) : pawnPushes<Black>(*this, list, targets);
}
int ChessPosition::generateQuiets(ChessMoveList& list) const {
    return sideToMove == White ? quiets<White>(*this, list) : quiets<Black>(*this, list);
}
int ChessPosition::generateCapturesAndQueenPromotions(ChessMoveList& list) const {
    return sideToMove == White ? capturesAndQueenPromotions<White>(*this, list)
                               : capturesAndQueenPromotions<Black>(*this, list);
}
int ChessPosition::generateEvasions(ChessMoveList& list) const {
    return sideToMove == White ? evasions<White>(*this, list) : evasions<Black>(*this, list);
}
int ChessPosition::generateAll(ChessMoveList& list) const {
    return sideToMove == White ? allMoves<White>(*this, list) : allMoves<Black>(*this, list);
}

// Generates pseudo-legal moves (evasions when in check), then makes each one and counts it if the
// side that just moved is not left attacked. After makeMove that side is sideToMove ^ 1, and each
// move is unmade before the next.
int ChessPosition::countLegalMoves() {
    ChessMoveList list;
    if (isInCheck())
        generateEvasions(list);
    else
        generateAll(list);
    int count = 0;
    ChessUndoInfo undo;
    for (int i = 0; i < list.end; ++i) {
        const ChessMove move = list.moves[i].move;
        makeMove(move, undo);
        if (!isSquareAttacked(kingSquare[sideToMove ^ 1], sideToMove)) ++count;
        unmakeMove(move, undo);
    }
    return count;
}

}  // namespace Velmar
