// Keys of the positions before each move since the last irreversible one,
// oldest first: the game's record, and each search path's copy of it.
#pragma once

#include <cstdint>
#include <cstring>

namespace Velmar {

inline constexpr int MaxHistoryKeys = 256;
// The game keeps no more than this: a position further back cannot repeat
// before the fifty-move rule ends the game, and the search needs the rest of
// the room for its own path (at most 128 plies).
inline constexpr int MaxGameKeys = 100;

struct ChessKeyHistory {
    int count = 0;
    uint64_t keys[MaxHistoryKeys];

    // Appends a key; when `limit` keys are held the oldest one is dropped.
    void push(uint64_t key, int limit = MaxHistoryKeys) {
        if (count >= limit) {
            int keep = limit - 1;
            std::memmove(keys, keys + (count - keep), sizeof(uint64_t) * keep);
            count = keep;
        }
        keys[count++] = key;
    }
    // Only the keys in use: a thread joining a split point copies the master's.
    void copyFrom(const ChessKeyHistory& other) {
        count = other.count;
        std::memcpy(keys, other.keys, sizeof(uint64_t) * size_t(count));
    }
    void pop() {
        if (count > 0) --count;
    }

    // The current position (key) repeats one of the last halfmoveClock
    // positions with the same side to move.
    bool repeats(uint64_t key, int halfmoveClock) const {
        if (halfmoveClock < 4) return false;
        int lowest = count - 1 - halfmoveClock;
        if (lowest < 0) lowest = 0;
        for (int i = count - 4; i >= lowest; i -= 2)
            if (keys[i] == key) return true;
        return false;
    }
};

}  // namespace Velmar
