/*
 * Builds the UCI text: score words, info and bestmove lines, the option list announced at start,
 * and the search limits read from "go" arguments. Each function works only on its arguments, the
 * module's settings or the given limits.
 */
#include "protocol/ucitext.h"

#include <algorithm>

#include "protocol/module.h"
#include "protocol/texts.h"
#include "base/textutil.h"
#include "search/engine.h"

namespace Velmar {

// A score beyond TablebaseWinScore is shown in moves to mate: MateScore - score of 1 ply gives
// 1/2+1 = "mate 1", and 3 plies give "mate 2"; score = -(MateScore - 2) gives -(2/2) = "mate -1".
std::string uciScoreText(int score) {
    if (score > TablebaseWinScore) return ScoreTypeNames[1] + " " + std::to_string((MateScore - score) / 2 + 1);
    if (score < -TablebaseWinScore) return ScoreTypeNames[1] + " " + std::to_string(-((score + MateScore) / 2));
    return ScoreTypeNames[0] + " " + std::to_string(score);
}

std::string uciInfoLine(int multiPVIndex, int depth, int score, const std::string& pvText, uint64_t nodes,
                        uint64_t timeMs, int selDepth, int bound, uint64_t tbHits) {
    std::string line = "info";
    // A multiPV index of 0 leaves the multipv field out.
    if (multiPVIndex != 0) line += " multipv " + std::to_string(multiPVIndex);
    line += " depth " + std::to_string(depth) + " seldepth " + std::to_string(selDepth);
    line += " score " + uciScoreText(score) + " ";
    // The bound words end with a blank, and a bound outside 0..2 adds nothing: "score cp 20
    // lowerbound time ...".
    if (bound >= 0 && bound < 3) line += BoundNames[bound];
    line += "time " + std::to_string(timeMs) + " nodes " + std::to_string(nodes);
    // The +1 keeps 0 ms from dividing by zero: 50000 nodes at 99 ms give 50000*1000/100 = 500000
    // nps.
    line += " nps " + std::to_string(nodes * 1000 / (timeMs + 1));
    line += " tbhits " + std::to_string(tbHits);
    line += " pv " + pvText;
    return line;
}

std::string uciBestMoveLine(const std::string& bestMoveText, const std::string& ponderMoveText) {
    // "0000" is the UCI null move, sent when no best move exists.
    std::string line = "bestmove " + (bestMoveText.empty() ? std::string("0000") : bestMoveText);
    if (!ponderMoveText.empty()) line += " ponder " + ponderMoveText;
    return line;
}

namespace {

std::string checkText(bool on) { return on ? "true" : "false"; }

// A spin option line; the default shown is kept inside the option's range
// even when the configuration holds a value outside it.
std::string spinLine(const std::string& name, int value, int low, int high) {
    return "option name " + name + " type spin default " + std::to_string(std::clamp(value, low, high)) + " min " +
           std::to_string(low) + " max " + std::to_string(high);
}

std::string checkLine(const std::string& name, bool value) {
    return "option name " + name + " type check default " + checkText(value);
}

std::string stringLine(const std::string& name, const std::string& value) {
    return "option name " + name + " type string default " + value;
}

}  // namespace

// Ponder, UCI_Chess960 and MultiPV get fixed defaults rather than the module's values;
// Syzygy50MoveRule shows true only for exactly 1, and LimitStrengthMode shows speed only for 0.
std::vector<std::string> uciOptionLines(const ChessModule& module) {
    std::vector<std::string> lines;
    lines.push_back(spinLine("Hash", module.hashSize, 1, 65536));
    lines.push_back(checkLine("Ponder", false));
    lines.push_back(checkLine("OwnBook", module.useBook));
    lines.push_back(stringLine("Book", module.bookPath));
    lines.push_back("option name Clear Hash type button");
    lines.push_back(checkLine("UsePersonality", module.usePersonality));
    lines.push_back(stringLine("PersonalityFile", module.personalityPath));
    lines.push_back(checkLine("UCI_Chess960", false));
    lines.push_back(spinLine("MultiPV", 1, 1, 32));
    lines.push_back(checkLine("NullMovePruning", module.useNullMovePruning));
    lines.push_back(checkLine("LateMoveReduction", module.useLmr));
    lines.push_back(spinLine("Threads", module.maxThreads, 1, 256));
    lines.push_back("option name SMPMode type combo default " + module.smpMode + " var ybwc var lazy");
    lines.push_back(checkLine("UCI_LimitStrength", module.useStrength));
    lines.push_back(spinLine("UCI_Elo", module.strengthElo, MinStrengthElo, MaxStrengthElo));
    lines.push_back(std::string("option name LimitStrengthMode type combo default ") +
                    (module.uciLimitMode == 0 ? "speed" : "nodes") + " var speed var nodes");
    lines.push_back(spinLine("DrawScore", module.drawScore, -100, 100));
    lines.push_back(stringLine("SyzygyPath", module.syzygyPath));
    lines.push_back(spinLine("SyzygyProbeDepth", module.syzygyProbeDepth, 1, 100));
    lines.push_back(checkLine("Syzygy50MoveRule", module.syzygy50MoveRule == 1));
    lines.push_back(spinLine("SyzygyProbeLimit", module.syzygyProbeLimit, 0, 7));
    return lines;
}

bool readGoCommand(std::istream& words, ChessSearchLimits& limits) {
    bool ponder = false;
    // Only movesToGo and the increments are reset; time left, move time, depth, nodes and mode
    // keep earlier values unless this command sets them.
    limits.movesToGo = 0;
    limits.increment[Black] = limits.increment[White] = 0;
    std::string word, value;
    // A keyword that needs a value does nothing when the line ends first.
    auto readValue = [&](int& number) {
        if (!nextWord(words, value)) return false;
        number = stringToInt(value);
        return true;
    };
    // The last keyword decides the mode: "depth 10 wtime 1000" searches on the clock. Unknown
    // words such as "searchmoves" are skipped one by one.
    while (nextWord(words, word)) {
        int number = 0;
        if (word == "ponder") {
            ponder = true;
        } else if (word == "wtime") {
            if (readValue(number)) limits.timeLeft[White] = number, limits.mode = SearchModeClock;
        } else if (word == "btime") {
            if (readValue(number)) limits.timeLeft[Black] = number, limits.mode = SearchModeClock;
        } else if (word == "winc") {
            if (readValue(number)) limits.increment[White] = number;
        } else if (word == "binc") {
            if (readValue(number)) limits.increment[Black] = number;
        } else if (word == "movetime") {
            // A negative movetime becomes 0, depth is kept to 1..127, and a negative node count
            // becomes 0.
            if (readValue(number)) limits.moveTime = std::max(number, 0), limits.mode = SearchModeMoveTime;
        } else if (word == "movestogo") {
            if (readValue(number)) limits.movesToGo = number, limits.mode = SearchModeClock;
        } else if (word == "infinite") {
            limits.mode = SearchModeInfinite;
        } else if (word == "depth") {
            if (readValue(number)) limits.depth = std::clamp(number, 1, 127), limits.mode = SearchModeDepth;
        } else if (word == "nodes") {
            if (readValue(number)) limits.nodes = uint64_t(std::max(number, 0)), limits.mode = SearchModeNodes;
        }
    }
    return ponder;
}

}  // namespace Velmar
