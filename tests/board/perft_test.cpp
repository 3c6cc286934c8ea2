// Move-path counts against published suites: the tricky positions (all
// depths) and the 960 Chess960 start positions (to depth 4), the latter split
// into ranges so that the ranges run in parallel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/position.h"
#include "support/shared_data.h"
#include "tools/perft.h"

using namespace Velmar;

namespace {

// Chess960 searches stop at this depth, because checkCases skips deeper counts even when the file
// lists them.
constexpr int Chess960Depth = 4;
// With 960 cases, rounding up gives (960 + 15) / 16 = 60 positions per range, so value 15 covers
// cases 900 to 959.
constexpr int Chess960Ranges = 16;

// Checks the half-open range [first, last), clipped to the suite's size so that a range past the
// end does nothing. A FEN that fails to load is a fatal failure, which returns from this helper
// and leaves the rest of the range unchecked.
void checkCases(const std::vector<ChessPerftCase>& cases, size_t first, size_t last, int maxDepth) {
    for (size_t i = first; i < last && i < cases.size(); ++i) {
        const ChessPerftCase& c = cases[i];
        ChessPosition p{};
        // Suite FENs carry no move counters, so a halfmove clock of 0 and move number 1 are
        // appended before parsing.
        ASSERT_TRUE(p.setFEN(c.fen + " 0 1")) << c.name << ": " << c.fen;
        for (const auto& [depth, nodes] : c.counts) {
            if (depth > maxDepth) continue;
            EXPECT_EQ(perftCount(p, depth), nodes) << c.name << " depth " << depth << ": " << c.fen;
        }
    }
}

// EXPECT rather than ASSERT, because a fatal assertion may only be used in a function that returns
// void; the callers' size assertions catch a short result.
std::vector<ChessPerftCase> loadSuite(const std::string& path) {
    std::vector<ChessPerftCase> cases;
    EXPECT_TRUE(loadPerftSuite(path, cases)) << path;
    return cases;
}

}  // namespace

TEST(Perft, StartPosition) {
    ChessPosition p{};
    ASSERT_TRUE(p.setFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    // The key is kept to show afterwards that counting leaves the position as it found it.
    const uint64_t key = p.key;
    EXPECT_EQ(perftCount(p, 1), 20u);
    EXPECT_EQ(perftCount(p, 2), 400u);
    EXPECT_EQ(perftCount(p, 3), 8902u);
    // Depths of zero and below count no paths at all, rather than one.
    EXPECT_EQ(perftCount(p, 0), 0u);
    EXPECT_EQ(perftCount(p, -3), 0u);
    EXPECT_EQ(p.key, key);
}

TEST(Perft, DetailedCounts) {
    ChessPosition p{};
    ASSERT_TRUE(p.setFEN("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    ChessPerftStats start;
    perftStats(p, 3, start);
    EXPECT_EQ(start.nodeCount, 8902u);
    EXPECT_EQ(start.captureCount, 34u);
    EXPECT_EQ(start.checkCount, 12u);
    EXPECT_EQ(start.mateCount, 0u);
    // The three kinds are summed, so each one must be zero from the start position at this depth.
    EXPECT_EQ(start.enPassantCount + start.promotionCount + start.castleCount, 0u);

    ASSERT_TRUE(p.setFEN("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"));
    ChessPerftStats kiwi;
    perftStats(p, 3, kiwi);
    EXPECT_EQ(kiwi.nodeCount, 97862u);
    EXPECT_EQ(kiwi.captureCount, 17102u);
    EXPECT_EQ(kiwi.enPassantCount, 45u);
    EXPECT_EQ(kiwi.castleCount, 3162u);
    EXPECT_EQ(kiwi.promotionCount, 0u);
    EXPECT_EQ(kiwi.checkCount, 993u);
    EXPECT_EQ(kiwi.mateCount, 1u);

    ChessPerftStats none;
    perftStats(p, 0, none);
    EXPECT_EQ(none.nodeCount, 0u);
}

TEST(Perft, CastlingArrangements) {
    // Counts from an outside reference engine: outermost rooks for K/Q, a
    // castling rook that shields the king's destination, an attacked
    // destination with the king on the b-file, and Kiwipete without its h3 pawn.
    const std::vector<ChessPerftCase> cases = {
        {"shielding rook", "4k3/8/8/8/8/8/8/rR1K4 w Q -", {{1, 7}, {2, 84}, {3, 1190}, {4, 18483}}},
        {"outermost king-side rook", "4k3/8/8/8/8/8/8/4KR1R w K -", {{1, 20}, {2, 60}, {3, 1534}, {4, 8117}}},
        {"both wings", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", {{1, 26}, {2, 568}, {3, 13744}, {4, 314346}}},
        {"attacked c1", "2r1k3/8/8/8/8/8/8/RK6 w Q -", {{1, 9}, {2, 125}, {3, 1759}, {4, 27227}}},
        {"king between rooks", "rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq -", {{1, 22}, {2, 484}, {3, 10720}, {4, 237384}}},
        {"enemy rook on the back rank", "1k6/8/8/8/8/8/8/1KR4r w K -", {{1, 9}, {2, 125}, {3, 1686}, {4, 25473}}},
        {"outermost queen-side rooks", "r2r3k/8/8/8/8/8/8/R2R3K b Qq -", {{1, 24}, {2, 492}, {3, 11958}, {4, 275606}}},
        {"kiwipete without h3", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q2/PPPBBPPP/R3K2R w KQkq -",
         {{1, 49}, {2, 2125}, {3, 104208}, {4, 4394221}}},
    };
    // Every listed depth is at most 4, so all counts here are checked.
    checkCases(cases, 0, cases.size(), 4);
}

TEST(Perft, TrickyPositions) {
    VELMAR_REQUIRE_SHARED_FILE(path, "perft/tricky.perft");
    const std::vector<ChessPerftCase> cases = loadSuite(path);
    // A lower bound, so that a truncated suite fails here instead of passing with too few cases.
    ASSERT_GE(cases.size(), 19u);
    // A maxDepth of 99 keeps every listed count up to that depth.
    checkCases(cases, 0, cases.size(), 99);
}

class Chess960Perft : public ::testing::TestWithParam<int> {};

TEST_P(Chess960Perft, RangeToDepthFour) {
    VELMAR_REQUIRE_SHARED_FILE(path, "perft/chess960.perft");
    const std::vector<ChessPerftCase> cases = loadSuite(path);
    ASSERT_EQ(cases.size(), 960u);
    // Rounding up means the last range can reach past the final case when the count does not
    // divide evenly; checkCases clips the excess.
    const size_t per = (cases.size() + Chess960Ranges - 1) / Chess960Ranges;
    const size_t first = size_t(GetParam()) * per;
    checkCases(cases, first, first + per, Chess960Depth);
}

INSTANTIATE_TEST_SUITE_P(Ranges, Chess960Perft, ::testing::Range(0, Chess960Ranges));

TEST(PerftSuiteFile, ReadsBlocksAndRefusesMalformedLines) {
    const std::string dir = ::testing::TempDir();
    const std::string good = dir + "/velmar_suite_good.perft";
    const std::string bad = dir + "/velmar_suite_bad.perft";
    {
        std::FILE* f = std::fopen(good.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The comment line and the blank line must yield no case; two blocks follow, the first
        // with two perft counts.
        std::fputs("# comment\n\nid first\nepd 4k3/8/8/8/8/8/8/4K3 w - -\nperft 1 5\nperft 2 25\n"
                   "id second\nepd 4k3/8/8/8/8/8/8/4K2R w K -\nperft 1 15\n",
                   f);
        std::fclose(f);
        f = std::fopen(bad.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("id x\nepd 4k3/8/8/8/8/8/8/4K3 w - -\nperft one 5\n", f);
        std::fclose(f);
    }
    std::vector<ChessPerftCase> cases;
    ASSERT_TRUE(loadPerftSuite(good, cases));
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].name, "first");
    EXPECT_EQ(cases[1].fen, "4k3/8/8/8/8/8/8/4K2R w K -");
    ASSERT_EQ(cases[0].counts.size(), 2u);
    // Counts keep file order as (depth, nodes) pairs, so index 1 is the second perft line.
    EXPECT_EQ(cases[0].counts[1], (std::pair<int, uint64_t>(2, 25)));
    // Both positions are also searched to depth 2, so the counts written above must be right.
    checkCases(cases, 0, cases.size(), 2);

    std::vector<ChessPerftCase> broken;
    EXPECT_FALSE(loadPerftSuite(bad, broken));
    EXPECT_FALSE(loadPerftSuite(dir + "/velmar_no_such_file.perft", broken));
}
