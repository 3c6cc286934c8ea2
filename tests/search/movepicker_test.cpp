/*
 * Checks the staged move picker against the move generators. A perft walk calls the picker at
 * every node with random hash, killer and counter moves taken from the same or other nodes, and
 * requires each returned move to be pseudo-legal and unique and every legal move to appear; at the
 * same node it checks what the quiescence stages return. The leaf counts are compared with
 * well-known perft totals, so any lost or doubled move changes the result. Fixed positions then
 * pin down ordering rules: hash and killer deduplication, losing captures and under-promotions
 * last, killer order among evasions, quiet checks and promotions in quiescence, plus moveToFront
 * and the MvvLva table.
 */
#include "search/movepicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace Velmar {
namespace {

ChessPosition fromFen(const char* fen) {
    ChessPosition pos{};
    pos.clear();
    // EXPECT rather than ASSERT: a bad FEN is reported and the test goes on with whatever position
    // the parse left.
    EXPECT_TRUE(pos.setFEN(fen)) << fen;
    return pos;
}

// Plays the move, asks whether the mover's king is now attacked, then undoes it; pos is taken by
// reference but comes back unchanged.
bool isLegal(ChessPosition& pos, ChessMove m) {
    const int us = pos.sideToMove;
    ChessUndoInfo undo;
    pos.makeMove(m, undo);
    const bool legal = !pos.isSquareAttacked(pos.kingSquare[us], us ^ 1);
    pos.unmakeMove(m, undo);
    return legal;
}

// Same make and unmake pattern: true when the side to move after m is in check.
bool givesCheck(ChessPosition& pos, ChessMove m) {
    ChessUndoInfo undo;
    pos.makeMove(m, undo);
    const bool check = pos.isInCheck();
    pos.unmakeMove(m, undo);
    return check;
}

std::set<ChessMove> legalMoves(ChessPosition& pos) {
    ChessMoveList list;
    // Evasions when in check, all moves otherwise, then filtered one by one through isLegal; the
    // set is the exact legal-move answer the picker must match.
    if (pos.isInCheck()) pos.generateEvasions(list);
    else pos.generateAll(list);
    std::set<ChessMove> legal;
    for (int i = 0; i < list.end; ++i)
        if (isLegal(pos, list.moves[i].move)) legal.insert(list.moves[i].move);
    return legal;
}

ChessMovePicker makePicker(ChessMoveList* list, const ChessHistoryTable* history, int stage) {
    // Starts from a zero-initialised picker and sets only the list, history and stage; the picker
    // keeps pointers, so both must outlive it.
    ChessMovePicker p{};
    p.history = history;
    p.moves = list;
    p.stage = stage;
    return p;
}

std::vector<ChessMove> walk(ChessMovePicker& picker, const ChessPosition& pos, std::vector<int>* stages = nullptr) {
    std::vector<ChessMove> out;
    for (ChessMove m; (m = picker.next(pos)) != NoMove;) {
        out.push_back(m);
        if (stages) stages->push_back(picker.lastStage);
        // Stops after 601 moves, so a picker that never returns NoMove makes the checks fail
        // instead of hanging the test.
        if (out.size() > 600) break;
    }
    return out;
}

// Walks a perft tree with the picker at every node, with arbitrary hash,
// killer and counter moves taken from elsewhere in the tree, and checks the
// picker's answers against the generators.
class PickerPerft {
public:
    explicit PickerPerft(uint32_t seed) : rng(seed) {
        // Fills history with values 0 to 2999 from the seeded generator, so one seed fixes the
        // whole walk.
        for (auto& side : history)
            for (auto& piece : side)
                for (auto& h : piece) h = uint16_t(rng() % 3000);
    }

    uint64_t run(ChessPosition& pos, int depth) {
        const std::set<ChessMove> legal = legalMoves(pos);
        checkGeneratedMovesArePseudoLegal(pos);
        const bool inCheck = pos.isInCheck();

        ChessMoveList list;
        // In check the picker starts at the evasion hash stage, otherwise at the ordinary hash
        // stage.
        ChessMovePicker picker = makePicker(&list, &history, inCheck ? StageEvasionHashMove : StageHashMove);
        // Killers and counter moves are quiet moves (the search stores no
        // others), and the killer update keeps the two apart unless both are 0.
        picker.hashMove = pick(legal);
        picker.killer1 = quiet(pick(legal));
        picker.killer2 = quiet(pick(legal));
        // Mirrors the killer rule: two equal killers become one killer and an empty second slot.
        if (picker.killer2 == picker.killer1) picker.killer2 = NoMove;
        // Three times in four the counter move is its own quiet pick; otherwise it equals killer2,
        // so a counter move repeating a killer is exercised.
        picker.counterMove = rng() % 4 ? quiet(pick(legal)) : picker.killer2;
        std::vector<int> stages;
        const std::vector<ChessMove> returned = walk(picker, pos, &stages);
        // Once exhausted the picker must keep answering NoMove and stay at StageEnd.
        EXPECT_EQ(picker.next(pos), NoMove);
        EXPECT_EQ(picker.lastStage, StageEnd);

        std::set<ChessMove> seen, legalSeen;
        for (ChessMove m : returned) {
            EXPECT_TRUE(seen.insert(m).second) << "returned twice: " << m << " hash " << picker.hashMove << " k1 "
                                               << picker.killer1 << " k2 " << picker.killer2 << " cm "
                                               << picker.counterMove;
            EXPECT_TRUE(pos.isPseudoLegal(m)) << m;
            if (isLegal(pos, m)) legalSeen.insert(m);
            remember(m);
        }
        // With no duplicates allowed above, this means every legal move is returned exactly once;
        // pseudo-legal moves that turn out illegal may appear and are simply not counted.
        EXPECT_EQ(legalSeen, legal);
        if (!inCheck) checkQuiescence(pos, legal);
        else checkQuiescenceEvasions(pos, legal);
        // Returns at the first failure so one bad node does not flood the output with failures
        // from its whole subtree.
        if (::testing::Test::HasFailure()) return 0;

        // At depth 1 the leaves are the legal moves found here, equal to legal by the check above.
        if (depth == 1) return legalSeen.size();
        uint64_t count = 0;
        // Recurses in the picker's order, skipping returned moves that are pseudo-legal but
        // illegal.
        for (ChessMove m : returned) {
            if (!legal.count(m)) continue;
            ChessUndoInfo undo;
            pos.makeMove(m, undo);
            count += run(pos, depth - 1);
            pos.unmakeMove(m, undo);
        }
        return count;
    }

private:
    // A legal move of this node, a move of some other node, or none.
    ChessMove pick(const std::set<ChessMove>& legal) {
        // r runs 0 to 7: 0 gives NoMove, 1 to 3 a legal move of this node (NoMove if it has none),
        // 4 to 7 a remembered move from elsewhere, which may not even be pseudo-legal here.
        const uint32_t r = rng() % 8;
        if (r == 0 || (r < 4 && legal.empty())) return NoMove;
        if (r < 4) {
            auto it = legal.begin();
            std::advance(it, rng() % legal.size());
            return *it;
        }
        return elsewhere.empty() ? NoMove : elsewhere[rng() % elsewhere.size()];
    }
    // Captures and promotions become NoMove, so killers and counters stay quiet.
    static ChessMove quiet(ChessMove m) { return moveIsQuiet(m) ? m : NoMove; }
    void remember(ChessMove m) {
        // Keeps up to 512 returned moves, then overwrites a random one, so late nodes still see
        // moves from across the tree.
        if (elsewhere.size() < 512) elsewhere.push_back(m);
        else elsewhere[rng() % elsewhere.size()] = m;
    }

    void checkGeneratedMovesArePseudoLegal(const ChessPosition& pos) {
        ChessMoveList all;
        pos.generateAll(all);
        // Checks at every node that generateAll yields only moves isPseudoLegal accepts, the
        // premise the picker's own checks rely on.
        for (int i = 0; i < all.end; ++i) EXPECT_TRUE(pos.isPseudoLegal(all.moves[i].move)) << all.moves[i].move;
    }

    // First quiescence ply: captures and queen promotions, then quiet checks;
    // each at most once, every quiet one a real check.
    void checkQuiescence(ChessPosition& pos, const std::set<ChessMove>& legal) {
        ChessMoveList list;
        ChessMovePicker picker = makePicker(&list, &history, StageQCheckCaptureGen);
        std::set<ChessMove> seen;
        std::vector<int> stages;
        const std::vector<ChessMove> moves = walk(picker, pos, &stages);
        for (size_t i = 0; i < moves.size(); ++i) {
            const ChessMove m = moves[i];
            const int stage = stages[i];
            EXPECT_TRUE(seen.insert(m).second);
            EXPECT_TRUE(pos.isPseudoLegal(m)) << m;
            const bool captureOrQueen = moveCaptured(m) || movePromotion(m) == Queen;
            // Outside the quiet-check stage every move must capture or promote to a queen.
            EXPECT_TRUE(captureOrQueen || stage == StageQuietChecks) << m << " " << stage;
            if (stage == StageQuietChecks) {
                EXPECT_TRUE(moveIsQuiet(m)) << m;
                EXPECT_FALSE(moveIsCastle(m));
                EXPECT_TRUE(givesCheck(pos, m)) << m;
            } else {
                // Under-promotions are rejected here even when they capture.
                EXPECT_FALSE(movePromotion(m) != 0 && movePromotion(m) != Queen) << m;
            }
        }
        // Every capture of a piece worth at least the capturer is tried.
        for (ChessMove m : legal) {
            // A capture whose victim is worth at least the capturer by SeePieceValue must be
            // tried; captures of cheaper pieces may be dropped, and promotions are left out of
            // this rule.
            if (moveCaptured(m) && !movePromotion(m) && SeePieceValue[moveCaptured(m)] >= SeePieceValue[movePiece(m)]) {
                EXPECT_TRUE(seen.count(m)) << m;
            }
        }
    }

    // In check: every legal evasion except under-promotions, once.
    void checkQuiescenceEvasions(ChessPosition& pos, const std::set<ChessMove>& legal) {
        ChessMoveList list;
        ChessMovePicker picker = makePicker(&list, &history, StageQEvasionGen);
        std::set<ChessMove> legalSeen;
        for (ChessMove m : walk(picker, pos)) {
            // Illegal pseudo-legal moves returned here are ignored; only legal ones are checked
            // for duplicates and compared.
            if (isLegal(pos, m)) {
                EXPECT_TRUE(legalSeen.insert(m).second) << m;
            }
        }
        std::set<ChessMove> expected;
        // The expected set is the legal moves without under-promotions.
        for (ChessMove m : legal)
            if (movePromotion(m) == 0 || movePromotion(m) == Queen) expected.insert(m);
        EXPECT_EQ(legalSeen, expected);
    }

    std::mt19937 rng;
    ChessHistoryTable history;
    std::vector<ChessMove> elsewhere;
};

struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};

TEST(MovePicker, PickerDrivenPerftMatchesKnownCounts) {
    const PerftCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3, 97862},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4, 43238},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3, 89890},
    };
    // The seed grows by one per case, so each case walks a different but repeatable tree.
    uint32_t seed = 1;
    for (const PerftCase& c : cases) {
        ChessPosition pos = fromFen(c.fen);
        const ChessPosition before = pos;
        PickerPerft perft(seed++);
        EXPECT_EQ(perft.run(pos, c.depth), c.nodes) << c.fen;
        // Byte-for-byte comparison: every make along the walk must be fully undone.
        EXPECT_EQ(std::memcmp(&pos, &before, sizeof pos), 0);
    }
}

TEST(MovePicker, PickerDrivenPerftChess960) {
    ChessPosition pos = fromFen("bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9");
    // The chess960 flag is set after parsing; the castling field names the rooks by file.
    pos.chess960 = 1;
    PickerPerft perft(99);
    EXPECT_EQ(perft.run(pos, 3), 12189u);
}

class MovePickerTest : public ::testing::Test {
protected:
    std::vector<ChessMove> pickAll(const char* fen, int stage, ChessMove hash = NoMove, ChessMove k1 = NoMove,
                                   ChessMove k2 = NoMove, ChessMove counter = NoMove) {
        // Rebuilds position and picker on every call, and records the stage of each returned move
        // in parallel.
        pos = fromFen(fen);
        picker = makePicker(&list, &history, stage);
        picker.hashMove = hash;
        picker.killer1 = k1;
        picker.killer2 = k2;
        picker.counterMove = counter;
        std::vector<ChessMove> out;
        stages.clear();
        for (ChessMove m; (m = picker.next(pos)) != NoMove;) {
            out.push_back(m);
            stages.push_back(picker.lastStage);
        }
        return out;
    }
    int stageOf(const std::vector<ChessMove>& moves, ChessMove m) const {
        auto it = std::find(moves.begin(), moves.end(), m);
        // Gives −1 for an absent move; indexOf gives moves.size(), which callers compare against
        // the size.
        return it == moves.end() ? -1 : stages[size_t(it - moves.begin())];
    }
    size_t indexOf(const std::vector<ChessMove>& moves, ChessMove m) const {
        return size_t(std::find(moves.begin(), moves.end(), m) - moves.begin());
    }

    ChessPosition pos{};
    ChessMoveList list;
    ChessMovePicker picker{};
    ChessHistoryTable history{};
    std::vector<int> stages;
};

TEST_F(MovePickerTest, HashMoveThatIsAlsoAKillerComesOnceFromTheHashStage) {
    // Squares run a1 = 0 to h8 = 63, so 6 to 21 is the knight from g1 to f3.
    const ChessMove nf3 = makeMove(6, 21, Knight);
    auto moves = pickAll("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", StageHashMove, nf3, nf3,
                         NoMove, nf3);
    EXPECT_EQ(moves.front(), nf3);
    EXPECT_EQ(stages.front(), StageHashMove);
    // The hash move, killer1 and counter are all nf3, yet it appears once among the 20 start
    // moves.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), nf3), 1);
    EXPECT_EQ(moves.size(), 20u);
    EXPECT_EQ(picker.next(pos), NoMove);
    // Repeated calls after the end keep returning NoMove.
    EXPECT_EQ(picker.next(pos), NoMove);
}

TEST_F(MovePickerTest, CounterMoveEqualToAKillerIsOfferedAsTheKiller) {
    const ChessMove e4 = makeMove(12, 28, Pawn), d4 = makeMove(11, 27, Pawn);
    auto moves = pickAll("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", StageHashMove, NoMove, e4, d4,
                         d4);
    // d4 is both killer2 and counter move; it comes once, from the killer2 stage, and the rest
    // from StageQuiets.
    EXPECT_EQ(moves[0], e4);
    EXPECT_EQ(stages[0], StageKiller1);
    EXPECT_EQ(moves[1], d4);
    EXPECT_EQ(stages[1], StageKiller2);
    EXPECT_EQ(stages[2], StageQuiets);
    EXPECT_EQ(moves.size(), 20u);
}

TEST_F(MovePickerTest, LosingCaptureComesAfterTheQuietMoves) {
    // Queen takes a pawn defended by a pawn; pawn takes pawn is good at once.
    auto moves = pickAll("4k3/8/2p5/3p4/4P3/8/8/3QK3 w - - 0 1", StageHashMove);
    const ChessMove qxd5 = makeMove(3, 35, Queen, Pawn), exd5 = makeMove(28, 35, Pawn, Pawn);
    // exd5 wins a pawn at once; Qxd5 loses the queen to the c6 pawn's recapture, so it is held
    // back to the very end.
    EXPECT_EQ(moves.front(), exd5);
    EXPECT_EQ(stageOf(moves, exd5), StageGoodCaptures);
    EXPECT_EQ(moves.back(), qxd5);
    EXPECT_EQ(stageOf(moves, qxd5), StageBadCaptures);
}

TEST_F(MovePickerTest, UnderPromotionSortsAfterCapturesAndIsExchangeTested) {
    // White pawn on e7 (52), black rook on d8 (59), promotion square e8 (60).
    auto moves = pickAll("3r3k/4P3/8/8/8/8/8/4K2n w - - 0 1", StageHashMove);
    // The four capture-promotions on d8 and the queen push come first.
    EXPECT_EQ(moves[0], makeMove(52, 59, Pawn, Rook, Queen));
    const size_t knightPush = indexOf(moves, makeMove(52, 60, Pawn, 0, Knight));
    const size_t queenPush = indexOf(moves, makeMove(52, 60, Pawn, 0, Queen));
    EXPECT_LT(queenPush, knightPush);
    // e8 is covered by the rook: the under-promotions lose and go last.
    EXPECT_EQ(stageOf(moves, makeMove(52, 60, Pawn, 0, Knight)), StageBadCaptures);
}

TEST_F(MovePickerTest, SecondKillerPrecedesTheFirstAmongEvasions) {
    // White king in check from a rook on e8: every quiet evasion scores by history.
    const char* fen = "4r2k/8/8/8/8/8/8/R3K3 w - - 0 1";
    const ChessMove kd1 = makeMove(4, 3, King), kf1 = makeMove(4, 5, King);
    auto moves = pickAll(fen, StageEvasionHashMove, NoMove, kd1, kf1);
    ASSERT_LT(indexOf(moves, kf1), moves.size());
    EXPECT_LT(indexOf(moves, kf1), indexOf(moves, kd1));
    // History is all zero in this fixture, so only the killer slots separate the king moves, and
    // killer2 is offered first.
    EXPECT_EQ(moves[0], kf1);
}

TEST_F(MovePickerTest, QuiescenceDropsLosingCapturesOfCheaperPieces) {
    auto moves = pickAll("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", StageQCaptureGen);
    // Qxd5 is the only capture and gives the queen for a defended pawn, so quiescence drops it and
    // returns nothing.
    EXPECT_TRUE(moves.empty());
}

TEST_F(MovePickerTest, QueenTakesUndefendedQueenIsTheFirstQuiescenceCapture) {
    auto moves = pickAll("4k3/8/8/3q4/8/2p5/8/3QK3 w - - 0 1", StageQCaptureGen);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(moves.front(), makeMove(3, 35, Queen, Queen));
}

TEST_F(MovePickerTest, ScreenedRookGivesDiscoveredKnightChecks) {
    // Rook e1 behind the own knight on e4, black king on e8.
    auto moves = pickAll("4k3/8/8/8/4N3/8/8/K3R3 w - - 0 1", StageQuietCheckGen);
    std::set<ChessMove> expected;
    // The knight's eight squares from e4 (28); leaving the e-file unmasks the rook's check, and d6
    // and f6 also check directly, yet each must be listed once.
    for (int to : {11, 13, 18, 22, 34, 38, 43, 45}) expected.insert(makeMove(28, to, Knight));
    std::set<ChessMove> knightMoves;
    for (ChessMove m : moves)
        if (movePiece(m) == Knight) {
            EXPECT_TRUE(knightMoves.insert(m).second) << "listed twice";
        }
    EXPECT_EQ(knightMoves, expected);
}

TEST_F(MovePickerTest, LosingQuietCheckIsNotReturned) {
    // Bb5+ lands on a square the a6 pawn covers; Bg6+ is safe.
    auto moves = pickAll("4k3/8/p7/8/8/3B4/8/4K3 w - - 0 1", StageQuietCheckGen);
    // Bishop d3 (19) to b5 (33), which the a6 pawn covers, and to g6 (46), which no black piece
    // covers.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), makeMove(19, 33, Bishop)), 0);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), makeMove(19, 46, Bishop)), 1);
    // At deeper quiescence plies no quiet check is tried at all.
    auto deeper = pickAll("4k3/8/p7/8/8/3B4/8/4K3 w - - 0 1", StageQCaptureGen);
    // The capture stage entry skips quiet checks, so the safe g6 check is missing too.
    EXPECT_EQ(std::count(deeper.begin(), deeper.end(), makeMove(19, 46, Bishop)), 0);
}

TEST_F(MovePickerTest, OnlyQueenPromotionsBlockInQuiescence) {
    // King h8 checked along the eighth rank; only c7-c8 and g7-g8 block.
    const char* fen = "r6K/2P3PP/8/8/8/8/8/k7 w - - 0 1";
    auto moves = pickAll(fen, StageQEvasionGen);
    // Quiescence returns only the queen promotions on c8 and g8; the full evasion walk returns all
    // eight, four pieces per square, since the king has no flight square.
    ASSERT_EQ(moves.size(), 2u);
    for (ChessMove m : moves) EXPECT_EQ(movePromotion(m), Queen);
    auto full = pickAll(fen, StageEvasionHashMove);
    EXPECT_EQ(full.size(), 8u);
}

TEST(MoveToFront, MovesTheFoundEntryFirstKeepingTheOthersInOrder) {
    ChessMoveList list;
    // Each entry's score is ten times its move, so scores show that entries move whole.
    for (int i = 1; i <= 5; ++i) list.moves[list.end++] = ChessScoredMove{ChessMove(i), i * 10};
    moveToFront(list, 4);
    const ChessMove expected[5] = {4, 1, 2, 3, 5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.moves[i].move, expected[i]);
    EXPECT_EQ(list.moves[0].score, 40);
    // An absent move leaves the list as it is, and so does moving the entry already in front.
    moveToFront(list, 9);
    moveToFront(list, 4);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.moves[i].move, expected[i]);
}

TEST(MvvLva, OrdersVictimFirstThenCheapAttacker) {
    // Victim first, then the cheaper attacker; three entries are pinned to exact values.
    EXPECT_GT(MvvLva[Queen][Queen], MvvLva[Rook][Pawn]);
    EXPECT_GT(MvvLva[Rook][Pawn], MvvLva[Rook][Knight]);
    EXPECT_EQ(MvvLva[Pawn][Pawn], 63);
    EXPECT_EQ(MvvLva[0][Pawn], 0);
    EXPECT_EQ(MvvLva[King][King], 2016);
}

}  // namespace
}  // namespace Velmar
