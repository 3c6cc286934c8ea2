/*
 * Implements the transposition table shared by the search threads. resize sizes it from a megabyte
 * request, capped by physical memory, and zeroes it. store and probe reach a four-entry bucket
 * through key & indexMask, where each entry packs into one data word guarded by a check word
 * holding key ^ data. A torn entry fails the XOR test and reads as a miss. The age set by
 * newSearch steers replacement and hashFull.
 */
#include "search/hashtable.h"

#include <unistd.h>

#include <cstring>
#include <new>

#include "base/logger.h"

namespace Velmar {

namespace {

// Buckets start on 64-byte boundaries, so each bucket of four 16-byte entries fills one cache
// line.
constexpr std::align_val_t BucketAlign{64};

// Relaxed atomic access makes concurrent access to a single word well defined; the two words of an
// entry are kept consistent only by the XOR check.
inline uint64_t loadWord(const uint64_t& w) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(w)).load(std::memory_order_relaxed);
}
inline void storeWord(uint64_t& w, uint64_t v) {
    std::atomic_ref<uint64_t>(w).store(v, std::memory_order_relaxed);
}

// Decoders for the data word: depth in bits 0-7, age in 8-15, a signed 16-bit score in 16-31, the
// move from bit 32 masked by MoveHashMask, and the bound in the two bits from 56.
inline int entryDepth(uint64_t data) { return int(data & 0xFF); }
inline uint32_t entryAge(uint64_t data) { return uint32_t((data >> 8) & 0xFF); }
inline int entryScore(uint64_t data) { return int(int16_t(uint16_t(data >> 16))); }
inline ChessMove entryMove(uint64_t data) { return ChessMove((data >> 32) & MoveHashMask); }
inline int entryBound(uint64_t data) { return int((data >> 56) & 3); }

// Returns 0 when sysconf cannot tell, which hashEntriesFor takes as unknown memory and caps
// nothing.
uint64_t physicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

}  // namespace

uint64_t hashEntriesFor(int64_t sizeMB, uint64_t physicalBytes) {
    int64_t n = sizeMB < 1 ? 1 : (sizeMB > HashMaxMB ? HashMaxMB : sizeMB);
    uint64_t megabytes = 1;
    // Example: 100 MB rounds up 2, 4, ..., 128, giving 128 x 65536 entries of 16 bytes each; if
    // the machine reports 128 MiB, the cap halves this to 64.
    if (n > 1) {
        megabytes = 2;
        while (megabytes < uint64_t(n)) megabytes <<= 1;
    }
    // A table the machine cannot hold would be killed while it is zeroed.
    if (physicalBytes != 0)
        while (megabytes > 1 && megabytes * (1u << 20) > physicalBytes / 2) megabytes >>= 1;
    return megabytes * HashMinEntries;
}

ChessHashTable::~ChessHashTable() { release(); }

void ChessHashTable::release() {
    if (entries) ::operator delete[](entries, BucketAlign);
    entries = nullptr;
    entryCount = 0;
    indexMask = 0;
}

void ChessHashTable::resize(int64_t sizeMB) {
    // The old table is freed before the new one is allocated, so the two never coexist, and age
    // restarts at 0.
    int64_t n = sizeMB < 1 ? 1 : (sizeMB > HashMaxMB ? HashMaxMB : sizeMB);
    release();
    age = 0;
    uint64_t count = hashEntriesFor(n, physicalMemory());
    uint64_t usedMB = count / HashMinEntries;
    // The request is logged as given unless memory forced a smaller table.
    uint64_t requestedCount = hashEntriesFor(n, 0);
    ChessLogMessage(LogInfo) << "main hash table size : " << (count < requestedCount ? usedMB : uint64_t(n))
                             << " Mb";
    auto* block = static_cast<ChessHashEntry*>(
        ::operator new[](count * sizeof(ChessHashEntry), BucketAlign, std::nothrow));
    // On failure entries stays null, and store, probe, findMove and hashFull then return at once.
    if (!block) {
        ChessLogMessage(LogError) << "hash table : out of memory";
        return;
    }
    entries = block;
    entryCount = count;
    // count is a power of two of at least 65536, so count - 4 has every bit from bit 2 up to below
    // count set: each bucket start is a multiple of four and its four entries stay inside the
    // table.
    indexMask = count - 4;
    // A zeroed entry has check ^ data equal to 0, which store takes as a free slot.
    std::memset(static_cast<void*>(entries), 0, count * sizeof(ChessHashEntry));
}

void ChessHashTable::clear() {
    age = 0;
    if (entries) std::memset(static_cast<void*>(entries), 0, entryCount * sizeof(ChessHashEntry));
}

void ChessHashTable::store(uint64_t key, ChessMove move, int score, uint8_t depth, int ply,
                           ChessBound bound) {
    if (!entries) return;
    ChessHashEntry* bucket = entries + (key & indexMask);
    ChessHashEntry* slot = nullptr;
    int lowest = 1 << 30;
    ChessHashEntry* cheapest = bucket;
    for (int i = 0; i < 4; ++i) {
        uint64_t data = loadWord(bucket[i].data);
        uint64_t stored = loadWord(bucket[i].check) ^ data;
        if (stored == key || stored == 0) {
            slot = bucket + i;
            break;
        }
        // With no matching or free slot, the victim is the entry of lowest depth, where
        // current-age entries score 2048 more, so leftovers from earlier searches go first.
        int value = entryDepth(data) + (entryAge(data) == age ? 2048 : 0);
        if (value < lowest) {
            lowest = value;
            cheapest = bucket + i;
        }
    }
    if (!slot) slot = cheapest;

    // Mate scores are stored relative to this node: a mate score s seen at ply 7 is kept as s + 7,
    // and a probe at ply 3 returns s + 4.
    if (score > MateThreshold) score += ply;
    else if (score < -MateThreshold) score -= ply;

    uint64_t data = uint64_t(depth) | (uint64_t(age) << 8) | (uint64_t(uint16_t(int16_t(score))) << 16) |
                    (uint64_t(move & MoveHashMask) << 32) | (uint64_t(bound) << 56);
    // Check is written before data; a reader that sees only one new word gets a mismatching XOR
    // and skips the entry.
    storeWord(slot->check, key ^ data);
    storeWord(slot->data, data);
}

ChessBound ChessHashTable::probe(uint64_t key, int depth, int ply, int alpha, int beta, ChessMove* move,
                                 int* score) {
    if (!entries) return BoundNone;
    ChessHashEntry* bucket = entries + (key & indexMask);
    for (int i = 0; i < 4; ++i) {
        uint64_t data = loadWord(bucket[i].data);
        if ((loadWord(bucket[i].check) ^ data) != key) continue;

        *move = entryMove(data);
        // The move was handed out before this depth test, so even a too-shallow entry supplies its
        // move for ordering.
        if (entryDepth(data) < depth) return BoundNone;
        int s = entryScore(data);
        if (s > MateThreshold) s -= ply;
        else if (s < -MateThreshold) s += ply;
        *score = s;

        int bound = entryBound(data);
        // A score cuts only when it is exact, an upper bound at or below alpha, or a lower bound
        // at or above beta; otherwise BoundNone comes back though *score was set.
        bool cut = bound == BoundExact || (bound == BoundUpper && s <= alpha) ||
                   (bound == BoundLower && s >= beta);
        if (!cut) return BoundNone;
        // An entry that cuts is restamped with the current age so that the replacement rule keeps
        // it.
        if (entryAge(data) != age) {
            uint64_t fresh = (data & ~(uint64_t(0xFF) << 8)) | (uint64_t(age) << 8);
            storeWord(bucket[i].check, key ^ fresh);
            storeWord(bucket[i].data, fresh);
        }
        return ChessBound(bound);
    }
    return BoundNone;
}

ChessMove ChessHashTable::findMove(uint64_t key) const {
    if (!entries) return NoMove;
    const ChessHashEntry* bucket = entries + (key & indexMask);
    for (int i = 0; i < 4; ++i) {
        uint64_t data = loadWord(bucket[i].data);
        if ((loadWord(bucket[i].check) ^ data) == key) return entryMove(data);
    }
    return NoMove;
}

uint64_t ChessHashTable::hashFull() const {
    // Counts used current-age entries among the first 1000, giving a per-mille figure; entries
    // stored at depth 0 do not count.
    if (!entries || entryCount < 1000) return 0;
    uint64_t used = 0;
    for (int i = 0; i < 1000; ++i) {
        uint64_t data = loadWord(entries[i].data);
        if (entryDepth(data) != 0 && entryAge(data) == age) ++used;
    }
    return used;
}

}  // namespace Velmar
