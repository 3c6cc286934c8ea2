// ChessModule: the one object between the engine and the outside world.  It
// holds the engine, owns the protocol, keeps the settings of velmar.ini and
// of the protocols, forwards the engine's events and writes every protocol
// line.
#pragma once

#include <atomic>
#include <cstdint>
#include <istream>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "search/engine.h"
#include "search/listener.h"

namespace Velmar {

// Where protocol lines go; standard output unless a test catches them.
class ChessLineOutput {
public:
    virtual ~ChessLineOutput() = default;
    // False when the line could not be delivered (the reader has gone).
    virtual bool writeLine(const std::string& line) = 0;
};

// Presets of the settings, used when velmar.ini is missing.
inline constexpr int DefaultHashSizeMB = 32;
inline constexpr int DefaultMaxThreads = 1;
inline constexpr int DefaultMinSplitDepth = 4;
inline constexpr int DefaultLogLevel = 7;
inline constexpr int DefaultSyzygyProbeLimit = 7;

// Bounds of the split depth in plies, before the engine doubles it.
inline constexpr int MinSplitDepthPlies = 1;
inline constexpr int MaxSplitDepthPlies = 128;

class ChessModule : public ChessEngineListener {
public:
    ChessModule();
    ~ChessModule() override;
    ChessModule(const ChessModule&) = delete;
    ChessModule& operator=(const ChessModule&) = delete;

    // velmar.ini into the settings; false when the file cannot be opened
    // (the presets stay).
    bool loadConfig();
    // The same from any key/value file (tests, other names).
    bool loadConfig(const std::string& fileName);

    // One whole protocol line to standard output, then to the log.
    void send(const std::string& line);

    // Pushes the settings into the engine when a protocol starts.
    void applyConfiguration();

    // Opens the book at bookPath; false (useBook cleared) when it will not open.
    bool openBook();
    // The personality at personalityPath when usePersonality, else the
    // default evaluation.
    void applyPersonality();

    // Commands neither protocol knows (the debug commands); false when the
    // word is not one of them.
    bool processDebugCommand(const std::string& word, std::istream& rest);

    // The perft family, the benchmark and the probe printers (tools/); the
    // last three report false when they refuse their arguments.
    void perft(int depth);
    void perftDetailed(int depth);
    void divide(int depth);
    bool benchmark(const std::vector<std::string>& arguments);
    bool probeTablebases(const std::string& fen);
    bool probeBook(const std::string& fen);

    // True while search thread 0 has a search to run or is running one.
    bool searchRunning() const;
    // Stops searches until none runs (a search started from inside the
    // search-finished event is stopped in turn).
    void stopAllSearches();

    // Output closed: the program ends at the next chance.
    bool outputClosed() const { return outputLost.load(); }

    void onSearchFinished(ChessEngine* engine, ChessMove bestMove, ChessMove ponderMove, int depth, int selDepth,
                          uint64_t nodes, uint64_t timeMs) override;
    void onSearchInfo(ChessEngine* engine, int multiPVIndex, int depth, int score, const ChessMove* pv,
                      int pvLength, uint64_t nodes, uint64_t timeMs, int selDepth, int bound,
                      uint64_t tbHits) override;
    void onHashFull(ChessEngine* engine, uint64_t permille) override;
    void onSearchDepth(ChessEngine* engine, int depth) override;
    void onCurrentMove(ChessEngine* engine, ChessMove move, int moveNumber) override;
    void onMessage(ChessEngine* engine, const std::string& text) override;

    ChessEngine engine;
    ChessProtocol* protocol = nullptr;
    std::string smpMode;
    std::string bookPath;
    std::string personalityPath;
    std::string syzygyPath;
    int32_t hashSize = DefaultHashSizeMB;
    int32_t strengthElo = 3000;
    int32_t maxThreads = DefaultMaxThreads;
    int32_t minSplitDepth = DefaultMinSplitDepth;
    int32_t logLevel = DefaultLogLevel;
    int32_t drawScore = 0;
    int32_t syzygy50MoveRule = 1;
    int32_t syzygyProbeLimit = DefaultSyzygyProbeLimit;
    int32_t syzygyProbeDepth = 1;
    int32_t uciLimitMode = 0;
    bool useBook = false;
    bool useStrength = false;
    bool usePersonality = false;
    bool useNullMovePruning = true;
    bool useLmr = true;
    ChessMove ponderMove = NoMove;
    int32_t protocolType = ProtocolNone;
    int32_t guiLogLevel = 4;
    int32_t movesToGo = 0;
    int32_t movesPerSession = 0;
    bool quitRequested = false;
    bool ponderEnabled = false;
    bool goPonder = false;

    // Test hook: lines go here instead of standard output when set.
    ChessLineOutput* output = nullptr;

private:
    std::atomic<bool> outputLost{false};
};

// The split depth the engine gets: plies clamped to 1..128, in half plies.
inline int engineSplitDepth(int plies) {
    return 2 * (plies < MinSplitDepthPlies ? MinSplitDepthPlies
                                           : (plies > MaxSplitDepthPlies ? MaxSplitDepthPlies : plies));
}

}  // namespace Velmar
