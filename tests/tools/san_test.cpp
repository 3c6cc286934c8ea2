// Standard algebraic notation of the EPD test suite.
#include "tools/san.h"

#include <gtest/gtest.h>

#include "board/movetext.h"
#include "tools/perft.h"

namespace Velmar {
namespace {

// The SAN of the move whose readable text is `text`, with the rivals taken
// from all generated (pseudo-legal) moves.
std::string sanOf(const std::string& fen, const std::string& text) {
    ChessPosition p{};
    EXPECT_TRUE(p.setFEN(fen)) << fen;
    ChessMoveList moves;
    if (p.isInCheck())
        p.generateEvasions(moves);
    else
        p.generateAll(moves);
    for (int i = 0; i < moves.end; ++i)
        if (moveToString(moves.moves[i].move) == text) return moveToSan(moves.moves[i].move, p, moves);
    ADD_FAILURE() << "no move " << text << " in " << fen;
    return "";
}

TEST(San, Cases) {
    const struct {
        const char* fen;
        const char* move;
        const char* san;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "Ng1-f3", "Nf3"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2-e4", "e4"},
        // Two knights can reach d2: the file tells them apart.
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nb1-d2", "Nbd2"},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nf3-d2", "Nfd2"},
        // With the f3 knight pinned against its king it is no rival.
        {"4k3/8/8/7b/8/5N2/8/1N1K4 w - - 0 1", "Nb1-d2", "Nd2"},
        {"4k3/8/8/8/8/5N2/8/1N1K4 w - - 0 1", "Nb1-d2", "Nbd2"},
        // Same file: the rank tells them apart.
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "Ra1-a3", "R1a3"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "Ra5-a3", "R5a3"},
        // Rivals on the same file and on the same rank: both.
        {"1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "Qh4-e1", "Qh4e1"},
        {"1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "Qe4-e1", "Qee1"},
        {"1k6/8/8/8/4Q2Q/8/8/K6Q w - - 0 1", "Qh1-e1", "Q1e1"},
        // Pawns, promotions, en passant, king moves, captures, castling.
        {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7-e8=Q", "e8=Q"},
        {"3r2k1/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7xd8=N", "exd8=N"},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "d5xe6", "dxe6"},
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "Ke1-f2", "Kf2"},
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "Ke1xd2", "Kxd2"},
        {"4k3/8/8/3p4/8/2N1N3/8/4K3 w - - 0 1", "Nc3xd5", "Ncxd5"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "O-O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", "O-O-O"},
        // Chess960: king b1, rooks a1 and h1.
        {"1k6/8/8/8/8/8/8/RK5R w KQ - 0 1", "O-O-O", "O-O-O"},
        {"1k6/8/8/8/8/8/8/RK5R w KQ - 0 1", "O-O", "O-O"},
    };
    for (const auto& c : cases) EXPECT_EQ(sanOf(c.fen, c.move), c.san) << c.fen << " " << c.move;
}

}  // namespace
}  // namespace Velmar
