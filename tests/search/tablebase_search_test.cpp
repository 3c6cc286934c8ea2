// The search with the shared tables: the root filter decides the root moves,
// and below a larger root the node probes follow the probe limit and depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "search/engine.h"
#include "support/syzygy_tables.h"
#include "tablebases/probeglue.h"

namespace Velmar {
namespace {

struct TbHitsListener : ChessEngineListener {
    struct Info {
        int depth, score;
        ChessMove first;
        uint64_t tbHits;
    };
    void onSearchFinished(ChessEngine*, ChessMove best, ChessMove, int, int, uint64_t, uint64_t) override {
        bestMoves.push_back(best);
    }
    void onSearchInfo(ChessEngine*, int, int depth, int score, const ChessMove* pv, int pvLength, uint64_t, uint64_t,
                      int, int, uint64_t tbHits) override {
        infos.push_back({depth, score, pvLength > 0 ? pv[0] : NoMove, tbHits});
    }
    void onHashFull(ChessEngine*, uint64_t) override {}
    void onSearchDepth(ChessEngine*, int) override {}
    void onCurrentMove(ChessEngine*, ChessMove, int) override {}
    void onMessage(ChessEngine*, const std::string&) override {}

    std::vector<ChessMove> bestMoves;
    std::vector<Info> infos;
};

class TablebaseSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<ChessEngine>();
        engine->init(4);  // one search thread
        engine->newGame();
        engine->addListener(&listener);
    }
    void TearDown() override { engine->removeListener(&listener); }

    // Searches to a depth; the tablebase hits of the last info line.
    uint64_t searchToDepth(const std::string& fen, int depth) {
        EXPECT_TRUE(engine->setPosition(fen)) << fen;
        engine->hashTable.clear();
        engine->limits.mode = SearchModeDepth;
        engine->limits.depth = depth;
        listener.infos.clear();
        listener.bestMoves.clear();
        engine->startSearch(false);
        engine->threadPool.waitForSearchFinished();
        EXPECT_EQ(listener.bestMoves.size(), 1u);
        return listener.infos.empty() ? 0 : listener.infos.back().tbHits;
    }
    // The moves the root filter keeps, with their scores.
    ChessMoveList kept(const std::string& fen, int32_t* wdl) {
        ChessPosition p{};
        EXPECT_TRUE(p.setFEN(fen));
        ChessMoveList moves;
        EXPECT_TRUE(probeTablebaseRoot(p, wdl, moves, false)) << fen;
        return moves;
    }

    TbHitsListener listener;  // outlives the engine and its threads
    std::unique_ptr<ChessEngine> engine;
};

ChessPosition positionOf(const std::string& fen) {
    ChessPosition p{};
    EXPECT_TRUE(p.setFEN(fen)) << fen;
    return p;
}

bool contains(const ChessMoveList& list, ChessMove move) {
    for (int i = 0; i < list.end; ++i)
        if (list.moves[i].move == move) return true;
    return false;
}

TEST_F(TablebaseSearchTest, TheRootFilterDecidesTheMovesAndCountsAsHits) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    // A drawn KRvKR with the rook attacked, a won KPvKN, a win that the
    // 50-move rule spoils: only the moves that keep the result are searched.
    const char* const fens[] = {
        "7r/8/8/2k5/3R4/8/8/6K1 w - - 0 1",
        "8/2K5/8/8/8/8/3p4/1k2N3 b - - 0 1",
        "q7/k2K4/5B2/8/8/8/8/8 b - - 90 1",
    };
    for (const char* fen : fens) {
        int32_t wdl = 0;
        const ChessMoveList moves = kept(fen, &wdl);
        ASSERT_GT(moves.end, 0) << fen;
        EXPECT_LT(moves.end, positionOf(fen).countLegalMoves()) << fen;
        const uint64_t hits = searchToDepth(fen, 8);
        ASSERT_FALSE(listener.infos.empty()) << fen;
        EXPECT_TRUE(contains(moves, listener.bestMoves.back())) << fen;
        for (const auto& info : listener.infos) {
            EXPECT_TRUE(contains(moves, info.first)) << fen;
            EXPECT_EQ(info.tbHits, uint64_t(moves.end)) << fen;  // the filter's moves, no node probes
        }
        EXPECT_EQ(hits, uint64_t(moves.end));
    }
}

TEST_F(TablebaseSearchTest, NodeProbesFollowTheProbeLimitAndDepth) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    // Five men: above the tables, so the root is searched and the nodes after
    // a capture probe.
    const char* const fen = "8/8/1k6/8/2r5/8/3RR3/4K3 w - - 0 1";
    engine->syzygyProbeDepth = 1;
    engine->syzygyProbeLimit = 7;
    const uint64_t all = searchToDepth(fen, 7);
    EXPECT_GT(all, 0u);
    EXPECT_GE(listener.infos.back().score, 1000);  // KRRvKR: White wins

    engine->syzygyProbeLimit = 0;
    EXPECT_EQ(searchToDepth(fen, 7), 0u);

    // Probing only three men finds fewer positions than probing four.
    engine->syzygyProbeLimit = 3;
    const uint64_t threeMen = searchToDepth(fen, 7);
    EXPECT_LT(threeMen, all);

    // Positions of the largest size are probed only where enough depth remains.
    engine->syzygyProbeLimit = 7;
    engine->syzygyProbeDepth = 100;
    const uint64_t deepOnly = searchToDepth(fen, 7);
    EXPECT_LT(deepOnly, all);
}

TEST_F(TablebaseSearchTest, WithoutTablesNothingIsProbed) {
    ChessTablebases::init("");
    EXPECT_EQ(searchToDepth("8/8/3k4/8/8/1r6/8/R3K3 w - - 0 1", 6), 0u);
}

}  // namespace
}  // namespace Velmar
