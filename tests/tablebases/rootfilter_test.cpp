// The root filter with the shared tables: which moves it keeps, how it scores
// them under the 50-move rule, and what it refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "board/position.h"
#include "support/syzygy_tables.h"
#include "tablebases/probeglue.h"

namespace Velmar {
namespace {

ChessPosition positionOf(const std::string& fen) {
    ChessPosition p{};
    EXPECT_TRUE(p.setFEN(fen)) << fen;
    return p;
}

// "from-to[promotion] score" of each listed move, in list order.
std::vector<std::string> listed(const ChessMoveList& moves) {
    std::vector<std::string> texts;
    for (int i = 0; i < moves.end; ++i)
        texts.push_back(formatMove(moves.moves[i].move, false) + " " + std::to_string(moves.moves[i].score));
    return texts;
}

struct RootProbe {
    bool ok;
    int32_t wdl;
    ChessMoveList moves;
};

RootProbe probeRoot(const std::string& fen, bool allMoves) {
    RootProbe r{};
    r.ok = probeTablebaseRoot(positionOf(fen), &r.wdl, r.moves, allMoves);
    return r;
}

// The classes were checked against Stockfish with the same tables (a search
// restricted to each move).
TEST(TablebaseRootFilter, KeepsTheMovesOfTheBestClass) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    struct Case {
        const char* fen;
        int32_t wdl;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {"7r/8/8/2k5/3R4/8/8/6K1 w - - 0 1", 0,  // drawn: the drawing moves
         {"d4d1 0", "d4d2 0", "d4d3 0", "d4a4 0", "d4e4 0", "d4f4 0", "d4g4 0", "d4d7 0"}},
        {"8/2K5/8/8/8/8/3p4/1k2N3 b - - 0 1", 2,  // won: the winning moves
         {"b1a2 2", "d2d1q 2", "d2e1q 2", "d2e1r 2"}},
        {"1n6/4Q3/8/k1K5/8/8/8/8 b - - 0 1", -2,  // lost: every move
         {"a5a4 -2", "a5a6 -2", "b8a6 -2", "b8c6 -2", "b8d7 -2"}},
    };
    for (const Case& c : cases) {
        const RootProbe r = probeRoot(c.fen, false);
        ASSERT_TRUE(r.ok) << c.fen;
        EXPECT_EQ(r.wdl, c.wdl) << c.fen;
        EXPECT_EQ(listed(r.moves), c.kept) << c.fen;
        // With every move asked for, the list holds every legal move.
        const RootProbe all = probeRoot(c.fen, true);
        ASSERT_TRUE(all.ok);
        EXPECT_EQ(all.moves.end, positionOf(c.fen).countLegalMoves()) << c.fen;
    }
}

TEST(TablebaseRootFilter, TheClockDecidesBetweenWinAndCursedWin) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    // KQvKB, Black to move wins with the bishop captured in 19 plies at best.
    const std::set<std::string> winning = {"a8h1", "a8g2", "a8f3", "a8e4", "a8d5", "a8b7", "a8b8",
                                           "a8f8", "a8g8", "a7a6", "a7b6", "a7b7", "a7b8"};
    for (int clock : {0, 81, 82, 90}) {
        const std::string fen = "q7/k2K4/5B2/8/8/8/8/8 b - - " + std::to_string(clock) + " 1";
        const RootProbe r = probeRoot(fen, false);
        ASSERT_TRUE(r.ok) << fen;
        // 19 plies still fit from a clock of 81, not from 82.
        const int32_t expected = clock <= 81 ? 2 : 1;
        EXPECT_EQ(r.wdl, expected) << fen;
        ASSERT_GT(r.moves.end, 0) << fen;
        for (int i = 0; i < r.moves.end; ++i) {
            EXPECT_EQ(r.moves.moves[i].score, expected) << fen;
            EXPECT_EQ(winning.count(formatMove(r.moves.moves[i].move, false)), 1u) << fen;
        }
        if (clock >= 82) {
            // A cursed win keeps every move that still wins, cursed or not.
            EXPECT_EQ(size_t(r.moves.end), winning.size()) << fen;
        }
        const RootProbe all = probeRoot(fen, true);
        for (int i = 0; i < all.moves.end; ++i) {
            const bool wins = winning.count(formatMove(all.moves.moves[i].move, false)) == 1;
            if (!wins) { EXPECT_EQ(all.moves.moves[i].score, 0) << fen; }
            if (wins && clock >= 82) { EXPECT_EQ(all.moves.moves[i].score, 1) << fen; }
        }
    }
}

TEST(TablebaseRootFilter, WinsInTimeAreKeptAndSlowerWinsOnlyListed) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    // KRvK: with the clock at 100 minus the distance to zeroing, only the
    // fastest moves still win in time; slower rook moves are cursed wins.
    const std::string base = "8/8/8/8/8/2k5/8/R3K3 w - - ";
    int32_t success = 1;
    const int32_t dtz = ChessTablebases::probeDtz(toTablebasePosition(positionOf(base + "0 1"), 0), &success);
    ASSERT_NE(success, 0);
    ASSERT_GT(dtz, 1);
    const std::string fen = base + std::to_string(100 - dtz) + " 1";
    const RootProbe kept = probeRoot(fen, false);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.wdl, 2);
    ASSERT_GT(kept.moves.end, 0);
    for (int i = 0; i < kept.moves.end; ++i) EXPECT_EQ(kept.moves.moves[i].score, 2);
    const RootProbe all = probeRoot(fen, true);
    int cursed = 0;
    for (int i = 0; i < all.moves.end; ++i) cursed += all.moves.moves[i].score == 1;
    EXPECT_GT(cursed, 0);
    EXPECT_EQ(kept.moves.end + cursed + int(std::count_if(all.moves.moves, all.moves.moves + all.moves.end,
                                                         [](const ChessScoredMove& m) { return m.score <= 0; })),
              all.moves.end);
}

// Distances read from a table can be a ply short, so a move that would use
// the very last ply of the 50 moves is not trusted; the fastest moves stay.
TEST(TablebaseRootFilter, AWinKeepsAPlyToSpareOrTheFastestMoves) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    const std::string base = "8/8/8/8/8/2k5/8/R3K3 w - - ";
    ChessTablebaseResult results[TbMaxMoves + 1];
    int32_t rootDtz = 0;
    ASSERT_TRUE(ChessTablebases::probeRoot(toTablebasePosition(positionOf(base + "0 1"), 0), &rootDtz, results));
    std::set<uint32_t> distances;
    for (const ChessTablebaseResult* r = results; *r != TbResultEnd; ++r)
        if (tbResultClass(*r) == 4) distances.insert(tbResultDistance(*r));
    ASSERT_GE(distances.size(), 2u);
    const uint32_t fastest = *distances.begin(), slower = *std::next(distances.begin());
    EXPECT_EQ(fastest, uint32_t(rootDtz));
    // With this clock the slower moves would end exactly on the 100th ply.
    const int clock = 100 - int(slower);
    const std::string fen = base + std::to_string(clock) + " 1";
    const RootProbe kept = probeRoot(fen, false);
    ASSERT_TRUE(kept.ok);
    EXPECT_EQ(kept.wdl, 2);
    ASSERT_TRUE(ChessTablebases::probeRoot(toTablebasePosition(positionOf(fen), clock), &rootDtz, results));
    int fastestMoves = 0;
    for (const ChessTablebaseResult* r = results; *r != TbResultEnd; ++r) {
        const bool win = tbResultClass(*r) == 4;
        EXPECT_EQ(win, tbResultDistance(*r) <= slower && tbResultClass(*r) >= 3) << tbResultDistance(*r);
        const ChessMove move = makeMove(tbResultFrom(*r), tbResultTo(*r), Rook);
        bool listed = false;
        for (int i = 0; i < kept.moves.end; ++i) listed |= moveFrom(kept.moves.moves[i].move) == moveFrom(move) &&
                                                           moveTo(kept.moves.moves[i].move) == moveTo(move);
        const bool expected = win && (tbResultDistance(*r) == fastest || clock + int(tbResultDistance(*r)) <= 99);
        EXPECT_EQ(listed, expected) << squareToString(tbResultFrom(*r)) << squareToString(tbResultTo(*r)) << " "
                                    << tbResultDistance(*r);
        fastestMoves += tbResultDistance(*r) == fastest && win;
    }
    EXPECT_GT(fastestMoves, 0);
    // Listed with every move, the slower wins still count as wins.
    const RootProbe all = probeRoot(fen, true);
    EXPECT_GT(std::count_if(all.moves.moves, all.moves.moves + all.moves.end,
                            [](const ChessScoredMove& m) { return m.score == 2; }),
              kept.moves.end);
}

TEST(TablebaseRootFilter, EnPassantCaptureIsTheEnginesOwnMove) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    const char* const fen = "8/8/8/3pP3/8/8/8/k6K w - d6 0 1";
    const ChessPosition p = positionOf(fen);
    ChessMoveList generated;
    p.generateAll(generated);
    ChessMove enPassant = NoMove;
    for (int i = 0; i < generated.end; ++i)
        if (moveIsEnPassant(generated.moves[i].move)) enPassant = generated.moves[i].move;
    ASSERT_NE(enPassant, NoMove);
    const RootProbe all = probeRoot(fen, true);
    ASSERT_TRUE(all.ok);
    int found = 0;
    for (int i = 0; i < all.moves.end; ++i) {
        const ChessMove m = all.moves.moves[i].move;
        found += m == enPassant;
        if (moveFrom(m) == moveFrom(enPassant) && moveTo(m) == moveTo(enPassant)) {
            EXPECT_EQ(m, enPassant);
        }
    }
    EXPECT_EQ(found, 1);
    // Every listed move is one the engine generates, word for word.
    for (int i = 0; i < all.moves.end; ++i) {
        bool generatedToo = false;
        for (int j = 0; j < generated.end; ++j) generatedToo |= generated.moves[j].move == all.moves.moves[i].move;
        EXPECT_TRUE(generatedToo) << formatMove(all.moves.moves[i].move, false);
    }
}

TEST(TablebaseRootFilter, RefusesWhatItCannotJudgeAndLeavesTheListAlone) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    ChessPosition castling = positionOf("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    ChessPosition threeKings = positionOf("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    threeKings.placePiece(63, pieceCode(Black, King));
    ChessPosition pawnOnEighth = positionOf("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    pawnOnEighth.placePiece(56, pieceCode(White, Pawn));
    ChessPosition checkedNotToMove = positionOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    checkedNotToMove.placePiece(36, pieceCode(White, Rook));  // e5 gives check with White to move
    ChessPosition fiveMen = positionOf("4k3/8/8/8/8/8/P7/3QK2R w - - 0 1");
    for (const ChessPosition* p : {&castling, &threeKings, &pawnOnEighth, &checkedNotToMove, &fiveMen}) {
        ChessMoveList moves;
        moves.add(makeMove(1, 2, Rook));
        moves.moves[0].score = 1234;
        int32_t wdl = 7;
        EXPECT_FALSE(probeTablebaseRoot(*p, &wdl, moves, false));
        EXPECT_EQ(wdl, 0);
        ASSERT_EQ(moves.end, 1);
        EXPECT_EQ(moves.moves[0].score, 1234);
    }
}

// The published answers: the root's value follows its distance to zeroing,
// and the fastest winning move (or the slowest losing one) is that distance.
TEST(TablebaseRootFilter, AgreesWithThePublishedDistances) {
    VELMAR_REQUIRE_SHARED_FILE(answers, "syzygy/answers.epd");
    VelmarTest::TablebaseScope tables(VelmarTest::sharedDataFile("syzygy"));
    std::ifstream in(answers);
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        const size_t cut = line.find(" wdl_table");
        ASSERT_NE(cut, std::string::npos) << line;
        const std::string fen = line.substr(0, cut) + " 0 1";
        const int dtz = std::stoi(line.substr(line.find(" dtz ") + 5));
        ChessPosition p = positionOf(fen);
        const RootProbe r = probeRoot(fen, false);
        ASSERT_TRUE(r.ok) << fen;
        EXPECT_EQ(r.wdl, WdlToOutcome[tablebaseClass(dtz, 0)]) << fen;
        if (p.countLegalMoves() > 0) {
            EXPECT_GT(r.moves.end, 0) << fen;
        }
        int32_t rootDtz = 0;
        ChessTablebaseResult results[TbMaxMoves + 1];
        ASSERT_TRUE(ChessTablebases::probeRoot(toTablebasePosition(p, 0), &rootDtz, results)) << fen;
        EXPECT_EQ(rootDtz, dtz) << fen;
        uint32_t fastestWin = 100000, slowestLoss = 0;
        int legal = 0;
        for (const ChessTablebaseResult* w = results; *w != TbResultEnd; ++w, ++legal) {
            if (tbResultClass(*w) >= 3) fastestWin = std::min(fastestWin, tbResultDistance(*w));
            if (tbResultClass(*w) <= 1) slowestLoss = std::max(slowestLoss, tbResultDistance(*w));
        }
        EXPECT_EQ(legal, p.countLegalMoves()) << fen;
        if (dtz > 0) { EXPECT_EQ(fastestWin, uint32_t(dtz)) << fen; }
        if (dtz < 0 && legal > 0) { EXPECT_EQ(slowestLoss, uint32_t(-dtz)) << fen; }
        ++checked;
    }
    EXPECT_EQ(checked, 100);
}

// Tables that contradict each other (a distance table of another ending under
// the KQvK name): the filter may give up, but never keeps an empty list.
TEST(TablebaseRootFilter, InconsistentTablesNeverLeaveAnEmptyList) {
    VELMAR_REQUIRE_SHARED_FILE(queen, "syzygy/KQvK.rtbw");
    const std::filesystem::path shared = std::filesystem::path(queen).parent_path();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velmar-tb-mixed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(shared / "KQvK.rtbw", folder / "KQvK.rtbw");
    std::filesystem::copy_file(shared / "KQvK.rtbz", folder / "KQvK.rtbz");
    std::filesystem::permissions(folder / "KQvK.rtbz", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    {
        // Scrambled distances in the compressed data.
        std::fstream dtz(folder / "KQvK.rtbz", std::ios::in | std::ios::out | std::ios::binary);
        dtz.seekg(0, std::ios::end);
        const long size = long(dtz.tellg());
        for (long at = size / 3; at < size - 64; at += 7) {
            dtz.seekp(at);
            dtz.put(char(at * 37));
        }
    }
    int kept = 0, guarded = 0;
    {
        VelmarTest::TablebaseScope tables(folder.string());
        for (int king = 0; king < 64; king += 3)
            for (int queen = 1; queen < 64; queen += 5)
                for (int clock : {0, 60, 95}) {
                    if (king == queen || king == 36 || queen == 36) continue;
                    ChessPosition p{};
                    p.placePiece(king, pieceCode(White, King));
                    p.placePiece(queen, pieceCode(White, Queen));
                    p.placePiece(36, pieceCode(Black, King));
                    p.sideToMove = White;
                    p.halfmoveClock = uint8_t(clock);
                    if (p.isSquareAttacked(36, White) || (TbKingAttacks[king] >> 36) & 1) continue;
                    ChessMoveList moves;
                    moves.add(makeMove(1, 2, Rook));
                    int32_t wdl = 0;
                    int32_t rootDtz = 0;
                    ChessTablebaseResult results[TbMaxMoves + 1];
                    const bool ranked = ChessTablebases::probeRoot(toTablebasePosition(p, clock), &rootDtz, results);
                    if (!probeTablebaseRoot(p, &wdl, moves, false)) {
                        guarded += ranked;
                        EXPECT_EQ(moves.end, 1);
                    } else {
                        ++kept;
                        EXPECT_GT(moves.end, 0);
                    }
                }
    }
    std::filesystem::remove_all(folder);
    EXPECT_GT(kept, 0);
    // Roots whose moves the scrambled distances all rank below the root: the
    // filter gives them back to the normal search.
    EXPECT_GT(guarded, 0);
}

}  // namespace
}  // namespace Velmar
