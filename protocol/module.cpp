#include "protocol/module.h"

#include <cstdio>

#include "base/logger.h"
#include "base/outputlock.h"
#include "tablebases/tablebases.h"
#include "protocol/texts.h"

namespace Velmar {

namespace {

// One line and its newline on standard output, flushed; false once the
// reader has gone (SIGPIPE is ignored, so the write fails instead).
bool writeStandardOutput(const std::string& line) {
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) return false;
    if (std::fputc('\n', stdout) == EOF) return false;
    return std::fflush(stdout) == 0;
}

}  // namespace

ChessModule::ChessModule() = default;

ChessModule::~ChessModule() { delete protocol; }

void ChessModule::send(const std::string& line) {
    {
        // The process-wide lock: the tablebase loader writes its lines under it too.
        std::lock_guard<std::mutex> lock(outputLock());
        // After a failed write nothing more is tried: the reader is gone.
        if (!outputLost.load()) {
            const bool delivered = output ? output->writeLine(line) : writeStandardOutput(line);
            if (!delivered) outputLost.store(true);
        }
    }
    ChessLogMessage(guiLogLevel) << ">> " << line;
}

bool ChessModule::openBook() {
    if (!engine.openBook(bookPath)) useBook = false;
    return engine.bookLoaded;
}

void ChessModule::applyPersonality() {
    engine.evalParams.loadPersonality(usePersonality ? personalityPath : std::string());
}

void ChessModule::applyConfiguration() {
    engine.init(hashSize);
    if (usePersonality) engine.evalParams.loadPersonality(personalityPath);
    // Without the book option the engine must not consult a book at all.
    if (useBook) openBook();
    else engine.closeBook();
    engine.strengthMode = uciLimitMode;
    engine.setStrength(useStrength ? strengthElo : MaxStrengthElo);
    engine.threadPool.setThreads(maxThreads, engine);
    engine.syzygyProbeDepth = syzygyProbeDepth;
    engine.syzygyProbeLimit = syzygyProbeLimit;
    engine.minSplitDepth = engineSplitDepth(minSplitDepth);
    engine.evalParams.drawScore = drawScore;
    engine.syzygy50MoveRule = syzygy50MoveRule != 0;
    engine.nullMovePruning = useNullMovePruning;
    engine.lateMoveReduction = useLmr;
    initTablebases(syzygyPath);
    engine.newGame();
}

bool ChessModule::searchRunning() const { return engine.isThinking(); }

void ChessModule::stopAllSearches() { engine.stopAllSearches(); }

void ChessModule::onSearchFinished(ChessEngine*, ChessMove bestMove, ChessMove ponderMove, int depth, int selDepth,
                                   uint64_t nodes, uint64_t timeMs) {
    protocol->sendBestMove(bestMove, ponderMove, depth, selDepth, nodes, timeMs);
}

void ChessModule::onSearchInfo(ChessEngine*, int multiPVIndex, int depth, int score, const ChessMove* pv,
                               int pvLength, uint64_t nodes, uint64_t timeMs, int selDepth, int bound,
                               uint64_t tbHits) {
    protocol->sendSearchInfo(multiPVIndex, depth, score, pv, pvLength, nodes, timeMs, selDepth, bound, tbHits);
}

void ChessModule::onHashFull(ChessEngine*, uint64_t permille) { protocol->sendHashFull(permille); }

void ChessModule::onSearchDepth(ChessEngine*, int depth) { protocol->sendSearchDepth(depth); }

void ChessModule::onCurrentMove(ChessEngine*, ChessMove move, int moveNumber) {
    protocol->sendCurrentMove(move, moveNumber);
}

void ChessModule::onMessage(ChessEngine*, const std::string& text) { protocol->sendMessage(text); }

}  // namespace Velmar
