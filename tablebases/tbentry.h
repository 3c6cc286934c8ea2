// The records of the tablebase registry: one entry per material set, with
// the numbering (encoding) and decompression (decoder) data of each of its
// sub-tables once its file is mapped.
#pragma once

#include <atomic>
#include <cstdint>

namespace Velmar {

enum ChessTablebaseKind : int { TablebaseWdl = 0, TablebaseDtm = 1, TablebaseDtz = 2 };

// From the side to move's view; the class of a value is value + 2.
enum ChessTablebaseWdl : int {
    WdlLoss = -2,
    WdlBlessedLoss = -1,  // a loss that the 50-move rule turns into a draw
    WdlDraw = 0,
    WdlCursedWin = 1,  // a win that the 50-move rule turns into a draw
    WdlWin = 2
};

inline constexpr const char* TbSuffix[3] = {".rtbw", ".rtbm", ".rtbz"};
inline constexpr uint32_t TbMagic[3] = {0x5D23E871, 0x88AC504B, 0xA50C66D7};

// Decompression data of one sub-table.  The pointers point into the mapped
// file; symbolLengths and base live in the decoder's own allocation.  The
// counts kept beside them bound every read the probe makes.
struct ChessTablebaseDecoder {
    const uint8_t* indexTable = nullptr;
    const uint8_t* sizeTable = nullptr;
    const uint8_t* data = nullptr;
    const uint8_t* offsets = nullptr;  // 16-bit first-symbol numbers, from minLength on
    const uint8_t* symbolPatterns = nullptr;
    uint8_t* symbolLengths = nullptr;  // values a symbol expands to, minus 1
    uint64_t* base = nullptr;          // smallest left-aligned code of each length, from minLength on
    const uint8_t* mappingEnd = nullptr;
    uint64_t positionCount = 0;  // positions of the sub-table: every index is below it
    uint32_t realBlocks = 0;
    uint32_t sizeEntries = 0;  // entries of the size table
    uint16_t symbolCount = 0;
    uint8_t blockSizeBits = 0;
    uint8_t indexBits = 0;  // 0: a single value for every position
    uint8_t minLength = 0;
    uint8_t maxLength = 0;
    uint8_t constantValue[2] = {};
};

// Numbering data of one sub-table.
struct ChessTablebaseEncoding {
    ChessTablebaseDecoder* decoder = nullptr;  // owned
    uint64_t factor[7] = {};
    uint8_t pieces[7] = {};        // piece code of each man in file order
    uint8_t groupLengths[7] = {};  // length of the group starting at each index
};

struct ChessTablebaseEntry {
    uint64_t key = 0;  // material key of the name as written
    // Base of each kind's mapping (published with `loaded`).
    std::atomic<const uint8_t*> data[3] = {};
    uint64_t mappedSize[3] = {};
    std::atomic<bool> loaded[3] = {};
    // The file of that kind failed to load: it is not tried again (and not
    // reported again) until the next init.
    std::atomic<bool> failed[3] = {};
    uint8_t pieceCount = 0;  // men, kings included
    bool symmetric = false;
    bool hasPawns = false;
    bool hasDtm = false;
    bool hasDtz = false;
};

struct ChessTablebasePawnlessEntry : ChessTablebaseEntry {
    bool kingPairEncoding = false;  // only the kings are single: they are numbered as a pair
    ChessTablebaseEncoding wdlEncodings[2];
    ChessTablebaseEncoding dtzEncoding;
    const uint8_t* dtzMap = nullptr;
    uint16_t dtzMapIndex[4] = {};
    uint16_t dtzMapCount[4] = {};  // values in each map: a stored value indexes below it
    uint8_t dtzFlags = 0;
};

struct ChessTablebasePawnEntry : ChessTablebaseEntry {
    uint8_t pawnCounts[2] = {};  // leading side's pawns, then the other side's
    ChessTablebaseEncoding wdlEncodings[2][4];  // by side, then leading-pawn file a-d
    ChessTablebaseEncoding dtzEncodings[4];
    const uint8_t* dtzMap = nullptr;
    uint16_t dtzMapIndex[4][4] = {};
    uint16_t dtzMapCount[4][4] = {};
    uint8_t dtzFlags[4] = {};
};

struct ChessTablebaseHashSlot {
    uint64_t key = 0;
    ChessTablebaseEntry* entry = nullptr;
};

}  // namespace Velmar
