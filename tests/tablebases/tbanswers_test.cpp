// The probes against the published answers of 100 three- and four-man
// positions: the raw table value, the full WDL probe and the DTZ probe.
#include <gtest/gtest.h>

#include <fstream>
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
