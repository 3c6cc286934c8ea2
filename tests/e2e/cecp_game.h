// A game between two CECP (xboard) players run as child processes, with the
// harness as the GUI: it keeps the clocks, relays the moves and checks them.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>

#include "e2e/engine_process.h"
#include "e2e/game_referee.h"

namespace VelmarTest {

struct CecpGameResult {
    bool finished = false;   // the game ended by the rules or the ply limit
    std::string failure;     // what went wrong otherwise
    int plies = 0;
    int timeLosses = 0;      // moves that came after the mover's clock ran out
    std::string moves;
};

// Both players must have answered "protover" and received "new" and the
// time control; Black must be in force mode.  The clocks start at baseMs and
// gain incMs per move; "time" and "otim" are sent before every move.
inline CecpGameResult playCecpGame(ChildProcess& white, ChildProcess& black, int baseMs, int incMs, int maxPlies,
                                   int moveTimeoutMs = DefaultTimeoutMs) {
    CecpGameResult result;
    GameReferee referee;
    int64_t clock[2] = {baseMs, baseMs};  // Black first
    auto sendClocks = [&](ChildProcess& p, int own) {
        p.send("time " + std::to_string(std::max<int64_t>(clock[own], 0) / 10));
        p.send("otim " + std::to_string(std::max<int64_t>(clock[1 - own], 0) / 10));
    };
    sendClocks(white, 1);
    white.send("go");
    bool blackStarted = false;
    auto started = Clock::now();
    while (result.plies < maxPlies && !referee.over()) {
        const int side = referee.whiteToMove() ? 1 : 0;
        ChildProcess& mover = side ? white : black;
        ChildProcess& other = side ? black : white;
        auto line = mover.waitForPrefix("move ", nullptr, moveTimeoutMs);
        const auto now = Clock::now();
        clock[side] -= std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
        started = now;
        if (!line) {
            result.failure = "no move within the time out\n" + mover.transcript();
            break;
        }
        if (clock[side] < 0) ++result.timeLosses;
        clock[side] += incMs;
        const std::string move = line->substr(5);
        if (!referee.play(move)) {
            result.failure = "illegal move " + move + " after " + referee.moveList() + "\n" + mover.transcript();
            break;
        }
        ++result.plies;
        if (referee.over()) break;
        if (side == 1 && !blackStarted) {
            // Black learns the first move in force mode and is told to play.
            other.send(move);
            sendClocks(other, 0);
            other.send("go");
            blackStarted = true;
        } else {
            sendClocks(other, 1 - side);
            other.send(move);
        }
    }
    result.finished = result.failure.empty();
    result.moves = referee.moveList();
    return result;
}

}  // namespace VelmarTest
