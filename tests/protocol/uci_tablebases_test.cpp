// SyzygyPath and the other tablebase options through the UCI protocol: which
// directories are used, re-initialisation, and a change during a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "protocol/captured_output.h"
#include "protocol/temp_files.h"
#include "protocol/uci.h"
#include "support/syzygy_tables.h"
#include "tablebases/probeglue.h"

using namespace Velmar;
using VelmarTest::CapturedModule;
using VelmarTest::LogCapture;
using VelmarTest::TempPath;

namespace {

// Kings with a queen or a rook against a bare king, white to move; both are answered by the shared
// tables.
const char* const KQvKFen = "8/8/8/3k4/8/8/8/4K1Q1 w - - 0 1";
const char* const KRvKFen = "8/8/8/3k4/8/8/8/4K2R w - - 0 1";

struct UciTablebaseFixture : public ::testing::Test {
    CapturedModule m;
    ChessModule& module = *m.module;
    ChessEngine& engine = module.engine;
    ChessProtocolUCI* uci = nullptr;
    std::string shared;

    // Skips the test when the shared tables are absent; otherwise shared becomes the folder
    // holding KQvK.rtbw.
    void SetUp() override {
        shared = VelmarTest::sharedDataFile("syzygy/KQvK.rtbw");
        if (shared.empty()) GTEST_SKIP() << "shared test data not found: ../shared/data/syzygy";
        shared = std::filesystem::path(shared).parent_path().string();
        module.hashSize = 1;
        uci = new ChessProtocolUCI(&engine, &module);
        module.protocol = uci;
        module.protocolType = ProtocolUCI;
        uci->start();
        engine.addListener(&module);
        m.lines.take();
    }
    void TearDown() override {
        module.stopAllSearches();
        engine.removeListener(&module);
        engine.threadPool.destroyThreads();
        // The tablebase state is global, so it is emptied after each test to keep the next one
        // independent of this path.
        ChessTablebases::init("");
    }
    bool command(const std::string& line) {
        std::istringstream words(line);
        return uci->processCommand(words);
    }
    // A folder holding links to some of the shared tables.
    void linkTables(const TempPath& folder, const std::vector<std::string>& names) {
        std::filesystem::create_directories(folder.str());
        for (const auto& name : names)
            for (const char* suffix : {".rtbw", ".rtbz"})
                std::filesystem::create_symlink(shared + "/" + name + suffix, folder.str() + "/" + name + suffix);
    }
    // 1 with the value in *wdl when the tables answer, else 0 (or -1: none).
    int32_t probe(const std::string& fen, int32_t* wdl) {
        ChessPosition p{};
        EXPECT_TRUE(p.setFEN(fen));
        return probeTablebaseWdl(p, wdl);
    }
};

TEST_F(UciTablebaseFixture, DirectoriesAreTakenInOrderAndMissingOnesPassedOver) {
    TempPath first("velmar-tb-a"), second("velmar-tb-b");
    linkTables(first, {"KQvK"});
    linkTables(second, {"KRvK", "KRvKN"});
    LogCapture log;
    // Leading, doubled and trailing colons give empty entries, and the middle folder does not
    // exist; all three are passed over. largest becomes 4 because of KRvKN, the biggest name
    // found.
    const std::string path = ":" + first.str() + "::/no/such/folder:" + second.str() + ":";
    command("setoption name SyzygyPath value " + path);
    EXPECT_EQ(ChessTablebases::largest, 4);
    EXPECT_TRUE(log.contains("INFO init tablebases from " + path));
    EXPECT_TRUE(log.contains("INFO tablebase largest = 4"));
    int32_t wdl = 0;
    EXPECT_EQ(probe(KQvKFen, &wdl), 1);
    EXPECT_EQ(wdl, 2);
    EXPECT_EQ(probe(KRvKFen, &wdl), 1);
    EXPECT_EQ(wdl, 2);
    EXPECT_EQ(probe("8/8/8/3k4/8/8/8/4KB1R w - - 0 1", &wdl), 0);  // KRBvK: in neither folder
    EXPECT_EQ(wdl, 0);
    EXPECT_EQ(module.syzygyPath, "<empty>");  // the option leaves the configured path alone
}

TEST_F(UciTablebaseFixture, TheFirstFolderHoldingANameWinsEvenWhenItsFileIsIncomplete) {
    TempPath first("velmar-tb-a"), second("velmar-tb-b");
    std::filesystem::create_directories(first.str());
    // A 100-byte file of zeros under the name KRvK.rtbw, too short to be a complete table.
    std::ofstream(first.str() + "/KRvK.rtbw", std::ios::binary) << std::string(100, '\0');
    linkTables(second, {"KRvK", "KQvK"});
    // The warning goes to the process's stdout as an info string and also to stderr, and gtest's
    // capture collects both.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    command("setoption name SyzygyPath value " + first.str() + ":" + second.str());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "info string Incomplete tablebase file KRvK.rtbw\n");
    EXPECT_EQ(err, "Incomplete tablebase file KRvK.rtbw\n");
    EXPECT_EQ(ChessTablebases::largest, 3);
    int32_t wdl = 0;
    // KRvK answers nothing even though the second folder holds a good copy, because the first
    // folder's name wins. Only KQvK, with 3 men, sets largest.
    EXPECT_EQ(probe(KRvKFen, &wdl), 0);
    EXPECT_EQ(probe(KQvKFen, &wdl), 1);
}

TEST_F(UciTablebaseFixture, EmptyPathsMeanNoTablebases) {
    // Each round first loads the shared tables, so every value is seen to clear tables already
    // loaded, not merely to leave none loaded. The log is captured per round.
    for (const std::string value : {"<empty>", ":", "/no/such/folder"}) {
        command("setoption name SyzygyPath value " + shared);
        ASSERT_EQ(ChessTablebases::largest, 4);
        LogCapture log;
        command("setoption name SyzygyPath value " + value);
        EXPECT_EQ(ChessTablebases::largest, 0) << value;
        EXPECT_TRUE(log.contains("INFO tablebases not used")) << value;
        int32_t wdl = 5;
        EXPECT_EQ(probe(KQvKFen, &wdl), -1) << value;
    }
}

TEST_F(UciTablebaseFixture, ReinitialisingWithAnotherPathReplacesTheTables) {
    TempPath onlyQueen("velmar-tb-q"), onlyRook("velmar-tb-r");
    linkTables(onlyQueen, {"KQvK"});
    linkTables(onlyRook, {"KRvK"});
    int32_t wdl = 0;
    // Two rounds show that a new path replaces the old tables rather than adding to them, and that
    // switching back works as well.
    for (int round = 0; round < 2; ++round) {
        command("setoption name SyzygyPath value " + onlyQueen.str());
        EXPECT_EQ(probe(KQvKFen, &wdl), 1);
        EXPECT_EQ(probe(KRvKFen, &wdl), 0);
        command("setoption name SyzygyPath value " + onlyRook.str());
        EXPECT_EQ(probe(KQvKFen, &wdl), 0);
        EXPECT_EQ(probe(KRvKFen, &wdl), 1);
        EXPECT_EQ(wdl, 2);
    }
}

TEST_F(UciTablebaseFixture, PathChangeDuringASearchStopsItFirst) {
    // Five men: the root is not filtered, so the search probes at its nodes
    // while the option arrives.
    command("setoption name SyzygyPath value " + shared);
    command("position fen 8/8/3k4/8/2r5/8/3RR3/4K3 w - - 0 1");
    command("go infinite");
    // Gives the infinite search time to be running, and probing, when the option arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    command("setoption name SyzygyPath value <empty>");
    // The option returns only after the search has stopped and sent its bestmove, which is
    // therefore the last captured line.
    EXPECT_FALSE(engine.isThinking());
    EXPECT_EQ(ChessTablebases::largest, 0);
    const auto lines = m.lines.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << lines.back();
    // And back, with a search that ends by itself.
    command("setoption name SyzygyPath value " + shared);
    command("go depth 6");
    // Setting the same path while the depth search may still be running likewise leaves no search
    // thinking afterwards.
    command("setoption name SyzygyPath value " + shared);
    EXPECT_FALSE(engine.isThinking());
    EXPECT_EQ(ChessTablebases::largest, 4);
}

TEST_F(UciTablebaseFixture, InfoLinesCountTheRootFilterAsHits) {
    command("setoption name SyzygyPath value " + shared);
    command("position fen " + std::string(KQvKFen));
    command("go depth 4");
    // Waits for the depth-4 search so that all its info lines are captured before take().
    engine.threadPool.waitForSearchFinished();
    const auto lines = m.lines.take();
    std::vector<std::string> infos;
    for (const auto& l : lines)
        if (l.find(" pv ") != std::string::npos) infos.push_back(l);
    ASSERT_FALSE(infos.empty());
    ChessPosition p{};
    ASSERT_TRUE(p.setFEN(KQvKFen));
    ChessMoveList kept;
    int32_t wdl = 0;
    ASSERT_TRUE(probeTablebaseRoot(p, &wdl, kept, false));
    // Every pv line reports tbhits equal to the number of root moves probeTablebaseRoot keeps. The
    // blanks around the number keep, say, 1 from matching 12.
    for (const auto& l : infos) EXPECT_NE(l.find(" tbhits " + std::to_string(kept.end) + " "), std::string::npos) << l;
}

}  // namespace
