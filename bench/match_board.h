// The board of one match game as the runner keeps it: reads the engines'
// moves (only legal ones), writes them in standard notation for the game
// record, and tells when the rules end the game.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "board/bitboard.h"
#include "board/movetext.h"
#include "board/position.h"
#include "tools/perft.h"
#include "tools/san.h"

namespace Velmar {

enum class MatchOutcome { Undecided, WhiteWins, BlackWins, Draw };

struct MatchVerdict {
    MatchOutcome outcome = MatchOutcome::Undecided;
    std::string reason;
};

class MatchBoard {
   public:
    inline static const std::string StartFEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

    MatchBoard() { setFEN(StartFEN); }

    // False (and the start position kept) for a FEN the board code refuses.
    bool setFEN(const std::string& fen) {
        ChessPosition p{};
        if (!p.setFEN(fen)) return false;
        position = p;
        seen.clear();
        moves.clear();
        ++seen[position.key];
        return true;
    }

    const ChessPosition& current() const { return position; }
    // Moves played so far, in protocol text.
    const std::vector<std::string>& playedMoves() const { return moves; }
    int plies() const { return int(moves.size()); }

    std::vector<ChessMove> legalMoves() const {
        ChessPosition p = position;
        ChessMoveList list;
        Velmar::legalMoves(p, list);
        std::vector<ChessMove> legal;
        for (int i = 0; i < list.end; ++i) legal.push_back(list.moves[i].move);
        return legal;
    }

    // The legal move written as `text` ("e2e4", "e7e8q"; castling as the
    // king's target or as king-takes-rook), or NoMove.
    ChessMove findMove(const std::string& text) const {
        if (text.size() < 4 || text.size() > 5) return NoMove;
        for (const ChessMove move : legalMoves())
            if (formatMove(move, false) == text || formatMove(move, true) == text) return move;
        return NoMove;
    }

    // Standard algebraic notation of a legal move, before it is played,
    // with its check or mate sign.
    std::string san(ChessMove move) const {
        ChessMoveList generated;
        position.generateAll(generated);
        std::string text = moveToSan(move, position, generated);
        MatchBoard after = *this;
        after.play(move);
        if (after.position.isInCheck()) text += after.legalMoves().empty() ? '#' : '+';
        return text;
    }

    // Plays a legal move (findMove or legalMoves gave it).
    void play(ChessMove move) {
        moves.push_back(formatMove(move, false));
        ChessUndoInfo undo;
        position.makeMove(move, undo);
        ++seen[position.key];
    }

    // Checkmate, stalemate, the fifty-move rule, threefold repetition and
    // positions where no side can mate end the game.
    MatchVerdict verdict() const {
        if (legalMoves().empty()) {
            if (!position.isInCheck()) return {MatchOutcome::Draw, "stalemate"};
            return {position.sideToMove == White ? MatchOutcome::BlackWins : MatchOutcome::WhiteWins, "checkmate"};
        }
        if (position.halfmoveClock >= 100) return {MatchOutcome::Draw, "fifty-move rule"};
        if (seen.at(position.key) >= 3) return {MatchOutcome::Draw, "threefold repetition"};
        if (noMatingMaterial()) return {MatchOutcome::Draw, "insufficient material"};
        return {};
    }

    // Bare kings, a single minor piece, or bishops that all stand on squares
    // of one colour: no sequence of moves can mate.
    bool noMatingMaterial() const {
        constexpr Bitboard LightSquares = 0x55AA55AA55AA55AAull;
        Bitboard knights = 0, bishops = 0;
        for (int colour = Black; colour <= White; ++colour) {
            const Bitboard* own = position.pieces[colour];
            if (own[Pawn] | own[Rook] | own[Queen]) return false;
            knights |= own[Knight];
            bishops |= own[Bishop];
        }
        if (popCount(knights | bishops) <= 1) return true;
        return knights == 0 && ((bishops & LightSquares) == 0 || (bishops & ~LightSquares) == 0);
    }

   private:
    ChessPosition position{};
    std::unordered_map<uint64_t, int> seen;
    std::vector<std::string> moves;
};

}  // namespace Velmar
