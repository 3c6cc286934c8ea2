#include "search/searchthread.h"

#include <algorithm>
#include <cstring>

namespace Velmar {

ChessSearchThread::ChessSearchThread(int id_, int type_, ChessSearchThreadPool* pool_, ChessEngine* engine_)
    : type(type_), id(id_), pool(pool_), engine(engine_) {
    clearTables();
}

ChessSearchThread::~ChessSearchThread() = default;

bool ChessSearchThread::isAvailableTo(const ChessSearchThread*) const { return !searching.load(); }

void ChessSearchThread::clearTables() {
    std::memset(history, 0, sizeof history);
    std::memset(counterMoves, 0, sizeof counterMoves);
    std::memset(killers, 0, sizeof killers);
}

void ChessSearchThread::resetCounters() {
    nodes.store(0);
    selDepth.store(0);
    tbHits.store(0);
}

uint64_t ChessSearchThreadPool::totalNodes() const {
    uint64_t sum = 0;
    for (const auto& t : threads) sum += t->nodes.load(std::memory_order_relaxed);
    return sum;
}

uint64_t ChessSearchThreadPool::totalTbHits() const {
    uint64_t sum = 0;
    for (const auto& t : threads) sum += t->tbHits.load(std::memory_order_relaxed);
    return sum;
}

int ChessSearchThreadPool::maxSelDepth() const {
    int deepest = 0;
    for (const auto& t : threads) deepest = std::max(deepest, int(t->selDepth.load(std::memory_order_relaxed)));
    return deepest;
}

bool ChessSearchThreadPool::isAnyThreadAvailable(const ChessSearchThread* master) const {
    for (const auto& t : threads)
        if (t->id != master->id && t->isAvailableTo(master)) return true;
    return false;
}

}  // namespace Velmar
