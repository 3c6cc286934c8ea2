// ChessModule: protocol lines, the option lines it shows and the settings it
// pushes into the engine.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "protocol/captured_output.h"
#include "protocol/module.h"
#include "protocol/temp_files.h"
#include "protocol/ucitext.h"

using namespace Velmar;
using VelmarTest::CapturedModule;
using VelmarTest::LogCapture;
using VelmarTest::TempPath;

// send writes each text as one line even when it holds a newline. With guiLogLevel set, it also
// logs the text after a "GUI >> " prefix, and LogCapture strips the time stamp so the log line can
// be compared whole.
TEST(ModuleSend, LineGoesOutWholeAndToTheGuiLog) {
    CapturedModule m;
    LogCapture log;
    m.module->guiLogLevel = logger.addLevel("GUI", true);
    m.module->send("readyok");
    m.module->send("two\nlines");
    EXPECT_EQ(m.lines.take(), (std::vector<std::string>{"readyok", "two\nlines"}));
    const auto logged = log.lines();
    EXPECT_NE(std::find(logged.begin(), logged.end(), "GUI >> readyok"), logged.end());
    EXPECT_FALSE(m.module->outputClosed());
}

// Closing the capture makes the next write fail. The module then reports its output closed and
// does not try later sends, so nothing more reaches the capture.
TEST(ModuleSend, AFailedWriteMarksTheOutputClosed) {
    CapturedModule m;
    m.lines.close();
    m.module->send("bestmove e2e4");
    EXPECT_TRUE(m.module->outputClosed());
    m.lines.take();
    m.module->send("never tried");
    EXPECT_TRUE(m.lines.take().empty());
}

// uciOptionLines clamps each stored value into its shown range: hash 100000 shows as 65536,
// threads -3 as 1, Elo 5000 as 3000, draw score -1000 as -100, probe depth 0 as 1 and probe limit
// 9 as 7. The checks index the list, so a new option shifts these positions.
TEST(ModuleOptions, DefaultsShownWithinTheirRanges) {
    CapturedModule m;
    ChessModule& module = *m.module;
    module.hashSize = 100000;
    module.maxThreads = -3;
    module.strengthElo = 5000;
    module.drawScore = -1000;
    module.syzygyProbeDepth = 0;
    module.syzygyProbeLimit = 9;
    module.syzygy50MoveRule = 2;
    const auto lines = uciOptionLines(module);
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0], "option name Hash type spin default 65536 min 1 max 65536");
    EXPECT_EQ(lines[11], "option name Threads type spin default 1 min 1 max 256");
    EXPECT_EQ(lines[14], "option name UCI_Elo type spin default 3000 min 800 max 3000");
    EXPECT_EQ(lines[16], "option name DrawScore type spin default -100 min -100 max 100");
    EXPECT_EQ(lines[18], "option name SyzygyProbeDepth type spin default 1 min 1 max 100");
    EXPECT_EQ(lines[19], "option name Syzygy50MoveRule type check default false");  // only 1 is true
    EXPECT_EQ(lines[20], "option name SyzygyProbeLimit type spin default 7 min 0 max 7");
}

// applyConfiguration pushes the module settings into the engine. Here the missing book turns
// useBook off, minSplitDepth 1000 is capped at 256, and hashSize 2 gives twice HashMinEntries
// entries.
TEST(ModuleConfiguration, SettingsReachTheEngine) {
    CapturedModule m;
    ChessModule& module = *m.module;
    TempPath noBook("velmar-no-book");
    module.useBook = true;
    module.bookPath = noBook.str();
    module.hashSize = 2;
    module.minSplitDepth = 1000;
    module.drawScore = 15;
    module.syzygy50MoveRule = 0;
    module.syzygyProbeDepth = 9;
    module.syzygyProbeLimit = 5;
    module.useNullMovePruning = false;
    module.useLmr = false;
    module.uciLimitMode = 1;
    module.applyConfiguration();
    ChessEngine& engine = module.engine;
    EXPECT_FALSE(module.useBook);  // the book did not open
    EXPECT_FALSE(engine.bookLoaded);
    EXPECT_EQ(engine.minSplitDepth, 256);
    EXPECT_EQ(engine.evalParams.drawScore, 15);
    EXPECT_FALSE(engine.syzygy50MoveRule);
    EXPECT_EQ(engine.syzygyProbeDepth, 9);
    EXPECT_EQ(engine.syzygyProbeLimit, 5);
    EXPECT_FALSE(engine.nullMovePruning);
    EXPECT_FALSE(engine.lateMoveReduction);
    EXPECT_EQ(engine.strengthMode, 1);
    EXPECT_EQ(engine.hashTable.entryCount, 2 * HashMinEntries);
    EXPECT_FALSE(engine.threadPool.threads.empty());
    EXPECT_TRUE(engine.gameMoves.empty());
    // applyConfiguration started pool threads, and they are destroyed before the module goes out
    // of scope.
    engine.threadPool.destroyThreads();
}

// A directory is refused as a book, and the refusal also clears useBook.
TEST(ModuleConfiguration, OnlyRegularFilesAreOpenedAsBooks) {
    CapturedModule m;
    TempPath folder("velmar-book-folder");
    std::filesystem::create_directory(folder.str());
    m.module->bookPath = folder.str();
    m.module->useBook = true;
    EXPECT_FALSE(m.module->openBook());
    EXPECT_FALSE(m.module->useBook);
    EXPECT_FALSE(m.module->engine.bookLoaded);
}

TEST(ModuleConfiguration, APipeIsNeitherBookNorPersonality) {
    // Opening a FIFO for reading would wait for a writer for good.
    CapturedModule m;
    TempPath fifo("velmar-fifo");
    ASSERT_EQ(::mkfifo(fifo.str().c_str(), 0600), 0);
    m.module->bookPath = fifo.str();
    m.module->useBook = true;
    EXPECT_FALSE(m.module->openBook());
    m.module->personalityPath = fifo.str();
    m.module->usePersonality = true;
    // Neither call opens the FIFO, so both return without blocking, and no personality is marked
    // loaded.
    m.module->applyPersonality();
    EXPECT_FALSE(m.module->engine.evalParams.personalityLoaded);
}
