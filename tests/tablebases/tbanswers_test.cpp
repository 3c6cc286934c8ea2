// The probes against the published answers of 100 three- and four-man
// positions: the raw table value, the full WDL probe and the DTZ probe.
#include <gtest/gtest.h>

#include <algorithm>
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

// Tables ignore en passant: the WDL probe must take the capture into
// account, and a position that is stalemate but for it must take it.
TEST(TablebaseAnswersTest, EnPassantCapturesCount) {
    VELMAR_REQUIRE_SHARED_FILE(epd, "syzygy/answers.epd");
    ChessTablebases::init(epd.substr(0, epd.rfind('/')));
    std::mt19937_64 rng(5);
    int checked = 0, improved = 0;
    for (int attempt = 0; attempt < 200000 && checked < 400; ++attempt) {
        // White pawn on rank 5 beside a black pawn that has just stepped two.
        const int file = int(rng() % 8), side = rng() & 1 ? 1 : -1;
        if (file + side < 0 || file + side > 7) continue;
        const int white = 32 + file, black = 32 + file + side;
        ChessTablebasePosition pos;
        pos.pawns = (uint64_t(1) << white) | (uint64_t(1) << black);
        pos.whitePieces = uint64_t(1) << white;
        pos.blackPieces = uint64_t(1) << black;
        const int whiteKing = int(rng() % 64), blackKing = int(rng() % 64);
        const uint64_t kings = (uint64_t(1) << whiteKing) | (uint64_t(1) << blackKing);
        // The squares the black pawn passed are empty.
        if (whiteKing == blackKing || (kings & (pos.pawns | (uint64_t(0x0001000100000000) << (file + side)) |
                                                (uint64_t(1) << (black + 8)))))
            continue;
        pos.kings = kings;
        pos.whitePieces |= uint64_t(1) << whiteKing;
        pos.blackPieces |= uint64_t(1) << blackKing;
        pos.enPassantSquare = uint8_t(black + 8);
        if (!pos.isProbeable(4)) continue;
        ChessTablebaseMove captures[TbMaxCaptures];
        if (pos.generateCaptures(captures) != captures + 1) continue;  // only the en-passant capture
        ChessTablebasePosition child;
        if (!pos.makeMove(captures[0], child)) continue;

        int32_t success = 1;
        const int table = ChessTablebases::probeTable(pos, 0, &success, TablebaseWdl);
        const int capture = -ChessTablebases::probeWdl(child, &success);
        ASSERT_NE(success, 0);
        ChessTablebaseMove moves[TbMaxMoves];
        ChessTablebaseMove* end = pos.generateMoves(moves);
        bool otherMove = false;
        for (ChessTablebaseMove* m = moves; m != end; ++m)
            if (*m != captures[0] && pos.makeMove(*m, child)) otherMove = true;

        int expected = std::max(table, capture), expectedSuccess = capture >= table ? 2 : 1;
        if (capture == table && capture <= 0) expectedSuccess = 1;
        if (table == 0 && capture < 0 && !otherMove && !pos.isCheck()) expected = capture, expectedSuccess = 2;
        EXPECT_EQ(ChessTablebases::probeWdl(pos, &success), expected);
        EXPECT_EQ(success, expectedSuccess);
        ++checked;
        improved += capture > table;
    }
    EXPECT_EQ(checked, 400);
    EXPECT_GT(improved, 0);
    ChessTablebases::init("");
}
