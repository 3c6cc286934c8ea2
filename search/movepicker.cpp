/*
 * Generates and orders moves for the search, handing them out one at a time from next(), which
 * advances stage as each source runs dry. The main search gets the hash move, captures passing a
 * value or SEE test, two killers, the counter move, quiets by history, and last the captures that
 * failed the test. A side in check gets the hash move, then scored evasions. Quiescence gets
 * SEE-filtered captures, optionally followed by quiet checks, or its own evasion generator. Every
 * stage works on the one list behind moves, with index, count and badCaptureCount marking the
 * position.
 */
#include "search/movepicker.h"

namespace Velmar {

namespace {

// The offset of one pawn step for each side; PromotionRank and DoublePushRank use the same side
// index.
constexpr int Forward[2] = {-8, 8};
constexpr Bitboard PromotionRank[2] = {RankBits[0], RankBits[7]};
constexpr Bitboard FirstOrLastRank = RankBits[0] | RankBits[7];
// The rank a double push lands on, for each side.
constexpr Bitboard DoublePushRank[2] = {RankBits[4], RankBits[3]};

// Underpromotions and quiet moves fail this test and are scored as quiets.
inline bool isCaptureOrQueenPromotion(ChessMove m) {
    return moveCaptured(m) != 0 || movePromotion(m) == Queen;
}

inline int captureOrder(ChessMove m) { return MvvLva[moveCaptured(m)][movePiece(m)] + CaptureOrderBase; }

// Push promotions onto the squares of `targets`: queen, rook, knight, bishop
// each, or the queen alone.
void addPushPromotions(const ChessPosition& pos, ChessMoveList& list, Bitboard targets, bool queenOnly) {
    const int us = pos.sideToMove;
    const int forward = Forward[us];
    // Only pawns on the rank before promotion are taken, so every push found here promotes.
    Bitboard pawns = pos.pieces[us][Pawn] & (us == White ? RankBits[6] : RankBits[1]);
    Bitboard to = (us == White ? pawns << 8 : pawns >> 8) & ~pos.occupied & targets;
    while (to) {
        int sq = popLowestSquare(to);
        int from = sq - forward;
        list.add(makeMove(from, sq, Pawn, 0, Queen));
        if (!queenOnly) {
            list.add(makeMove(from, sq, Pawn, 0, Rook));
            list.add(makeMove(from, sq, Pawn, 0, Knight));
            list.add(makeMove(from, sq, Pawn, 0, Bishop));
        }
    }
}

void addMovesFrom(const ChessPosition& pos, ChessMoveList& list, int from, int type, Bitboard targets) {
    while (targets) {
        int to = popLowestSquare(targets);
        // board[to] supplies the captured piece: whatever stands on the target square.
        list.add(makeMove(from, to, type, pos.board[to]));
    }
}

}  // namespace

void scoreAndSortCaptures(ChessScoredMove* moves, int count) {
    for (int i = 0; i < count; ++i) {
        ChessMove m = moves[i].move;
        // A victim cheaper than its attacker is marked LosingCaptureScore as a quick guess; the
        // quiescence stages run the real SEE only on those.
        moves[i].score = SeePieceValue[moveCaptured(m)] < SeePieceValue[movePiece(m)] ? LosingCaptureScore
                                                                                      : captureOrder(m);
    }
    sortMoves(moves, count);
}

void moveToFront(ChessMoveList& list, const ChessMove& move) {
    for (int i = 0; i < list.end; ++i) {
        if (list.moves[i].move != move) continue;
        // Entries before the found move shift down one place and keep their order; an absent move
        // leaves the list untouched.
        if (i > 0) {
            ChessScoredMove found = list.moves[i];
            for (int j = i; j > 0; --j) list.moves[j] = list.moves[j - 1];
            list.moves[0] = found;
        }
        return;
    }
}

void ChessMovePicker::generateCaptures(const ChessPosition& pos) {
    ChessMoveList& list = *moves;
    list.end = 0;
    const int us = pos.sideToMove;
    const Bitboard targets = pos.occupiedBy[us ^ 1];
    pos.generatePieceMoves(list, targets);
    // The king is tested for presence before its square is used.
    if (pos.pieces[us][King]) {
        const int king = pos.kingSquare[us];
        addMovesFrom(pos, list, king, King, KingAttacks[king] & targets);
    }
    pos.generatePawnCaptures(list, targets);
    pos.generatePromoCaptures(list, targets);
    // Every push promotion is added, underpromotions included; only the queen ones get a capture
    // order, and the rest get QuietOrderBase.
    addPushPromotions(pos, list, ~Bitboard(0), false);
    count = list.end;
    for (int i = 0; i < count; ++i) {
        ChessMove m = list.moves[i].move;
        list.moves[i].score = isCaptureOrQueenPromotion(m) ? captureOrder(m) : QuietOrderBase;
    }
    sortMoves(list.moves, count);
}

void ChessMovePicker::generateEvasions(const ChessPosition& pos) {
    ChessMoveList& list = *moves;
    list.end = 0;
    pos.generateEvasions(list);
    count = list.end;
    const int us = pos.sideToMove;
    for (int i = 0; i < count; ++i) {
        ChessMove m = list.moves[i].move;
        int score;
        // Captures and queen promotions are scored by captureOrder, the killers at fixed scores,
        // and every other quiet by history.
        if (isCaptureOrQueenPromotion(m)) score = captureOrder(m);
        else if (m == killer1) score = 70001;
        else if (m == killer2) score = 70002;
        else score = historyOf(us, m) + QuietOrderBase;
        list.moves[i].score = score;
    }
    sortMoves(list.moves, count);
}

// Quiet moves onto empty squares that give check: discovered checks first,
// then direct checks by pieces, then by pawns.  Never promotions.
void ChessMovePicker::generateQuietChecks(const ChessPosition& pos) {
    ChessMoveList& list = *moves;
    list.end = 0;
    const int us = pos.sideToMove, them = us ^ 1;
    const int k = pos.kingSquare[them];
    const Bitboard occ = pos.occupied;
    const Bitboard empty = ~occ;
    const Bitboard* own = pos.pieces[us];
    const int forward = Forward[us];

    Bitboard discoverers = 0;
    // Candidates for a discovery are our rooks and queens on the enemy king's file or rank, and
    // our bishops and queens on its diagonals.
    Bitboard candidates = ((own[Rook] | own[Queen]) & (FileBits[fileOf(k)] | RankBits[rankOf(k)])) |
                          ((own[Bishop] | own[Queen]) & (DiagonalBits[k] | AntiDiagonalBits[k]));
    while (candidates) {
        int c = popLowestSquare(candidates);
        Bitboard line = BetweenSquares[k][c];
        Bitboard blockers = line & occ;
        // A discovery needs exactly one piece between king and slider, and it must be ours;
        // blockers & (blockers - 1) is nonzero when two or more stand there.
        if (!blockers || (blockers & (blockers - 1)) || !(blockers & pos.occupiedBy[us])) continue;
        int b = lowestSquare(blockers);
        // Pieces recorded here are left out of the piece checks below, so a knight, bishop, rook
        // or queen that also gives direct check is listed once.
        discoverers |= blockers;
        // The blocker must leave the line, so squares on it are removed; only empty squares are
        // targets, so no capture is produced.
        Bitboard targets = empty & ~line;
        switch (pos.board[b]) {
        case Pawn: {
            int one = b + forward;
            // A single push onto the first or last rank would promote, so it is left out.
            if ((SquareBit[one] & targets) && !(SquareBit[one] & FirstOrLastRank))
                list.add(makeMove(b, one, Pawn));
            int two = one + forward;
            // The square passed over must be empty and the landing square on the side's
            // double-push rank; the range test keeps SquareBit in bounds.
            if (two >= 0 && two < 64 && (SquareBit[two] & targets & DoublePushRank[us]) && (SquareBit[one] & empty))
                list.add(makeMove(b, two, Pawn));
            break;
        }
        case Knight: addMovesFrom(pos, list, b, Knight, KnightAttacks[b] & targets); break;
        case Bishop: addMovesFrom(pos, list, b, Bishop, bishopAttacks(b, occ) & targets); break;
        case Rook: addMovesFrom(pos, list, b, Rook, rookAttacks(b, occ) & targets); break;
        case Queen: addMovesFrom(pos, list, b, Queen, queenAttacks(b, occ) & targets); break;
        case King: addMovesFrom(pos, list, b, King, KingAttacks[b] & targets); break;
        default: break;
        }
    }

    // Squares from which a bishop or rook would check, found by sliding from the king square
    // itself.
    const Bitboard diagonalChecks = bishopAttacks(k, occ) & empty;
    const Bitboard straightChecks = rookAttacks(k, occ) & empty;
    Bitboard pieces = own[Knight] & ~discoverers;
    while (pieces) {
        int from = popLowestSquare(pieces);
        // Knight attacks are symmetric, so squares attacked both from the knight and from the king
        // are its checking destinations.
        addMovesFrom(pos, list, from, Knight, KnightAttacks[from] & KnightAttacks[k] & empty);
    }
    pieces = own[Bishop] & ~discoverers;
    while (pieces) {
        int from = popLowestSquare(pieces);
        addMovesFrom(pos, list, from, Bishop, bishopAttacks(from, occ) & diagonalChecks);
    }
    pieces = own[Rook] & ~discoverers;
    while (pieces) {
        int from = popLowestSquare(pieces);
        addMovesFrom(pos, list, from, Rook, rookAttacks(from, occ) & straightChecks);
    }
    pieces = own[Queen] & ~discoverers;
    while (pieces) {
        int from = popLowestSquare(pieces);
        addMovesFrom(pos, list, from, Queen, queenAttacks(from, occ) & (diagonalChecks | straightChecks));
    }

    // PawnAttacks[them][k] is the set of squares from which one of our pawns attacks k; squares
    // where a push would promote are removed.
    const Bitboard pawnChecks = PawnAttacks[them][k] & empty & ~FirstOrLastRank;
    Bitboard singles = pawnChecks & (us == White ? own[Pawn] << 8 : own[Pawn] >> 8);
    while (singles) {
        int to = popLowestSquare(singles);
        list.add(makeMove(to - forward, to, Pawn));
    }
    Bitboard passable = empty & (us == White ? own[Pawn] << 8 : own[Pawn] >> 8);
    // A double push needs its single-step square empty (passable) and its landing square on the
    // double-push rank.
    Bitboard doubles = pawnChecks & DoublePushRank[us] & (us == White ? passable << 8 : passable >> 8);
    while (doubles) {
        int to = popLowestSquare(doubles);
        list.add(makeMove(to - 2 * forward, to, Pawn));
    }
    count = list.end;
}

void ChessMovePicker::generateQEvasions(const ChessPosition& pos) {
    ChessMoveList& list = *moves;
    list.end = 0;
    const int us = pos.sideToMove, them = us ^ 1;
    const int k = pos.kingSquare[us];
    const Bitboard occ = pos.occupied;
    const Bitboard* enemy = pos.pieces[them];
    const Bitboard diagonal = enemy[Bishop] | enemy[Queen];
    const Bitboard straight = enemy[Rook] | enemy[Queen];

    // The king is removed from the occupancy for the slider tests, so a square behind it on the
    // checking line still counts as attacked: with a rook on a1 checking a king on e1, f1 stays
    // forbidden.
    const Bitboard withoutKing = occ ^ SquareBit[k];
    Bitboard steps = KingAttacks[k] & ~pos.occupiedBy[us];
    while (steps) {
        int t = popLowestSquare(steps);
        if ((PawnAttacks[us][t] & enemy[Pawn]) || (KnightAttacks[t] & enemy[Knight]) ||
            (bishopAttacks(t, withoutKing) & diagonal) || (rookAttacks(t, withoutKing) & straight) ||
            (KingAttacks[t] & enemy[King]))
            continue;
        list.add(makeMove(k, t, King, pos.board[t]));
    }

    // The enemy king cannot give check, so it is not among the checkers.
    Bitboard checkers = (rookAttacks(k, occ) & straight) | (PawnAttacks[us][k] & enemy[Pawn]) |
                        (KnightAttacks[k] & enemy[Knight]) | (bishopAttacks(k, occ) & diagonal);
    // With a single checker, other pieces may capture it or step between; against a double check
    // only the king steps above remain.
    if (checkers && !(checkers & (checkers - 1))) {
        int c = lowestSquare(checkers);
        Bitboard block = BetweenSquares[k][c];
        pos.generatePieceMoves(list, (checkers | block) & ~pos.occupiedBy[us]);
        pos.generatePawnCaptures(list, checkers);
        pos.generateQueenPromoCaptures(list, checkers);
        pos.generatePawnPushes(list, block);
        // Blocks on the promotion rank are queen promotions only.
        addPushPromotions(pos, list, block & PromotionRank[us], true);
    }
    count = list.end;
    for (int i = 0; i < count; ++i) {
        ChessMove m = list.moves[i].move;
        list.moves[i].score = isCaptureOrQueenPromotion(m) ? captureOrder(m) : historyOf(us, m) + QuietOrderBase;
    }
    sortMoves(list.moves, count);
}

ChessMove ChessMovePicker::next(const ChessPosition& pos) {
    // Generating stages only fill the list and loop round to the stage that hands it out; the loop
    // ends only when a move or finish() is returned.
    for (;;) {
        switch (stage) {
        case StageEnd:
            return finish();

        case StageHashMove:
            stage = StageCaptureGen;
            // The hash move may not fit this position, so it is returned only if pseudo-legal;
            // later stages skip it by equality.
            if (pos.isPseudoLegal(hashMove)) {
                lastStage = StageHashMove;
                return hashMove;
            }
            break;

        case StageCaptureGen:
            index = 0;
            badCaptureCount = 0;
            generateCaptures(pos);
            stage = StageGoodCaptures;
            break;

        case StageGoodCaptures:
            while (index < count) {
                ChessMove m = moves->moves[index].move;
                if (m == hashMove) {
                    ++index;
                    continue;
                }
                // A capture of a piece worth at least the mover is accepted without SEE; any other
                // needs SEE of at least 0.
                if (SeePieceValue[moveCaptured(m)] >= SeePieceValue[movePiece(m)] || pos.see(m) >= 0)
                    return take(StageGoodCaptures);
                // Losing captures are compacted to the front of the same list; badCaptureCount
                // never exceeds index, so no unread entry is overwritten.
                moves->moves[badCaptureCount++].move = m;
                ++index;
            }
            stage = StageKiller1;
            break;

        case StageKiller1:
            stage = StageKiller2;
            // A killer equal to the hash move is skipped, since that move was already offered.
            if (killer1 != hashMove && pos.isPseudoLegal(killer1)) {
                lastStage = StageKiller1;
                return killer1;
            }
            break;

        case StageKiller2:
            stage = StageCounterMove;
            if (killer2 != hashMove && pos.isPseudoLegal(killer2)) {
                lastStage = StageKiller2;
                return killer2;
            }
            break;

        case StageCounterMove:
            stage = StageQuietGen;
            // The counter move is skipped when it equals the hash move or either killer, which
            // were offered already.
            if (counterMove != hashMove && counterMove != killer1 && counterMove != killer2 &&
                pos.isPseudoLegal(counterMove)) {
                lastStage = StageCounterMove;
                return counterMove;
            }
            break;

        case StageQuietGen: {
            ChessMoveList& list = *moves;
            // Quiets are appended after the captures, so the compacted losing captures at the
            // front survive; only the new part is scored and sorted, and index, equal to count
            // here, starts on it.
            list.end = count;
            pos.generateQuiets(list);
            const int us = pos.sideToMove;
            for (int i = count; i < list.end; ++i)
                list.moves[i].score = historyOf(us, list.moves[i].move) + QuietOrderBase;
            sortMoves(list.moves + count, list.end - count);
            count = list.end;
            stage = StageQuiets;
            break;
        }

        case StageQuiets:
            while (index < count) {
                ChessMove m = moves->moves[index].move;
                // Moves already offered by the single-move stages are skipped.
                if (m == hashMove || m == killer1 || m == killer2 || m == counterMove) {
                    ++index;
                    continue;
                }
                return take(StageQuiets);
            }
            stage = StageBadCaptures;
            // The losing captures are replayed from the front, in the order they were met.
            index = 0;
            count = badCaptureCount;
            break;

        case StageBadCaptures:
            if (index < count) return take(StageBadCaptures);
            return finish();

        case StageEvasionHashMove:
            stage = StageEvasionGen;
            if (pos.isPseudoLegal(hashMove)) {
                lastStage = StageEvasionHashMove;
                return hashMove;
            }
            break;

        case StageEvasionGen:
            index = 0;
            generateEvasions(pos);
            stage = StageEvasions;
            break;

        case StageEvasions:
            while (index < count) {
                if (moves->moves[index].move == hashMove) {
                    ++index;
                    continue;
                }
                return take(StageEvasions);
            }
            return finish();

        case StageQCaptureGen:
        case StageQCheckCaptureGen: {
            ChessMoveList& list = *moves;
            list.end = 0;
            index = 0;
            pos.generateCapturesAndQueenPromotions(list);
            count = list.end;
            scoreAndSortCaptures(list.moves, count);
            // Both quiescence setups share one generation and differ only in the stage that
            // follows.
            stage = stage == StageQCaptureGen ? StageQCaptures : StageQCheckCaptures;
            break;
        }

        case StageQCaptures:
        case StageQCheckCaptures:
            while (index < count) {
                const ChessScoredMove& entry = moves->moves[index];
                // An entry not marked LosingCaptureScore passes at once; a marked one needs SEE of
                // at least 0 and is otherwise dropped, not kept for later.
                if (entry.score > LosingCaptureScore || pos.see(entry.move) >= 0) return take(stage);
                ++index;
            }
            // Only the check variant goes on to quiet checks once its captures run out.
            if (stage == StageQCaptures) return finish();
            stage = StageQuietCheckGen;
            break;

        case StageQuietCheckGen:
            index = 0;
            generateQuietChecks(pos);
            stage = StageQuietChecks;
            break;

        case StageQuietChecks:
            while (index < count) {
                // A quiet check is offered only when pos.see rates it at least 0.
                if (pos.see(moves->moves[index].move) >= 0) return take(StageQuietChecks);
                ++index;
            }
            return finish();

        case StageQEvasionGen:
            index = 0;
            generateQEvasions(pos);
            stage = StageQEvasions;
            break;

        case StageQEvasions:
            // Every quiescence evasion is returned, with no SEE filter.
            if (index < count) return take(StageQEvasions);
            return finish();

        case StageRootMoves:
            // The root stage generates nothing; it hands out the list already in moves, in order.
            if (index < count) return take(StageRootMoves);
            return finish();

        default:
            return finish();
        }
    }
}

}  // namespace Velmar
