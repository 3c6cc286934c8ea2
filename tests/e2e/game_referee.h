// Keeps the board of a game played between engines over a protocol: checks
// that every move is legal and tells when the game is over.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/movetext.h"
#include "search/engine.h"

namespace VelmarTest {

class GameReferee {
public:
    GameReferee() { engine_.setStartPosition(); }
    explicit GameReferee(const std::string& fen) { engine_.setPosition(fen); }

    // Plays a move in protocol text; false (nothing played) when illegal.
    bool play(const std::string& move) {
        if (move.empty() || move.find(' ') != std::string::npos) return false;
        if (!engine_.playMoves(move)) return false;
        moves_.push_back(move);
        ++seen_[engine_.position.key];
        return true;
    }

    // Whether a move is legal here; the game is left as it was.
    bool isLegal(const std::string& move) {
        if (move.empty() || move.find(' ') != std::string::npos) return false;
        if (!engine_.playMoves(move)) return false;
        engine_.takeBack();
        return true;
    }

    // Some legal move other than `avoid`, "" when there is none.
    std::string anotherMove(const std::string& avoid) {
        Velmar::ChessMoveList list;
        engine_.position.generateAll(list);
        for (int i = 0; i < list.end; ++i) {
            const std::string text = Velmar::formatMove(list.moves[i].move, false);
            if (text != avoid && isLegal(text)) return text;
        }
        return std::string();
    }

    // Every legal move here.
    std::vector<Velmar::ChessMove> legalMoves() {
        Velmar::ChessMoveList list;
        if (engine_.position.isInCheck()) engine_.position.generateEvasions(list);
        else engine_.position.generateAll(list);
        std::vector<Velmar::ChessMove> legal;
        for (int i = 0; i < list.end; ++i)
            if (engine_.playMove(list.moves[i].move)) {
                engine_.takeBack();
                legal.push_back(list.moves[i].move);
            }
        return legal;
    }

    // Plays a legal move given as a move word, with `text` as its record.
    bool play(Velmar::ChessMove move, const std::string& text) {
        if (!engine_.playMove(move)) return false;
        moves_.push_back(text);
        ++seen_[engine_.position.key];
        return true;
    }

    // Mate, stalemate, the 50-move rule, threefold repetition or bare kings.
    bool over() {
        Velmar::ChessPosition& p = engine_.position;
        if (p.countLegalMoves() == 0) return true;
        if (p.halfmoveClock >= 100) return true;
        if (seen_[p.key] >= 3) return true;
        const auto kings = Velmar::popCount(p.occupiedBy[0] | p.occupiedBy[1]);
        return kings <= 2;
    }
    bool checkmated() {
        Velmar::ChessPosition& p = engine_.position;
        return p.countLegalMoves() == 0 && p.isInCheck();
    }

    bool whiteToMove() const { return engine_.position.sideToMove == Velmar::White; }
    const std::vector<std::string>& moves() const { return moves_; }
    std::string moveList() const {
        std::string text;
        for (const auto& m : moves_) text += (text.empty() ? "" : " ") + m;
        return text;
    }
    Velmar::ChessPosition& position() { return engine_.position; }

private:
    Velmar::ChessEngine engine_;
    std::vector<std::string> moves_;
    std::map<uint64_t, int> seen_;
};

}  // namespace VelmarTest
