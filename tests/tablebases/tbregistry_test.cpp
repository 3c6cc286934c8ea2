// The registry: which files of which directories become tables, and what
// init logs.  Small synthetic files stand in for tables: the registry only
// looks at names and sizes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "protocol/temp_files.h"
#include "support/shared_data.h"
#include "tablebases/tablebases.h"

using namespace Velmar;
using namespace VelmarTest;

namespace {

// A complete file is 64 x k + 16 bytes long.
void writeFile(const std::string& directory, const std::string& name, size_t size) {
    // Zero bytes are enough, since the registry looks only at the names and sizes of files.
    std::ofstream out(directory + "/" + name, std::ios::binary);
    out << std::string(size, '\0');
}

std::string makeDirectory(const TempPath& path) {
    std::filesystem::create_directories(path.str());
    return path.str();
}

// A linear scan over the hash slots. It returns nullptr when no slot with that key holds an entry.
const ChessTablebaseEntry* entryOfKey(uint64_t key) {
    for (const ChessTablebaseHashSlot& slot : ChessTablebases::hashSlots)
        if (slot.key == key && slot.entry) return slot.entry;
    return nullptr;
}

// The key of a material name, as the registry computes it.
uint64_t keyOf(const std::string& name) {
    ChessTablebasePosition pos;
    int side = 0, square = 0;
    // Each letter takes the next square from 0 upward. 'v' switches to Black, and 'K' or any
    // unlisted letter becomes a king.
    for (char c : name) {
        if (c == 'v') {
            side = 1;
            continue;
        }
        const uint64_t bit = uint64_t(1) << square++;
        (side == 0 ? pos.whitePieces : pos.blackPieces) |= bit;
        switch (c) {
            case 'Q': pos.queens |= bit; break;
            case 'R': pos.rooks |= bit; break;
            case 'B': pos.bishops |= bit; break;
            case 'N': pos.knights |= bit; break;
            case 'P': pos.pawns |= bit; break;
            default: pos.kings |= bit; break;
        }
    }
    return pos.materialKey(false);
}

class TablebaseRegistryTest : public ::testing::Test {
protected:
    void TearDown() override { ChessTablebases::init(""); }
    TempPath first{"velmar-tb-a"};
    TempPath second{"velmar-tb-b"};
};

}  // namespace

// a's KQvK, then KRvK, KQRBNvKP and KQRBvKRP from b make 4 WDL tables. Only KQvK has a distance
// file: 144 is 64 x 2 + 16.
TEST_F(TablebaseRegistryTest, TablesOfSeveralDirectoriesFirstNameWins) {
    const std::string a = makeDirectory(first), b = makeDirectory(second);
    writeFile(a, "KQvK.rtbw", 80);
    writeFile(a, "KQvK.rtbz", 144);
    writeFile(b, "KQvK.rtbw", 81);  // incomplete, but hidden behind a's copy
    writeFile(b, "KRvK.rtbw", 80);
    writeFile(b, "KQRBNvKP.rtbw", 208);  // seven men
    writeFile(b, "KQRBvKRP.rtbw", 80);
    writeFile(b, "KQQQQQQvK.rtbw", 80);  // eight men: never looked for
    writeFile(b, "KRvKQ.rtbw", 80);     // the order that is never looked for

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ChessTablebases::init(a + ":" + b);
    // Nothing is printed, because b's 81-byte KQvK is never opened while a's copy comes first.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ChessTablebases::directories, (std::vector<std::string>{a, b}));
    EXPECT_EQ(ChessTablebases::wdlCount, 4);
    EXPECT_EQ(ChessTablebases::dtzCount, 1);
    EXPECT_EQ(ChessTablebases::dtmCount, 0);
    EXPECT_EQ(ChessTablebases::largest, 7);
    EXPECT_EQ(ChessTablebases::maxWdlMen, 7);
    EXPECT_EQ(ChessTablebases::pawnlessEntryCount, 2);
    EXPECT_EQ(ChessTablebases::pawnEntryCount, 2);
    const ChessTablebaseEntry* kqk = entryOfKey(keyOf("KQvK"));
    ASSERT_NE(kqk, nullptr);
    EXPECT_TRUE(kqk->hasDtz);
    EXPECT_EQ(kqk->pieceCount, 3);
    // Init maps nothing; the tables of every kind are still unloaded.
    for (int kind = 0; kind < 3; ++kind) EXPECT_FALSE(kqk->loaded[kind]);
    // Either colour finds the entry of a name.
    EXPECT_EQ(entryOfKey(keyOf("KvKQ")), kqk);
    EXPECT_NE(entryOfKey(keyOf("KQRBNvKP")), nullptr);
    EXPECT_EQ(entryOfKey(keyOf("KQQQQQQvK")), nullptr);

    // The other order: b's incomplete copy is met first and reported.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The first file found for a name decides. When it is incomplete, a's good copy is not used in
    // its place, and a's .rtbz no longer counts either.
    ChessTablebases::init(b + ":" + a);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string Incomplete tablebase file KQvK.rtbw\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Incomplete tablebase file KQvK.rtbw\n");
    EXPECT_EQ(entryOfKey(keyOf("KQvK")), nullptr);
    EXPECT_EQ(ChessTablebases::wdlCount, 3);
    EXPECT_EQ(ChessTablebases::dtzCount, 0);
}

// Paths are split at ':'. Empty parts are dropped, repeats are kept, and a missing folder is
// listed but adds no table. 1168 is 64 x 18 + 16.
TEST_F(TablebaseRegistryTest, PathForms) {
    const std::string a = makeDirectory(first);
    writeFile(a, "KNvKN.rtbw", 1168);
    const struct {
        std::string path;
        std::vector<std::string> directories;
        int largest;
    } cases[] = {
        {"", {}, 0},
        {"<empty>", {}, 0},
        {"::" + a + ":", {a}, 4},
        {a + "::" + a, {a, a}, 4},
        {"/no/such/folder:" + a, {"/no/such/folder", a}, 4},
        {a + "/KNvKN.rtbw:/no/such/folder", {a + "/KNvKN.rtbw", "/no/such/folder"}, 0},  // a file as folder
    };
    for (const auto& c : cases) {
        ChessTablebases::init(c.path);
        EXPECT_EQ(ChessTablebases::directories, c.directories) << c.path;
        EXPECT_EQ(ChessTablebases::largest, c.largest) << c.path;
        EXPECT_EQ(ChessTablebases::wdlCount, c.largest ? 1 : 0) << c.path;
    }
}

TEST_F(TablebaseRegistryTest, EntryFieldsOfMaterialSets) {
    const std::string a = makeDirectory(first);
    for (const char* name : {"KBNvK", "KBBvK", "KRvKR", "KRPvKPP", "KPPvKP", "KRvKP", "KQvKR"})
        writeFile(a, std::string(name) + ".rtbw", 80);
    ChessTablebases::init(a);
    ASSERT_EQ(ChessTablebases::wdlCount, 7);

    auto pawnless = [](const char* name) {
        return static_cast<const ChessTablebasePawnlessEntry*>(entryOfKey(keyOf(name)));
    };
    auto withPawns = [](const char* name) {
        return static_cast<const ChessTablebasePawnEntry*>(entryOfKey(keyOf(name)));
    };
    // KBNvK, which has a single piece of each kind, does not use the king-pair encoding; KBBvK
    // does.
    ASSERT_NE(pawnless("KBNvK"), nullptr);
    EXPECT_FALSE(pawnless("KBNvK")->kingPairEncoding);
    EXPECT_TRUE(pawnless("KBBvK")->kingPairEncoding);
    EXPECT_TRUE(pawnless("KRvKR")->symmetric);
    EXPECT_FALSE(pawnless("KQvKR")->symmetric);
    // The colour-swapped name leads to the same entry.
    EXPECT_EQ(pawnless("KRvKQ"), pawnless("KQvKR"));
    const struct {
        const char* name;
        int leading, other;
    } pawnCases[] = {{"KRPvKPP", 1, 2}, {"KPPvKP", 1, 2}, {"KRvKP", 1, 0}};
    for (const auto& c : pawnCases) {
        const ChessTablebasePawnEntry* e = withPawns(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_TRUE(e->hasPawns);
        EXPECT_EQ(e->pawnCounts[0], c.leading) << c.name;
        EXPECT_EQ(e->pawnCounts[1], c.other) << c.name;
    }
    // Six men from KRPvKPP.
    EXPECT_EQ(ChessTablebases::largest, 6);
}

TEST_F(TablebaseRegistryTest, IncompleteDistanceFileLeavesTheTableUsable) {
    const std::string a = makeDirectory(first);
    // 208 is 64 x 3 + 16, a complete size; 100 is not, so only the .rtbz is rejected.
    writeFile(a, "KRvK.rtbw", 208);
    writeFile(a, "KRvK.rtbz", 100);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ChessTablebases::init(a);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info string Incomplete tablebase file KRvK.rtbz\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Incomplete tablebase file KRvK.rtbz\n");
    ASSERT_NE(entryOfKey(keyOf("KRvK")), nullptr);
    EXPECT_FALSE(entryOfKey(keyOf("KRvK"))->hasDtz);
    EXPECT_EQ(ChessTablebases::wdlCount, 1);
    EXPECT_EQ(ChessTablebases::dtzCount, 0);
}

TEST_F(TablebaseRegistryTest, OnlyRegularFilesAreOpened) {
    const std::string a = makeDirectory(first);
    // A FIFO would block a plain open; a folder is no table either.
    ASSERT_EQ(mkfifo((a + "/KRvK.rtbw").c_str(), 0600), 0);
    std::filesystem::create_directory(a + "/KQvK.rtbw");
    writeFile(a, "KNvK.rtbw", 80);
    ChessTablebases::init(a);
    // Only the regular file KNvK counts, and openFile refuses the FIFO and the folder alike.
    EXPECT_EQ(ChessTablebases::wdlCount, 1);
    EXPECT_EQ(ChessTablebases::openFile("KRvK", ".rtbw"), -1);
    EXPECT_EQ(ChessTablebases::openFile("KQvK", ".rtbw"), -1);
}

TEST_F(TablebaseRegistryTest, InitLogsItsOutcome) {
    VELMAR_REQUIRE_SHARED_FILE(answers, "syzygy/answers.epd");
    const std::string data = answers.substr(0, answers.rfind('/'));
    {
        LogCapture log;
        initTablebases(data);
        EXPECT_EQ(log.lines(),
                  (std::vector<std::string>{"INFO init tablebases from " + data, "INFO tablebase largest = 4"}));
    }
    // All 35 shared WDL tables have a DTZ file beside them.
    EXPECT_EQ(ChessTablebases::wdlCount, 35);
    EXPECT_EQ(ChessTablebases::dtzCount, 35);
    EXPECT_EQ(ChessTablebases::dtmCount, 0);
    // Again with another path: the first set is dropped.
    const std::string a = makeDirectory(first);
    writeFile(a, "KQvK.rtbw", 80);
    initTablebases(a);
    EXPECT_EQ(ChessTablebases::largest, 3);
    EXPECT_EQ(ChessTablebases::wdlCount, 1);
    // An empty path, the "<empty>" form and a missing folder all log the same single line and
    // leave no tables.
    for (const std::string path : {"<empty>", "", "/no/such/folder"}) {
        LogCapture log;
        initTablebases(path);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO tablebases not used"}) << path;
        EXPECT_EQ(ChessTablebases::largest, 0);
    }
}
