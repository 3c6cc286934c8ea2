// Strength limiting wired into the engine: the rating becomes a node-rate
// ceiling or a node budget, and thread 0 throttles itself at its nodes.
#include <chrono>
#include <thread>

#include "base/logger.h"
#include "search/engine.h"

namespace Velmar {

void ChessEngine::setStrength(int rating) {
    // The search reads both limits at every node.
    stopAllSearches();
    const ChessStrengthSetting setting = computeStrength(rating, strengthMode);
    elo = setting.elo;
    targetNps = setting.targetNps;
    strengthNodeLimit = setting.strengthNodeLimit;
    ChessLogMessage(LogInfo) << strengthLogText(setting);
}

void ChessEngine::throttleSpeed() {
    if (threadPool.stop.load() || threadPool.threads.empty()) return;
    const ChessThrottleAction action =
        throttleDecision(elapsedMs(), threadPool.totalNodes(), targetNps, timeBudget.load(std::memory_order_relaxed));
    if (!action.overRate) return;
    if (action.sleep) {
        // Slept in slices so that a stop is served at once rather than after
        // the whole pause.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ThrottleSleepMs);
        while (!threadPool.stop.load()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= end) break;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now,
                                                                                      std::chrono::milliseconds(1)));
        }
    }
    checkCounter.store(checkInterval.load(), std::memory_order_relaxed);
}

}  // namespace Velmar
