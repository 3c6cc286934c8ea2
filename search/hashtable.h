// The transposition table shared by every search thread: buckets of four
// 16-byte entries, one cache line each.  No lock: an entry keeps its key
// XORed with its data, so a reader sees a half-overwritten entry as absent.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

namespace Velmar {

struct ChessHashEntry {
    uint64_t check;  // key ^ data
    uint64_t data;   // depth | age << 8 | score << 16 | move << 32 | bound << 56
};

inline constexpr uint64_t HashMinEntries = 65536;  // one megabyte
inline constexpr int64_t HashMaxMB = 65536;

// Entries a table of sizeMB megabytes gets on a machine of physicalBytes
// memory (0 = unknown): the request clamped to 1..65536, raised to a power of
// two, then halved until it takes at most half of the physical memory.
uint64_t hashEntriesFor(int64_t sizeMB, uint64_t physicalBytes);

// The depth byte of an entry: deeper searches (the helpers' endless last
// iteration) are kept as 255 rather than wrapped around to shallow ones.
inline uint8_t storedDepth(int depth) { return uint8_t(depth < 255 ? depth : 255); }

class ChessHashTable {
public:
    ChessHashTable() = default;
    ~ChessHashTable();
    ChessHashTable(const ChessHashTable&) = delete;
    ChessHashTable& operator=(const ChessHashTable&) = delete;

    void resize(int64_t sizeMB);
    void clear();
    void newSearch() { age = (age + 1) & 255; }

    void store(uint64_t key, ChessMove move, int score, uint8_t depth, int ply, ChessBound bound);
    ChessBound probe(uint64_t key, int depth, int ply, int alpha, int beta, ChessMove* move, int* score);
    // The move of the entry holding key, 0 when none does; the entry keeps its age.
    ChessMove findMove(uint64_t key) const;
    uint64_t hashFull() const;
    // Starts loading the bucket of key into the cache.
    void prefetch(uint64_t key) const {
        if (entries) __builtin_prefetch(entries + (key & indexMask));
    }

    ChessHashEntry* entries = nullptr;
    uint64_t entryCount = 0;
    uint64_t indexMask = 0;
    uint32_t age = 0;

private:
    void release();
};

}  // namespace Velmar
