// The probes against the published answers of 100 three- and four-man
// positions: the raw table value, the full WDL probe and the DTZ probe.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/shared_data.h"
#include "tablebases/tablebases.h"
#include "tablebases/tb_test_util.h"

using namespace Velmar;
using namespace VelmarTest;

namespace {

struct Answer {
    std::string fen;
    int wdlTable = 0, wdl = 0, dtz = 0;
};

// Lines "FEN wdl_table A; wdl B; dtz C;" (the FEN without move counters).
std::vector<Answer> readAnswers(const std::string& file) {
    std::vector<Answer> answers;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Answer a;
        std::string field, name, value;
        for (int i = 0; i < 4 && words >> field; ++i) a.fen += (i ? " " : "") + field;
        while (words >> name >> value) {
            const int v = std::stoi(value);
            if (name == "wdl_table") a.wdlTable = v;
            else if (name == "wdl") a.wdl = v;
            else if (name == "dtz") a.dtz = v;
        }
        if (!a.fen.empty()) answers.push_back(a);
    }
    return answers;
}

}  // namespace

TEST(TablebaseAnswersTest, AllAnswersExact) {
    VELMAR_REQUIRE_SHARED_FILE(epd, "syzygy/answers.epd");
    const std::string directory = epd.substr(0, epd.rfind('/'));
    ChessTablebases::init(directory);
    ASSERT_EQ(ChessTablebases::largest, 4);
    const std::vector<Answer> answers = readAnswers(epd);
    ASSERT_EQ(answers.size(), 100u);
    for (const Answer& a : answers) {
        const ChessTablebasePosition pos = tablebasePositionFrom(a.fen + " 0 1");
        int32_t success = 1;
        EXPECT_EQ(ChessTablebases::probeTable(pos, 0, &success, TablebaseWdl), a.wdlTable) << a.fen;
        EXPECT_EQ(success, 1) << a.fen;
        EXPECT_EQ(ChessTablebases::probeWdl(pos, &success), a.wdl) << a.fen;
        EXPECT_NE(success, 0) << a.fen;
        EXPECT_EQ(ChessTablebases::probeDtz(pos, &success), a.dtz) << a.fen;
        EXPECT_NE(success, 0) << a.fen;
    }
    ChessTablebases::init("");
}

namespace {

// The same position with the colours exchanged and the board turned over.
ChessTablebasePosition colourMirror(const ChessTablebasePosition& pos) {
    auto flip = [](uint64_t set) { return __builtin_bswap64(set); };
    ChessTablebasePosition m;
    m.whitePieces = flip(pos.blackPieces);
    m.blackPieces = flip(pos.whitePieces);
    m.kings = flip(pos.kings);
    m.queens = flip(pos.queens);
    m.rooks = flip(pos.rooks);
    m.bishops = flip(pos.bishops);
    m.knights = flip(pos.knights);
    m.pawns = flip(pos.pawns);
    m.whiteToMove = !pos.whiteToMove;
    m.enPassantSquare = pos.enPassantSquare ? uint8_t(pos.enPassantSquare ^ 56) : 0;
    return m;
}

}  // namespace

// Every orientation of a table (which side is stored, colours flipped,
// boards reflected) must give the same answer for the same position.
TEST(TablebaseAnswersTest, ColourMirroredPositionsAgree) {
    VELMAR_REQUIRE_SHARED_FILE(epd, "syzygy/answers.epd");
    const std::string directory = epd.substr(0, epd.rfind('/'));
    ChessTablebases::init(directory);
    std::vector<std::string> materials;
    for (const auto& file : std::filesystem::directory_iterator(directory))
        if (file.path().extension() == ".rtbw") materials.push_back(file.path().stem().string());
    ASSERT_EQ(materials.size(), 35u);
    std::mt19937_64 rng(99);
    for (int i = 0; i < 3000; ++i) {
        const ChessTablebasePosition pos = randomTablebasePosition(materials[i % materials.size()], rng, i % 3 == 0);
        const ChessTablebasePosition mirrored = colourMirror(pos);
        int32_t success = 1, mirroredSuccess = 1;
        EXPECT_EQ(ChessTablebases::probeWdl(pos, &success), ChessTablebases::probeWdl(mirrored, &mirroredSuccess));
        EXPECT_EQ(success, mirroredSuccess);
        EXPECT_NE(success, 0);
        EXPECT_EQ(ChessTablebases::probeDtz(pos, &success), ChessTablebases::probeDtz(mirrored, &mirroredSuccess));
        // After a DTZ probe only "some value" counts (1 and 2 tell nothing more).
        EXPECT_NE(success, 0);
        EXPECT_NE(mirroredSuccess, 0);
    }
    ChessTablebases::init("");
}
