/*
 * Drives the engine through CECP (xboard) commands and reports its searches back. processCommand
 * reads one command line and dispatches it. Most handlers first halt any running search, then
 * change the position, limits or mode under stateMutex, and finally restart an analysis or a
 * reply. The search end arrives on search thread 0 through sendBestMove. That method plays the
 * move, sends it, and may play the expected reply and start a ponder search. analyzing,
 * modeBeforeAnalysis, goPonder, pendingMove, dropResult and ponderSearchesEnded are shared between
 * the two threads, and each is touched under stateMutex except where a handler reads module state
 * directly.
 */
#include "protocol/cecp.h"

#include <algorithm>
#include <chrono>

#include "protocol/cecpmoves.h"
#include "protocol/cecptext.h"
#include "protocol/module.h"
#include "base/textutil.h"
#include "search/engine.h"

namespace Velmar {

// Every method that runs on the main thread takes stateMutex only for short
// spells and never while it waits for a search: search thread 0 holds it for
// the whole search-finished event.

void ChessProtocolCECP::start() {
    // Until "level" arrives, a session of 30 moves is assumed.
    module->movesToGo = 30;
    module->movesPerSession = 30;
    userMoveCount = 0;
    forceMode = false;
    firstGoDone = false;
    module->applyConfiguration();
}

void ChessProtocolCECP::prepareShutdown() {
    std::lock_guard<std::mutex> lock(stateMutex);
    module->ponderEnabled = false;
}

// It returns false only for "quit". Move and castling words are tested first, so a move is never
// taken for a command, and any unknown word goes to the debug handler.
bool ChessProtocolCECP::processCommand(std::istream& words) {
    std::string command, argument;
    nextWord(words, command);
    if (isCecpMoveWord(command) || isCecpCastlingWord(command)) {
        opponentMove(command);
        return true;
    }
    if (command == "quit") return false;

    if (command == "time" || command == "otim") {
        if (!nextWord(words, argument)) return true;
        std::lock_guard<std::mutex> lock(stateMutex);
        // The clocks are only stored and flagged here. applyClocks hands them to the engine at the
        // next search start, against whichever side is to move then.
        if (command == "time") ownTimeMs = cecpClockMs(argument), ownTimeGiven = true;
        else opponentTimeMs = cecpClockMs(argument), opponentTimeGiven = true;
    } else if (command == "go") {
        go();
    } else if (command == "undo") {
        // haltSearch runs before the lock is taken, because it waits for the search end, which
        // holds stateMutex. Taking the lock first would deadlock.
        haltSearch(false);
        std::lock_guard<std::mutex> lock(stateMutex);
        engine->takeBack();
        resumeAnalysis();
    } else if (command == "force") {
        haltSearch(false);
        std::lock_guard<std::mutex> lock(stateMutex);
        forceMode = true;
        resumeAnalysis();
    } else if (command == "result") {
        // The game is over: no search goes on, an analysis neither.
        haltSearch(false);
        std::lock_guard<std::mutex> lock(stateMutex);
        if (analyzing) {
            analyzing = false;
            // The mode saved when the analysis began is restored.
            engine->limits.mode = modeBeforeAnalysis;
        }
    } else if (command == "analyze") {
        haltSearch(false);
        std::lock_guard<std::mutex> lock(stateMutex);
        startAnalysis();
    } else if (command == "exit") {
        bool leaving;
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            // analyzing is read under the lock before the halt, because it decides whether the
            // halted search may still send its result.
            leaving = analyzing;
        }
        // The end of an analysis sends nothing; outside one, "exit" stops
        // the search like "?".
        haltSearch(!leaving);
        std::lock_guard<std::mutex> lock(stateMutex);
        if (analyzing) {
            analyzing = false;
            engine->limits.mode = modeBeforeAnalysis;
        }
    } else if (command == "setboard") {
        const std::string fen = restOfLine(words);
        if (fen.empty()) return true;
        haltSearch(false);
        std::lock_guard<std::mutex> lock(stateMutex);
        engine->setPosition(fen);
        resumeAnalysis();
    } else if (command == "?") {
        bool ownSearch;
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            // "?" stops only the engine's own search. A ponder search or an analysis keeps
            // running, and since dropResult stays false, the stopped search still sends its move.
            ownSearch = !module->goPonder && !analyzing;
        }
        if (ownSearch && module->searchRunning()) engine->stopSearch();
    } else if (command == "new") {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            // Pondering is switched off before the halt. The end of a ponder search then neither
            // plays a pending move nor starts a reply, and the end of an own search starts no new
            // ponder search.
            module->ponderEnabled = false;
            module->ponderMove = NoMove;
        }
        haltSearch(false);
        std::lock_guard<std::mutex> lock(stateMutex);
        engine->newGame();
        fischerandom = false;
        module->movesToGo = module->movesPerSession = 30;
        userMoveCount = 0;
        firstGoDone = false;
        engine->limits.movesToGo = 30;
        forceMode = false;
        if (analyzing) modeBeforeAnalysis = engine->limits.mode;
        resumeAnalysis();
    } else if (command == "variant") {
        // Sent after "new" for a game that is not normal chess.
        fischerandom = nextWord(words, argument) && argument == "fischerandom";
    } else if (command == "easy") {
        {
            std::lock_guard<std::mutex> lock(stateMutex);
            module->ponderEnabled = false;
            module->ponderMove = NoMove;
        }
        // A ponder search ends without output, the engine's own search with
        // its move and no hint.
        haltSearch(true);
        std::lock_guard<std::mutex> lock(stateMutex);
        resumeAnalysis();
    } else if (command == "hard") {
        std::lock_guard<std::mutex> lock(stateMutex);
        module->ponderEnabled = true;
    } else if (command == "post") {
        post = true;
    } else if (command == "nopost") {
        post = false;
    } else if (command == "protover") {
        // Feature lines go out only when protover carries an integer version.
        if (nextWord(words, argument) && isInteger(argument))
            for (const std::string& line : cecpFeatureLines()) module->send(line);
    } else if (command == "ping") {
        if (nextWord(words, argument)) module->send("pong " + argument);
    } else if (command == "st" || command == "sd") {
        if (!nextWord(words, argument)) return true;
        haltSearch(false);
        std::lock_guard<std::mutex> lock(stateMutex);
        // For "st", seconds become milliseconds, with a negative value giving 0. For "sd", the
        // depth is clamped, so "sd 200" gives 127 and "sd 0" gives 1.
        const int64_t value = stringToInt(argument);
        int mode;
        if (command == "st") {
            mode = SearchModeMoveTime;
            engine->limits.moveTime = std::max<int64_t>(value * 1000, 0);
        } else {
            mode = SearchModeDepth;
            engine->limits.depth = int(std::clamp<int64_t>(value, 1, 127));
        }
        // During an analysis the new mode is only stored and applied when the analysis ends. The
        // analysis itself stays infinite.
        if (analyzing) modeBeforeAnalysis = mode;
        else engine->limits.mode = mode;
        resumeAnalysis();
    } else if (command == "level") {
        level(words);
    } else if (command == "option") {
        std::string first, second;
        // "option Clear Hash" is the only option handled. The hash is cleared after the halt and
        // outside the lock, and any other option is ignored.
        if (nextWord(words, first) && nextWord(words, second) && first == "Clear" && second == "Hash") {
            haltSearch(true);
            engine->clearHash();
            std::lock_guard<std::mutex> lock(stateMutex);
            resumeAnalysis();
        }
    } else {
        module->processDebugCommand(command, words);
    }
    return true;
}

void ChessProtocolCECP::haltSearch(bool keepResult) {
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // While dropResult is true, sendBestMove sends nothing for the search being stopped. It is
        // reset afterwards so that later searches report again.
        dropResult = !keepResult;
    }
    module->stopAllSearches();
    std::lock_guard<std::mutex> lock(stateMutex);
    dropResult = false;
}

void ChessProtocolCECP::startAnalysis() {
    // The mode is saved only on the first entry, so restarting after undo or setboard does not
    // overwrite it with SearchModeInfinite.
    if (!analyzing) {
        modeBeforeAnalysis = engine->limits.mode;
        analyzing = true;
    }
    engine->limits.mode = SearchModeInfinite;
    engine->startSearch(false);
}

void ChessProtocolCECP::resumeAnalysis() {
    if (analyzing) startAnalysis();
}

void ChessProtocolCECP::applyClocks() {
    const int us = engine->position.sideToMove;
    if (ownTimeGiven) engine->limits.timeLeft[us] = ownTimeMs;
    if (opponentTimeGiven) engine->limits.timeLeft[us ^ 1] = opponentTimeMs;
    // Each "time" or "otim" value serves one search start and is then forgotten, until the GUI
    // sends the clock again.
    ownTimeGiven = opponentTimeGiven = false;
}

void ChessProtocolCECP::startReply() {
    // No reply is started in force mode or when the side to move has no legal move.
    if (forceMode || engine->position.countLegalMoves() == 0) return;
    engine->limits.movesToGo = module->movesToGo;
    applyClocks();
    engine->startSearch(false);
}

void ChessProtocolCECP::opponentMove(const std::string& word) {
    std::unique_lock<std::mutex> lock(stateMutex);
    ++userMoveCount;
    if (module->ponderEnabled && module->goPonder && module->ponderMove != NoMove) {
        // On a ponder hit the running search simply continues as the real one.
        if (cecpPonderHit(positionBeforePonder, word, module->ponderMove)) {
            // goPonder first: the search may end as soon as pondering is off.
            module->goPonder = false;
            engine->ponderHit();
            return;
        }
        // Ponder miss: the end of the ponder search takes the expected move
        // back, plays this one and starts the reply.  The stop is raised only
        // under the lock and only until that end has been seen, so it reaches
        // the ponder search and never the reply search its end starts.
        pendingMove = word;
        const uint64_t ended = ponderSearchesEnded;
        // Each pass sets the stop flag and forces an immediate stop check, then waits up to 20 ms.
        // wait_for releases the lock, so sendBestMove can take it, bump ponderSearchesEnded and
        // end the loop.
        while (ponderSearchesEnded == ended) {
            engine->threadPool.stop.store(true);
            engine->checkCounter.store(engine->checkInterval.load());
            ponderEnded.wait_for(lock, std::chrono::milliseconds(20));
        }
        return;
    }
    lock.unlock();
    // An analysis, or a search the GUI did not wait for.
    haltSearch(false);
    lock.lock();
    // An illegal move starts no search.
    if (!playOpponentMove(word)) return;
    if (analyzing) {
        startAnalysis();
        return;
    }
    startReply();
}

bool ChessProtocolCECP::playOpponentMove(const std::string& word) {
    const ChessMove kingMove = cecpKingMove(engine->position, word);
    // A king move recognised by cecpKingMove is played as that move. A castling word it does not
    // recognise is reported as illegal instead of going to playMoves.
    if (kingMove != NoMove) return engine->playMove(kingMove);
    if (isCecpCastlingWord(word)) {
        engine->reportIllegalMove(word);
        return false;
    }
    return engine->playMoves(word);
}

void ChessProtocolCECP::go() {
    haltSearch(false);
    std::lock_guard<std::mutex> lock(stateMutex);
    if (analyzing) {
        analyzing = false;
        engine->limits.mode = modeBeforeAnalysis;
    }
    if (!firstGoDone) {
        // The moves-to-go count is adjusted once per game, at the first "go", from the number of
        // moves the user has already made.
        firstGoDone = true;
        module->movesToGo = cecpMovesToGoAtFirstGo(module->movesToGo, module->movesPerSession, userMoveCount);
    }
    engine->limits.movesToGo = module->movesToGo;
    forceMode = false;
    applyClocks();
    engine->startSearch(false);
}

void ChessProtocolCECP::level(std::istream& words) {
    std::string mps, base, increment;
    if (!nextWord(words, mps)) return;
    nextWord(words, base);
    nextWord(words, increment);
    haltSearch(false);
    std::lock_guard<std::mutex> lock(stateMutex);
    // A negative session length becomes 0. With 0, sendBestMove leaves movesToGo unchanged after
    // each move.
    const int movesPerSession = std::max(stringToInt(mps), 0);
    module->movesToGo = module->movesPerSession = movesPerSession;
    // The base time is given to the side to move only; the other side keeps its clock.
    engine->limits.timeLeft[engine->position.sideToMove] = cecpBaseTimeMs(base);
    engine->limits.movesToGo = movesPerSession;
    engine->limits.increment[Black] = engine->limits.increment[White] = cecpIncrementMs(increment);
    if (analyzing) modeBeforeAnalysis = SearchModeClock;
    else engine->limits.mode = SearchModeClock;
    resumeAnalysis();
}

void ChessProtocolCECP::sendBestMove(ChessMove bestMove, ChessMove ponderMove, int, int, uint64_t, uint64_t) {
    std::unique_lock<std::mutex> lock(stateMutex);
    if (module->goPonder) {
        // The ponder search ended: stopped by a command, or at once because
        // the expected move left no legal reply.
        engine->takeBack();
        module->goPonder = false;
        std::string move;
        // The swap empties pendingMove, so a later end cannot replay the missed move. The counter
        // bump and notify release the waiting opponentMove.
        move.swap(pendingMove);
        ++ponderSearchesEnded;
        ponderEnded.notify_all();
        // The missed move is played and answered only if pondering is still enabled and the search
        // was not dropped by haltSearch.
        if (module->ponderEnabled && !dropResult && !move.empty() && playOpponentMove(move)) startReply();
        return;
    }
    // A dropped search, the end of an analysis and a position without a
    // legal move send nothing.
    if (dropResult || analyzing || bestMove == NoMove) {
        module->ponderMove = NoMove;
        return;
    }
    // In infinite mode the best move is reported but not played on the engine's board.
    if (engine->limits.mode != SearchModeInfinite) engine->playMove(bestMove);
    module->ponderMove = ponderMove;
    if (module->movesPerSession != 0)
        module->movesToGo = module->movesToGo <= 1 ? module->movesPerSession : module->movesToGo - 1;

    // Everything about the ponder search is in place before "move" goes out,
    // so an opponent move that follows at once finds it.
    std::string hint;
    if (module->ponderEnabled) {
        module->goPonder = false;
        if (ponderMove != NoMove) {
            hint = "Hint: " + cecpMoveText(ponderMove, engine->position.chess960 != 0, fischerandom);
            // The position after the own move is saved, so opponentMove can test whether the
            // opponent's move matches the expected one.
            positionBeforePonder = engine->position;
            if (engine->playMove(ponderMove)) {
                module->goPonder = true;
                engine->limits.movesToGo = module->movesToGo;
                applyClocks();
                // The ponder search gets the same moves-to-go and clocks as a reply would, so it
                // can carry on as the real search after a ponder hit.
                engine->startSearch(true);
            }
        }
    }
    module->send("move " + cecpMoveText(bestMove, engine->position.chess960 != 0, fischerandom));
    if (!hint.empty()) module->send(hint);
}

void ChessProtocolCECP::sendSearchInfo(int, int depth, int score, const ChessMove* pv, int pvLength, uint64_t nodes,
                                       uint64_t timeMs, int, int, uint64_t) {
    // Thinking lines are sent only after "post".
    if (post)
        module->send(cecpThinkingLine(depth, score, timeMs, nodes,
                                      cecpMoveListText(pv, pvLength, engine->position.chess960 != 0, fischerandom)));
}

void ChessProtocolCECP::sendMessage(const std::string& text) { module->send(text); }

}  // namespace Velmar
