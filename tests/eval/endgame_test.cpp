#include "eval/endgame.h"

#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "board/material.h"
#include "eval/parameters.h"

namespace Velmar {
namespace {

class KnownEndgame : public ::testing::Test {
protected:
    void SetUp() override {
        // The recogniser reads the process-wide material values.
        ChessEvalParameters params;
        params.setDefaults();
    }

    struct Answer {
        bool final;
        int score;
        int scale;
    };

    static Answer recognise(const std::string& fen) {
        ChessPosition position;
        EXPECT_TRUE(position.setFEN(fen)) << fen;
        Answer a{false, 12345, -1};
        a.final = evaluateKnownEndgame(position, &a.score, &a.scale);
        return a;
    }
};

struct FinalCase {
    const char* fen;
    int score;
};

TEST_F(KnownEndgame, FinalScores) {
    const FinalCase cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},         // bare kings
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 0},        // a lone knight
        {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", 0},        // a lone bishop
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", 0},       // two knights, material above the minor limit
        {"3nk3/8/8/8/8/8/8/4KN2 w - - 0 1", 0},       // N vs N
        {"3bk3/8/8/8/8/8/8/4KN2 w - - 0 1", 0},       // N vs B
        {"3bk3/8/8/8/8/8/8/4KB2 b - - 0 1", 0},       // B vs B
        {"4k3/4P3/4K3/8/8/8/8/8 w - - 0 1", 189},     // Kd6 Kf7 Kd7 wins: 141 + 8 * 6
        {"4k3/4P3/4K3/8/8/8/8/8 b - - 0 1", 0},       // stalemate
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 173},     // 141 + 8 * 4
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -173},
        {"k7/8/K7/P7/8/8/8/8 w - - 0 1", 0},          // rook pawn
        {"k7/8/K7/P7/8/8/8/8 b - - 0 1", 0},
        {"2k5/2P5/2K5/8/8/8/8/8 b - - 0 1", 0},       // stalemate
        {"8/8/8/8/4p3/4k3/8/4K3 w - - 0 1", -173},    // Black pawn, mirrored lookup
        {"8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", 173},
        {"8/8/8/8/3p4/3k4/8/3K4 b - - 0 1", 173},     // the same on the d-file
        {"8/8/8/4P3/4K3/8/8/4k3 w - - 0 1", 173},     // an e-pawn is looked up as a d-pawn
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 899},       // 80 + 794 + 25
        {"k7/8/2K5/8/8/8/8/7R b - - 0 1", -899},
        {"7r/8/8/8/8/2k5/8/K7 b - - 0 1", 899},       // colours swapped
        {"8/8/8/3k4/8/8/7Q/K7 w - - 0 1", 0 + 1347 + 15},  // centre king, distance 4
        {"8/8/8/3k4/8/8/7Q/K7 b - - 0 1", -(0 + 1347 + 15)},
    };
    for (const FinalCase& c : cases) {
        const Answer a = recognise(c.fen);
        EXPECT_TRUE(a.final) << c.fen;
        EXPECT_EQ(a.score, c.score) << c.fen;
        EXPECT_EQ(a.scale, 32) << c.fen;
    }
}

struct ScaleCase {
    const char* fen;
    int scale;
};

TEST_F(KnownEndgame, ScalesOfDrawishEndings) {
    const ScaleCase cases[] = {
        {"4k3/4p3/8/8/8/8/8/4KN2 w - - 0 1", 8},    // minor vs P
        {"4k3/8/8/8/8/8/4P3/4Kb2 w - - 0 1", 8},    // P vs minor, colours swapped
        {"4kr2/8/8/8/8/8/8/4KB2 w - - 0 1", 8},     // minor vs R
        {"4k2r/8/8/8/8/8/8/4KN2 b - - 0 1", 8},
        {"2n1k1n1/8/8/8/8/8/8/4KB2 w - - 0 1", 2},  // minor vs NN
        {"2n1k1b1/8/8/8/8/8/8/4KN2 w - - 0 1", 2},  // minor vs NB
        {"1n2k1n1/8/8/8/8/8/8/2N1K1N1 w - - 0 1", 2},  // NN vs NN
        {"2b1kb2/8/8/8/8/8/8/4KB2 w - - 0 1", 4},   // minor vs BB
        {"2b1kb2/8/8/8/8/8/8/4KN2 b - - 0 1", 4},
        {"2n1kb2/8/8/8/8/8/8/2N1KB2 w - - 0 1", 32},  // NB vs NB
        {"2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1", 32},  // BB vs BB
        {"2n1kn2/8/8/8/8/8/8/2N1KB2 w - - 0 1", 32},  // NN vs NB
        {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", 32},     // two pawns
        {"4k3/8/8/8/8/8/4P3/4KN2 w - - 0 1", 32},     // a pawn and a piece
        {"4k3/8/8/8/8/8/8/4KBB1 w - - 0 1", 32},      // BB vs nothing
        {"4k3/4p3/8/8/8/8/8/4KR2 w - - 0 1", 32},     // R vs P
        {"4kr2/8/8/8/8/8/8/4KR2 w - - 0 1", 32},      // R vs R
    };
    for (const ScaleCase& c : cases) {
        const Answer a = recognise(c.fen);
        EXPECT_FALSE(a.final) << c.fen;
        EXPECT_EQ(a.scale, c.scale) << c.fen;
    }
}

// The bitbase lookup must not depend on which colour has the pawn or on
// which wing it stands: mirror every king and pawn position top to bottom
// (colours swapped) and left to right.
TEST_F(KnownEndgame, KpkLookupIsSymmetric) {
    int compared = 0;
    for (int pawn = 8; pawn < 56; ++pawn)
        for (int strongKing = 0; strongKing < 64; strongKing += 3)
            for (int weakKing = 0; weakKing < 64; ++weakKing) {
                if (strongKing == pawn || weakKing == pawn) continue;
                if (std::max(std::abs(fileOf(strongKing) - fileOf(weakKing)),
                             std::abs(rankOf(strongKing) - rankOf(weakKing))) <= 1)
                    continue;
                for (int stm = 0; stm < 2; ++stm) {
                    ChessPosition white{}, black{}, mirrored{};
                    white.clear();
                    black.clear();
                    mirrored.clear();
                    white.placePiece(pawn, pieceCode(White, Pawn));
                    white.placePiece(strongKing, pieceCode(White, King));
                    white.placePiece(weakKing, pieceCode(Black, King));
                    white.sideToMove = stm;
                    black.placePiece(pawn ^ 56, pieceCode(Black, Pawn));
                    black.placePiece(strongKing ^ 56, pieceCode(Black, King));
                    black.placePiece(weakKing ^ 56, pieceCode(White, King));
                    black.sideToMove = stm ^ 1;
                    mirrored.placePiece(pawn ^ 7, pieceCode(White, Pawn));
                    mirrored.placePiece(strongKing ^ 7, pieceCode(White, King));
                    mirrored.placePiece(weakKing ^ 7, pieceCode(Black, King));
                    mirrored.sideToMove = stm;
                    int s1 = 0, s2 = 0, s3 = 0, scale = 0;
                    ASSERT_TRUE(evaluateKnownEndgame(white, &s1, &scale));
                    ASSERT_TRUE(evaluateKnownEndgame(black, &s2, &scale));
                    ASSERT_TRUE(evaluateKnownEndgame(mirrored, &s3, &scale));
                    ASSERT_EQ(s1, s2) << "pawn " << pawn << " kings " << strongKing << " " << weakKing;
                    ASSERT_EQ(s1, s3) << "pawn " << pawn << " kings " << strongKing << " " << weakKing;
                    ++compared;
                }
            }
    EXPECT_GT(compared, 50000);
}

}  // namespace
}  // namespace Velmar
