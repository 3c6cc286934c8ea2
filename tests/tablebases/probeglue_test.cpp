// The engine's positions through the prober: conversion, the WDL probe of the
// search and the root filter with the shared tables.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "board/position.h"
#include "support/syzygy_tables.h"
#include "tablebases/probeglue.h"

namespace Velmar {
namespace {

// Parses a FEN into an engine position, recording a test failure rather than stopping when the FEN
// is rejected.
ChessPosition positionOf(const std::string& fen) {
    ChessPosition p{};
    EXPECT_TRUE(p.setFEN(fen)) << fen;
    return p;
}

TEST(TablebaseConversion, SetsSideClockAndEnPassantSquare) {
    struct Case {
        const char* fen;
        int clock;
        bool whiteToMove;
        int enPassantSquare;
    };
    // Each expected en-passant square is rank index times 8 plus file index, for example d6 =
    // 5*8+3 = 43; 0 stands for no en-passant square.
    const Case cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 0, true, 43},   // d6
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", 7, false, 19},  // d3
        {"4k3/8/8/6pP/8/8/8/4K3 w - g6 0 1", 3, true, 46},    // g6
        {"4k3/8/8/8/Pp6/8/8/4K3 b - a3 0 1", 0, false, 16},   // a3
        {"4k3/8/8/8/8/8/8/R3K3 b - - 12 40", 12, false, 0},
    };
    for (const Case& c : cases) {
        const ChessPosition p = positionOf(c.fen);
        // The clock is passed separately, so the prober's halfmove clock is whatever the caller
        // gives, not the FEN's.
        const ChessTablebasePosition t = toTablebasePosition(p, c.clock);
        EXPECT_EQ(t.whiteToMove, c.whiteToMove) << c.fen;
        EXPECT_EQ(t.enPassantSquare, c.enPassantSquare) << c.fen;
        EXPECT_EQ(t.halfmoveClock, c.clock) << c.fen;
        EXPECT_EQ(t.whitePieces, p.occupiedBy[White]) << c.fen;
        EXPECT_EQ(t.blackPieces, p.occupiedBy[Black]) << c.fen;
        // The loop runs Pawn to King over six slots at index type-1, so it relies on those piece
        // types being numbered consecutively from 1.
        const uint64_t byType[6] = {t.pawns, t.knights, t.bishops, t.rooks, t.queens, t.kings};
        for (int type = Pawn; type <= King; ++type)
            EXPECT_EQ(byType[type - 1], p.pieces[White][type] | p.pieces[Black][type]) << c.fen << " type " << type;
    }
}

TEST(TablebaseWdlProbe, WithoutTablesAnswersMinusOneAndLeavesTheValue) {
    // Clears the process-wide table registry so that no table is loaded for this probe.
    ChessTablebases::init("");
    int32_t wdl = 77;
    EXPECT_EQ(probeTablebaseWdl(positionOf("4k3/8/8/8/8/8/8/4K2R w - - 0 1"), &wdl), -1);
    EXPECT_EQ(wdl, 77);
}

TEST(TablebaseWdlProbe, OnlyPositionsWithoutClockAndCastlingRights) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    struct Case {
        const char* fen;
        int32_t result, wdl;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 1, 2},
        {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", 1, -2},
        {"4k3/8/8/8/8/8/8/4K2R w - - 1 1", 0, 0},    // a clock: not probed
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0, 0},    // castling rights: not probed
        {"4k3/8/8/8/8/8/P7/3QK2R w - - 0 1", 0, 0},  // more men than any table
    };
    for (const Case& c : cases) {
        // Seeded with 99 so each case shows the probe writes wdl itself, including 0 when it
        // declines and answers 0.
        int32_t wdl = 99;
        EXPECT_EQ(probeTablebaseWdl(positionOf(c.fen), &wdl), c.result) << c.fen;
        EXPECT_EQ(wdl, c.wdl) << c.fen;
    }
}

}  // namespace
}  // namespace Velmar
