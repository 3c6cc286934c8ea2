/*
 * Compares evaluatePersonality with the plain evaluate on a set of positions. With every
 * percentage at 100 and no randomness the two agree. Each percentage is then checked by zeroing
 * the terms it scales in a copy that is evaluated plainly, or by rebuilding the score by hand from
 * collectEvalTerms. The fixture sets the defaults and a neutral personality before each test. Both
 * helpers clear the shared pawn hash table before each call, so no cached pawn entry from another
 * parameter block carries over.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/evaluation.h"
#include "eval/parameters.h"
#include "eval/pawnhash.h"
#include "support/shared_data.h"

namespace Velmar {
namespace {

// Wide enough that the tests treat it as no window at all; the helpers use it as their default
// bounds.
constexpr int FullWindow = 32000;

const char* const BenchmarkFens[] = {
    "r2qkbnr/ppp2p1p/2n5/3P4/2BP1pb1/2N2p2/PPPQ2PP/R1B2RK1 b kq - ",
    "5r1r/p1kqbR1p/8/np6/3P1B2/5Q2/PPP3PP/R5K1 b - - ",
    "3q4/p3b2p/8/2P5/pk1P4/3Q4/1P4PP/6K1 b - - ",
};

ChessPosition fromFen(const std::string& fen) {
    ChessPosition position;
    // A FEN that fails only records a failure; the position is still returned and used.
    EXPECT_TRUE(position.setFEN(fen)) << fen;
    return position;
}

// The benchmark positions, the tricky perft positions when the shared data
// is there, and a few quiet ones.
std::vector<ChessPosition> testPositions() {
    std::vector<ChessPosition> positions;
    for (const char* fen : BenchmarkFens) positions.push_back(fromFen(fen));
    positions.push_back(fromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    positions.push_back(fromFen("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 1"));
    positions.push_back(fromFen("6k1/5ppp/8/3P4/8/8/5PPP/6K1 b - - 0 1"));
    const std::string path = VelmarTest::sharedDataFile("perft/tricky.perft");
    // If the shared file cannot be opened, the loop reads nothing and only the fixed positions are
    // tested.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("epd ", 0) == 0) positions.push_back(fromFen(line.substr(4) + " 0 1"));
    return positions;
}

class PersonalityEvaluation : public ::testing::Test {
protected:
    void SetUp() override {
        params.setDefaults();
        ChessPersonality& p = params.personality;
        // Percentages of 100 and no randomness make the personality neutral, which the first test
        // relies on.
        p.outpostKnight = p.outpostBishop = p.passedPawns = p.pawnShield = 100;
        p.kingSafetyOwn = p.kingSafetyOpp = p.mobilityOwn = p.mobilityOpp = 100;
        p.randomness = 0;
        params.personalityLoaded = true;
        table = std::make_unique<ChessPawnHashTable>();
    }

    int personal(const ChessPosition& position, int alpha = -FullWindow, int beta = FullWindow) {
        // The plain helper may be given another parameter block, so a pawn entry cached by one
        // call must not answer the next.
        table->clear();
        return params.evaluatePersonality(position, table.get(), alpha, beta);
    }
    int plain(const ChessEvalParameters& p, const ChessPosition& position, int alpha = -FullWindow,
              int beta = FullWindow) {
        table->clear();
        return p.evaluate(position, table.get(), alpha, beta);
    }

    ChessEvalParameters params;
    std::unique_ptr<ChessPawnHashTable> table;
};

TEST_F(PersonalityEvaluation, NeutralPersonalityEqualsTheStaticEvaluation) {
    for (int root = Black; root <= White; ++root) {
        params.rootSide = root;
        for (const ChessPosition& position : testPositions()) {
            EXPECT_EQ(personal(position), plain(params, position));
            // The narrow window (-40, 40) exercises the paths that depend on alpha and beta as
            // well as the full evaluation.
            EXPECT_EQ(personal(position, -40, 40), plain(params, position, -40, 40));
        }
    }
}

TEST_F(PersonalityEvaluation, BenchmarkPositionsWithAPersonality) {
    ChessPersonality& p = params.personality;
    p.passedPawns = 150;
    p.pawnShield = 50;
    p.kingSafetyOwn = 120;
    p.kingSafetyOpp = 80;
    params.rootSide = Black;
    // Fixed results for the three benchmark positions with Black at the root and these
    // percentages.
    const int expected[] = {196, -23, 17};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(personal(fromFen(BenchmarkFens[i])), expected[i]) << BenchmarkFens[i];
}

TEST_F(PersonalityEvaluation, RandomnessMixesInNoiseFromTheKey) {
    for (const ChessPosition& position : testPositions()) {
        // The noise runs from -100 to 99: a key with key % 200 = 150 gives 50.
        const int noise = int(position.key % 200) - 100;
        const int tempoed = plain(params, position);
        // plain adds the tempo from the side to move's view, so this recovers White's tapered
        // score: for Black, tempoed = TempoBonus - tapered.
        const int tapered = position.sideToMove == White ? tempoed - TempoBonus : TempoBonus - tempoed;

        params.personality.randomness = 100;
        const int full = personal(position);
        // At randomness 100 the evaluation is pure noise, turned to the side to move's view with
        // the tempo added.
        EXPECT_EQ(full, position.sideToMove == White ? noise + TempoBonus : TempoBonus - noise);

        params.personality.randomness = 50;
        // The blend is weighted by the percentage and divided with truncation: tapered 30 and
        // noise -10 give (1500 - 500) / 100 = 10.
        const int half = (50 * tapered + 50 * noise) / 100;
        EXPECT_EQ(personal(position), position.sideToMove == White ? half + TempoBonus : TempoBonus - half);
        // The noise comes from the position key alone, so repeating a call repeats the score.
        EXPECT_EQ(personal(position), personal(position));  // the same position, the same noise

        params.personality.randomness = 0;
    }
}

// Full randomness would hide any answer given after the personality, so the exact values show that
// the recogniser and the lazy cut answer first.
TEST_F(PersonalityEvaluation, EarlyAnswersComeBeforeThePersonality) {
    params.personality.randomness = 100;
    params.personality.kingSafetyOwn = 0;
    // The endgame recogniser's final answers.
    EXPECT_EQ(personal(fromFen("4k3/8/8/8/8/8/8/4KN2 w - - 0 1")), 0);
    EXPECT_EQ(personal(fromFen("k7/8/2K5/8/8/8/8/7R w - - 0 1")), 899);
    // The lazy cut: a queen up, window (-50, 50).
    EXPECT_EQ(personal(fromFen("4k3/pppp4/8/8/8/8/PPPP4/3QK3 b - - 0 1"), -50, 50), -1094);
}

TEST_F(PersonalityEvaluation, ShelterPercentageScalesShelterAndStorm) {
    // At 0 percent the personality must equal a plain evaluation with the shield table and both
    // storm tables zeroed, so one percentage scales all three.
    params.personality.pawnShield = 0;
    ChessEvalParameters noShelter = params;
    for (auto* table : {&noShelter.pawnShield, &noShelter.pawnStormOpen, &noShelter.pawnStormClose})
        for (auto& row : *table)
            for (ChessScorePair& v : row) v = {0, 0};
    for (const ChessPosition& position : testPositions()) EXPECT_EQ(personal(position), plain(noShelter, position));
}

TEST_F(PersonalityEvaluation, PassedPawnPercentageScalesEveryPassedPawnTerm) {
    // Likewise, the passed-pawn percentage scales all five passed-pawn tables.
    params.personality.passedPawns = 0;
    ChessEvalParameters noPassers = params;
    for (auto* table : {&noPassers.passedPawnBase, &noPassers.passedPawnFree, &noPassers.passedFile,
                        &noPassers.passedPawnKingOwn, &noPassers.passedPawnKingOpp})
        for (ChessScorePair& v : *table) v = {0, 0};
    for (const ChessPosition& position : testPositions()) EXPECT_EQ(personal(position), plain(noPassers, position));
}

// kingSafetyOwn always weighs the side to move at the root: a position with
// White at the root scores as its colour-flipped twin with Black at the root.
TEST_F(PersonalityEvaluation, OwnKingSafetyFollowsTheRootSide) {
    params.personality.kingSafetyOwn = 200;
    params.personality.kingSafetyOpp = 100;
    for (const ChessPosition& position : testPositions()) {
        // The twin: board mirrored top to bottom, colours and side to move swapped.
        ChessPosition twin{};
        twin.clear();
        // s ^ 56 swaps rank r with rank 7 - r, and flipping bit 3 of the piece code gives the
        // other colour's piece.
        for (int s = 0; s < 64; ++s)
            if (const int code = position.pieceCodeAt(s)) twin.placePiece(s ^ 56, code ^ 8);
        twin.sideToMove = position.sideToMove ^ 1;
        // The hash key and the pawn key are recomputed so that they describe the twin's board.
        twin.key = twin.computeHashKey();
        twin.pawnKey = twin.computePawnKey();
        params.rootSide = White;
        const int whiteRoot = personal(position);
        params.rootSide = Black;
        EXPECT_EQ(personal(twin), whiteRoot);
    }
}

TEST_F(PersonalityEvaluation, KingSafetyPercentagesWeighPenaltyAndMobility) {
    params.personality.kingSafetyOwn = 200;
    params.personality.kingSafetyOpp = 100;
    for (int root = Black; root <= White; ++root) {
        params.rootSide = root;
        // The root side's king penalty and mobility are weighed by kingSafetyOwn (200, factor 2)
        // and the other side's by kingSafetyOpp (100, factor 1).
        const int whiteFactor = root == White ? 2 : 1, blackFactor = root == White ? 1 : 2;
        for (const ChessPosition& position : testPositions()) {
            ChessEvalInfo info;
            ChessEvalTerms terms;
            int decided = 0;
            // A true return means the evaluation was settled early with no terms to rebuild, so
            // the position is skipped.
            if (collectEvalTerms(params, position, table.get(), -FullWindow, FullWindow, info, terms, &decided))
                continue;
            long long half[2];
            for (int h = 0; h < 2; ++h) {
                // Sums are built in long long so that a doubled penalty cannot overflow before
                // tapering.
                auto v = [h](const ChessScorePair& p) { return (long long)(h == 0 ? p.mid : p.end); };
                half[h] = v(terms.common) + v(terms.shelter[White]) - v(terms.shelter[Black]) +
                          v(terms.passed[White]) - v(terms.passed[Black]) +
                          whiteFactor * (v(info.kingPenalty[White]) + v(terms.mobility[White])) -
                          blackFactor * (v(info.kingPenalty[Black]) + v(terms.mobility[Black]));
            }
            // taperScore blends the middlegame and endgame sums by phase and scale;
            // sideToMoveScore then gives the result from the side to move's view.
            const int tapered = taperScore(half[0], half[1], terms.phase, terms.scale);
            EXPECT_EQ(personal(position), sideToMoveScore(tapered, position.sideToMove));
        }
    }
}

}  // namespace
}  // namespace Velmar
