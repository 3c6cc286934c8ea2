#include "eval/kpk.h"

#include <cstdlib>
#include <vector>

#include "board/types.h"

namespace Velmar {

uint32_t KpkBitbase[KpkBitbaseWords];

namespace {

// The generator works on square coordinates only, so it does not depend on
// the attack tables (which are filled during static initialisation too).

enum KpkResult : uint8_t { KpkInvalid, KpkUnknown, KpkWin, KpkDraw };

constexpr int KpkPositions = 1 << 18;

int distance(int a, int b) {
    const int df = std::abs(fileOf(a) - fileOf(b)), dr = std::abs(rankOf(a) - rankOf(b));
    return df > dr ? df : dr;
}

// Does a pawn of the strong side (moving up) on `pawn` attack `square`.
bool pawnAttacks(int pawn, int square) {
    return rankOf(square) == rankOf(pawn) + 1 && std::abs(fileOf(square) - fileOf(pawn)) == 1;
}

// The squares around a king, as a list; returns how many.
int kingTargets(int square, int (&targets)[8]) {
    int n = 0;
    for (int dr = -1; dr <= 1; ++dr)
        for (int df = -1; df <= 1; ++df) {
            if (df == 0 && dr == 0) continue;
            const int f = fileOf(square) + df, r = rankOf(square) + dr;
            if (f >= 0 && f <= 7 && r >= 0 && r <= 7) targets[n++] = makeSquare(f, r);
        }
    return n;
}

// Does a rook (or a queen) on `from` reach `to` when only `blocker` may stand
// between them.
bool sliderReaches(int from, int to, int blocker, bool queen) {
    const int df = fileOf(to) - fileOf(from), dr = rankOf(to) - rankOf(from);
    if (df == 0 && dr == 0) return false;
    const bool straight = df == 0 || dr == 0;
    const bool diagonal = std::abs(df) == std::abs(dr);
    if (!straight && !(queen && diagonal)) return false;
    const int step = (df > 0) - (df < 0) + 8 * ((dr > 0) - (dr < 0));
    for (int s = from + step; s != to; s += step)
        if (s == blocker) return false;
    return true;
}

// The pawn has just promoted on `square` to a queen or a rook, the weak side
// is to move.  King and queen (or rook) against king wins unless the new
// piece is lost at once or the weak king is stalemated.
bool promotionWins(int square, int strongKing, int weakKing, bool queen) {
    if (distance(weakKing, square) == 1 && distance(strongKing, square) > 1) return false;
    int targets[8];
    const int n = kingTargets(weakKing, targets);
    for (int i = 0; i < n; ++i) {
        const int t = targets[i];
        if (t == square || distance(t, strongKing) <= 1) continue;
        // The weak king does not shield the squares behind it.
        if (!sliderReaches(square, t, strongKing, queen)) return true;
    }
    return sliderReaches(square, weakKing, strongKing, queen);  // mate wins, stalemate draws
}

struct KpkEntry {
    bool strongToMove;
    int pawn, strongKing, weakKing;
};

KpkEntry decode(int index) {
    const int pawnField = (index >> 12) & 31;
    return {((index >> 17) & 1) != 0, makeSquare(pawnField & 3, pawnField >> 2), (index >> 6) & 63,
            index & 63};
}

bool isLegal(const KpkEntry& e) {
    const int pawnRank = rankOf(e.pawn);
    if (pawnRank < 1 || pawnRank > 6) return false;
    if (e.strongKing == e.pawn || e.weakKing == e.pawn) return false;
    if (distance(e.strongKing, e.weakKing) <= 1) return false;
    // The side not to move may not stand in check.
    return !(e.strongToMove && pawnAttacks(e.pawn, e.weakKing));
}

KpkResult classifyStrongToMove(const KpkEntry& e, const std::vector<uint8_t>& state) {
    bool anyMove = false, anyUnknown = false;
    auto follow = [&](int pawn, int strongKing) {
        const uint8_t r = state[kpkIndex(false, pawn, strongKing, e.weakKing)];
        anyUnknown |= r == KpkUnknown;
        return r == KpkWin;
    };

    int targets[8];
    const int n = kingTargets(e.strongKing, targets);
    for (int i = 0; i < n; ++i) {
        const int t = targets[i];
        if (t == e.pawn || distance(t, e.weakKing) <= 1) continue;
        anyMove = true;
        if (follow(e.pawn, t)) return KpkWin;
    }

    const int up = e.pawn + 8;
    if (up != e.strongKing && up != e.weakKing) {
        anyMove = true;
        if (rankOf(up) == 7) {
            if (promotionWins(up, e.strongKing, e.weakKing, true) ||
                promotionWins(up, e.strongKing, e.weakKing, false))
                return KpkWin;
        } else {
            if (follow(up, e.strongKing)) return KpkWin;
            const int up2 = up + 8;
            if (rankOf(e.pawn) == 1 && up2 != e.strongKing && up2 != e.weakKing &&
                follow(up2, e.strongKing))
                return KpkWin;
        }
    }
    if (!anyMove) return KpkDraw;  // stalemate
    return anyUnknown ? KpkUnknown : KpkDraw;
}

KpkResult classifyWeakToMove(const KpkEntry& e, const std::vector<uint8_t>& state) {
    bool anyMove = false, anyUnknown = false;
    int targets[8];
    const int n = kingTargets(e.weakKing, targets);
    for (int i = 0; i < n; ++i) {
        const int t = targets[i];
        if (distance(t, e.strongKing) <= 1 || pawnAttacks(e.pawn, t)) continue;
        anyMove = true;
        if (t == e.pawn) return KpkDraw;  // the undefended pawn falls
        const uint8_t r = state[kpkIndex(true, e.pawn, e.strongKing, t)];
        if (r == KpkDraw) return KpkDraw;
        anyUnknown |= r == KpkUnknown;
    }
    if (!anyMove) return pawnAttacks(e.pawn, e.weakKing) ? KpkWin : KpkDraw;
    return anyUnknown ? KpkUnknown : KpkWin;
}

}  // namespace

void initKpkBitbase() {
    std::vector<uint8_t> state(KpkPositions);
    for (int i = 0; i < KpkPositions; ++i) state[i] = isLegal(decode(i)) ? KpkUnknown : KpkInvalid;

    // Every pass settles what the previous passes allow; what is still open
    // when nothing changes any more is a position the strong side cannot force.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < KpkPositions; ++i) {
            if (state[i] != KpkUnknown) continue;
            const KpkEntry e = decode(i);
            const KpkResult r = e.strongToMove ? classifyStrongToMove(e, state) : classifyWeakToMove(e, state);
            if (r != KpkUnknown) {
                state[i] = r;
                changed = true;
            }
        }
    }

    for (int w = 0; w < KpkBitbaseWords; ++w) KpkBitbase[w] = 0;
    for (int i = 0; i < KpkPositions; ++i)
        if (state[i] == KpkWin) KpkBitbase[i >> 5] |= 1u << (i & 31);
}

namespace {
// Built before the program entry runs, so the evaluation never waits for it.
const bool KpkBitbaseBuilt = (initKpkBitbase(), true);
}  // namespace

}  // namespace Velmar
