// Reading one stored value: find the material's entry, map its file on
// first use, number the placement of the men and decompress that number's
// value.  The position number, every index-table entry, block and symbol
// is checked against the sub-table's bounds, so bad data in a file gives
// "no value" rather than a read outside the mapping.
#include <algorithm>

#include "board/bitboard.h"
#include "tablebases/tablebases.h"
#include "tablebases/tbindexing.h"
#include "tablebases/tbmaterial.h"

namespace Velmar {

namespace {

// Distance-to-zero value maps and ply flags, by WDL value + 2.
constexpr int TbWdlToMapIndex[5] = {1, 3, 0, 2, 0};
// Only the entries for -2 and 2 are nonzero, so only those values can skip the doubling at the end
// of probeTable.
constexpr int TbPliesFlag[5] = {8, 0, 0, 0, 4};

// A pawn on any square of this mask makes the position unreadable by the pawn tables (see
// probeTable).
constexpr uint64_t PawnFreeRanks = 0xFF000000000000FFULL;

inline uint32_t readBigEndian32(const uint8_t*& at, const uint8_t* end) {
    uint32_t value = 0;
    // Fast path: four bytes are in the mapping.
    if (end - at >= 4) {
        value = (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
        at += 4;
        return value;
    }
    // Past the end of the mapping only zeros are read.
    for (int i = 0; i < 4; ++i) value = (value << 8) | (at < end ? *at++ : 0);
    return value;
}

// The caller must ensure two bytes are readable.
inline uint16_t readLittleEndian16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

// Bit 3 of the code picks the colour and the low three bits the type; flip swaps colours when the
// position's sides are the reverse of the entry's key. Codes outside 1..6 select nothing.
inline uint64_t piecesOfCode(const ChessTablebasePosition& pos, int code, bool flip) {
    const uint64_t colour = ((code >> 3) ^ (flip ? 1 : 0)) ? pos.blackPieces : pos.whitePieces;
    switch (code & 7) {
        case 1: return colour & pos.pawns;
        case 2: return colour & pos.knights;
        case 3: return colour & pos.bishops;
        case 4: return colour & pos.rooks;
        case 5: return colour & pos.queens;
        case 6: return colour & pos.kings;
        default: return 0;
    }
}

// Fills p[from..n-1] with the squares of the encoding's pieces from `from`
// on, each run's men ascending; false unless exactly n men are found.
inline bool collectSquares(const ChessTablebasePosition& pos, const ChessTablebaseEncoding& encoding, int from, int n,
                           bool flip, int mirror, int* p) {
    int i = from;
    while (i < n) {
        // Each run covers every man of one code, so a code with no man on the board means the
        // position does not match the encoding.
        uint64_t set = piecesOfCode(pos, encoding.pieces[i], flip);
        if (!set) return false;
        do {
            // More men than n is also a mismatch.
            if (i >= n) return false;
            // The mirror value (0 or 0x38) is applied to every square as it is collected.
            p[i++] = popLowestSquare(set) ^ mirror;
        } while (set);
    }
    return true;
}

// Insertion sort; groups hold at most seven squares.
inline void sortAscending(int* p, int count) {
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && p[j - 1] > p[j]; --j) std::swap(p[j - 1], p[j]);
}

// The numbers of the groups after the leading one(s).
inline uint64_t numberOtherGroups(const ChessTablebaseEncoding& encoding, int* p, int next, int n, uint64_t index,
                                  bool& bad) {
    while (next < n) {
        const int length = encoding.groupLengths[next];
        // A zero length would loop forever and an overlong one would read past the n men, so both
        // count as bad data.
        if (length == 0 || next + length > n) {
            bad = true;
            return 0;
        }
        sortAscending(p + next, length);
        uint64_t s = 0;
        for (int m = 0; m < length; ++m) {
            int below = 0;
            // Squares taken by earlier men are not counted: a man on 20 with earlier men on 5 and
            // 30 gets number 19.
            for (int j = 0; j < next; ++j) below += p[j] < p[next + m];
            // The sorted group is numbered as a combination, its m-th man adding TbBinomial[m + 1]
            // of its reduced square.
            s += TbBinomial[m + 1][p[next + m] - below];
        }
        // Each group's combination number is scaled by its own factor and added, like digits of
        // mixed radix.
        index += s * encoding.factor[next];
        next += length;
    }
    return index;
}

// The stored value of position number `index`: the first byte of its
// literal symbol, and the second in `high`.  False on bad data.
inline bool decompress(const ChessTablebaseDecoder& d, uint64_t index, int& low, int& high) {
    // The number is checked against the sub-table's position count before any table is read.
    if (index >= d.positionCount) return false;
    // Zero index bits mark a sub-table holding one value for every position.
    if (d.indexBits == 0) {
        low = d.constantValue[0];
        high = d.constantValue[1];
        return true;
    }
    const uint64_t main = index >> d.indexBits;
    // The low bits give an offset around the entry's anchor: with indexBits 5, 0..31 becomes
    // -16..15, before the entry's stored 16-bit offset is added.
    int64_t literal = int64_t(index & ((uint64_t(1) << d.indexBits) - 1)) - (int64_t(1) << (d.indexBits - 1));
    // Each index entry is six bytes: a 32-bit little-endian block number and a 16-bit offset.
    const uint8_t* entry = d.indexTable + 6 * main;
    uint32_t block = uint32_t(entry[0]) | (uint32_t(entry[1]) << 8) | (uint32_t(entry[2]) << 16) |
                     (uint32_t(entry[3]) << 24);
    literal += readLittleEndian16(entry + 4);
    if (block >= d.sizeEntries) return false;
    // Block k holds sizeTable[k] + 1 positions, so a negative offset steps back a block, adding
    // that block's size.
    while (literal < 0) {
        if (block == 0) return false;
        --block;
        literal += int64_t(readLittleEndian16(d.sizeTable + 2 * uint64_t(block))) + 1;
    }
    // An offset beyond the block's last position moves on to later blocks.
    while (literal > readLittleEndian16(d.sizeTable + 2 * uint64_t(block))) {
        literal -= int64_t(readLittleEndian16(d.sizeTable + 2 * uint64_t(block))) + 1;
        if (++block >= d.sizeEntries) return false;
    }
    // Blocks counted in sizeEntries but not in realBlocks have no data.
    if (block >= d.realBlocks) return false;

    const uint8_t* at = d.data + (uint64_t(block) << d.blockSizeBits);
    const uint8_t* end = d.mappingEnd;
    // A 64-bit window of the bit stream, most significant bit first; used counts the bits
    // consumed.
    uint64_t code = uint64_t(readBigEndian32(at, end)) << 32;
    code |= readBigEndian32(at, end);
    int used = 0;
    const int minLength = d.minLength;
    int symbol;
    for (;;) {
        int l = minLength;
        while (code < d.base[l - minLength]) ++l;
        const uint64_t number =
            readLittleEndian16(d.offsets + 2 * (l - minLength)) + ((code - d.base[l - minLength]) >> (64 - l));
        if (number >= d.symbolCount) return false;
        symbol = int(number);
        // A symbol covers symbolLengths + 1 consecutive positions; the one that holds the offset
        // is the answer.
        if (literal <= d.symbolLengths[symbol]) break;
        literal -= int64_t(d.symbolLengths[symbol]) + 1;
        code <<= l;
        used += l;
        // Once 32 bits are used, the next 32 are shifted in below the ones still pending.
        if (used >= 32) {
            used -= 32;
            code |= uint64_t(readBigEndian32(at, end)) << used;
        }
    }
    // A symbol of length above 0 is a pair of two 12-bit symbol numbers packed in three bytes; the
    // loop descends into the half holding the offset until it reaches a single value.
    while (d.symbolLengths[symbol] > 0) {
        const uint8_t* pattern = d.symbolPatterns + 3 * symbol;
        const int left = pattern[0] | ((pattern[1] & 15) << 8);
        if (literal <= d.symbolLengths[left]) {
            symbol = left;
        } else {
            literal -= int64_t(d.symbolLengths[left]) + 1;
            symbol = (pattern[1] >> 4) | (pattern[2] << 4);
        }
    }
    // A leaf's first byte is the value; the low four bits of its second byte are the high part
    // that DTZ values use.
    low = d.symbolPatterns[3 * symbol];
    high = d.symbolPatterns[3 * symbol + 1] & 15;
    return true;
}

// The registered name of the entry: the side whose material the entry's
// key describes comes first.
void materialName(const ChessTablebasePosition& pos, bool whiteFirst, char* name) {
    const uint64_t types[5] = {pos.queens, pos.rooks, pos.bishops, pos.knights, pos.pawns};
    int length = 0;
    for (int side = 0; side < 2; ++side) {
        const uint64_t colour = (side == 0) == whiteFirst ? pos.whitePieces : pos.blackPieces;
        // The second side's men follow a 'v', as in the file names.
        if (side == 1) name[length++] = 'v';
        name[length++] = 'K';
        for (int t = 0; t < 5; ++t)
            for (int c = popCount(colour & types[t]); c > 0 && length < 14; --c) name[length++] = "QRBNP"[t];
    }
    name[length] = 0;
}

}  // namespace

int32_t ChessTablebases::probeTable(const ChessTablebasePosition& pos, int32_t wdl, int32_t* success,
                                    ChessTablebaseKind kind) {
    const uint64_t key = pos.materialKey(false);
    if (kind == TablebaseWdl && key == 0) return 0;

    // The top twelve bits of the key pick the first slot; linear probing goes on until the key or
    // an empty slot (key 0) is found.
    unsigned slot = unsigned(key >> 52);
    while (hashSlots[slot].key != key && hashSlots[slot].key != 0) slot = (slot + 1) % TbHashSlots;
    ChessTablebaseEntry* entry = hashSlots[slot].key == key ? hashSlots[slot].entry : nullptr;
    // DTM tables are never read here; a DTZ probe needs a DTZ file and a WDL value in -2..2 to
    // index its maps.
    if (!entry || (kind == TablebaseDtz && !entry->hasDtz) || (kind == TablebaseDtz && (wdl < -2 || wdl > 2)) ||
        kind == TablebaseDtm) {
        *success = 0;
        return 0;
    }

    // Loaded tables are read without the lock; the acquire load pairs with the release store
    // below, so a thread seeing loaded also sees everything loadTable wrote.
    if (!entry->loaded[kind].load(std::memory_order_acquire)) {
        // A table that failed once is never tried again.
        if (entry->failed[kind].load(std::memory_order_acquire)) {
            *success = 0;
            return 0;
        }
        std::lock_guard<std::mutex> lock(loadMutex);
        // Tested again under the lock, since another thread may have loaded the table meanwhile.
        if (!entry->loaded[kind].load(std::memory_order_relaxed)) {
            char name[16];
            // A key equal to the entry's own means white's material comes first in the file name.
            materialName(pos, entry->key == key, name);
            if (entry->failed[kind].load(std::memory_order_relaxed) || !loadTable(*entry, name, kind)) {
                entry->failed[kind].store(true, std::memory_order_release);
                *success = 0;
                return 0;
            }
            entry->loaded[kind].store(true, std::memory_order_release);
        }
    }

    const bool blackToMove = !pos.whiteToMove;
    bool flip;
    int storedSide;
    // Both colours have the same material in a symmetric entry, so black to move is read with
    // colours swapped from side 0.
    if (entry->symmetric) {
        flip = blackToMove;
        storedSide = 0;
    } else {
        flip = entry->key != key;
        // Otherwise the sub-table is side 0 when the side to move is the entry's first side, e.g.
        // key matching and white to move, or key swapped and black to move.
        storedSide = flip == blackToMove ? 0 : 1;
    }

    const int n = entry->pieceCount;
    int p[7];
    uint64_t index;
    const ChessTablebaseEncoding* encoding;
    uint8_t dtzFlags = 0;
    const uint8_t* dtzMap = nullptr;
    const uint16_t* dtzMapIndex = nullptr;
    const uint16_t* dtzMapCount = nullptr;
    bool bad = false;

    if (!entry->hasPawns) {
        const auto& e = *static_cast<const ChessTablebasePawnlessEntry*>(entry);
        if (kind == TablebaseDtz) {
            dtzFlags = e.dtzFlags;
            // A DTZ file stores one side to move, shown by bit 0 of its flags; for the other side,
            // -1 makes probeDtzUnchecked search one ply instead.
            if ((dtzFlags & 1) != storedSide && !entry->symmetric) {
                *success = -1;
                return 0;
            }
            encoding = &e.dtzEncoding;
            dtzMap = e.dtzMap;
            dtzMapIndex = e.dtzMapIndex;
            dtzMapCount = e.dtzMapCount;
        } else {
            encoding = &e.wdlEncodings[storedSide];
        }
        // A null decoder means that sub-table is not in the file.
        if (!encoding->decoder || !collectSquares(pos, *encoding, 0, n, flip, 0, p)) {
            *success = 0;
            return 0;
        }
        // Reflections that clear bit 2 and then bit 5 of the first square; every man is moved
        // alike, so the position's number stays the same.
        if (p[0] & 4)
            for (int i = 0; i < n; ++i) p[i] ^= 7;
        if (p[0] & 0x20)
            for (int i = 0; i < n; ++i) p[i] ^= 0x38;
        const int leading = e.kingPairEncoding ? 2 : 3;
        // The first man off the diagonal decides the diagonal reflection, which is applied only
        // when that man is one of the leading ones and its sign is positive.
        for (int i = 0; i < n; ++i)
            if (TbOffDiagonalSign[p[i]]) {
                if (TbOffDiagonalSign[p[i]] > 0 && i < leading)
                    for (int j = 0; j < n; ++j) p[j] = TbDiagonalFlip[p[j]];
                break;
            }
        if (e.kingPairEncoding) {
            const int pair = TbKingPairIndex[TbTriangleIndex[p[0]]][p[1]];
            // A negative pair number marks a king placement the table does not number.
            if (pair < 0) {
                *success = 0;
                return 0;
            }
            index = uint64_t(pair);
        } else {
            // a and b count lower squares already taken, so later men are numbered among the
            // squares left: p[0] = 10 and p[1] = 12 give 11.
            const int a = p[1] > p[0];
            const int b = (p[0] < p[2]) + (p[1] < p[2]);
            // Four ranges of numbers, by which of the first three men is first off the diagonal.
            if (TbOffDiagonalSign[p[0]])
                index = uint64_t(TbTriangleIndex[p[0]]) * 3906 + uint64_t(p[1] - a) * 62 + uint64_t(p[2] - b);
            else if (TbOffDiagonalSign[p[1]])
                index = 23436 + uint64_t(TbDiagonalIndex[p[0]]) * 1736 + uint64_t(TbLowerTriangleIndex[p[1]]) * 62 +
                        uint64_t(p[2] - b);
            else if (TbOffDiagonalSign[p[2]])
                index = 30380 + uint64_t(TbDiagonalIndex[p[0]]) * 196 + uint64_t(TbDiagonalIndex[p[1]] - a) * 28 +
                        uint64_t(TbLowerTriangleIndex[p[2]]);
            else
                index = 31164 + uint64_t(TbDiagonalIndex[p[0]]) * 42 + uint64_t(TbDiagonalIndex[p[1]] - a) * 6 +
                        uint64_t(TbDiagonalIndex[p[2]] - b);
        }
        index = numberOtherGroups(*encoding, p, leading, n, index * encoding->factor[0], bad);
    } else {
        const auto& e = *static_cast<const ChessTablebasePawnEntry*>(entry);
        // Pawns on those squares make no position the pawn tables number.
        if (pos.pawns & PawnFreeRanks) {
            *success = 0;
            return 0;
        }
        // The leading pawns are those of the side with the smaller nonzero pawn count (see
        // registerTable); their code comes from the file-0 encoding.
        const int k = e.pawnCounts[0];
        // With colours swapped the board is also turned over, so the leading pawns stay on the
        // side the table expects.
        const int mirror = flip ? 0x38 : 0;
        const int leadCode = (kind == TablebaseWdl ? e.wdlEncodings[0][0] : e.dtzEncodings[0]).pieces[0];
        uint64_t leaders = piecesOfCode(pos, leadCode, flip);
        if (popCount(leaders) != k || k < 1) {
            *success = 0;
            return 0;
        }
        for (int i = 0; i < k; ++i) p[i] = popLowestSquare(leaders) ^ mirror;
        // The pawn with the smallest TbLeadPawnIndex becomes p[0]; its folded file selects one of
        // four sub-tables.
        for (int j = 1; j < k; ++j)
            if (TbLeadPawnIndex[p[0]] > TbLeadPawnIndex[p[j]]) std::swap(p[0], p[j]);
        const int file = TbFileFold[p[0] & 7];
        if (kind == TablebaseDtz) {
            dtzFlags = e.dtzFlags[file];
            if ((dtzFlags & 1) != storedSide && !entry->symmetric) {
                *success = -1;
                return 0;
            }
            encoding = &e.dtzEncodings[file];
            dtzMap = e.dtzMap;
            dtzMapIndex = e.dtzMapIndex[file];
            dtzMapCount = e.dtzMapCount[file];
        } else {
            encoding = &e.wdlEncodings[storedSide][file];
        }
        if (!encoding->decoder || !collectSquares(pos, *encoding, k, n, flip, mirror, p)) {
            *success = 0;
            return 0;
        }
        if (p[0] & 4)
            for (int i = 0; i < n; ++i) p[i] ^= 7;
        // The other leading pawns by their order, highest first.
        for (int i = 2; i < k; ++i)
            for (int j = i; j > 1 && TbPawnSquareOrder[p[j - 1]] < TbPawnSquareOrder[p[j]]; --j)
                std::swap(p[j - 1], p[j]);
        // The lead pawn's square and the other leading pawns, sorted highest first, form one
        // combination number.
        index = TbPawnIndex[k - 1][TbLeadPawnIndex[p[0]]];
        for (int i = 1; i < k; ++i) index += TbBinomial[k - i][TbPawnSquareOrder[p[i]]];
        index *= encoding->factor[0];
        int next = k;
        if (const int t = e.pawnCounts[1]) {
            sortAscending(p + k, t);
            uint64_t s = 0;
            for (int m = 0; m < t; ++m) {
                int below = 0;
                for (int j = 0; j < k; ++j) below += p[j] < p[k + m];
                // The second side's pawns are numbered like any group, after dropping squares
                // taken by leading pawns.
                s += TbBinomial[m + 1][p[k + m] - below - 8];
            }
            index += s * encoding->factor[k];
            next = k + t;
        }
        index = numberOtherGroups(*encoding, p, next, n, index, bad);
    }

    int low = 0, high = 0;
    if (bad || !decompress(*encoding->decoder, index, low, high)) {
        *success = 0;
        return 0;
    }
    if (kind == TablebaseWdl) {
        // WDL bytes run 0..4; larger is bad data, and low - 2 maps 0..4 to -2..2.
        if (low > 4) {
            *success = 0;
            return 0;
        }
        return low - 2;
    }
    int value = low + 256 * high;
    // Flag bit 1 means the stored number indexes a per-value map; bit 4 means its entries are 16
    // bits wide.
    if (dtzFlags & 2) {
        const int map = TbWdlToMapIndex[wdl + 2];
        // A number beyond that map's count is bad data.
        if (value >= dtzMapCount[map]) {
            *success = 0;
            return 0;
        }
        const uint64_t at = uint64_t(dtzMapIndex[map]) + uint64_t(value);
        value = (dtzFlags & 16) ? readLittleEndian16(dtzMap + 2 * at) : dtzMap[at];
    }
    // Doubled unless the value is -2 or 2 and its flag bit is set: a stored 7 with wdl 1 returns
    // 14.
    if (!((dtzFlags & TbPliesFlag[wdl + 2]) && (wdl & 1) == 0)) value *= 2;
    return value;
}

}  // namespace Velmar
