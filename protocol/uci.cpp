/*
 * Implements UCI over the module and the engine. processCommand dispatches on the first word, and
 * commands that change the position, an option or the game first call finishSearch, which stops
 * every search and sends any held bestmove. The search-finished event calls sendBestMove, which
 * decides by goPonder and the engine's pondering and stop flags under stateMutex. ponderHit and
 * prepareShutdown take the same lock, and heldBestMove carries a ponder search's line until "stop"
 * or "ponderhit" releases it. Words UCI does not know go to the module's debug commands.
 */
#include "protocol/uci.h"

#include <algorithm>

#include "base/logger.h"
#include "protocol/module.h"
#include "tablebases/tablebases.h"
#include "protocol/texts.h"
#include "base/textutil.h"
#include "protocol/ucitext.h"
#include "search/engine.h"

namespace Velmar {

// The option lines are built from the module's settings before applyConfiguration pushes them into
// the engine, and "uciok" comes last, after the settings are in place.
void ChessProtocolUCI::start() {
    module->send("id name " + ProductName + " 3.2.1");
    module->send("id author " + AuthorName);
    for (const std::string& line : uciOptionLines(*module)) module->send(line);
    module->applyConfiguration();
    module->send("uciok");
}

// A line that starts with a blank gives an empty command, which falls through to the debug
// commands.
bool ChessProtocolUCI::processCommand(std::istream& words) {
    std::string command;
    nextWord(words, command);
    if (command == "go") {
        go(words);
    } else if (command == "position") {
        finishSearch();
        position(words);
    } else if (command == "isready") {
        // Answered at once, even while a search runs.
        module->send("readyok");
    } else if (command == "ponderhit") {
        ponderHit();
    } else if (command == "setoption") {
        finishSearch();
        setOption(words);
    } else if (command == "quit") {
        return false;
    } else if (command == "ucinewgame") {
        finishSearch();
        engine->newGame();
    } else if (command == "stop") {
        finishSearch();
    } else {
        // The result is ignored, so an unknown word gets no reply.
        module->processDebugCommand(command, words);
    }
    return true;
}

void ChessProtocolUCI::finishSearch() {
    module->stopAllSearches();
    sendHeldBestMove();
}

// The line is swapped out under the lock and sent after it is released; the swap empties
// heldBestMove, so a held line goes out once.
void ChessProtocolUCI::sendHeldBestMove() {
    std::string line;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        line.swap(heldBestMove);
    }
    if (!line.empty()) module->send(line);
}

// When no search runs, only the pondering flag is cleared, and sendHeldBestMove then sends the
// line of a ponder search that ended on its own.
void ChessProtocolUCI::ponderHit() {
    {
        // Under the lock that sendBestMove decides by: a ponder search that
        // ends now either sees the hit or leaves its line for us below.
        std::lock_guard<std::mutex> lock(stateMutex);
        if (module->searchRunning()) engine->ponderHit();
        else engine->pondering.store(false);
    }
    sendHeldBestMove();
}

void ChessProtocolUCI::go(std::istream& words) {
    // A search still running (an analysis or a ponder search the GUI did not
    // release) would make the start wait for good: end it first.
    finishSearch();
    // goPonder is set before the search starts because sendBestMove reads it to decide whether to
    // take back the pondered move.
    module->goPonder = readGoCommand(words, engine->limits);
    engine->startSearch(module->goPonder);
}

void ChessProtocolUCI::position(std::istream& words) {
    std::string kind;
    if (!nextWord(words, kind)) return;
    if (kind == "startpos") {
        engine->setStartPosition();
        std::string next;
        // After "startpos" only the word "moves" is accepted; any other word leaves the start
        // position with no moves played.
        if (nextWord(words, next) && next == "moves") engine->playMoves(restOfLine(words));
    } else if (kind == "fen") {
        const std::string rest = restOfLine(words);
        if (rest.empty()) return;
        std::string fen = rest, moves;
        // The first "moves" anywhere in the rest splits it: "X moves e2e4 e7e5" gives fen "X "
        // (trimmed below) and moves "e2e4 e7e5"; at + 5 skips the five letters.
        const size_t at = rest.find("moves");
        if (at != std::string::npos) {
            fen = rest.substr(0, at);
            const size_t first = rest.find_first_not_of(' ', at + 5);
            if (first != std::string::npos) moves = rest.substr(first);
        }
        // The moves are played only when the FEN was accepted.
        if (engine->setPosition(trim(fen)) && !moves.empty()) engine->playMoves(moves);
    }
}

bool ChessProtocolUCI::openBookOrReport() {
    // useBook is set before opening; when opening fails, the GUI gets an info string.
    module->useBook = true;
    if (module->openBook()) return true;
    module->send("info string book file not found");
    return false;
}

void ChessProtocolUCI::setOption(std::istream& words) {
    std::string word;
    if (!nextWord(words, word) || word != "name") return;
    // Name and value are their words joined by single blanks; an empty word
    // (two blanks in a row) stays, so such a name matches no option.
    std::string name, value;
    // Only the first "value" switches to the value, and later "value" words become part of it:
    // "name Hash value 128" gives name "Hash" and value "128".
    bool inValue = false, firstName = true, firstValue = true;
    while (nextWord(words, word)) {
        if (!inValue && word == "value") {
            inValue = true;
            continue;
        }
        bool& first = inValue ? firstValue : firstName;
        std::string& target = inValue ? value : name;
        if (!first) target += ' ';
        first = false;
        target += word;
    }
    // Clear Hash is a button without a value, so it is handled before an empty value ends the
    // command.
    if (name == "Clear Hash") {
        engine->clearHash();
        return;
    }
    if (value.empty()) return;
    // Parsed for every option; only the numeric options use it.
    const int number = stringToInt(value);

    if (name == "Hash") {
        engine->resizeHash(number);
    } else if (name == "Ponder") {
        module->ponderEnabled = value == "true";
    } else if (name == "OwnBook") {
        if (value == "true") {
            openBookOrReport();
        } else {
            module->useBook = false;
            engine->closeBook();
        }
    } else if (name == "Book") {
        module->bookPath = value;
        if (module->useBook) openBookOrReport();
    } else if (name == "UsePersonality") {
        module->usePersonality = value == "true";
        module->applyPersonality();
    } else if (name == "PersonalityFile") {
        module->personalityPath = value;
        module->applyPersonality();
    } else if (name == "UCI_Chess960") {
        engine->position.chess960 = value == "true" ? 1 : 0;
    } else if (name == "MultiPV") {
        // Kept to the 1..32 range of the option line: 0 becomes 1, and 50 becomes 32.
        engine->multiPV = std::clamp(number, 1, 32);
    } else if (name == "NullMovePruning") {
        // Anything but exactly "false" turns these on, while the check options above need exactly
        // "true".
        module->useNullMovePruning = engine->nullMovePruning = value != "false";
    } else if (name == "LateMoveReduction") {
        module->useLmr = engine->lateMoveReduction = value != "false";
    } else if (name == "Threads") {
        // An unchanged count skips rebuilding the pool, and maxThreads is updated only after
        // setThreads.
        if (number == module->maxThreads) return;
        engine->threadPool.setThreads(number, *engine);
        module->maxThreads = number;
        ChessLogMessage(LogInfo) << "Using " << number << " threads";
    } else if (name == "SMPMode") {
        if (value == module->smpMode) return;
        // An unknown mode is ignored without a reply; a valid change sets the pool up again at the
        // same thread count.
        if (value == "ybwc") engine->setSMPMode(SMPModeYBWC);
        else if (value == "lazy") engine->setSMPMode(SMPModeLazy);
        else return;
        module->smpMode = value;
        engine->threadPool.setThreads(module->maxThreads, *engine);
        ChessLogMessage(LogInfo) << "SMPMode = " << value;
    } else if (name == "UCI_LimitStrength") {
        module->useStrength = value == "true";
        // Turning the limit off gives the engine MaxStrengthElo; the stored strengthElo stays for
        // the next time it is turned on.
        engine->setStrength(module->useStrength ? module->strengthElo : MaxStrengthElo);
    } else if (name == "UCI_Elo") {
        // The Elo is always stored but applied only while limiting is on.
        if (module->useStrength) engine->setStrength(number);
        module->strengthElo = number;
    } else if (name == "LimitStrengthMode") {
        // Any value other than "speed" selects the nodes mode, and the strength is applied again
        // so the new mode takes effect at once.
        const int mode = value == "speed" ? StrengthModeSpeed : StrengthModeNodes;
        module->uciLimitMode = mode;
        engine->strengthMode = mode;
        if (module->useStrength) engine->setStrength(module->strengthElo);
    } else if (name == "SyzygyPath") {
        initTablebases(value);
    } else if (name == "SyzygyProbeDepth") {
        engine->syzygyProbeDepth = number;
    } else if (name == "Syzygy50MoveRule") {
        engine->syzygy50MoveRule = value == "true";
    } else if (name == "SyzygyProbeLimit") {
        engine->syzygyProbeLimit = number;
    } else if (name == "DrawScore") {
        engine->evalParams.drawScore = number;
    }
}

// Taken under stateMutex so the flag cannot change in the middle of sendBestMove's decision, which
// reads ponderEnabled under the same lock.
void ChessProtocolUCI::prepareShutdown() {
    std::lock_guard<std::mutex> lock(stateMutex);
    module->ponderEnabled = false;
}

void ChessProtocolUCI::sendBestMove(ChessMove bestMove, ChessMove ponderMove, int, int, uint64_t, uint64_t) {
    // NoMove gives an empty text, which uciBestMoveLine turns into "0000" for the best move and
    // drops for the ponder move.
    const auto text = [this](ChessMove move) { return move == NoMove ? std::string() : engine->formatMove(move); };
    std::unique_lock<std::mutex> lock(stateMutex);
    std::string line;
    if (module->goPonder) {
        // The GUI put the expected move on the board for pondering.  The
        // line is sent whatever the Ponder option says: the GUI waits for it.
        engine->takeBack();
        line = uciBestMoveLine(text(bestMove), text(ponderMove));
        // Ended before "stop" or "ponderhit" (no legal move): hold the line.
        if (engine->pondering.load() && !engine->threadPool.stop.load()) {
            heldBestMove = line;
            return;
        }
    } else {
        // The best move is played on the engine's board so later commands start after it; infinite
        // analysis leaves the board as it was.
        if (bestMove != NoMove && engine->limits.mode != SearchModeInfinite) engine->playMove(bestMove);
        // The ponder move is added only when the Ponder option is on.
        line = uciBestMoveLine(text(bestMove), module->ponderEnabled ? text(ponderMove) : std::string());
    }
    // The lock is released before writing so output does not hold up ponderHit or finishSearch on
    // the main thread.
    lock.unlock();
    module->send(line);
}

void ChessProtocolUCI::sendSearchInfo(int multiPVIndex, int depth, int score, const ChessMove* pv, int pvLength,
                                      uint64_t nodes, uint64_t timeMs, int selDepth, int bound, uint64_t tbHits) {
    // The principal variation is formatted by the engine, and the line is built in ucitext.
    module->send(uciInfoLine(multiPVIndex, depth, score, engine->formatMoveList(pv, pvLength), nodes, timeMs,
                             selDepth, bound, tbHits));
}

void ChessProtocolUCI::sendHashFull(uint64_t permille) { module->send("info hashfull " + std::to_string(permille)); }

void ChessProtocolUCI::sendSearchDepth(int depth) { module->send("info depth " + std::to_string(depth)); }

void ChessProtocolUCI::sendCurrentMove(ChessMove move, int moveNumber) {
    module->send("info currmove " + engine->formatMove(move) + " currmovenumber " + std::to_string(moveNumber));
}

void ChessProtocolUCI::sendMessage(const std::string& text) { module->send("info string " + text); }

}  // namespace Velmar
