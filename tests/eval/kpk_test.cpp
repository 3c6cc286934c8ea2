/*
 * Checks the king-and-pawn-versus-king bitbase in four ways. It enumerates every normalised legal
 * position and compares the position and win counts with fixed totals. It rebuilds the table and
 * compares it word by word with the table already in memory. It pins the bit layout of kpkIndex,
 * and it checks a list of hand-chosen positions with known results. The enumeration helper passes
 * each position to a callback, so the legality rules live in one place.
 */
#include "eval/kpk.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "board/types.h"

namespace Velmar {
namespace {

// Chebyshev distance, the number of king moves between two squares, is the larger of the file and
// rank differences: a1 to c2 gives max(2, 1) = 2.
int distance(int a, int b) {
    return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b)));
}

// Every legal normalised position: pawn on files a to d, ranks 2 to 7, kings
// apart and off the pawn, the side not to move not in check.
template <typename Visit>
void forEachLegalPosition(Visit visit) {
    // strongToMove is 0 or 1, so the caller can use it directly as an array index; ranks count
    // from 0, so rank 1 to 6 means ranks 2 to 7.
    for (int strongToMove = 0; strongToMove < 2; ++strongToMove)
        for (int rank = 1; rank <= 6; ++rank)
            for (int file = 0; file < 4; ++file) {
                // Pawns stay on files a to d; positions with the pawn on e to h are mirror images
                // and are not enumerated.
                const int pawn = makeSquare(file, rank);
                for (int strongKing = 0; strongKing < 64; ++strongKing)
                    for (int weakKing = 0; weakKing < 64; ++weakKing) {
                        // A distance of 0 or 1 rejects both kings on one square and kings standing
                        // next to each other.
                        if (strongKing == pawn || weakKing == pawn || distance(strongKing, weakKing) <= 1)
                            continue;
                        // The pawn moves up the board and attacks diagonally forward: a pawn on c5
                        // (file 2, rank 4) checks a king on b6 or d6.
                        const bool pawnChecks =
                            rankOf(weakKing) == rank + 1 && std::abs(fileOf(weakKing) - file) == 1;
                        // With the strong side to move, a checked weak king would be the side not
                        // to move in check, so the position is illegal; with the weak side to move
                        // the check is legal and kept.
                        if (strongToMove && pawnChecks) continue;
                        visit(strongToMove != 0, pawn, strongKing, weakKing);
                    }
            }
}

TEST(KpkBitbase, CountsOfWinsAndPositions) {
    long positions[2] = {0, 0}, wins[2] = {0, 0};
    forEachLegalPosition([&](bool strongToMove, int pawn, int strongKing, int weakKing) {
        // The bool index puts strong-to-move counts in slot 1 and weak-to-move counts in slot 0.
        ++positions[strongToMove];
        wins[strongToMove] += kpkIsWin(strongToMove, pawn, strongKing, weakKing);
    });
    EXPECT_EQ(positions[1], 81664);
    EXPECT_EQ(positions[0], 84012);
    EXPECT_EQ(wins[1], 62480);
    EXPECT_EQ(wins[0], 48802);
    EXPECT_EQ(wins[0] + wins[1], 111282);
}

TEST(KpkBitbase, RebuildingGivesTheSameTable) {
    uint32_t before[KpkBitbaseWords];
    std::copy(std::begin(KpkBitbase), std::end(KpkBitbase), before);
    // Rebuilding in place must reproduce the current table exactly, which shows that the build is
    // deterministic.
    initKpkBitbase();
    EXPECT_TRUE(std::equal(std::begin(KpkBitbase), std::end(KpkBitbase), before));
}

// The layout is side to move in bit 17, pawn as file + 4 * rank index in bits 12 to 16, strong
// king in bits 6 to 11 and weak king in bits 0 to 5; c5 gives 2 + 4 * 4 = 18.
TEST(KpkBitbase, IndexLayout) {
    // Strong side to move, pawn c5 (file 2, rank 4), strong king b1, weak king h8.
    EXPECT_EQ(kpkIndex(true, 34, 1, 63), (1 << 17) | ((2 + 4 * 4) << 12) | (1 << 6) | 63);
    // Pawn a2 is file 0, rank index 1, so its field is 4; both kings on square 0 and the weak side
    // to move leave every other field zero.
    EXPECT_EQ(kpkIndex(false, 8, 0, 0), (4 << 12));
}

// One hand-checked position with its expected result; what is streamed into the failure message.
struct KnownCase {
    const char* what;
    bool strongToMove;
    int pawn, strongKing, weakKing;
    bool win;
};

// Squares: a1 = 0 ... h8 = 63.
constexpr int sq(char file, int rank) { return (file - 'a') + 8 * (rank - 1); }

TEST(KpkBitbase, KnownPositions) {
    const KnownCase cases[] = {
        {"king in front of its pawn, opposition", true, sq('d', 5), sq('d', 6), sq('d', 8), true},
        {"king in front of its pawn, defender to move", false, sq('d', 5), sq('d', 6), sq('d', 8), true},
        {"defender holds the opposition", true, sq('d', 4), sq('d', 3), sq('d', 5), false},
        {"attacker to move without the opposition", true, sq('d', 5), sq('d', 4), sq('d', 6), false},
        {"defender to move keeps the blockade", false, sq('d', 5), sq('d', 4), sq('d', 6), false},
        {"rook pawn, defender in the corner", true, sq('a', 5), sq('a', 6), sq('a', 8), false},
        {"rook pawn, defender in the corner, defender to move", false, sq('a', 5), sq('a', 6), sq('a', 8),
         false},
        {"stalemate after the king steps aside", false, sq('c', 7), sq('c', 6), sq('c', 8), false},
        {"pawn runs, king far away", true, sq('b', 6), sq('h', 1), sq('h', 8), true},
        {"defender catches the pawn", true, sq('b', 4), sq('h', 1), sq('d', 5), false},
        {"defender captures the undefended pawn", false, sq('c', 6), sq('h', 1), sq('c', 7), false},
        {"new queen falls at once", true, sq('b', 7), sq('h', 1), sq('a', 7), false},
        {"new queen is defended", true, sq('b', 7), sq('c', 7), sq('a', 7), true},
        {"double step outruns the king", true, sq('a', 2), sq('h', 1), sq('g', 4), true},
        {"after a single step the king catches it", false, sq('a', 3), sq('h', 1), sq('g', 4), false},
    };
    // kpkIsWin takes plain square numbers, which sq builds with a1 = 0 and eight squares per rank.
    for (const KnownCase& c : cases)
        EXPECT_EQ(kpkIsWin(c.strongToMove, c.pawn, c.strongKing, c.weakKing), c.win) << c.what;
}

}  // namespace
}  // namespace Velmar
