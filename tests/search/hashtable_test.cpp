/*
 * Tests ChessHashTable: sizing from a megabyte request and machine memory, storing and probing
 * entries with bounds and ply-adjusted mate scores, replacement inside four-entry buckets, search
 * ages and hashFull, behaviour with no entries, and concurrent use. store takes key, move, score,
 * depth, ply and bound. probe takes key, depth, ply and an alpha-beta window, hands back the
 * stored move, and returns a bound only when depth and window allow a cut.
 */
#include "search/hashtable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace Velmar {
namespace {

constexpr ChessMove SomeMove = makeMove(12, 28, Pawn);

// Keys that all fall into the bucket of entry 0.
uint64_t bucketKey(const ChessHashTable& table, uint64_t n) { return (n + 1) * (table.indexMask + 4); }

class HashTableTest : public ::testing::Test {
protected:
    void SetUp() override { table.resize(1); }
    ChessHashTable table;
};

TEST(HashTableSize, RequestsAreClampedAndRaisedToPowersOfTwo) {
    // With 0 as the second argument no memory cap shows; requests below 1 MB become 1 MB and
    // others round up to a power of two, so 3 gives 4 MB (262144 entries) and 100 gives 128 MB,
    // with 65536 MB the largest.
    struct Case { int64_t mb; uint64_t entries; };
    const Case cases[] = {
        {-5, 65536}, {0, 65536}, {1, 65536}, {2, 131072}, {3, 262144},
        {100, 128 * 65536ull}, {65536, 65536ull * 65536}, {100000, 65536ull * 65536},
    };
    for (const Case& c : cases) EXPECT_EQ(hashEntriesFor(c.mb, 0), c.entries) << c.mb;
}

TEST(HashTableSize, CappedByPhysicalMemory) {
    const uint64_t gigabyte = 1ull << 30;
    // Half of 8 GB holds at most 4096 MB.
    EXPECT_EQ(hashEntriesFor(65536, 8 * gigabyte), 4096 * 65536ull);
    // 100 MB rounds to 128, well under the 4096 MB cap, so it stands.
    EXPECT_EQ(hashEntriesFor(100, 8 * gigabyte), 128 * 65536ull);
    // Never below one megabyte, however small the machine.
    EXPECT_EQ(hashEntriesFor(64, 1 << 20), 65536ull);
}

TEST_F(HashTableTest, ResizeGivesAnEmptyTable) {
    EXPECT_EQ(table.entryCount, 65536u);
    // 65532 is the entry count less four with the two low bits clear, so an index always lands on
    // the first entry of a bucket.
    EXPECT_EQ(table.indexMask, 65532u);
    EXPECT_EQ(table.age, 0u);
    table.resize(3);
    EXPECT_EQ(table.entryCount, 262144u);
    ChessMove move = 1;
    int score = 0;
    // An empty table misses with BoundNone even for a wide window.
    EXPECT_EQ(table.probe(0x1234, 0, 0, -100, 100, &move, &score), BoundNone);
    EXPECT_EQ(table.hashFull(), 0u);
}

TEST_F(HashTableTest, StoreThenProbeReturnsMoveScoreAndBound) {
    table.store(0xABCDEF12345ull, SomeMove, 57, 10, 3, BoundExact);
    ChessMove move = 0;
    int score = 0;
    EXPECT_EQ(table.probe(0xABCDEF12345ull, 10, 3, -100, 100, &move, &score), BoundExact);
    EXPECT_EQ(move, SomeMove);
    EXPECT_EQ(score, 57);
    // Both keys have low bits 0x2345 and 0x2346, which mask to the same 0x2344, so findMove must
    // compare the full key to miss the second.
    EXPECT_EQ(table.findMove(0xABCDEF12345ull), SomeMove);
    EXPECT_EQ(table.findMove(0xABCDEF12346ull), NoMove);
}

TEST_F(HashTableTest, ShallowEntryGivesMoveButNoCut) {
    table.store(77, SomeMove, 10, 4, 0, BoundExact);
    ChessMove move = 0;
    int score = 0;
    // Stored depth 4 is short of the 6 asked for, so no bound comes back, but the move still does.
    EXPECT_EQ(table.probe(77, 6, 0, -100, 100, &move, &score), BoundNone);
    EXPECT_EQ(move, SomeMove);
}

TEST_F(HashTableTest, BoundsCutOnlyOutsideTheWindow) {
    // The stored score is 50: a lower bound cuts only when 50 >= beta and an upper bound only when
    // 50 <= alpha, so beta 51 and alpha 49 give no cut.
    struct Case { ChessBound bound; int alpha, beta; ChessBound expected; };
    const Case cases[] = {
        {BoundLower, 0, 50, BoundLower}, {BoundLower, 0, 51, BoundNone},
        {BoundUpper, 50, 60, BoundUpper}, {BoundUpper, 49, 60, BoundNone},
        {BoundExact, -1000, 1000, BoundExact},
    };
    for (const Case& c : cases) {
        table.clear();
        table.store(99, SomeMove, 50, 8, 0, c.bound);
        ChessMove move = 0;
        int score = 0;
        EXPECT_EQ(table.probe(99, 8, 0, c.alpha, c.beta, &move, &score), c.expected)
            << c.bound << " " << c.alpha << " " << c.beta;
    }
}

TEST_F(HashTableTest, MateScoresAreStoredRelativeToTheNode) {
    table.store(5, SomeMove, 31990, 8, 5, BoundExact);
    ChessMove move = 0;
    int score = 0;
    table.probe(5, 8, 5, -32001, 32001, &move, &score);
    EXPECT_EQ(score, 31990);
    // Stored at ply 5, the mate score read at ply 7 shrinks by the two extra plies to 31988; a
    // negative one moves likewise toward zero, to -31988.
    table.probe(5, 8, 7, -32001, 32001, &move, &score);
    EXPECT_EQ(score, 31988);
    table.store(6, SomeMove, -31990, 8, 5, BoundExact);
    table.probe(6, 8, 7, -32001, 32001, &move, &score);
    EXPECT_EQ(score, -31988);
}

TEST_F(HashTableTest, FifthKeyReplacesTheShallowestOfTheBucket) {
    const int depths[4] = {10, 4, 12, 6};
    for (int i = 0; i < 4; ++i) table.store(bucketKey(table, i), SomeMove, 0, uint8_t(depths[i]), 0, BoundExact);
    // The bucket holds depths 10, 4, 12 and 6; the fifth key takes the slot of depth 4, key n = 1.
    table.store(bucketKey(table, 4), SomeMove, 0, 20, 0, BoundExact);
    EXPECT_EQ(table.findMove(bucketKey(table, 1)), NoMove);
    for (int i : {0, 2, 3, 4}) EXPECT_EQ(table.findMove(bucketKey(table, i)), SomeMove) << i;
}

TEST_F(HashTableTest, OlderSearchesAreReplacedFirst) {
    table.store(bucketKey(table, 0), SomeMove, 0, 30, 0, BoundExact);
    table.newSearch();
    for (int i = 1; i < 4; ++i) table.store(bucketKey(table, i), SomeMove, 0, 2, 0, BoundExact);
    // Three fresh depth-2 entries fill the bucket; the fifth key then evicts the depth-30 entry of
    // the earlier search rather than a fresh shallow one.
    table.store(bucketKey(table, 4), SomeMove, 0, 2, 0, BoundExact);
    EXPECT_EQ(table.findMove(bucketKey(table, 0)), NoMove);
}

TEST_F(HashTableTest, CutOnOldEntryRefreshesItsAge) {
    table.store(bucketKey(table, 0), SomeMove, 0, 30, 0, BoundExact);
    table.newSearch();
    ChessMove move = 0;
    int score = 0;
    // Depth 30 inside window -1..1 with an exact bound cuts, and that hit makes the entry current.
    EXPECT_EQ(table.probe(bucketKey(table, 0), 30, 0, -1, 1, &move, &score), BoundExact);
    // Now of the current search and deep: the shallow fresh ones go first.
    for (int i = 1; i < 5; ++i) table.store(bucketKey(table, i), SomeMove, 0, 2, 0, BoundExact);
    // Four stores into three free slots force one replacement, which must fall on a depth-2 entry.
    EXPECT_EQ(table.findMove(bucketKey(table, 0)), SomeMove);
}

TEST_F(HashTableTest, SameKeyIsOverwrittenEvenByAShallowerResult) {
    table.store(42, SomeMove, 10, 20, 0, BoundExact);
    table.store(42, makeMove(1, 18, Knight), -5, 2, 0, BoundUpper);
    ChessMove move = 0;
    int score = 0;
    // The depth-20 exact entry was overwritten: the upper bound -5, at or below alpha 0, cuts at
    // depth 2.
    EXPECT_EQ(table.probe(42, 2, 0, 0, 10, &move, &score), BoundUpper);
    EXPECT_EQ(score, -5);
}

TEST_F(HashTableTest, HashFullCountsFreshEntriesOfTheFirstThousand) {
    EXPECT_EQ(table.hashFull(), 0u);
    // i & ~3 puts four consecutive i in one bucket and (i + 1) << 20 keeps their keys distinct, so
    // 1000 stores fill entries 0 to 999: i = 5 goes to bucket 4 with key 4 | 6 << 20.
    for (uint64_t i = 0; i < 1000; ++i) {
        // Key i * mask-stride + slot: the low bits select the bucket.
        table.store((i & ~3ull) | ((i + 1) << 20), SomeMove, 0, 4, 0, BoundExact);
    }
    // hashFull counts entries of the current age among the first 1000, so all 1000 count; after
    // newSearch none do.
    EXPECT_EQ(table.hashFull(), 1000u);
    table.newSearch();
    EXPECT_EQ(table.hashFull(), 0u);
    // clear also resets the age to 0.
    table.clear();
    EXPECT_EQ(table.hashFull(), 0u);
    EXPECT_EQ(table.age, 0u);
}

TEST(HashTableEmpty, EveryOperationIsSafeWithoutEntries) {
    // Default-constructed and never resized, so entryCount is 0 and every call must do nothing.
    ChessHashTable table;
    ChessMove move = 0;
    int score = 0;
    table.store(1, SomeMove, 0, 4, 0, BoundExact);
    EXPECT_EQ(table.probe(1, 0, 0, -1, 1, &move, &score), BoundNone);
    EXPECT_EQ(table.findMove(1), NoMove);
    EXPECT_EQ(table.hashFull(), 0u);
    table.clear();
    table.newSearch();
    EXPECT_EQ(table.entryCount, 0u);
}

// Writers and readers race on a few buckets; a hit must always give the data
// stored for that key (the key check rejects torn entries).
TEST(HashTableThreads, TornEntriesAreNeverReturned) {
    ChessHashTable table;
    table.resize(1);
    std::atomic<bool> bad{false};
    // Each worker cycles through 64 values of n, and n fixes key, move, score and depth, so a hit
    // must return exactly the move and score derived from that same n.
    auto worker = [&](int seed) {
        for (int i = 0; i < 20000; ++i) {
            uint64_t n = uint64_t((i * 7 + seed) % 64);
            // The mask clears bits 4 to 23, so under indexMask only bits 2 and 3 survive and all
            // 64 keys crowd into the buckets at 0, 4, 8 and 12.
            uint64_t key = (n + 1) * 0x9E3779B97F4A7C15ull & ~uint64_t(0xFFFFF0);
            int score = int(n * 3);
            table.store(key, makeMove(int(n), int(63 - n), Knight), score, uint8_t(n + 1), 0, BoundExact);
            ChessMove move = 0;
            int got = 0;
            // Depth 0 and a window beyond any score make every hit on an exact entry a cut; a miss
            // after another thread's eviction is allowed, a mismatch is not.
            if (table.probe(key, 0, 0, -32001, 32001, &move, &got) != BoundNone &&
                (move != makeMove(int(n), int(63 - n), Knight) || got != score))
                bad = true;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t);
    for (auto& t : threads) t.join();
    EXPECT_FALSE(bad);
}

}  // namespace
}  // namespace Velmar
