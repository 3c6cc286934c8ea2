// The texts and numbers of the CECP (xboard) protocol as plain functions:
// move words, clock values, "level", thinking lines and the feature list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

namespace Velmar {

// A word of 4 or 5 characters starting with file, rank, file, rank: an
// opponent move (the fifth character, a promotion letter, is read by the game).
bool isCecpMoveWord(const std::string& word);

// A clock value of "time" or "otim" (centiseconds) in milliseconds, kept
// within 0 .. the largest clock the engine holds.
int cecpClockMs(const std::string& centiseconds);

// The time control of "level MPS BASE INC".
struct ChessLevel {
    int movesPerSession = 0;  // 0: the whole game
    int baseMs = 0;
    int incrementMs = 0;
};

// BASE as minutes or minutes:seconds, in milliseconds (64-bit arithmetic,
// kept within 0 .. INT32_MAX); a missing or unreadable part counts as 0.
int cecpBaseTimeMs(const std::string& base);

// INC in seconds, possibly with a fraction ("0.5"), in whole milliseconds;
// anything but sign, digits and one point (at least one digit) gives 0.
int cecpIncrementMs(const std::string& increment);

// One thinking line: depth, score, centiseconds, nodes and the moves.
std::string cecpThinkingLine(int depth, int score, uint64_t timeMs, uint64_t nodes, const std::string& pvText);

// The answer to "protover": twelve feature lines, "feature done=1" last.
std::vector<std::string> cecpFeatureLines();

// Moves left to the time control after the first "go" of a game that began
// with `movesToGo` and has seen `moveWords` move words; brought back into
// 1 .. movesPerSession when the game has passed time controls already.
int cecpMovesToGoAtFirstGo(int movesToGo, int movesPerSession, int moveWords);

}  // namespace Velmar
