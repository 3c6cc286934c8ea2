/*
 * Tests the evaluation parameter block's name table and its eval-data file reader. Each of the 365
 * names maps to one entry; `findParameter` turns a name into that entry and `parameter` turns the
 * entry into a reference to a `ChessScorePair` field. `loadEvalData` reads "name_mid = value" and
 * "name_end = value" lines and sets one half of the named pair. Unknown names log a warning and
 * reading goes on, malformed lines log an error and stop the file, and out-of-range values are
 * clamped with a warning. Each test builds a fresh default block and uses `LogCapture` to check
 * exactly which log lines were written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <set>

#include "eval/parameters.h"
#include "parameters_test_util.h"
#include "protocol/temp_files.h"

using namespace Velmar;
using VelmarTest::sq;
using VelmarTest::LogCapture;
using VelmarTest::TempFile;
using VelmarTest::TempPath;

namespace {

// Every test starts from its own copy of the defaults, so baseline values it relies on, such as
// knight a1 mid -96 and isolated pawn mid -15, come from here.
ChessEvalParameters defaults() { return VelmarTest::defaultParameters(); }

// Every pair of the block that a name could address, with a label.
std::vector<std::pair<std::string, ChessScorePair*>> allPairs(ChessEvalParameters& p) {
    std::vector<std::pair<std::string, ChessScorePair*>> pairs;
    // Adds n consecutive pairs starting at t. The label is only used in failure messages.
    auto table = [&](const std::string& label, ChessScorePair* t, int n) {
        for (int i = 0; i < n; i++) pairs.emplace_back(label + "[" + std::to_string(i) + "]", &t[i]);
    };
    table("psqt", &p.psqt[0][0], 8 * 64);
    table("outpostKnight", p.outpostKnight, 64);
    table("outpostBishop", p.outpostBishop, 64);
    table("mobilityKnight", p.mobilityKnight, 9);
    table("mobilityBishop", p.mobilityBishop, 14);
    table("mobilityRook", p.mobilityRook, 15);
    table("mobilityQueen", p.mobilityQueen, 28);
    table("passedPawnBase", p.passedPawnBase, 8);
    table("passedPawnFree", p.passedPawnFree, 8);
    table("passedFile", p.passedFile, 8);
    table("passedPawnKingOwn", p.passedPawnKingOwn, 8);
    table("passedPawnKingOpp", p.passedPawnKingOpp, 8);
    table("pawnShield", &p.pawnShield[0][0], 32);
    table("pawnStormOpen", &p.pawnStormOpen[0][0], 32);
    table("pawnStormClose", &p.pawnStormClose[0][0], 32);
    table("material", p.material, 8);
    table("bishopPair", &p.bishopPair, 1);
    table("doubledPawn", &p.doubledPawn, 1);
    table("isolatedPawn", &p.isolatedPawn, 1);
    table("backwardPawn", &p.backwardPawn, 1);
    table("rookOpenFile", &p.rookOpenFile, 1);
    table("rookSemiOpenFile", &p.rookSemiOpenFile, 1);
    table("rook7th", &p.rook7th, 1);
    table("trappedPawn", &p.trappedPawn, 1);
    table("trappedBishop", &p.trappedBishop, 1);
    table("trappedKnight", &p.trappedKnight, 1);
    table("trappedRook", &p.trappedRook, 1);
    return pairs;
}

}  // namespace

// The order implies these block sizes. Pawn psqt uses files a-d on ranks 2-7, so index =
// (rank-2)*4 + file: a3 gives 1*4+0 = 4 and d7 gives 23. Each other piece has 4 files times 8
// ranks, which is 32, so king_d8 lands at 24+5*32-1 = 183. Further on, the pawn shield covers 4
// files times 7 ranks (289-316) and material has 5 entries (349-353).
TEST(EvalParameterNames, TableOrderAndCount) {
    ChessEvalParameters p = defaults();
    ASSERT_EQ(p.nameTable.size(), 365u);
    const std::map<int, std::string> expected = {
        {0, "psqt_pawn_a2"},
        {3, "psqt_pawn_d2"},
        {4, "psqt_pawn_a3"},
        {23, "psqt_pawn_d7"},
        {24, "psqt_knight_a1"},
        {55, "psqt_knight_d8"},
        {56, "psqt_bishop_a1"},
        {183, "psqt_king_d8"},
        {184, "outpost_knight_b3"},
        {187, "outpost_knight_b4"},
        {192, "outpost_knight_d5"},
        {193, "outpost_bishop_b3"},
        {202, "mobility_knight_1"},
        {210, "mobility_knight_9"},
        {211, "mobility_bishop_1"},
        {225, "mobility_rook_1"},
        {240, "mobility_queen_1"},
        {267, "mobility_queen_28"},
        {268, "passed_pawn_base_3"},
        {272, "passed_pawn_base_7"},
        {273, "passed_pawn_free_4"},
        {277, "passed_pawn_king_own_4"},
        {281, "passed_pawn_king_opp_4"},
        {285, "passed_file_1"},
        {288, "passed_file_4"},
        {289, "eval_pawn_shield_a_rank_1"},
        {295, "eval_pawn_shield_a_rank_7"},
        {296, "eval_pawn_shield_b_rank_1"},
        {316, "eval_pawn_shield_d_rank_7"},
        {317, "eval_pawn_storm_open_1_rank_2"},
        {321, "eval_pawn_storm_open_2_rank_2"},
        {332, "eval_pawn_storm_open_4_rank_5"},
        {333, "eval_pawn_storm_close_1_rank_2"},
        {348, "eval_pawn_storm_close_4_rank_5"},
        {349, "material_pawn"},
        {353, "material_queen"},
        {354, "bishop_pair"},
        {360, "rook_7th"},
        {361, "trapped_pawn"},
        {362, "trapped_knight"},
        {363, "trapped_bishop"},
        {364, "trapped_rook"},
    };
    for (const auto& [index, name] : expected) EXPECT_EQ(p.nameTable[index].name, name) << index;
    // Collecting the names into a set and finding 365 of them proves that no name appears twice.
    std::set<std::string> names;
    for (const auto& entry : p.nameTable) names.insert(entry.name);
    EXPECT_EQ(names.size(), 365u);
}

// Mobility names count from 1 while the array counts from 0, so mobility_knight_1 is index 0.
// Passed-pawn names carry the rank, so passed_pawn_base_3 is index 2. Matching is by address,
// which proves the reference points into this block and not into a copy.
TEST(EvalParameterNames, EachNameAddressesItsField) {
    ChessEvalParameters p = defaults();
    struct Case {
        const char* name;
        const ChessScorePair* field;
    } cases[] = {
        {"psqt_knight_c3", &p.psqt[Knight][sq("c3")]},
        {"psqt_pawn_d7", &p.psqt[Pawn][sq("d7")]},
        {"psqt_king_a8", &p.psqt[King][sq("a8")]},
        {"psqt_queen_b1", &p.psqt[Queen][sq("b1")]},
        {"outpost_bishop_d5", &p.outpostBishop[sq("d5")]},
        {"outpost_knight_b3", &p.outpostKnight[sq("b3")]},
        {"mobility_knight_1", &p.mobilityKnight[0]},
        {"mobility_queen_28", &p.mobilityQueen[27]},
        {"mobility_rook_15", &p.mobilityRook[14]},
        {"passed_pawn_base_3", &p.passedPawnBase[2]},
        {"passed_pawn_free_7", &p.passedPawnFree[6]},
        {"passed_pawn_king_own_4", &p.passedPawnKingOwn[3]},
        {"passed_pawn_king_opp_7", &p.passedPawnKingOpp[6]},
        {"passed_file_4", &p.passedFile[3]},
        {"eval_pawn_shield_a_rank_1", &p.pawnShield[0][0]},
        {"eval_pawn_shield_c_rank_7", &p.pawnShield[2][6]},
        {"eval_pawn_storm_open_2_rank_3", &p.pawnStormOpen[1][2]},
        {"eval_pawn_storm_close_4_rank_5", &p.pawnStormClose[3][4]},
        {"material_bishop", &p.material[Bishop]},
        {"rook_semiopen_file", &p.rookSemiOpenFile},
        {"trapped_knight", &p.trappedKnight},
        {"trapped_bishop", &p.trappedBishop},
    };
    for (const auto& c : cases) {
        const ChessEvalParameterEntry* entry = p.findParameter(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(&p.parameter(*entry), c.field) << c.name;
    }
    // Names just outside each table's range, an upper-case spelling and the empty name must all
    // return null.
    for (const char* missing : {"psqt_pawn_a1", "psqt_knight_e4", "outpost_knight_a3",
                                "mobility_knight_0", "mobility_knight_10", "material_king",
                                "eval_pawn_storm_open_1_rank_6", "eval_pawn_shield_a_rank_8",
                                "passed_pawn_base_2", "PSQT_KNIGHT_C3", ""})
        EXPECT_EQ(p.findParameter(missing), nullptr) << missing;
}

// An eval-data file naming all 365 parameters with distinct values: each
// value lands in its own field and nothing else changes.
TEST(EvalDataFile, AllNamesLandInTheirOwnFields) {
    ChessEvalParameters p = defaults();
    const ChessEvalParameters before = p;
    std::string text = "; every parameter\n";
    for (size_t i = 0; i < p.nameTable.size(); i++) {
        int mid = int(i) + 1;
        // Material ends get 1000+i because a negative value would be clamped up to 0 for material
        // and break the round trip. Every other pair gets -mid, so the two halves stay distinct.
        int end = p.nameTable[i].table == ParamMaterial ? 1000 + int(i) : -mid;
        text += p.nameTable[i].name + "_mid = " + std::to_string(mid) + "\n";
        text += p.nameTable[i].name + "_end = " + std::to_string(end) + "\n";
    }
    TempFile file(text);
    LogCapture log;
    ASSERT_TRUE(p.loadEvalData(file.str()));
    // An empty log confirms that none of the 730 values was clamped or rejected.
    EXPECT_TRUE(log.lines().empty());

    std::set<const ChessScorePair*> named;
    for (size_t i = 0; i < p.nameTable.size(); i++) {
        const ChessScorePair& pair = p.parameter(p.nameTable[i]);
        named.insert(&pair);
        int mid = int(i) + 1;
        EXPECT_EQ(pair.mid, mid) << p.nameTable[i].name;
        EXPECT_EQ(pair.end, p.nameTable[i].table == ParamMaterial ? 1000 + int(i) : -mid)
            << p.nameTable[i].name;
    }
    // 365 distinct addresses shows that no two names share one field.
    EXPECT_EQ(named.size(), 365u);

    // A non-const copy is needed because `allPairs` takes a mutable reference.
    ChessEvalParameters untouched = before;
    auto now = allPairs(p), old = allPairs(untouched);
    ASSERT_EQ(now.size(), old.size());
    int changed = 0;
    // Every pair not reached by a name, such as the e-h psqt squares, must keep its old value.
    // Only the 365 named pairs may differ.
    for (size_t i = 0; i < now.size(); i++) {
        if (named.count(now[i].second)) {
            changed++;
            continue;
        }
        EXPECT_EQ(now[i].second->mid, old[i].second->mid) << now[i].first;
        EXPECT_EQ(now[i].second->end, old[i].second->end) << now[i].first;
    }
    EXPECT_EQ(changed, 365);

    // The caller's postProcess carries files a-d over to e-h.
    p.postProcess();
    // Knight c3 on file 2 mirrors to file 7-2 = 5, which is f3. In the same way passed_file_1
    // (index 0) reaches `passedFile[7]` and outpost d5 reaches e5.
    const ChessEvalParameterEntry* c3 = p.findParameter("psqt_knight_c3");
    EXPECT_EQ(p.psqt[Knight][sq("f3")].mid, p.parameter(*c3).mid);
    EXPECT_EQ(p.passedFile[7].mid, p.parameter(*p.findParameter("passed_file_1")).mid);
    EXPECT_EQ(p.outpostBishop[sq("e5")].end, p.parameter(*p.findParameter("outpost_bishop_d5")).end);
}

// The reader accepts a leading plus sign, no spaces around '=', and a leading zero ("0800" reads
// as 800).
TEST(EvalDataFile, ValuesAndTheirHalves) {
    ChessEvalParameters p = defaults();
    TempFile file(
        "psqt_knight_c3_mid = 77\n"
        "mobility_knight_1_end = +15\n"
        "bishop_pair_mid=-7\n"
        "material_rook_end = 0800\n");
    ASSERT_TRUE(p.loadEvalData(file.str()));
    EXPECT_EQ(p.psqt[Knight][sq("c3")].mid, 77);
    EXPECT_EQ(p.psqt[Knight][sq("c3")].end, 22);  // the other half keeps its value
    EXPECT_EQ(p.psqt[Knight][sq("f3")].mid, 45);  // until postProcess
    EXPECT_EQ(p.mobilityKnight[0].end, 15);
    EXPECT_EQ(p.bishopPair.mid, -7);
    EXPECT_EQ(p.material[Rook].end, 800);
}

// The name is the key with its last four characters removed, so "Threads" is looked up as "Thr".
// After an unknown name the value is never parsed, so "x" raises no error and the call still
// returns true.
TEST(EvalDataFile, UnknownNamesWarnAndReadingGoesOn) {
    ChessEvalParameters p = defaults();
    TempFile file(
        "psqt_pawn_a1_mid = 5\n"
        "psqt_knight_e4_mid = x\n"  // unknown name: the value is not looked at
        "Threads = 4\n"  // any key longer than four characters is a name and a suffix
        "bishop_pair_end = 3\n");
    LogCapture log;
    EXPECT_TRUE(p.loadEvalData(file.str()));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"WARNING unknown parameter : psqt_pawn_a1",
                                                     "WARNING unknown parameter : psqt_knight_e4",
                                                     "WARNING unknown parameter : Thr"}));
    EXPECT_EQ(p.bishopPair.end, 3);
}

// Each case sits between two valid lines. The call returns false with exactly one ERROR line, the
// line before the bad one has been applied, and the line after it is never read. Suffixes are
// case-sensitive, a key of four characters or fewer is malformed, and a value must be a single
// whole integer.
TEST(EvalDataFile, MalformedPairsStopTheFile) {
    struct Case {
        const char* line;
        const char* logged;
    } cases[] = {
        {"bishop_pair_MID = 5", "ERROR bad parameter : bishop_pair_MID"},
        {"bishop_pair_xyz = 5", "ERROR bad parameter : bishop_pair_xyz"},
        {"_mid = 5", "ERROR bad parameter : _mid"},
        {"ab = 5", "ERROR bad parameter : ab"},
        {"bishop_pair_mid = +", "ERROR bad parameter : bishop_pair_mid"},
        {"bishop_pair_mid = -", "ERROR bad parameter : bishop_pair_mid"},
        {"bishop_pair_mid = 1.5", "ERROR bad parameter : bishop_pair_mid"},
        {"bishop_pair_mid = 12a", "ERROR bad parameter : bishop_pair_mid"},
        {"bishop_pair_mid =", "ERROR bad parameter : bishop_pair_mid"},
        {"bishop_pair_mid = 1 2", "ERROR bad parameter : bishop_pair_mid"},
    };
    for (const auto& c : cases) {
        ChessEvalParameters p = defaults();
        // The bad line sits in the middle so the test can check both what was applied before it
        // and what was left unread after it.
        TempFile file(std::string("doubled_pawn_mid = 1\n") + c.line + "\nisolated_pawn_mid = 2\n");
        LogCapture log;
        EXPECT_FALSE(p.loadEvalData(file.str())) << c.line;
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.logged}) << c.line;
        EXPECT_EQ(p.doubledPawn.mid, 1) << c.line;     // set before the fault, kept
        EXPECT_EQ(p.isolatedPawn.mid, -15) << c.line;  // after it, never read
    }
}

// Over-large values are clamped, not rejected, even past int range. Material has a floor of 0 and
// a ceiling of `MaterialValueLimit`, 2000 passes unchanged, and -1000 is still inside the range
// allowed for term values.
TEST(EvalDataFile, OutOfRangeValuesAreClamped) {
    struct Case {
        const char* key;
        const char* value;
        int expected;
    } cases[] = {
        {"psqt_queen_d4_mid", "99999999999", TermValueLimit},
        {"psqt_queen_d4_mid", "-2147483649", -TermValueLimit},
        {"mobility_rook_3_end", "1001", TermValueLimit},
        {"mobility_rook_3_end", "-100000000000000000000000000", -TermValueLimit},
        {"material_queen_mid", "-5", 0},
        {"material_queen_mid", "2001", MaterialValueLimit},
        {"material_queen_mid", "2000", 2000},
        {"trapped_rook_end", "-1000", -1000},
    };
    for (const auto& c : cases) {
        ChessEvalParameters p = defaults();
        TempFile file(std::string(c.key) + " = " + c.value + "\n");
        LogCapture log;
        EXPECT_TRUE(p.loadEvalData(file.str())) << c.key << " " << c.value;
        // Strips the four-character suffix "_mid" or "_end" to get the table name.
        std::string name(c.key, std::string(c.key).size() - 4);
        bool mid = std::string(c.key).find("_mid") != std::string::npos;
        const ChessScorePair& pair = p.parameter(*p.findParameter(name));
        EXPECT_EQ(mid ? pair.mid : pair.end, c.expected) << c.key << " " << c.value;
        auto lines = log.lines();
        // A warning is expected exactly when the stored number printed as text differs from the
        // value written in the file. For example "2001" is stored as the limit and warned, while
        // "2000" is silent.
        if (std::to_string(c.expected) == c.value) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], std::string("WARNING value out of range in parameter ") + c.key +
                                    " : " + c.value + ", using " + std::to_string(c.expected));
        }
    }
}

// A file holding only a ";" comment and blank lines returns true and leaves every default in
// place.
TEST(EvalDataFile, EmptyFileChangesNothing) {
    ChessEvalParameters p = defaults();
    TempFile file("; nothing here\n\n");
    EXPECT_TRUE(p.loadEvalData(file.str()));
    EXPECT_EQ(p.psqt[Knight][0].mid, -96);
}

// A missing path, a directory, a FIFO with no writer and an endless device are all reported as
// "file not found". Each returns false and leaves the defaults untouched.
TEST(EvalDataFile, MissingOrIrregularFilesAreNotFound) {
    TempPath dir("velmar-evaldir");
    std::filesystem::create_directory(dir.str());
    TempPath fifo("velmar-evalfifo");
    // The FIFO is created fresh so the test has a real special file to hand to the reader.
    ASSERT_EQ(::mkfifo(fifo.str().c_str(), 0600), 0);
    for (const std::string& path : {std::string("/nonexistent/eval.txt"), dir.str(), fifo.str(),
                                    std::string("/dev/zero")}) {
        ChessEvalParameters p = defaults();
        LogCapture log;
        EXPECT_FALSE(p.loadEvalData(path));
        EXPECT_EQ(log.lines(), std::vector<std::string>{"INFO file not found : '" + path + "'"});
        EXPECT_EQ(p.psqt[Knight][0].mid, -96);
    }
}

// A block that was default-constructed without the test defaults has no name table yet.
// `loadEvalData` builds it, so the name still resolves to `rook7th`.
TEST(EvalDataFile, BlockWithoutNameTableBuildsIt) {
    ChessEvalParameters p;  // never set up
    TempFile file("rook_7th_end = 30\n");
    EXPECT_TRUE(p.loadEvalData(file.str()));
    EXPECT_EQ(p.rook7th.end, 30);
}
