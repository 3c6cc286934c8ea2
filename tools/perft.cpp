/*
 * Counts perft move paths by generating pseudo-legal moves (evasions when in check), making each
 * one, dropping it if the mover's king is attacked, and unmaking it. countMoves totals the leaves,
 * collectStats also classifies each leaf move, and legalMoves keeps the surviving moves of one
 * node; all of them restore the position before returning. loadPerftSuite separately fills
 * ChessPerftCase records from a suite file.
 */
#include "tools/perft.h"

#include <fstream>
#include <sstream>

namespace Velmar {

namespace {

// Moves of the node: evasions in check, every pseudo-legal move otherwise.
inline void generateNodeMoves(const ChessPosition& position, ChessMoveList& list) {
    if (position.isInCheck())
        position.generateEvasions(list);
    else
        position.generateAll(list);
}

// Has the side that just moved left its king attacked.
inline bool moverInCheck(const ChessPosition& position) {
    // This is called right after makeMove, when sideToMove is already the opponent, so the king of
    // the side that moved (sideToMove ^ 1) is tested for attack by the side now to move.
    return position.isSquareAttacked(position.kingSquare[position.sideToMove ^ 1], position.sideToMove);
}

uint64_t countMoves(ChessPosition& position, int depth) {
    ChessMoveList list;
    generateNodeMoves(position, list);
    uint64_t total = 0;
    // One undo record serves every move of the loop because each makeMove/unmakeMove pair is
    // completed before the next move is made.
    ChessUndoInfo undo;
    // At depth 1 each legal child is counted as one path without recursing further.
    if (depth == 1) {
        for (int i = 0; i < list.end; ++i) {
            const ChessMove move = list.moves[i].move;
            position.makeMove(move, undo);
            total += !moverInCheck(position);
            position.unmakeMove(move, undo);
        }
        return total;
    }
    for (int i = 0; i < list.end; ++i) {
        const ChessMove move = list.moves[i].move;
        position.makeMove(move, undo);
        if (!moverInCheck(position)) total += countMoves(position, depth - 1);
        position.unmakeMove(move, undo);
    }
    return total;
}

bool hasLegalEvasion(ChessPosition& position) {
    ChessMoveList list;
    position.generateEvasions(list);
    ChessUndoInfo undo;
    for (int i = 0; i < list.end; ++i) {
        const ChessMove move = list.moves[i].move;
        position.makeMove(move, undo);
        const bool legal = !moverInCheck(position);
        position.unmakeMove(move, undo);
        if (legal) return true;
    }
    return false;
}

void collectStats(ChessPosition& position, int depth, ChessPerftStats& stats) {
    ChessMoveList list;
    generateNodeMoves(position, list);
    ChessUndoInfo undo;
    for (int i = 0; i < list.end; ++i) {
        const ChessMove move = list.moves[i].move;
        position.makeMove(move, undo);
        if (!moverInCheck(position)) {
            if (depth == 1) {
                ++stats.nodeCount;
                if (moveCaptured(move)) ++stats.captureCount;
                if (moveIsEnPassant(move)) ++stats.enPassantCount;
                if (movePromotion(move)) ++stats.promotionCount;
                if (moveIsCastle(move)) ++stats.castleCount;
                if (position.isInCheck()) {
                    ++stats.checkCount;
                    // A leaf that gives check is mate only when no evasion survives the king test;
                    // hasLegalEvasion stops at the first legal one.
                    if (!hasLegalEvasion(position)) ++stats.mateCount;
                }
            } else {
                collectStats(position, depth - 1, stats);
            }
        }
        position.unmakeMove(move, undo);
    }
}

}  // namespace

uint64_t perftCount(ChessPosition& position, int depth) {
    return depth < 1 ? 0 : countMoves(position, depth);
}

void perftStats(ChessPosition& position, int depth, ChessPerftStats& stats) {
    if (depth >= 1) collectStats(position, depth, stats);
}

int legalMoves(ChessPosition& position, ChessMoveList& legal) {
    ChessMoveList list;
    generateNodeMoves(position, list);
    legal.clear();
    ChessUndoInfo undo;
    for (int i = 0; i < list.end; ++i) {
        const ChessMove move = list.moves[i].move;
        position.makeMove(move, undo);
        if (!moverInCheck(position)) legal.add(move);
        position.unmakeMove(move, undo);
    }
    return legal.end;
}

bool loadPerftSuite(const std::string& path, std::vector<ChessPerftCase>& cases) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Strips the carriage return of Windows line endings so keywords and numbers parse the
        // same way.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line.substr(first));
        std::string keyword;
        words >> keyword;
        std::string rest;
        // rest is the remainder after the keyword with leading blanks removed, so "perft 3 8902"
        // gives keyword "perft" and rest "3 8902".
        std::getline(words >> std::ws, rest);
        if (keyword == "id") {
            cases.push_back(ChessPerftCase{rest, std::string(), {}});
        } else if (keyword == "epd") {
            // An epd line before any id line opens an unnamed case instead of failing.
            if (cases.empty()) cases.push_back(ChessPerftCase{});
            cases.back().fen = rest;
        } else if (keyword == "perft") {
            std::istringstream numbers(rest);
            int depth = 0;
            uint64_t nodes = 0;
            // A perft line with no open case, unparsable numbers or a depth below 1 ends the read
            // with false; the cases read earlier stay in the vector.
            if (cases.empty() || !(numbers >> depth >> nodes) || depth < 1) return false;
            cases.back().counts.emplace_back(depth, nodes);
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace Velmar
