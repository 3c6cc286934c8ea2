// What the registry holds between inits: mappings and decoders live from
// the first probe that needs a table to the next init, and no longer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "protocol/temp_files.h"
#include "support/shared_data.h"
#include "tablebases/tablebases.h"
#include "tablebases/tb_test_util.h"

using namespace Velmar;
using namespace VelmarTest;

namespace {

// The mappings of this process whose file lies in `directory`.
int mappingsOf(const std::string& directory) {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.find(directory + "/") != std::string::npos) ++count;
    return count;
}

void expectProbesAnswer(const char* fen, int wdl, int dtz) {
    const ChessTablebasePosition pos = tablebasePositionFrom(fen);
    int32_t success = 1;
    EXPECT_EQ(ChessTablebases::probeWdl(pos, &success), wdl) << fen;
    EXPECT_NE(success, 0) << fen;
    EXPECT_EQ(ChessTablebases::probeDtz(pos, &success), dtz) << fen;
    EXPECT_NE(success, 0) << fen;
}

}  // namespace

// Run under AddressSanitizer with leak detection: a decoder that is not
// freed, or freed twice, fails the test.
TEST(TablebaseLifetimeTest, ReinitAndShutdownReleaseEverything) {
    VELMAR_REQUIRE_SHARED_FILE(answers, "syzygy/answers.epd");
    // The maps name files by their real paths.
    const std::string data = std::filesystem::canonical(answers).parent_path().string();
    TempPath otherPath("velmar-tb-other");
    std::filesystem::create_directories(otherPath.str());
    const std::string other = std::filesystem::canonical(otherPath.str()).string();
    for (const char* file : {"KRvKR.rtbw", "KRvKR.rtbz", "KPvKP.rtbw", "KPvKP.rtbz", "KPvK.rtbw", "KRvK.rtbw"})
        std::filesystem::copy_file(data + "/" + file, other + "/" + file);

    const char* rooks = "8/8/3k4/8/8/3K4/r7/7R w - - 0 1";
    const char* pawns = "8/8/8/3k4/5p2/8/4PK2/8 b - - 0 1";
    for (int round = 0; round < 2; ++round) {
        ChessTablebases::init(data);
        expectProbesAnswer(rooks, 0, 0);
        int32_t success = 1;
        ChessTablebases::probeDtz(tablebasePositionFrom(pawns), &success);
        EXPECT_NE(success, 0);
        EXPECT_GE(mappingsOf(data), 2);

        ChessTablebases::init(other);
        EXPECT_EQ(mappingsOf(data), 0);
        EXPECT_EQ(ChessTablebases::largest, 4);
        expectProbesAnswer(rooks, 0, 0);
        ChessTablebases::probeDtz(tablebasePositionFrom(pawns), &success);
        EXPECT_NE(success, 0);
        EXPECT_GE(mappingsOf(other), 2);
    }
    // The shutdown: an empty path, then the entry arrays.
    ChessTablebases::init("");
    EXPECT_EQ(mappingsOf(other), 0);
    EXPECT_EQ(ChessTablebases::largest, 0);
    ChessTablebases::releaseEntryArrays();
    EXPECT_EQ(ChessTablebases::pawnEntries, nullptr);
    EXPECT_EQ(ChessTablebases::pawnlessEntries, nullptr);
    // And the registry can be built again afterwards.
    ChessTablebases::init(other);
    expectProbesAnswer(rooks, 0, 0);
    ChessTablebases::init("");
    ChessTablebases::releaseEntryArrays();
}

TEST(TablebaseLifetimeTest, ProbesRefuseWhatTheyCannotAnswer) {
    VELMAR_REQUIRE_SHARED_FILE(answers, "syzygy/answers.epd");
    ChessTablebases::init(answers.substr(0, answers.rfind('/')));
    const struct {
        const char* fen;
        const char* why;
    } cases[] = {
        {"8/8/8/8/8/2k5/8/KQR5 w - - 0 1", "five men: more than the largest table"},
        {"8/8/8/8/8/8/2k5/K1R5 w - - 0 1", "the side not to move is in check"},
        {"8/8/8/8/8/8/8/KRk5 w - - 0 1", "kings side by side"},
    };
    for (const auto& c : cases) {
        ChessPosition engine{};
        engine.clear();
        // Not every such position reads as a FEN, so place the men by hand.
        ChessTablebasePosition pos;
        int square = 56;
        for (const char* f = c.fen; *f && *f != ' '; ++f) {
            if (*f == '/') square -= 16;
            else if (*f >= '1' && *f <= '8') square += *f - '0';
            else {
                const uint64_t bit = uint64_t(1) << square++;
                (std::isupper(*f) ? pos.whitePieces : pos.blackPieces) |= bit;
                switch (std::toupper(*f)) {
                    case 'K': pos.kings |= bit; break;
                    case 'Q': pos.queens |= bit; break;
                    case 'R': pos.rooks |= bit; break;
                    default: break;
                }
            }
        }
        pos.whiteToMove = true;
        int32_t success = 1;
        EXPECT_EQ(ChessTablebases::probeWdl(pos, &success), 0) << c.why;
        EXPECT_EQ(success, 0) << c.why;
        success = 1;
        EXPECT_EQ(ChessTablebases::probeDtz(pos, &success), 0) << c.why;
        EXPECT_EQ(success, 0) << c.why;
    }
    // Without tables nothing is probed.
    ChessTablebases::init("");
    int32_t success = 1;
    ChessTablebases::probeWdl(tablebasePositionFrom("8/8/3k4/8/8/3K4/r7/7R w - - 0 1"), &success);
    EXPECT_EQ(success, 0);
}
