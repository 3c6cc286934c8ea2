// The static evaluation: material and piece-square tables, mobility,
// outposts, pawn structure (cached by pawn key), king attack, pawn shelter
// and storm, passed pawns and trapped pieces, blended by the game phase.

#include <cstdlib>

#include "board/bitboard.h"
#include "board/position.h"
#include "eval/endgame.h"
#include "eval/evaluation.h"
#include "eval/parameters.h"
#include "eval/pawnhash.h"

namespace Velmar {

// The clamp of every returned score is what keeps the promise of the
// parameter block's limit.
static_assert(EvalScoreLimit <= StaticEvalLimit, "static evaluations must stay inside the promised range");

namespace {

// ------------------------------------------------------------ masks

constexpr int relativeRank(int colour, int square) {
    // Counts ranks from the colour's own side, so a White pawn on e2 and a Black pawn on e7 both
    // give 1 and the masks and rank-indexed tables serve both colours.
    return colour == White ? rankOf(square) : 7 - rankOf(square);
}

// Piece-square index: Black reads its own square, White the mirrored one.
constexpr int pieceSquareIndex(int colour, int square) { return colour == White ? square ^ 56 : square; }

// Five pawn masks for every colour and square, built at compile time by comparing each target
// square's file distance and relative rank with the origin's; the evaluation only looks them up.
struct PawnMaskTable {
    Bitboard forwardFile[2][64];     // ahead on the pawn's file
    Bitboard passedSpan[2][64];      // ahead on the pawn's file and both neighbours
    Bitboard supportBehind[2][64];   // adjacent files, on the pawn's rank or behind it
    Bitboard frontAttackers[2][64];  // enemy pawn squares that attack the front square
    Bitboard zone[2][64];            // the king's rank and everything toward the enemy

    constexpr PawnMaskTable() : forwardFile(), passedSpan(), supportBehind(), frontAttackers(), zone() {
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 64; ++s) {
                const int f = fileOf(s), k = relativeRank(c, s);
                for (int t = 0; t < 64; ++t) {
                    const int tf = fileOf(t), tk = relativeRank(c, t);
                    const int df = tf > f ? tf - f : f - tf;
                    const Bitboard bit = Bitboard(1) << t;
                    if (df == 0 && tk > k) forwardFile[c][s] |= bit;
                    if (df <= 1 && tk > k) passedSpan[c][s] |= bit;
                    if (df == 1 && tk <= k) supportBehind[c][s] |= bit;
                    // Two ranks ahead on a neighbouring file is where an enemy pawn attacks the
                    // square in front: for a White pawn on d4 (relative rank 3) this picks c6 and
                    // e6, which both hit d5.
                    if (df == 1 && tk == k + 2) frontAttackers[c][s] |= bit;
                    // Covers all eight files; kingShelter narrows it to single files with
                    // FileBits.
                    if (tk >= k) zone[c][s] |= bit;
                }
            }
    }
};
constexpr PawnMaskTable PawnMasks{};

constexpr Bitboard NotFileA = ~FileABits;
constexpr Bitboard NotFileH = ~FileHBits;

// Moves every pawn one step diagonally forward; a shift by 7 goes a file left and by 9 a file
// right (the reverse for Black's downward shifts), so pawns on the edge file that would wrap are
// masked out first.
inline Bitboard pawnAttackSet(Bitboard pawns, int colour) {
    return colour == White ? ((pawns & NotFileA) << 7) | ((pawns & NotFileH) << 9)
                           : ((pawns & NotFileA) >> 9) | ((pawns & NotFileH) >> 7);
}

// The number of king moves between two squares: e1 to g4 is max(2, 3) = 3.
inline int kingDistance(int a, int b) {
    const int df = std::abs(fileOf(a) - fileOf(b)), dr = std::abs(rankOf(a) - rankOf(b));
    return df > dr ? df : dr;
}

inline void add(ChessScorePair& sum, const ChessScorePair& v) {
    sum.mid += v.mid;
    sum.end += v.end;
}
inline void subtract(ChessScorePair& sum, const ChessScorePair& v) {
    sum.mid -= v.mid;
    sum.end -= v.end;
}
// n may be negative; passedPawnTerms uses that to subtract a term scaled by the own king's
// distance.
inline void addTimes(ChessScorePair& sum, const ChessScorePair& v, int n) {
    sum.mid += v.mid * n;
    sum.end += v.end * n;
}

inline bool has(Bitboard b, int square) { return (b >> square) & 1; }

// ------------------------------------------------------ pawn structure

void computePawnStructure(const ChessEvalParameters& p, const ChessPosition& position,
                          ChessPawnHashEntry& entry) {
    ChessScorePair side[2] = {};
    // Needed because the loop only ORs passed-pawn bits in, and the hash slot may still hold
    // another structure's bits.
    entry.passedPawns[Black] = entry.passedPawns[White] = 0;
    for (int c = Black; c <= White; ++c) {
        const Bitboard own = position.pieces[c][Pawn], enemy = position.pieces[c ^ 1][Pawn];
        ChessScorePair& sum = side[c];
        for (Bitboard b = own; b;) {
            const int s = popLowestSquare(b);
            add(sum, p.psqt[Pawn][pieceSquareIndex(c, s)]);
            add(sum, p.material[Pawn]);
            const bool doubled = (PawnMasks.forwardFile[c][s] & own) != 0;
            const bool isolated = (AdjacentFiles[fileOf(s)] & own) == 0;
            const bool opposed = (PawnMasks.passedSpan[c][s] & enemy) != 0;  // blocked or guarded
            // Passed means no enemy pawn ahead on its own or a neighbouring file and no own pawn
            // ahead on its file, so of a doubled pair only the front pawn can qualify. Passed
            // pawns get no isolated, doubled or backward term here; their bonuses come from
            // passedPawnTerms.
            if (!opposed && !doubled) {
                entry.passedPawns[c] |= SquareBit[s];
            } else if (isolated) {
                add(sum, p.isolatedPawn);
                if (doubled) add(sum, p.doubledPawn);
            } else {
                if (doubled) add(sum, p.doubledPawn);
                // Backward: opposed, with no own pawn level with or behind it on a neighbouring
                // file, and its front square attacked by an enemy pawn.
                if (opposed && !(PawnMasks.supportBehind[c][s] & own) &&
                    (PawnMasks.frontAttackers[c][s] & enemy))
                    add(sum, p.backwardPawn);
            }
        }
    }
    // Stored as White minus Black, so a cached entry holds for either side to move; the caller
    // sets entry.key afterwards.
    entry.score = {side[White].mid - side[Black].mid, side[White].end - side[Black].end};
}

// ------------------------------------------------------------ pieces

// Knights, bishops, rooks and queens of one colour: everything but the
// mobility goes to `sum`.
void evaluatePieces(const ChessEvalParameters& p, const ChessPosition& position, int c,
                    const Bitboard pawnAttacks[2], ChessEvalInfo& info, ChessScorePair& sum,
                    ChessScorePair& mobility) {
    const int them = c ^ 1;
    const Bitboard occupied = position.occupied;
    const Bitboard ownPawns = position.pieces[c][Pawn], enemyPawns = position.pieces[them][Pawn];
    // Mobility counts only squares neither held by own pieces nor attacked by enemy pawns; each
    // mobility table is indexed by that count, so it needs one entry more than the piece's
    // greatest reach.
    const Bitboard counted = ~position.occupiedBy[c] & ~pawnAttacks[them];
    // Squares of the trapped-piece patterns, written for White and mirrored
    // for Black (a7 <-> a2 and so on).
    const int flip = c == White ? 0 : 56;
    const int a7 = 48 ^ flip, h7 = 55 ^ flip, a6 = 40 ^ flip, b7 = 49 ^ flip, h6 = 47 ^ flip, g7 = 54 ^ flip;
    const int b6 = 41 ^ flip, g6 = 46 ^ flip;

    for (Bitboard b = position.pieces[c][Knight]; b;) {
        const int s = popLowestSquare(b), index = pieceSquareIndex(c, s);
        add(sum, p.psqt[Knight][index]);
        add(sum, p.material[Knight]);
        const Bitboard a = KnightAttacks[s];
        info.attacks[c][Knight] |= a;
        add(mobility, p.mobilityKnight[popCount(a & counted)]);
        // An outpost is a square no enemy pawn attacks and an own pawn defends; the bonus table is
        // indexed like the piece-square tables.
        if (!has(pawnAttacks[them], s) && has(pawnAttacks[c], s)) add(sum, p.outpostKnight[index]);
        // Through flip, a Black knight on a2 with White pawns on a3 and b2 passes the same test as
        // a White knight on a7 with Black pawns on a6 and b7.
        if ((s == a7 && has(enemyPawns, a6) && has(enemyPawns, b7)) ||
            (s == h7 && has(enemyPawns, h6) && has(enemyPawns, g7)))
            add(sum, p.trappedKnight);
    }

    for (Bitboard b = position.pieces[c][Bishop]; b;) {
        const int s = popLowestSquare(b), index = pieceSquareIndex(c, s);
        add(sum, p.psqt[Bishop][index]);
        add(sum, p.material[Bishop]);
        const Bitboard a = bishopAttacks(s, occupied);
        info.attacks[c][Bishop] |= a;
        add(mobility, p.mobilityBishop[popCount(a & counted)]);
        if (!has(pawnAttacks[them], s) && has(pawnAttacks[c], s)) add(sum, p.outpostBishop[index]);
        if ((s == a7 && has(enemyPawns, b6)) || (s == h7 && has(enemyPawns, g6)))
            add(sum, p.trappedBishop);
    }

    const int ownKing = position.kingSquare[c], enemyKing = position.kingSquare[them];
    for (Bitboard b = position.pieces[c][Rook]; b;) {
        const int s = popLowestSquare(b);
        add(sum, p.psqt[Rook][pieceSquareIndex(c, s)]);
        add(sum, p.material[Rook]);
        const Bitboard a = rookAttacks(s, occupied);
        info.attacks[c][Rook] |= a;
        add(mobility, p.mobilityRook[popCount(a & counted)]);
        const Bitboard file = FileBits[fileOf(s)];
        // Without own pawns on the file the rook scores semi-open if enemy pawns remain there and
        // open if the file holds no pawns at all.
        if (!(file & ownPawns)) add(sum, (file & enemyPawns) ? p.rookSemiOpenFile : p.rookOpenFile);
        if (relativeRank(c, s) == 6) {
            // On the seventh rank the rook scores only while the enemy king is on its back rank or
            // enemy pawns share the rook's rank.
            if (relativeRank(them, enemyKing) == 0 || (RankBits[rankOf(s)] & enemyPawns)) add(sum, p.rook7th);
        } else if (relativeRank(c, s) == 0 && rankOf(ownKing) == rankOf(s)) {
            // Shut in by its own uncastled king.
            const int rookFile = fileOf(s), kingFile = fileOf(ownKing);
            // For example a White king on f1 with its rook on h1 (rookFile 7, kingFile 5), or a
            // king on b1 with the rook on a1, gets trappedRook.
            if ((rookFile >= 6 && kingFile >= 5 && kingFile < rookFile) ||
                (rookFile <= 2 && kingFile <= 2 && kingFile > rookFile))
                add(sum, p.trappedRook);
        }
    }

    for (Bitboard b = position.pieces[c][Queen]; b;) {
        const int s = popLowestSquare(b);
        add(sum, p.psqt[Queen][pieceSquareIndex(c, s)]);
        add(sum, p.material[Queen]);
        const Bitboard a = queenAttacks(s, occupied);
        info.attacks[c][Queen] |= a;
        add(mobility, p.mobilityQueen[popCount(a & counted)]);
    }
}

// ------------------------------------------------------------ king

ChessScorePair kingAttack(const ChessEvalParameters& p, const ChessPosition& position, ChessEvalInfo& info,
                          int c) {
    const int square = position.kingSquare[c];
    const Bitboard zone = KingAttacks[square];
    // The other colour's attack sets from evaluatePieces; each popCount below counts zone squares
    // hit by at least one piece of that type, so two knights hitting the same square count once.
    const Bitboard(&enemy)[8] = info.attacks[c ^ 1];
    // The four weights are knight, bishop, rook, queen: index type - Knight.
    const long long weighted = popCount(enemy[Knight] & zone) * (long long)p.kingAttackWeight[Knight - Knight] +
                               popCount(enemy[Bishop] & zone) * (long long)p.kingAttackWeight[Bishop - Knight] +
                               popCount(enemy[Rook] & zone) * (long long)p.kingAttackWeight[Rook - Knight] +
                               popCount(enemy[Queen] & zone) * (long long)p.kingAttackWeight[Queen - Knight];
    // Absurd weights must not overflow the sums; real ones stay far below
    // these bounds (g is at most 96 with the default weights).
    constexpr long long MaxAttack = 4000, MaxPenalty = MaxAttack * MaxAttack / 2;
    const long long g = weighted > MaxAttack ? MaxAttack : weighted < -MaxAttack ? -MaxAttack : weighted;
    // The middle-game penalty grows with the square of the weighted count and the end-game one
    // linearly: g = 20 gives {-200, -1}. It is kept in info rather than returned; evaluate adds
    // White's and subtracts Black's.
    info.kingPenalty[c] = {-int(g * g / 2), -int(g / 16)};
    static_assert(MaxPenalty < (1 << 24), "king penalty must leave room in the sums");
    // The returned pair is only the king's piece-square value.
    return p.psqt[King][pieceSquareIndex(c, square)];
}

ChessScorePair kingShelter(const ChessEvalParameters& p, const ChessPosition& position, int c) {
    const int square = position.kingSquare[c];
    const int kingFile = fileOf(square);
    // Three files around the king are examined, moved in by one at the edge: a king on h1 looks at
    // f, g and h.
    const int centre = kingFile == 0 ? 1 : kingFile == 7 ? 6 : kingFile;
    const Bitboard zone = PawnMasks.zone[c][square];
    const Bitboard own = position.pieces[c][Pawn] & zone, enemy = position.pieces[c ^ 1][Pawn] & zone;
    ChessScorePair sum = {0, 0};
    for (int f = centre - 1; f <= centre + 1; ++f) {
        // The file's distance from the nearer edge, 0 to 3, so mirrored files such as b and g
        // share table rows.
        const int g = f < 7 - f ? f : 7 - f;
        const Bitboard ownOnFile = own & FileBits[f], enemyOnFile = enemy & FileBits[f];
        // Nearest to the king: the lowest square for White, the highest for Black.
        const int ownRank = !ownOnFile ? 0
                            : c == White ? relativeRank(c, lowestSquare(ownOnFile))
                                         : relativeRank(c, 63 - __builtin_clzll(ownOnFile));
        const int enemyRank = !enemyOnFile ? 0
                              : c == White ? relativeRank(c, lowestSquare(enemyOnFile))
                                           : relativeRank(c, 63 - __builtin_clzll(enemyOnFile));
        add(sum, p.pawnShield[g][ownRank]);
        // An enemy pawn directly in front of the own shield pawn is blocked and reads the close
        // table: own pawn g2 (rank 1) and enemy pawn g3 (rank 2) give pawnStormClose[1][2]; every
        // other case reads the open table.
        if (enemyRank == 0 || enemyRank == 6 || ownRank + 1 != enemyRank)
            add(sum, p.pawnStormOpen[g][enemyRank]);
        else
            add(sum, p.pawnStormClose[g][enemyRank]);
    }
    return sum;
}

// ------------------------------------------------------------ passed pawns

ChessScorePair passedPawnTerms(const ChessEvalParameters& p, const ChessPosition& position, Bitboard passed,
                               int c) {
    ChessScorePair sum = {0, 0};
    const int ownKing = position.kingSquare[c], enemyKing = position.kingSquare[c ^ 1];
    for (Bitboard b = passed; b;) {
        const int s = popLowestSquare(b);
        const int k = relativeRank(c, s);
        add(sum, p.passedPawnBase[k]);
        add(sum, p.passedFile[fileOf(s)]);
        // Only pawns from relative rank 3 (the fourth rank) on get the free-path and king-distance
        // terms.
        if (k >= 3) {
            if (k < 7 && !has(position.occupied, c == White ? s + 8 : s - 8)) add(sum, p.passedPawnFree[k]);
            // Both king terms use distance minus one, so an adjacent king adds nothing: a White
            // pawn on e5 (k = 4) with the enemy king on e7 adds passedPawnKingOpp[4] once, and the
            // own king on e2 subtracts passedPawnKingOwn[4] twice.
            addTimes(sum, p.passedPawnKingOpp[k], kingDistance(enemyKing, s) - 1);
            addTimes(sum, p.passedPawnKingOwn[k], -(kingDistance(ownKing, s) - 1));
        }
    }
    return sum;
}

}  // namespace

// ---------------------------------------------------------------- entry points

ChessScorePair ChessEvalParameters::kingAttackWhite(const ChessPosition& position, ChessEvalInfo& info) const {
    return kingAttack(*this, position, info, White);
}
ChessScorePair ChessEvalParameters::kingAttackBlack(const ChessPosition& position, ChessEvalInfo& info) const {
    return kingAttack(*this, position, info, Black);
}
ChessScorePair ChessEvalParameters::kingShelterWhite(const ChessPosition& position) const {
    return kingShelter(*this, position, White);
}
ChessScorePair ChessEvalParameters::kingShelterBlack(const ChessPosition& position) const {
    return kingShelter(*this, position, Black);
}

// Returns true with *decided set, from the side to move's view, when the lazy cut or a known
// endgame settles the position; otherwise fills info and terms, whose common part is White minus
// Black and whose other parts are per colour, and returns false.
bool collectEvalTerms(const ChessEvalParameters& p, const ChessPosition& position, ChessPawnHashTable* pawnTable,
                      int alpha, int beta, ChessEvalInfo& info, ChessEvalTerms& terms, int* decided) {
    const int us = position.sideToMove & 1;

    // Lazy cut: material alone decides the window.
    const int d = position.material[us] - position.material[us ^ 1];
    // d is material from the side to move's view; if even a swing of lazyMargin cannot reach the
    // window, d is returned. With alpha 100, margin 300 and d = -250, -250 + 300 = 50 < 100, so
    // -250 comes back.
    if (d + p.lazyMargin < alpha || d - p.lazyMargin > beta) {
        *decided = clampEvalScore(d);
        return true;
    }

    // Start fetching the pawn entry now; it is needed a few steps below.
    if (pawnTable && position.pawnKey) __builtin_prefetch(&pawnTable->entry(position.pawnKey));

    const int phaseSum = position.phase[Black] + position.phase[White];
    terms.scale = NormalScaleFactor;
    // Known endgames are tried only at a total phase of 8 or less; a false return may still have
    // lowered terms.scale, which then weights the end-game half.
    if (phaseSum <= 8) {
        int score = 0;
        if (evaluateKnownEndgame(position, &score, &terms.scale)) {
            *decided = clampEvalScore(score);
            return true;
        }
    }
    terms.phase = phaseSum < MaxPhase ? phaseSum : MaxPhase;

    ChessScorePair side[2] = {};
    for (int c = Black; c <= White; ++c) {
        terms.mobility[c] = terms.passed[c] = {0, 0};
        // All eight slots per colour are cleared because evaluatePieces only ORs into them.
        for (int t = 0; t < 8; ++t) info.attacks[c][t] = 0;
    }

    // Bishop pair, by the signature's bishop counters.
    if (((position.materialSignature >> 12) & 15) >= 2) add(side[Black], p.bishopPair);
    // Each colour fills its own 32-bit half of the signature, so White's bishop counter, bits
    // 12-15 for Black, sits at bits 44-47.
    if (((position.materialSignature >> 44) & 15) >= 2) add(side[White], p.bishopPair);

    // Centre pawns that cannot move.
    const Bitboard whitePawns = position.pieces[White][Pawn], blackPawns = position.pieces[Black][Pawn];
    const Bitboard occupied = position.occupied;
    if (has(whitePawns, 11) && has(occupied, 19)) add(side[White], p.trappedPawn);  // d2, d3
    if (has(whitePawns, 12) && has(occupied, 20)) add(side[White], p.trappedPawn);  // e2, e3
    if (has(blackPawns, 51) && has(occupied, 43)) add(side[Black], p.trappedPawn);  // d7, d6
    if (has(blackPawns, 52) && has(occupied, 44)) add(side[Black], p.trappedPawn);  // e7, e6

    // Pawn structure, from the thread's pawn hash table when it knows it.
    ChessScorePair pawnScore = {0, 0};
    info.passedPawns[Black] = info.passedPawns[White] = 0;
    // With a zero pawn key the pawn score stays zero and no pawn counts as passed.
    if (const uint64_t pawnKey = position.pawnKey) {
        ChessPawnHashEntry local;
        // Without a table the structure is computed into a stack entry every call; with one, a key
        // mismatch overwrites the slot.
        ChessPawnHashEntry& entry = pawnTable ? pawnTable->entry(pawnKey) : local;
        if (!pawnTable || entry.key != pawnKey) {
            computePawnStructure(p, position, entry);
            entry.key = pawnKey;
        }
        pawnScore = entry.score;
        info.passedPawns[Black] = entry.passedPawns[Black];
        info.passedPawns[White] = entry.passedPawns[White];
    }

    const Bitboard pawnAttacks[2] = {pawnAttackSet(blackPawns, Black), pawnAttackSet(whitePawns, White)};
    evaluatePieces(p, position, Black, pawnAttacks, info, side[Black], terms.mobility[Black]);
    evaluatePieces(p, position, White, pawnAttacks, info, side[White], terms.mobility[White]);

    // kingAttack reads the other colour's attack sets, so both evaluatePieces calls above must
    // come first.
    add(side[Black], p.kingAttackBlack(position, info));
    add(side[White], p.kingAttackWhite(position, info));

    terms.shelter[Black] = p.kingShelterBlack(position);
    terms.shelter[White] = p.kingShelterWhite(position);

    terms.passed[Black] = passedPawnTerms(p, position, info.passedPawns[Black], Black);
    terms.passed[White] = passedPawnTerms(p, position, info.passedPawns[White], White);

    // pawnScore is already White minus Black, so it is added once rather than per side.
    terms.common = {side[White].mid - side[Black].mid + pawnScore.mid,
                    side[White].end - side[Black].end + pawnScore.end};
    return false;
}

int ChessEvalParameters::evaluate(const ChessPosition& position, ChessPawnHashTable* pawnTable, int alpha,
                                  int beta) const {
    ChessEvalInfo info;
    ChessEvalTerms terms;
    int decided = 0;
    if (collectEvalTerms(*this, position, pawnTable, alpha, beta, info, terms, &decided)) return decided;

    // Everything is summed from White's view; adding White's king penalty and subtracting Black's
    // keeps each penalty against its own side.
    ChessScorePair total = terms.common;
    add(total, terms.shelter[White]);
    subtract(total, terms.shelter[Black]);
    add(total, terms.passed[White]);
    subtract(total, terms.passed[Black]);
    add(total, terms.mobility[White]);
    subtract(total, terms.mobility[Black]);
    add(total, info.kingPenalty[White]);
    subtract(total, info.kingPenalty[Black]);
    // taperScore blends the halves by phase and end-game scale, and sideToMoveScore turns the
    // White-based result to the side to move's view, the same view as the early returns.
    return sideToMoveScore(taperScore(total.mid, total.end, terms.phase, terms.scale), position.sideToMove);
}

}  // namespace Velmar
