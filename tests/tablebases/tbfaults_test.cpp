// Table files are outside input: broken copies of real tables must never
// crash or hang a probe, and are reported once and then left alone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "protocol/temp_files.h"
#include "support/shared_data.h"
#include "tablebases/tablebases.h"
#include "tablebases/tb_test_util.h"

using namespace Velmar;
using namespace VelmarTest;

namespace {

// Truncates the file and writes the bytes in its place; the test uses it both to break a table in
// the copy and to restore it from the shared original.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A temporary copy of every shared table, so that one of them can be broken.
class TablebaseFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChessTablebases::init("");  // the prober's attack tables
        const std::string answers = sharedDataFile("syzygy/answers.epd");
        if (answers.empty()) GTEST_SKIP() << "shared test data not found: ../shared/data/syzygy";
        // The source directory is the path of answers.epd up to its last '/'; the tables in it are
        // read but never written.
        source = answers.substr(0, answers.rfind('/'));
        // Every file except the .epd answers is copied into the temporary directory, so a test can
        // damage a copy and restore it from source through original().
        std::filesystem::create_directories(copy.str());
        for (const auto& file : std::filesystem::directory_iterator(source))
            if (file.path().extension() != ".epd")
                std::filesystem::copy_file(file.path(), copy.str() + "/" + file.path().filename().string());
    }
    // Leaves an empty registry, so no later test probes tables of a copy that this test may have
    // left broken.
    void TearDown() override { ChessTablebases::init(""); }

    std::string original(const std::string& file) const { return readWholeFile(source + "/" + file); }
    std::string path(const std::string& file) const { return copy.str() + "/" + file; }

    std::string source;
    TempPath copy{"velmar-tb-faults"};
};

struct ProbeResults {
    // Parallel vectors with one slot per position, in the order the positions were probed.
    std::vector<int32_t> wdl, wdlSuccess, dtz, dtzSuccess;
};

ProbeResults probeAll(const std::vector<ChessTablebasePosition>& positions) {
    ProbeResults r;
    for (const ChessTablebasePosition& pos : positions) {
        // Reset for each position; probeDtz then receives whatever probeWdl left in it.
        int32_t success = 1;
        r.wdl.push_back(ChessTablebases::probeWdl(pos, &success));
        r.wdlSuccess.push_back(success);
        r.dtz.push_back(ChessTablebases::probeDtz(pos, &success));
        r.dtzSuccess.push_back(success);
    }
    return r;
}

}  // namespace

TEST_F(TablebaseFaultTest, BrokenFilesAreReportedOnceAndNotUsed) {
    const struct {
        const char* material;
        const char* suffix;
        const char* what;
        // Gets the intact bytes by value and returns the damaged ones. "cut in half" keeps the 64
        // x k + 16 form: for 1040 bytes, 1040 / 128 * 64 + 16 gives 528.
        std::string (*breakIt)(std::string);
    } cases[] = {
        {"KQvKR", ".rtbw", "cut to 80 bytes", [](std::string s) { return s.substr(0, 80); }},
        {"KQvKR", ".rtbw", "16 bytes", [](std::string s) { return s.substr(0, 16); }},
        {"KQvKR", ".rtbw", "wrong magic", [](std::string s) { return s[0] = char(s[0] ^ 0x40), s; }},
        {"KQvKR", ".rtbw", "one block short", [](std::string s) { return s.substr(0, s.size() - 64); }},
        {"KPvKP", ".rtbw", "cut in half", [](std::string s) { return s.substr(0, s.size() / 128 * 64 + 16); }},
        {"KRvKP", ".rtbz", "cut to 1040 bytes", [](std::string s) { return s.substr(0, 1040); }},
        {"KBNvK", ".rtbz", "wrong magic", [](std::string s) { return s[3] = char(s[3] ^ 1), s; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.material) + c.suffix + " " + c.what);
        const std::string file = std::string(c.material) + c.suffix;
        // A fixed seed, so the broken run probes exactly the positions that the intact run
        // answered.
        std::mt19937_64 rng(7);
        std::vector<ChessTablebasePosition> positions;
        for (int i = 0; i < 40; ++i) positions.push_back(randomTablebasePosition(c.material, rng, i % 2 == 1));

        ChessTablebases::init(copy.str());
        const ProbeResults good = probeAll(positions);
        // Releases the intact copy before its file is overwritten below.
        ChessTablebases::init("");

        writeBytes(path(file), c.breakIt(original(file)));
        ProbeResults bad;
        std::string errors;
        {
            LogCapture log;
            testing::internal::CaptureStderr();
            ChessTablebases::init(copy.str());
            bad = probeAll(positions);
            // Two passes over the same positions; the single report and the single stderr line
            // below must hold across both.
            bad = probeAll(positions);  // the failed file is not tried again
            errors = testing::internal::GetCapturedStderr();
            int reports = 0;
            for (const std::string& line : log.lines())
                if (line.rfind("ERROR", 0) == 0 && line.find(file) != std::string::npos) ++reports;
            EXPECT_EQ(reports, 1);
        }
        EXPECT_EQ(errors, "Corrupted table.\n");
        for (size_t i = 0; i < positions.size(); ++i) {
            // The intact tables answered every position, so each comparison below has a real
            // answer behind it.
            ASSERT_NE(good.wdlSuccess[i], 0);
            ASSERT_NE(good.dtzSuccess[i], 0);
            if (std::string(c.suffix) == ".rtbz") {
                // The WDL table stays in use.
                EXPECT_EQ(bad.wdl[i], good.wdl[i]);
                EXPECT_EQ(bad.wdlSuccess[i], good.wdlSuccess[i]);
                // A DTZ answer from the broken file is not required, but any answer it does give
                // must match the intact one.
                if (bad.dtzSuccess[i] != 0) {
                    EXPECT_EQ(bad.dtz[i], good.dtz[i]);
                }
            } else if (bad.wdlSuccess[i] != 0) {
                // Only positions that a capture settles can still be answered.
                EXPECT_EQ(bad.wdl[i], good.wdl[i]);
                EXPECT_EQ(bad.wdlSuccess[i], 2);
            }
        }
        // Releases the broken copy before it is restored, so the next case starts from intact
        // files.
        ChessTablebases::init("");
        writeBytes(path(file), original(file));
    }
}

// Random damage to real tables: headers, anywhere, cut short.  Every probe
// must come back, with no value or a value in range (AddressSanitizer
// watches the reads).  Bounded in iterations and in time.
TEST_F(TablebaseFaultTest, FuzzedTablesNeverCrash) {
    const char* materials[] = {"KRvK", "KQvKR", "KBNvK", "KRvKR", "KQQvK", "KPvK", "KPvKP", "KRPvK", "KRvKP", "KBvKP",
                               "KNPvK", "KPPvK"};
    const char* suffixes[] = {".rtbw", ".rtbz"};
    // The fixed seed replays the same damage on each run. The loop stops at 300 iterations or
    // after 20 seconds, whichever comes first.
    std::mt19937_64 rng(20261214);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int iterations = 0, answered = 0;
    // Swallows the corruption reports, which are discarded unread after the loop.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (; iterations < 300 && std::chrono::steady_clock::now() < deadline; ++iterations) {
        const std::string material = materials[rng() % std::size(materials)];
        const std::string file = material + suffixes[rng() % 2];
        std::string bytes = original(file);
        switch (rng() % 4) {
            case 0:  // a few bytes of the header
                for (int n = 1 + int(rng() % 4); n > 0; --n)
                    bytes[rng() % std::min<size_t>(bytes.size(), 256)] = char(rng());
                break;
            case 1:  // bytes anywhere
                for (int n = 1 + int(rng() % 16); n > 0; --n) bytes[rng() % bytes.size()] = char(rng());
                break;
            case 2:  // cut short, still of a complete size
                // Lengths are 64 x k + 16 with k from 0 to size / 64. For 1040 bytes that is 16 to
                // 1040, so the file still passes the size check at init.
                bytes.resize(64 * (rng() % (bytes.size() / 64 + 1)) + 16);
                break;
            default:  // a 16-bit header field set to an extreme
                // Two bytes at indices 4 to 63 are set: the first to 0xFF or 0x00, the second to
                // 0xFF or 0x7F.
                bytes[4 + rng() % std::min<size_t>(bytes.size() - 5, 60)] = char(rng() % 2 ? 0xFF : 0x00);
                bytes[4 + rng() % std::min<size_t>(bytes.size() - 5, 60)] = char(rng() % 2 ? 0xFF : 0x7F);
                break;
        }
        writeBytes(path(file), bytes);
        // Re-init for every damaged file, so that the new bytes are mapped.
        ChessTablebases::init(copy.str());
        for (int i = 0; i < 24; ++i) {
            const ChessTablebasePosition pos = randomTablebasePosition(material, rng, i % 2 == 1);
            int32_t success = 1;
            // Probes the table directly, without going through probeWdl, so the damaged file
            // itself is read.
            const int32_t table = ChessTablebases::probeTable(pos, 0, &success, TablebaseWdl);
            if (success != 0) {
                EXPECT_TRUE(table >= -2 && table <= 2) << file;
            }
            const int32_t wdl = ChessTablebases::probeWdl(pos, &success);
            if (success != 0) {
                ++answered;
                EXPECT_TRUE(wdl >= -2 && wdl <= 2) << file;
                // The DTZ table is probed with the WDL just found. Only its return matters; its
                // value is not checked.
                success = 1;
                ChessTablebases::probeTable(pos, wdl, &success, TablebaseDtz);
            }
            ChessTablebases::probeDtz(pos, &success);
        }
        writeBytes(path(file), original(file));
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Guards against a run that the deadline cut to almost nothing, or damage so severe that no
    // probe ever answers.
    EXPECT_GT(iterations, 10);
    EXPECT_GT(answered, 0);
}
