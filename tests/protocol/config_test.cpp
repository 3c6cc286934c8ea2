// velmar.ini into the settings of ChessModule.
#include <gtest/gtest.h>

#include "protocol/captured_output.h"
#include "protocol/module.h"
#include "protocol/temp_files.h"

using namespace Velmar;
using VelmarTest::LogCapture;
using VelmarTest::TempFile;
using VelmarTest::TempPath;

namespace {

// Writes the text to a temporary file and loads it; `opened` gets loadConfig's result.
std::unique_ptr<ChessModule> loaded(const std::string& content, bool* opened = nullptr) {
    auto module = std::make_unique<ChessModule>();
    TempFile file(content, "velmar-ini");
    const bool result = module->loadConfig(file.str());
    if (opened) *opened = result;
    return module;
}

}  // namespace

// A file that cannot be opened makes loadConfig return false and leaves every preset in place.
TEST(Configuration, MissingFileKeepsThePresets) {
    auto module = std::make_unique<ChessModule>();
    TempPath missing("velmar-no-ini");
    EXPECT_FALSE(module->loadConfig(missing.str()));
    EXPECT_EQ(module->smpMode, "ybwc");
    EXPECT_EQ(module->bookPath, "velmarbook-30.bin");
    EXPECT_EQ(module->personalityPath, "");
    EXPECT_EQ(module->syzygyPath, "<empty>");
    EXPECT_EQ(module->hashSize, 32);
    EXPECT_EQ(module->maxThreads, 1);
    EXPECT_EQ(module->minSplitDepth, 4);
    EXPECT_EQ(module->logLevel, 7);
    EXPECT_EQ(module->drawScore, 0);
    EXPECT_EQ(module->syzygy50MoveRule, 1);
    EXPECT_EQ(module->syzygyProbeDepth, 1);
    EXPECT_EQ(module->syzygyProbeLimit, 7);
    EXPECT_EQ(module->uciLimitMode, 0);
    EXPECT_FALSE(module->useBook);
    EXPECT_FALSE(module->useStrength);
    EXPECT_EQ(module->strengthElo, 3000);
    EXPECT_FALSE(module->usePersonality);
    EXPECT_TRUE(module->useNullMovePruning);
    EXPECT_TRUE(module->useLmr);
}

TEST(Configuration, AFolderIsNoConfigurationFile) {
    auto module = std::make_unique<ChessModule>();
    TempPath folder("velmar-ini-folder");
    std::filesystem::create_directory(folder.str());
    EXPECT_FALSE(module->loadConfig(folder.str()));
    EXPECT_EQ(module->logLevel, 7);
}

// An empty file opens and every key takes its missing-key value: that is 0 for LogLevel (preset 7)
// and matches the preset for Hash and SyzygyPath.
TEST(Configuration, EmptyFileTakesTheMissingKeyValues) {
    bool opened = false;
    auto module = loaded("", &opened);
    EXPECT_TRUE(opened);
    EXPECT_EQ(module->logLevel, 0);  // a file without LogLevel switches logging off
    EXPECT_EQ(module->hashSize, 32);
    EXPECT_EQ(module->syzygyPath, "<empty>");
}

TEST(Configuration, EveryKeyIsRead) {
    auto module = loaded(
        "SMPMode = lazy\nBookFile = books/my book.bin\nPersonalityFile = p.txt\nSyzygyPath = /tb:/tb2\n"
        "Hash = 128\nMaxThreads = 4\nMinSplitDepth = 6\nLogLevel = 31\nDrawScore = -20\nSyzygy50MoveRule = 0\n"
        "SyzygyProbeDepth = 5\nSyzygyProbeLimit = 6\nUCILimitMode = 2\nBook = -1\nUseStrength = 1\n"
        "StrengthELO = 2000\nUsePersonality = 1\nUseNullMovePruning = 0\nUseLMR = 0\n");
    EXPECT_EQ(module->smpMode, "lazy");
    EXPECT_EQ(module->bookPath, "books/my book.bin");
    EXPECT_EQ(module->personalityPath, "p.txt");
    EXPECT_EQ(module->syzygyPath, "/tb:/tb2");
    EXPECT_EQ(module->hashSize, 128);
    EXPECT_EQ(module->maxThreads, 4);
    EXPECT_EQ(module->minSplitDepth, 6);
    EXPECT_EQ(module->logLevel, 31);
    EXPECT_EQ(module->drawScore, -20);
    EXPECT_EQ(module->syzygy50MoveRule, 0);
    EXPECT_EQ(module->syzygyProbeDepth, 5);
    EXPECT_EQ(module->syzygyProbeLimit, 6);
    // The value 2 is stored as 1, and Book = -1 turns the book on.
    EXPECT_EQ(module->uciLimitMode, 1);  // any value but 0 means nodes
    EXPECT_TRUE(module->useBook);         // any value but 0
    EXPECT_TRUE(module->useStrength);
    EXPECT_EQ(module->strengthElo, 2000);
    EXPECT_TRUE(module->usePersonality);
    EXPECT_FALSE(module->useNullMovePruning);
    EXPECT_FALSE(module->useLmr);
}

// StrengthELO is taken only when the file also sets UseStrength to a value other than 0.
TEST(Configuration, StrengthIsReadOnlyWhenStrengthIsUsed) {
    EXPECT_EQ(loaded("StrengthELO = 2000\n")->strengthElo, 3000);
    EXPECT_EQ(loaded("UseStrength = 0\nStrengthELO = 2000\n")->strengthElo, 3000);
    EXPECT_EQ(loaded("UseStrength = 1\nStrengthELO = 2000\n")->strengthElo, 2000);
}

TEST(Configuration, KeysCompareExactlyAndEmptyTextsStay) {
    // Keys are case-sensitive, so the lower-case lines are ignored; an empty SyzygyPath value
    // gives "" rather than the preset "<empty>".
    auto module = loaded("hash = 64\nSyzygyPath =\nsmpmode = lazy\n");
    EXPECT_EQ(module->hashSize, 32);
    EXPECT_EQ(module->smpMode, "ybwc");
    EXPECT_EQ(module->syzygyPath, "");
}

TEST(Configuration, MalformedNumbersAreLoggedAndGiveTheDefault) {
    LogCapture log;
    // A word, a number beyond int range and a fraction are each logged with the key and the text,
    // and the default is kept.
    auto module = loaded("Hash = big\nMaxThreads = 99999999999\nDrawScore = 1.5\n");
    EXPECT_EQ(module->hashSize, 32);
    EXPECT_EQ(module->maxThreads, 1);
    EXPECT_EQ(module->drawScore, 0);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"ERROR wrong integer value in parameter Hash : big",
                                                     "ERROR wrong integer value in parameter MaxThreads : 99999999999",
                                                     "ERROR wrong integer value in parameter DrawScore : 1.5"}));
}

TEST(Configuration, SplitDepthIsClampedBeforeItIsDoubled) {
    struct Case {
        int plies, halfPlies;
    } cases[] = {{4, 8}, {1, 2}, {0, 2}, {-7, 2}, {128, 256}, {200, 256}, {2147483647, 256}, {-2147483647 - 1, 2}};
    for (const auto& c : cases) EXPECT_EQ(engineSplitDepth(c.plies), c.halfPlies) << c.plies;
}
