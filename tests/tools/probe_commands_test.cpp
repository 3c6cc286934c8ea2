// The book and tablebase printers, run on a module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "board/movetext.h"
#include "protocol/temp_files.h"
#include "search/book.h"
#include "support/shared_data.h"
#include "tablebases/tablebases.h"
#include "tools/module_test_util.h"

namespace Velmar {
namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A PolyGlot entry, big-endian.
std::string bookEntry(uint64_t key, uint16_t move, uint16_t weight) {
    // Each entry is 16 bytes: 8 key bytes, 2 move bytes and 2 weight bytes, most significant byte
    // first, then 4 zero bytes.
    std::string bytes;
    for (int i = 7; i >= 0; --i) bytes += char((key >> (8 * i)) & 0xFF);
    bytes += char(move >> 8);
    bytes += char(move & 0xFF);
    bytes += char(weight >> 8);
    bytes += char(weight & 0xFF);
    bytes += std::string(4, '\0');
    return bytes;
}

// PolyGlot move: to file, to rank, from file, from rank in 3 bits each.
uint16_t bookMove(int from, int to) { return uint16_t((to & 7) | ((to >> 3) << 3) | ((from & 7) << 6) | ((from >> 3) << 9)); }

// Holds what probeBook returned together with what it printed.
struct ProbeRun {
    bool carriedOut;
    std::string out;
};

ProbeRun probeBook(VelmarTest::ToolsModule& t, const std::string& fen) {
    // probeBook prints to standard output, so the output is captured around the call.
    testing::internal::CaptureStdout();
    const bool done = t.module->probeBook(fen);
    return {done, testing::internal::GetCapturedStdout()};
}

TEST(ProbeBook, WeightsAndShares) {
    ChessPosition start{};
    ASSERT_TRUE(start.setFEN(StartFen));
    const uint64_t key = polyglotKey(start);
    // The key + 1 entry belongs to another position and is ignored, and the weight-0 entry is not
    // listed. The other weights sum to 8, so 2 gives 25.00 % and 6 gives 75.00 %, listed in file
    // order.
    VelmarTest::TempFile book(bookEntry(key, bookMove(12, 28), 2) + bookEntry(key, bookMove(6, 21), 0) +
                              bookEntry(key, bookMove(11, 27), 6) + bookEntry(key + 1, bookMove(1, 18), 9));
    VelmarTest::ToolsModule t;
    t.module->useBook = true;
    t.module->bookPath = book.str();
    const ProbeRun run = probeBook(t, StartFen);
    EXPECT_TRUE(run.carriedOut);
    EXPECT_EQ(run.out,
              "   e2-e4 =         2 (25.00 %)\n"
              "   d2-d4 =         6 (75.00 %)\n");
    EXPECT_TRUE(t.caught.lines.empty());

    // Only entries of weight 0, and a position the book does not hold.
    VelmarTest::TempFile zero(bookEntry(key, bookMove(12, 28), 0));
    t.module->bookPath = zero.str();
    // When a position's only entries have weight 0, the probe prints "not found". A position with
    // no entries at all prints nothing.
    EXPECT_EQ(probeBook(t, StartFen).out, "not found\n");
    EXPECT_EQ(probeBook(t, "4k3/8/8/8/8/8/8/4K3 w - - 0 1").out, "");
}

TEST(ProbeBook, WeightSumBeyondThirtyTwoBits) {
    // 32769 entries of weight 65535 add up to more than 2^31 - 1.
    ChessPosition start{};
    ASSERT_TRUE(start.setFEN(StartFen));
    const uint64_t key = polyglotKey(start);
    std::string bytes;
    // 32769 × 65535 = 2 147 516 415, which is just above 2^31 − 1 = 2 147 483 647. Each share is
    // 65535 / 2 147 516 415 ≈ 0.003 %, which prints as 0.00 %.
    const int count = 32769;
    for (int i = 0; i < count; ++i) bytes += bookEntry(key, bookMove(12, 28), 65535);
    VelmarTest::TempFile book(bytes);
    VelmarTest::ToolsModule t;
    t.module->useBook = true;
    t.module->bookPath = book.str();
    const ProbeRun run = probeBook(t, StartFen);
    ASSERT_TRUE(run.carriedOut);
    // Every entry gets its own line, repeated moves included.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), count);
    EXPECT_TRUE(run.out.starts_with("   e2-e4 =     65535 (0.00 %)\n")) << run.out.substr(0, 100);
    EXPECT_EQ(run.out.find("(-"), std::string::npos) << "a share came out negative";
}

TEST(ProbeBook, Refusals) {
    VelmarTest::ToolsModule t;
    t.module->useBook = true;
    VelmarTest::TempPath missing;
    t.module->bookPath = missing.str();
    // With the book switched on but its file missing, the probe gives false and prints "book file
    // not found".
    ProbeRun run = probeBook(t, StartFen);
    EXPECT_FALSE(run.carriedOut);
    EXPECT_EQ(run.out, "book file not found\n");
    t.module->useBook = false;
    run = probeBook(t, StartFen);
    EXPECT_FALSE(run.carriedOut);
    EXPECT_EQ(run.out, "book not loaded\n");
    // A FEN with only three fields is refused and gives false.
    run = probeBook(t, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq");
    EXPECT_FALSE(run.carriedOut);
    EXPECT_EQ(run.out, "bad FEN string !\n");
}

TEST(ProbeBook, ListsWhatTheSharedBookHolds) {
    VELMAR_REQUIRE_SHARED_FILE(path, "books/performance.bin");
    // The entries of the start position read straight from the file.
    ChessPosition start{};
    ASSERT_TRUE(start.setFEN(StartFen));
    const uint64_t key = polyglotKey(start);
    std::ifstream file(path, std::ios::binary);
    std::string expected;
    uint64_t sum = 0;
    std::vector<std::pair<std::string, unsigned>> entries;
    // Whole 16-byte records are read and the big-endian key is rebuilt. Entries of other positions
    // or of weight 0 are skipped, as the printer is expected to skip them.
    for (char raw[16]; file.read(raw, 16);) {
        uint64_t k = 0;
        for (int i = 0; i < 8; ++i) k = (k << 8) | uint8_t(raw[i]);
        if (k != key) continue;
        const uint16_t move = uint16_t((uint8_t(raw[8]) << 8) | uint8_t(raw[9]));
        const unsigned weight = (uint8_t(raw[10]) << 8) | uint8_t(raw[11]);
        if (weight == 0) continue;
        entries.emplace_back(moveToString(polyglotToMove(start, move)), weight);
        sum += weight;
    }
    ASSERT_FALSE(entries.empty());
    for (const auto& [move, weight] : entries) {
        char line[96];
        // This is the printer's format: the move right-aligned in 8 columns, the weight in 9, then
        // its share of the sum with two decimals.
        std::snprintf(line, sizeof line, "%8s = %9u (%.2f %%)\n", move.c_str(), weight, weight * 100.0 / sum);
        expected += line;
    }
    VelmarTest::ToolsModule t;
    t.module->useBook = true;
    t.module->bookPath = path;
    const ProbeRun run = probeBook(t, StartFen);
    EXPECT_TRUE(run.carriedOut);
    EXPECT_EQ(run.out, expected);
}

TEST(ProbeTablebases, NoTablesLoaded) {
    VelmarTest::ToolsModule t;
    // A path that loads no tables makes the probe refuse and give false.
    t.module->syzygyPath = "<empty>";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(t.module->probeTablebases("4k3/8/8/8/8/8/8/4K2Q w - - 0 1"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Tablebases not loaded.\n");
    testing::internal::CaptureStdout();
    // A FEN cut down to one field is reported as bad.
    EXPECT_FALSE(t.module->probeTablebases("4k3/8/8/8"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bad FEN string !\n");
}

// The verdicts of the moves were checked against Stockfish with the same
// tables (a search restricted to each move).
TEST(ProbeTablebases, VerdictOfThePositionAndOfEveryMoveBestFirst) {
    VELMAR_REQUIRE_SHARED_FILE(table, "syzygy/KRvKR.rtbw");
    struct Case {
        const char* fen;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"7r/8/8/2k5/3R4/8/8/6K1 w - - 0 1",  // KRvKR, the rook attacked
         {"WDL = draw", "Rd4-d1 = draw", "Rd4-d2 = draw", "Rd4-d3 = draw", "Rd4-a4 = draw", "Rd4-e4 = draw",
          "Rd4-f4 = draw", "Rd4-g4 = draw", "Rd4-d7 = draw", "Kg1-f1 = loss", "Kg1-f2 = loss", "Kg1-g2 = loss",
          "Rd4-b4 = loss", "Rd4-c4 = loss", "Rd4-h4 = loss", "Rd4-d5 = loss", "Rd4-d6 = loss", "Rd4-d8 = loss"}},
        {"8/2K5/8/8/8/8/3p4/1k2N3 b - - 0 1",  // KPvKN, promotions
         {"WDL = win", "Kb1-a2 = win", "d2-d1=Q = win", "d2xe1=Q = win", "d2xe1=R = win", "Kb1-a1 = draw",
          "Kb1-c1 = draw", "Kb1-b2 = draw", "d2-d1=N = draw", "d2-d1=R = draw", "d2-d1=B = draw", "d2xe1=N = draw",
          "d2xe1=B = draw"}},
        {"1n6/4Q3/8/k1K5/8/8/8/8 b - - 0 1",  // lost whatever Black plays
         {"WDL = loss", "Ka5-a4 = loss", "Ka5-a6 = loss", "Nb8-a6 = loss", "Nb8-c6 = loss", "Nb8-d7 = loss"}},
        {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",  // castling rights: no verdict, no moves
         {"WDL = no result"}},
    };
    for (const Case& c : cases) {
        VelmarTest::ToolsModule t;
        // The folder holding the shared table is used as the search path, and the header expects
        // four tables loaded from it.
        t.module->syzygyPath = std::filesystem::path(table).parent_path().string();
        testing::internal::CaptureStdout();
        EXPECT_TRUE(t.module->probeTablebases(c.fen));
        const std::string out = testing::internal::GetCapturedStdout();
        // The tablebases are reset after each run so that no tables stay loaded for the next case
        // or test.
        ChessTablebases::init("");
        // The output is the load count, the echoed FEN and the verdict of the position, then each
        // legal move with wins before draws before losses, and finally a blank line. With castling
        // rights no move lines follow the verdict.
        std::string expected = "Tablebases loaded = 4\nFEN : " + std::string(c.fen) + "\n";
        for (const auto& line : c.lines) expected += line + "\n";
        expected += "\n";
        EXPECT_EQ(out, expected) << c.fen;
    }
}

TEST(ProbeTablebases, ExtraBlanksOfTheArgumentAreRepeated) {
    VELMAR_REQUIRE_SHARED_FILE(table, "syzygy/KQvK.rtbw");
    VelmarTest::ToolsModule t;
    t.module->syzygyPath = std::filesystem::path(table).parent_path().string();
    // The two trailing blanks must appear again in the echoed FEN line.
    const std::string fen = "8/8/8/3k4/8/8/8/4K1Q1 w - - 0 1  ";
    testing::internal::CaptureStdout();
    t.module->probeTablebases(fen);
    const std::string out = testing::internal::GetCapturedStdout();
    ChessTablebases::init("");
    // rfind from position 0 returning 0 checks for a prefix, and the output must still end in a
    // blank line.
    EXPECT_EQ(out.rfind("Tablebases loaded = 4\nFEN : " + fen + "\nWDL = win\n", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
}

}  // namespace
}  // namespace Velmar
