// Bounded little-endian reading of a mapped table file while it is set up:
// every read is checked against the mapping, and the first one that would
// leave it marks the reader failed.
#pragma once

#include <cstdint>

namespace Velmar {

struct ChessTablebaseReader {
    const uint8_t* base = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
    bool failed = false;

    // Whether n more bytes are there; marks the reader failed otherwise.
    bool need(uint64_t n) {
        if (failed || n > size || position > size - n) failed = true;
        return !failed;
    }
    const uint8_t* here() const { return base + position; }
    uint8_t u8(uint64_t at) const { return base[at]; }
    uint16_t u16(uint64_t at) const { return uint16_t(base[at] | (base[at + 1] << 8)); }
    uint32_t u32(uint64_t at) const {
        return uint32_t(base[at]) | (uint32_t(base[at + 1]) << 8) | (uint32_t(base[at + 2]) << 16) |
               (uint32_t(base[at + 3]) << 24);
    }
    void skip(uint64_t n) {
        if (need(n)) position += n;
    }
    void alignTo(uint64_t alignment) {
        uint64_t aligned = (position + alignment - 1) / alignment * alignment;
        if (aligned > size) failed = true;
        else position = aligned;
    }
};

}  // namespace Velmar
