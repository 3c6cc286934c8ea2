// Many search threads probe at once; the first probes of a table race to
// map it.  Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/shared_data.h"
#include "tablebases/tablebases.h"
#include "tablebases/tb_test_util.h"

using namespace Velmar;
using namespace VelmarTest;

TEST(TablebaseThreadsTest, EightThreadsProbeFreshTables) {
    VELMAR_REQUIRE_SHARED_FILE(answers, "syzygy/answers.epd");
    struct Expected {
        ChessTablebasePosition pos;
        int wdl, dtz;
    };
    std::vector<Expected> expected;
    // The tablebases are set up with an empty path while the answers are read, and the test ends
    // with the same call, so the shared tablebase state is left as it started.
    ChessTablebases::init("");
    std::ifstream in(answers);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string board, side, castling, ep, name, value;
        words >> board >> side >> castling >> ep;
        // Each answer line holds four FEN fields, so a halfmove clock of 0 and move number 1 are
        // appended to make a full FEN.
        Expected e{tablebasePositionFrom(board + " " + side + " " + castling + " " + ep + " 0 1"), 0, 0};
        while (words >> name >> value) {
            if (name == "wdl") e.wdl = std::stoi(value);
            if (name == "dtz") e.dtz = std::stoi(value);
        }
        expected.push_back(e);
    }
    ASSERT_EQ(expected.size(), 100u);

    for (int round = 0; round < 2; ++round) {
        // Running init again in each round makes the second round race to map tables instead of
        // reading ones the first round left mapped.
        ChessTablebases::init(answers.substr(0, answers.rfind('/')));  // every table unmapped
        std::atomic<int> wrong{0};
        // All eight threads spin on this flag and are released together, so their first probes
        // overlap as much as possible.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                for (size_t i = 0; i < expected.size(); ++i) {
                    // Thread t starts 13*t entries in and wraps, so thread 1 begins at entry 13
                    // and thread 7 at entry 91, yet each thread still probes all 100 positions.
                    const Expected& e = expected[(i + size_t(t) * 13) % expected.size()];
                    int32_t success = 1;
                    // A wrong value and a zero success flag both count as failures, and the WDL
                    // and DTZ probes are counted separately.
                    if (ChessTablebases::probeWdl(e.pos, &success) != e.wdl || success == 0) ++wrong;
                    if (ChessTablebases::probeDtz(e.pos, &success) != e.dtz || success == 0) ++wrong;
                }
            });
        go = true;
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(wrong.load(), 0);
    }
    ChessTablebases::init("");
}
