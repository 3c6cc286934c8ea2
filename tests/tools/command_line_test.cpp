// The program started with arguments: every option, its texts and its exit
// status, through the real executable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/shared_data.h"
#include "tools/program_run.h"
#include "tools/tool_text_checks.h"

namespace VelmarTest {
namespace {

// Every refused run must print this text exactly after its error message.
const std::string Usage =
    "Velmar 3.2.1 by Orlewin\n"
    "\n"
    "Velmar -testsuite HASH_SIZE NB_THREADS {depth|time} VALUE FILENAME.epd\n"
    "Velmar -perft DEPTH [-fen \"FEN_STRING\"]\n"
    "Velmar -perftd DEPTH [-fen \"FEN_STRING\"]\n"
    "Velmar -divide DEPTH [-fen \"FEN_STRING\"]\n"
    "Velmar -benchmark HASH_SIZE NB_THREADS {depth|time} VALUE [FILENAME.epd]\n"
    "Velmar -probetb \"FEN_STRING\"\n"
    "Velmar -probebook \"FEN_STRING\"\n";

// A middlegame position with castling rights, pins and promotion threats; perft 3 from it gives 97
// 862 and perft 4 gives 4 085 603.
const std::string Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// The run was refused with this message, then the usage text.
void expectRefused(const ProgramRun& run, const std::string& message) {
    // Compares the whole output, so any extra or missing line fails, and only checks that the exit
    // status is non-zero, not its exact value.
    EXPECT_EQ(run.out, message + "\n" + Usage);
    EXPECT_NE(run.status, 0);
}

TEST(CommandLine, HelpAndVersion) {
    ProgramFolder folder;
    // "-h" followed by another option still prints only the usage and exits with 0, so help is
    // handled before the perft arguments are read.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-help"}, {"-h"}, {"--help"},
                                                {"-h", "-perft", "3"}}) {
        const ProgramRun run = folder.run(args);
        EXPECT_EQ(run.out, Usage) << args[0];
        EXPECT_EQ(run.status, 0);
    }
    // Arguments after --version are ignored; the version line is followed by one empty line.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"--version", "x"}}) {
        const ProgramRun run = folder.run(args);
        EXPECT_EQ(run.out, "Velmar 3.2.1 by Orlewin\n\n");
        EXPECT_EQ(run.status, 0);
    }
}

TEST(CommandLine, UnknownParameter) {
    ProgramFolder folder;
    // Options are matched exactly: a missing dash, a capital letter, a longer word and an empty
    // argument are all unknown, and each is quoted back.
    for (const std::string word : {"-x", "perft", "-Perft", "-help2", ""})
        expectRefused(folder.run({word}), "Unknown command line parameter '" + word + "'");
}

TEST(CommandLine, Perft) {
    ProgramFolder folder;
    const ProgramRun run = folder.run({"-perft", "3"});
    EXPECT_EQ(run.status, 0);
    const auto lines = run.lines();
    // A plain perft prints exactly four lines; time and speed vary between runs, so only their
    // shape is checked.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(lines[0], "Depth 3");
    // Node counts are grouped in threes with spaces: 8902 prints as "8 902".
    EXPECT_EQ(lines[1], "Nodes = 8 902");
    EXPECT_TRUE(labelled(lines[2], "Time  = ", isDurationText)) << lines[2];
    EXPECT_TRUE(labelled(lines[3], "Speed = ", isGroupedNumberText)) << lines[3];

    // A sign before the digits is fine; an empty FEN counts from the start.
    EXPECT_EQ(folder.run({"-perft", "+2"}).lines().at(1), "Nodes = 400");
    EXPECT_EQ(folder.run({"-perft", "2", "-fen", ""}).lines().at(1), "Nodes = 400");
    EXPECT_EQ(folder.run({"-perft", "3", "-fen", Kiwipete}).lines().at(1), "Nodes = 97 862");
    // Depths below 1 count nothing.
    for (const std::string depth : {"0", "-1", "-2147483648"}) {
        const ProgramRun low = folder.run({"-perft", depth});
        EXPECT_EQ(low.status, 0);
        // The depth is echoed as typed, even the smallest int, while the count stays 0.
        EXPECT_EQ(low.lines().at(0), "Depth " + depth);
        EXPECT_EQ(low.lines().at(1), "Nodes = 0");
    }
}

TEST(CommandLine, PerftArgumentsRefused) {
    ProgramFolder folder;
    for (const std::string option : {"-perft", "-perftd", "-divide"}) {
        // Each of the three perft options refuses the same bad shapes with "bad parameter": a
        // missing depth, "-fen" without a string, a capitalised "-FEN", non-integer or empty
        // depths, a depth past int range, depth 128, and an extra argument.
        const std::vector<std::vector<std::string>> bad = {
            {option},
            {option, "3", "-fen"},
            {option, "3", "-FEN", Kiwipete},
            {option, "3a"},
            {option, "3.0"},
            {option, ""},
            {option, "2147483648"},
            {option, "128"},  // deeper than any count could finish, and than the stack allows
            {option, "3", "-fen", Kiwipete, "extra"},
        };
        for (const auto& args : bad) expectRefused(folder.run(args), "bad parameter");
        // Only "-divide" writes the FEN error with a lowercase "bad"; the expected text must match
        // each option exactly.
        const std::string fenMessage = option == "-divide" ? "bad FEN string !" : "Bad FEN string !";
        // A board with only four ranks is refused, as is a full board with no pieces at all on the
        // next line.
        expectRefused(folder.run({option, "3", "-fen", "rnbqkbnr/pppppppp/8/8 w KQkq - 0 1"}), fenMessage);
        expectRefused(folder.run({option, "3", "-fen", "8/8/8/8/8/8/8/8 w - - 0 1"}), fenMessage);
    }
}

TEST(CommandLine, DetailedPerft) {
    ProgramFolder folder;
    const ProgramRun run = folder.run({"-perftd", "4", "-fen", Kiwipete});
    EXPECT_EQ(run.status, 0);
    const auto lines = run.lines();
    // Detailed perft prints eight count lines, then time and speed, ten lines in all.
    ASSERT_EQ(lines.size(), 10u) << run.out;
    const std::vector<std::string> expected = {
        "Depth 4",
        "Nodes           = 4 085 603",
        "Nodes captures  = 757 163",
        "Nodes e.p       = 1 929",
        "Nodes check     = 25 523",
        "Nodes mate      = 43",
        "Nodes promotion = 15 172",
        "Nodes castle    = 128 013",
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
    EXPECT_TRUE(labelled(lines[8], "Time            = ", isDurationText)) << lines[8];
    EXPECT_TRUE(labelled(lines[9], "Speed           = ", isGroupedNumberText)) << lines[9];
    // Depth 0 also gives zero in the detailed form, with the same aligned label.
    EXPECT_EQ(folder.run({"-perftd", "0"}).lines().at(1), "Nodes           = 0");
}

TEST(CommandLine, Divide) {
    ProgramFolder folder;
    const ProgramRun run = folder.run({"-divide", "2"});
    EXPECT_EQ(run.status, 0);
    const auto lines = run.lines();
    // 20 root moves plus an empty line, the total, time and speed make 24 lines; each root move
    // has 20 replies, so the total is 400.
    ASSERT_EQ(lines.size(), 24u) << run.out;
    for (int i = 0; i < 20; ++i) {
        // Each move line is 15 characters because the move text is right-aligned: "e2-e4" gets
        // five leading spaces and "Nb1-c3" four.
        EXPECT_EQ(lines[i].size(), 15u) << lines[i];
        EXPECT_TRUE(lines[i].ends_with(" : 20")) << lines[i];
    }
    EXPECT_NE(run.out.find("\n     e2-e4 : 20\n"), std::string::npos);
    EXPECT_NE(run.out.find("\n    Nb1-c3 : 20\n"), std::string::npos);
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], "total : 400");
    EXPECT_TRUE(labelled(lines[22], "Time  = ", isDurationText)) << lines[22];
    EXPECT_TRUE(labelled(lines[23], "Speed = ", isGroupedNumberText)) << lines[23];

    // Depth 0 in divide still lists the 48 root moves of Kiwipete with a total of 48, so the
    // output is 48 move lines, an empty line, the total, time and speed: 52 lines.
    const auto once = folder.run({"-divide", "0", "-fen", Kiwipete}).lines();
    ASSERT_EQ(once.size(), 52u);
    EXPECT_EQ(once[49], "total : 48");
}

TEST(CommandLine, TestSuite) {
    ProgramFolder folder;
    // The first line has a best move that mates at once; the second has no best move, so it is not
    // scored and the score stays out of 1.
    folder.writeFile("suite.epd",
                     "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#;\n"
                     "4k3/8/8/8/8/8/8/4K3 w - - id \"no operation\";\n");
    const ProgramRun run = folder.run({"-testsuite", "8", "1", "depth", "3", "suite.epd"});
    EXPECT_EQ(run.status, 0);
    const auto lines = run.lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Velmar version 3.2.1");
    EXPECT_EQ(lines[1], "Test suite : suite.epd");
    EXPECT_NE(run.out.find("\nresult => 'Qxf7' : ok\n\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nScore : 1 / 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nDepth : min = 3, max = 3, average = 3\n"), std::string::npos) << run.out;
    // The output ends with an empty list of bad results followed by one empty line.
    EXPECT_TRUE(run.out.ends_with("\nBad results : \n\n")) << run.out;

    // A missing file still counts as carried out; only the log says why.
    const ProgramRun missing = folder.run({"-testsuite", "8", "1", "time", "1", "missing.epd"});
    // Only the two header lines are printed and the exit status is 0; the missing file appears
    // only in the log.
    EXPECT_EQ(missing.out, "Velmar version 3.2.1\nTest suite : missing.epd\n");
    EXPECT_EQ(missing.status, 0);
    EXPECT_NE(readWholeFile(folder.path("logfile.txt")).find("ERROR file not found : missing.epd"),
              std::string::npos);
}

TEST(CommandLine, TestSuiteArgumentsRefused) {
    ProgramFolder folder;
    // Refused: a missing file name, an extra argument, a capitalised mode word, a hash size past
    // int range, a word for the thread count and a time value with letters.
    const std::vector<std::vector<std::string>> bad = {
        {"-testsuite", "8", "1", "depth", "3"},
        {"-testsuite", "8", "1", "depth", "3", "f.epd", "x"},
        {"-testsuite", "8", "1", "Depth", "3", "f.epd"},
        {"-testsuite", "12345678901", "1", "depth", "3", "f.epd"},
        {"-testsuite", "8", "one", "depth", "3", "f.epd"},
        {"-testsuite", "8", "1", "time", "3s", "f.epd"},
    };
    for (const auto& args : bad) expectRefused(folder.run(args), "bad parameter");
}

TEST(CommandLine, BenchmarkBuiltInPositions) {
    ProgramFolder folder;
    const ProgramRun run = folder.run({"-benchmark", "8", "1", "depth", "2"});
    EXPECT_EQ(run.status, 0);
    const auto lines = run.lines();
    // 24 position lines, an empty line, time, nodes and speed, then three settings lines make 31;
    // depth mode prints no average-depth line.
    ASSERT_EQ(lines.size(), 31u) << run.out;
    for (int i = 0; i < 24; ++i) EXPECT_EQ(lines[i], "Position " + std::to_string(i + 1) + " / 24");
    EXPECT_EQ(lines[24], "");
    EXPECT_TRUE(lines[25].starts_with("Time : ") && lines[25].ends_with(")")) << lines[25];
    EXPECT_TRUE(labelled(lines[26], "Nodes : ", isGroupedNumberText)) << lines[26];
    EXPECT_TRUE(lines[27].starts_with("Average speed : ") && lines[27].ends_with(" nodes/s")) << lines[27];
    EXPECT_EQ(lines[28], "Hash table size : 8 Mb");
    EXPECT_EQ(lines[29], "Search depth : 2");
    EXPECT_EQ(lines[30], "Number of threads : 1");
}

TEST(CommandLine, BenchmarkEpdFileInTimeMode) {
    ProgramFolder folder;
    folder.writeFile("bench.epd",
                     "4k3/8/8/8/8/8/4P3/4K3 w - -\n"  // four fields only
                     "not a position\n"
                     "\n"
                     "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - bm Qxf7#;\n");
    // Zero threads and zero seconds are both accepted; the blank line is skipped, so three entries
    // are counted.
    const ProgramRun run = folder.run({"-benchmark", "4", "0", "time", "0", "bench.epd"});
    EXPECT_EQ(run.status, 0);
    const auto lines = run.lines();
    // Four progress lines, an empty line, four totals lines ending with the average depth, then
    // three settings lines: 12 in all.
    ASSERT_EQ(lines.size(), 12u) << run.out;
    EXPECT_EQ(lines[0], "Position 1 / 3");
    EXPECT_EQ(lines[1], "Position 2 / 3");
    EXPECT_EQ(lines[2], "bad FEN : not a position");
    EXPECT_EQ(lines[3], "Position 3 / 3");
    EXPECT_TRUE(lines[8].starts_with("Average depth = ")) << lines[8];
    EXPECT_EQ(lines[9], "Hash table size : 4 Mb");
    EXPECT_EQ(lines[10], "Search time : 0 s");
    EXPECT_EQ(lines[11], "Number of threads : 0");
    EXPECT_NE(readWholeFile(folder.path("logfile.txt")).find("WARNING bad FEN : not a position"),
              std::string::npos);

    // A file without a non-empty line: nothing searched.
    folder.writeFile("empty.epd", "\n\n");
    const ProgramRun empty = folder.run({"-benchmark", "4", "1", "time", "1", "empty.epd"});
    // With nothing searched the totals are all zero, and the depth line shows the default extremes
    // 128 and 1.
    EXPECT_EQ(empty.out,
              "\nTime : 0.00 s (00:00:00.000)\nNodes : 0\nAverage speed : 0 nodes/s\n"
              "Average depth = 128, min = 128, max = 1\n"
              "Hash table size : 4 Mb\nSearch time : 1 s\nNumber of threads : 1\n");
}

TEST(CommandLine, BenchmarkArgumentsRefused) {
    ProgramFolder folder;
    const std::vector<std::vector<std::string>> bad = {
        {"-benchmark"},
        {"-benchmark", "8", "1", "depth"},
        {"-benchmark", "8", "1", "Depth", "2"},
        {"-benchmark", "8", "1", "depth", "2", "f.epd", "x"},
        {"-benchmark", "8x", "1", "depth", "2"},
        {"-benchmark", "8", "1", "depth", "99999999999"},
    };
    for (const auto& args : bad) expectRefused(folder.run(args), "bad parameter");
}

TEST(CommandLine, ProbeTablebases) {
    ProgramFolder folder;
    // The probe option needs exactly one FEN argument; none or two is refused.
    expectRefused(folder.run({"-probetb"}), "bad parameter");
    expectRefused(folder.run({"-probetb", "4k3/8/8/8/8/8/8/4K2Q w - - 0 1", "x"}), "bad parameter");
    expectRefused(folder.run({"-probetb", "4k3/8/8/8 w - - 0 1"}), "bad FEN string !");
    // A readable FEN is still refused when no tablebase path has been set up.
    expectRefused(folder.run({"-probetb", "4k3/8/8/8/8/8/8/4K2Q w - - 0 1"}), "Tablebases not loaded.");
}

TEST(CommandLine, ProbeBook) {
    ProgramFolder folder;
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    expectRefused(folder.run({"-probebook"}), "bad parameter");
    expectRefused(folder.run({"-probebook", start}), "book not loaded");
    // Turning the book on with a file that does not exist gives a different refusal from the book
    // being off.
    folder.writeFile("velmar.ini", "Book = 1\nBookFile = missing.bin\n");
    expectRefused(folder.run({"-probebook", start}), "book file not found");
    // With the book file still missing, a bad FEN gives the FEN message instead of the book one.
    expectRefused(folder.run({"-probebook", "rnbqkbnr/pppppppp w KQkq - 0 1"}), "bad FEN string !");
}

TEST(CommandLine, ProbeBookListsTheSharedBook) {
    VELMAR_REQUIRE_SHARED_FILE(book, "books/performance.bin");
    ProgramFolder folder;
    folder.writeFile("velmar.ini", "Book = 1\nBookFile = " + book + "\n");
    const ProgramRun run = folder.run({"-probebook", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"});
    EXPECT_EQ(run.status, 0);
    const auto lines = run.lines();
    ASSERT_FALSE(lines.empty());
    double total = 0;
    for (const auto& line : lines) {
        // Each listed move line is at least 24 characters, with " = " at column 8 and a percentage
        // in parentheses ending " %)".
        ASSERT_GE(line.size(), 24u) << line;
        EXPECT_EQ(line.substr(8, 3), " = ") << line;
        EXPECT_TRUE(line.ends_with(" %)")) << line;
        total += std::stod(line.substr(line.find('(') + 1));
    }
    // The percentages must add up to 100, allowing 0.01 per line for rounding.
    EXPECT_NEAR(total, 100.0, 0.01 * double(lines.size()));
    // Moves are right-aligned to eight characters, so e2-e4 has three leading spaces.
    EXPECT_NE(run.out.find("   e2-e4 = "), std::string::npos) << run.out;
}

}  // namespace
}  // namespace VelmarTest
