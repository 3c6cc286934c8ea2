// Zobrist key tables: fixed 64-bit constants, produced at compile time by a
// fixed-seed generator so that every run and every build hashes alike.
#pragma once

#include <cstdint>

namespace Velmar {

namespace ZobristDetail {

// SplitMix64 step: well mixed, never repeats within its period.
constexpr uint64_t nextRandom(uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

struct ZobristKeys {
    uint64_t piece[16][64];
    uint64_t castle[16];
    uint64_t enPassant[9];
    uint64_t side;

    constexpr ZobristKeys() : piece(), castle(), enPassant(), side() {
        uint64_t state = 0x56454C4D41524B59ULL;
        // Codes 0, 7, 8 and 15 carry no piece and keep zero rows.
        for (int code = 0; code < 16; ++code) {
            if ((code & 7) == 0 || (code & 7) == 7) continue;
            for (int s = 0; s < 64; ++s) piece[code][s] = nextRandom(state);
        }
        for (int bit = 0; bit < 4; ++bit) castle[1 << bit] = nextRandom(state);
        // A set of rights hashes as the XOR of its single rights, so that a
        // move that clears some of them can update the key either way.
        for (int r = 1; r < 16; ++r) {
            if ((r & (r - 1)) == 0) continue;
            uint64_t k = 0;
            for (int bit = 0; bit < 4; ++bit)
                if (r & (1 << bit)) k ^= castle[1 << bit];
            castle[r] = k;
        }
        for (int f = 1; f <= 8; ++f) enPassant[f] = nextRandom(state);
        side = nextRandom(state);
    }
};

inline constexpr ZobristKeys Keys{};

}  // namespace ZobristDetail

inline constexpr const uint64_t (&ZobristPiece)[16][64] = ZobristDetail::Keys.piece;
inline constexpr const uint64_t (&ZobristCastle)[16] = ZobristDetail::Keys.castle;
inline constexpr const uint64_t (&ZobristEnPassant)[9] = ZobristDetail::Keys.enPassant;
inline constexpr uint64_t ZobristSide = ZobristDetail::Keys.side;

}  // namespace Velmar
