/*
 * Tests the evaluation parameter block. A newly constructed block holds zero tables. setDefaults
 * fills the tables and derives the process-wide piece values and the lazy margin. postProcess
 * copies files a to d onto h to e and derives material again, and clampToLimits pulls each kind of
 * value into its range. staticEvalBound grows with every kind of term and refuses values at their
 * limits, and parameter entries found by name write into whichever block they are applied to.
 * Tests that change the process-wide values through postProcess or clamping end with setDefaults,
 * so the tests that follow read the defaults again.
 */
#include "eval/parameters.h"
#include "parameters_test_util.h"

#include <gtest/gtest.h>

#include "board/material.h"

using namespace Velmar;
using VelmarTest::sq;

namespace {

// Piece-square index of a piece of this colour on this square.
constexpr int psqIndex(int colour, const char* square) {
    // XOR with 56 swaps rank r with rank 7 - r and keeps the file, so a white knight on g1 and a
    // black knight on g8 both read entry 62.
    return colour == White ? sq(square) ^ 56 : sq(square);
}

// Two pairs are equal only when both the middlegame half and the endgame half match.
bool samePair(const ChessScorePair& a, const ChessScorePair& b) {
    return a.mid == b.mid && a.end == b.end;
}

ChessEvalParameters defaults() { return VelmarTest::defaultParameters(); }

// Calls f for every pair of the block's tables and single terms.
template <typename F>
void forEachTablePair(ChessEvalParameters& p, F f) {
    // Visits every scored pair except material; callers that need material walk p.material
    // themselves.
    for (auto& row : p.psqt)
        for (auto& x : row) f(x);
    // The outpost tables are plain arrays taken by pointer, so their length of 64 is written out.
    for (auto* t : {p.outpostKnight, p.outpostBishop})
        for (int i = 0; i < 64; i++) f(t[i]);
    for (auto& x : p.mobilityKnight) f(x);
    for (auto& x : p.mobilityBishop) f(x);
    for (auto& x : p.mobilityRook) f(x);
    for (auto& x : p.mobilityQueen) f(x);
    // Each passed-pawn table has one entry per rank or file, eight in all.
    for (auto* t : {p.passedPawnBase, p.passedPawnFree, p.passedFile, p.passedPawnKingOwn,
                    p.passedPawnKingOpp})
        for (int i = 0; i < 8; i++) f(t[i]);
    // The shield and storm tables are two-dimensional, so each is walked row by row.
    for (auto* t : {&p.pawnShield, &p.pawnStormOpen, &p.pawnStormClose})
        for (auto& row : *t)
            for (auto& x : row) f(x);
    // Single pairs are collected by address so that f can change them in place, as the saturation
    // test does.
    for (auto* x : {&p.bishopPair, &p.doubledPawn, &p.isolatedPawn, &p.backwardPawn,
                    &p.rookOpenFile, &p.rookSemiOpenFile, &p.rook7th, &p.trappedPawn,
                    &p.trappedBishop, &p.trappedKnight, &p.trappedRook})
        f(*x);
}

}  // namespace

TEST(EvalParameters, NewBlockIsEmpty) {
    ChessEvalParameters p;
    // Before setDefaults the lazy margin keeps its member default of 325 and every table pair is
    // zero.
    EXPECT_EQ(p.lazyMargin, 325);
    EXPECT_EQ(p.rootSide, White);
    EXPECT_EQ(p.drawScore, 0);
    EXPECT_FALSE(p.personalityLoaded);
    // The name table stays empty until setDefaults builds it.
    EXPECT_TRUE(p.nameTable.empty());
    int nonZero = 0;
    forEachTablePair(p, [&](ChessScorePair& x) { nonZero += x.mid != 0 || x.end != 0; });
    for (auto& m : p.material) nonZero += m.mid != 0 || m.end != 0;
    EXPECT_EQ(nonZero, 0);
    EXPECT_EQ(p.personality.randomness, 0);
    EXPECT_EQ(p.personality.kingSafetyOwn, 0);
}

TEST(EvalParameters, DefaultsGiveTheDerivedValues) {
    ChessEvalParameters p = defaults();
    // Indexed by piece type; 0, 6 and 7 stay zero, and 1 to 5 are pawn, knight, bishop, rook and
    // queen.
    const int mid[8] = {0, 68, 314, 330, 410, 1094, 0, 0};
    const int end[8] = {0, 141, 434, 462, 794, 1347, 0, 0};
    for (int t = 0; t < 8; t++) {
        EXPECT_EQ(PieceValueMid[t], mid[t]) << t;
        EXPECT_EQ(PieceValueEnd[t], end[t]) << t;
    }
    // MaxMinorValueMid is the larger of the two minor middlegame values: max(314, 330) = 330.
    EXPECT_EQ(MaxMinorValueMid, 330);
    // The default lazy margin is 462, the bishop's endgame value.
    EXPECT_EQ(p.lazyMargin, 462);
    EXPECT_EQ(p.kingAttackWeight[0], 2);
    EXPECT_EQ(p.kingAttackWeight[1], 2);
    EXPECT_EQ(p.kingAttackWeight[2], 3);
    EXPECT_EQ(p.kingAttackWeight[3], 5);
    // setDefaults builds one name entry per evaluation parameter.
    EXPECT_EQ(int(p.nameTable.size()), EvalParameterCount);
}

TEST(EvalParameters, DefaultsReadByColourAndSquare) {
    ChessEvalParameters p = defaults();
    struct Case {
        int type, colour;
        const char* square;
        ChessScorePair expected;
    } cases[] = {
        {Knight, White, "g1", {-19, -26}}, {Knight, Black, "b8", {-19, -26}},
        {Knight, Black, "g8", {-19, -26}}, {Knight, White, "b1", {-19, -26}},
        {Pawn, White, "e2", {-12, 6}},     {Pawn, Black, "d7", {-12, 6}},
        {Knight, Black, "a1", {-96, -47}}, {Knight, White, "h8", {-96, -47}},
        {King, White, "g1", {12, -53}},    {Queen, Black, "d4", {-12, 71}},
        {Rook, White, "a7", {4, 17}},      {Bishop, Black, "f3", {38, 10}},
        {Pawn, White, "a1", {0, 0}},       {Pawn, Black, "h1", {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(samePair(p.psqt[c.type][psqIndex(c.colour, c.square)], c.expected))
            << c.type << " " << c.colour << " " << c.square;
    // Outpost tables are indexed by the square directly, with no colour flip; c3 and f3 are mirror
    // squares.
    EXPECT_TRUE(samePair(p.outpostKnight[sq("c3")], {25, 10}));
    EXPECT_TRUE(samePair(p.outpostKnight[sq("f3")], {25, 10}));
    EXPECT_TRUE(samePair(p.outpostBishop[sq("e5")], {15, 11}));
    EXPECT_TRUE(samePair(p.outpostBishop[sq("a4")], {0, 0}));
    EXPECT_TRUE(samePair(p.mobilityQueen[27], {1, 2}));
    EXPECT_TRUE(samePair(p.passedPawnBase[6], {40, 83}));
    EXPECT_TRUE(samePair(p.passedFile[7], {6, 23}));
    EXPECT_TRUE(samePair(p.passedFile[4], {-4, -10}));
    EXPECT_TRUE(samePair(p.pawnStormOpen[0][2], {18, 41}));
    EXPECT_TRUE(samePair(p.pawnStormClose[3][4], {7, -22}));
    EXPECT_TRUE(samePair(p.pawnShield[1][1], {33, -22}));
    EXPECT_TRUE(samePair(p.trappedRook, {-57, -24}));
    EXPECT_TRUE(samePair(p.bishopPair, {15, 76}));
}

TEST(EvalParameters, FilesEToHMirrorDToA) {
    ChessEvalParameters p = defaults();
    for (int s = 0; s < 64; s++) {
        // The mirror keeps the rank and reflects the file, so b3 (file 1) pairs with g3 (file 6).
        int mirror = makeSquare(7 - fileOf(s), rankOf(s));
        for (int t = 0; t < 8; t++) EXPECT_TRUE(samePair(p.psqt[t][s], p.psqt[t][mirror]));
        EXPECT_TRUE(samePair(p.outpostKnight[s], p.outpostKnight[mirror]));
        EXPECT_TRUE(samePair(p.outpostBishop[s], p.outpostBishop[mirror]));
    }
    for (int f = 0; f < 8; f++) EXPECT_TRUE(samePair(p.passedFile[f], p.passedFile[7 - f]));
    for (int s = 0; s < 64; s++) {
        // Type slots 0 and 7 of psqt hold no piece values and stay zero.
        EXPECT_TRUE(samePair(p.psqt[0][s], {0, 0}));
        EXPECT_TRUE(samePair(p.psqt[7][s], {0, 0}));
    }
}

TEST(EvalParameters, PostProcessCopiesChangedFiles) {
    ChessEvalParameters p = defaults();
    p.psqt[Knight][sq("b3")] = {77, 78};
    p.outpostBishop[sq("c4")] = {5, 6};
    p.passedFile[1] = {9, 10};
    // Before postProcess the b3 change has not yet reached its mirror square.
    EXPECT_FALSE(samePair(p.psqt[Knight][sq("g3")], {77, 78}));
    // postProcess copies b3 to g3, c4 to f4 and passedFile[1] to passedFile[6].
    p.postProcess();
    EXPECT_TRUE(samePair(p.psqt[Knight][sq("g3")], {77, 78}));
    EXPECT_TRUE(samePair(p.outpostBishop[sq("f4")], {5, 6}));
    EXPECT_TRUE(samePair(p.passedFile[6], {9, 10}));
}

TEST(EvalParameters, PostProcessDerivesMaterial) {
    ChessEvalParameters p = defaults();
    p.material[Knight] = {350, 300};
    p.material[Bishop] = {320, 500};
    p.material[Queen] = {1000, 1200};
    // postProcess also rewrites process-wide values: MaxMinorValueMid becomes max(350, 320) = 350,
    // and the lazy margin follows the bishop's endgame value of 500.
    p.postProcess();
    EXPECT_EQ(PieceValueMid[Knight], 350);
    EXPECT_EQ(PieceValueEnd[Bishop], 500);
    EXPECT_EQ(PieceValueMid[Queen], 1000);
    EXPECT_EQ(MaxMinorValueMid, 350);
    EXPECT_EQ(p.lazyMargin, 500);
    p.setDefaults();  // leave the process-wide values as the other tests expect
}

// setDefaults resets the tables only; the personality, its loaded flag, the root side and the draw
// score survive it.
TEST(EvalParameters, SetDefaultsKeepsThePersonality) {
    ChessEvalParameters p;
    p.personalityLoaded = true;
    p.personality.passedPawns = 150;
    p.rootSide = Black;
    p.drawScore = -20;
    p.setDefaults();
    EXPECT_TRUE(p.personalityLoaded);
    EXPECT_EQ(p.personality.passedPawns, 150);
    EXPECT_EQ(p.rootSide, Black);
    EXPECT_EQ(p.drawScore, -20);
}

// Each term pair is clamped to plus or minus TermValueLimit, material and personality material to
// 0 through MaterialValueLimit, and percentages to 0 through PercentageLimit. Randomness stops at
// RandomnessLimit and king attack weights at 16.
TEST(EvalParameters, ClampToLimits) {
    ChessEvalParameters p = defaults();
    p.psqt[Queen][5] = {5000, -5000};
    p.pawnStormClose[2][3] = {-1001, 1001};
    // INT32_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
    // int.
    p.trappedRook = {-2147483647 - 1, 2147483647};
    p.material[Queen] = {-5, 99999};
    p.personality.randomness = 250;
    p.personality.kingSafetyOwn = -10;
    p.personality.passedPawns = 1000;
    p.personality.queenValueMid = 3000;
    p.personality.rook7thRankEnd = -3000;
    p.kingAttackWeight[3] = 1000;
    p.clampToLimits();
    EXPECT_TRUE(samePair(p.psqt[Queen][5], {TermValueLimit, -TermValueLimit}));
    EXPECT_TRUE(samePair(p.pawnStormClose[2][3], {-TermValueLimit, TermValueLimit}));
    EXPECT_TRUE(samePair(p.trappedRook, {-TermValueLimit, TermValueLimit}));
    EXPECT_TRUE(samePair(p.material[Queen], {0, MaterialValueLimit}));
    EXPECT_EQ(p.personality.randomness, RandomnessLimit);
    EXPECT_EQ(p.personality.kingSafetyOwn, 0);
    EXPECT_EQ(p.personality.passedPawns, PercentageLimit);
    EXPECT_EQ(p.personality.queenValueMid, MaterialValueLimit);
    EXPECT_EQ(p.personality.rook7thRankEnd, -TermValueLimit);
    EXPECT_EQ(p.kingAttackWeight[3], 16);
    // Values inside the ranges are kept.
    EXPECT_TRUE(samePair(p.psqt[Knight][0], {-96, -47}));
    p.setDefaults();
}

// The clamped ranges keep every product and sum of the evaluation far from
// the 32-bit limits even on a board packed with 64 men.
TEST(EvalParameters, LimitsCannotOverflowTheEvaluation) {
    // A man meets at most about 30 terms (a passed pawn's king distances
    // count six times each).
    constexpr int64_t perMan = int64_t(MaterialValueLimit) + 30 * int64_t(TermValueLimit);
    // The worst case puts 64 men on one side, each at the largest material value plus 30 terms at
    // the term limit.
    constexpr int64_t side = 64 * perMan;
    // A side's sum multiplied by the largest percentage must still fit in 32 bits.
    static_assert(side * PercentageLimit < INT32_MAX, "a scaled sum can overflow");
    // Both sides together, scaled by a percentage and then multiplied by 24 in the taper, must
    // also fit in 32 bits.
    static_assert(2 * side * PercentageLimit / 100 * 24 < INT32_MAX, "the taper can overflow");
    // Fifteen pieces at the material limit must stay at least 256 below the tablebase win score.
    static_assert(15 * MaterialValueLimit < TablebaseWinScore - 256,
                  "the lazy material cut can reach the tablebase scores");
    static_assert(StaticEvalLimit < TablebaseWinScore - 256, "limit inside the tablebase scores");
    // Every check above runs at compile time, so at run time the test only records a pass.
    SUCCEED();
}

TEST(EvalParameterBound, DefaultsStayWellInside) {
    ChessEvalParameters p = defaults();
    EXPECT_LT(p.staticEvalBound(), StaticEvalLimit);
    // The fallback after an oversized personality is the default tables with
    // the personality's percentages, which may all be at their limit.
    p.personalityLoaded = true;
    ChessPersonality& q = p.personality;
    // These are the personality values that staticEvalBound weighs, each set to its largest
    // allowed value.
    q.passedPawns = q.pawnShield = q.kingSafetyOwn = q.kingSafetyOpp = PercentageLimit;
    q.randomness = RandomnessLimit;
    EXPECT_LT(p.staticEvalBound(), StaticEvalLimit);
}

TEST(EvalParameterBound, GrowsWithEveryKindOfTerm) {
    const ChessEvalParameters base = defaults();
    const int baseBound = base.staticEvalBound();
    struct Change {
        const char* name;
        void (*apply)(ChessEvalParameters&);
    } changes[] = {
        {"queen material", [](ChessEvalParameters& p) { p.material[Queen].mid += 100; }},
        {"pawn material", [](ChessEvalParameters& p) { p.material[Pawn].end += 2000; }},
        {"rook psqt", [](ChessEvalParameters& p) { p.psqt[Rook][12].end = 900; }},
        {"queen mobility", [](ChessEvalParameters& p) { p.mobilityQueen[20].mid = 500; }},
        {"negative knight psqt", [](ChessEvalParameters& p) { p.psqt[Knight][3].mid = -900; }},
        {"passed pawn king distance",
         [](ChessEvalParameters& p) { p.passedPawnKingOwn[5].end = -900; }},
        {"king psqt", [](ChessEvalParameters& p) { p.psqt[King][0].mid = 900; }},
        {"shield", [](ChessEvalParameters& p) { p.pawnShield[0][0].mid = -900; }},
        {"king safety percentage",
         [](ChessEvalParameters& p) {
             p.personalityLoaded = true;
             p.personality.kingSafetyOpp = 200;
             p.personality.kingSafetyOwn = p.personality.passedPawns = p.personality.pawnShield = 100;
         }},
    };
    // Each change is applied to a fresh copy of the defaults, so the changes never add up.
    for (const auto& c : changes) {
        ChessEvalParameters p = base;
        c.apply(p);
        // A negative value such as -900 raises the bound as much as a positive one, so the bound
        // works on magnitudes.
        EXPECT_GT(p.staticEvalBound(), baseBound) << c.name;
    }
}

TEST(EvalParameterBound, ValuesAtTheirLimitsAreRefused) {
    ChessEvalParameters p = defaults();
    // Each term within its own limit is still refused once every table pair sits at the limit
    // together.
    forEachTablePair(p, [](ChessScorePair& x) { x = {TermValueLimit, TermValueLimit}; });
    EXPECT_GE(p.staticEvalBound(), StaticEvalLimit);
    p = defaults();
    // Material is set separately because forEachTablePair does not visit it.
    for (int t = Pawn; t <= Queen; t++) p.material[t] = {MaterialValueLimit, MaterialValueLimit};
    EXPECT_GE(p.staticEvalBound(), StaticEvalLimit);
    p.setDefaults();
}

// An entry from findParameter names a field's place within a block, not a particular block, so
// applying it to the copy changes only the copy.
TEST(EvalParameterNames, CopiedBlockWritesIntoItself) {
    ChessEvalParameters original = defaults();
    ChessEvalParameters copy = original;
    const ChessEvalParameterEntry* entry = copy.findParameter("psqt_knight_c3");
    ASSERT_NE(entry, nullptr);
    copy.parameter(*entry).mid = 123;
    EXPECT_EQ(copy.psqt[Knight][sq("c3")].mid, 123);
    // 45 is the default middlegame value of a knight on c3.
    EXPECT_EQ(original.psqt[Knight][sq("c3")].mid, 45);
    // An entry taken from the original's table addresses the same field of
    // whichever block it is applied to.
    const ChessEvalParameterEntry* fromOriginal = original.findParameter("bishop_pair");
    ASSERT_NE(fromOriginal, nullptr);
    copy.parameter(*fromOriginal).end = 9;
    EXPECT_EQ(copy.bishopPair.end, 9);
    EXPECT_EQ(original.bishopPair.end, 76);
    // Assignment and a rebuilt table in the original change nothing of that.
    ChessEvalParameters assigned;
    assigned = copy;
    // Rebuilding the copy's name table after the assignment has no effect on the assigned block's
    // own lookups.
    copy.buildNameTable();
    // The lookup result is dereferenced without a check, so this line relies on "material_rook"
    // being in the table.
    assigned.parameter(*assigned.findParameter("material_rook")).mid = 444;
    EXPECT_EQ(assigned.material[Rook].mid, 444);
    EXPECT_EQ(copy.material[Rook].mid, 410);
}
