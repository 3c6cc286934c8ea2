// The decompression data of a sub-table, read from its header: canonical
// code bases by length and the expansion length of every symbol.  Counts
// and lengths are checked here; the symbol graph is walked without
// recursion, since a damaged file may nest symbols in a cycle.
#include <cstdlib>
#include <new>

#include "tablebases/tablebases.h"
#include "tablebases/tbreader.h"

namespace Velmar {

// Fills symbolLengths with the number of values each symbol expands to, minus one, for the symbol
// and every part reachable from it. readDecoder passes the same marks array to every call, so a
// symbol finished by an earlier walk is never walked again, and a cycle is found however the walks
// begin.
bool ChessTablebases::computeSymbolLength(ChessTablebaseDecoder& decoder, int symbol, uint8_t* marks) {
    // Iterative walk (a corrupted file may nest symbols deeply or in a
    // cycle): marks are 0 unseen, 1 on the stack, 2 done.
    constexpr uint16_t Literal = 0xFFF;
    // A symbol is pushed only when its mark goes from 0 to 1, and symbolCount is at most 4096, so
    // the stack never holds more entries than it has room for.
    uint16_t stack[4096];
    int depth = 0;
    stack[depth++] = uint16_t(symbol);
    marks[symbol] = 1;
    while (depth > 0) {
        const int s = stack[depth - 1];
        // Each symbol takes three bytes holding two 12-bit fields: left is byte 0 plus the low
        // nibble of byte 1, and right is the high nibble of byte 1 plus byte 2 shifted up by four.
        const uint8_t* pattern = decoder.symbolPatterns + 3 * s;
        const int left = pattern[0] | ((pattern[1] & 15) << 8);
        const int right = (pattern[1] >> 4) | (pattern[2] << 4);
        // A right field of 0xFFF marks a literal whose left field is the value itself, so left is
        // not checked against symbolCount for it.
        if (right == Literal) {
            decoder.symbolLengths[s] = 0;
            marks[s] = 2;
            --depth;
            continue;
        }
        if (left >= decoder.symbolCount || right >= decoder.symbolCount) return false;
        bool pushed = false;
        // Only the first unfinished part is pushed. s stays on the stack and is looked at again
        // once that part is done, so its length is computed only after both parts have theirs.
        for (int part : {left, right}) {
            if (marks[part] == 1) return false;  // a cycle
            if (marks[part] == 0) {
                marks[part] = 1;
                stack[depth++] = uint16_t(part);
                pushed = true;
                break;
            }
        }
        if (pushed) continue;
        // Example: a pair of two literals gets 0 + 0 + 1 = 1, which is two values. A pair of that
        // symbol and a literal then gets 1 + 0 + 1 = 2, which is three values.
        const int length = decoder.symbolLengths[left] + decoder.symbolLengths[right] + 1;
        if (length > 255) return false;  // longer than any block's expansion
        decoder.symbolLengths[s] = uint8_t(length);
        marks[s] = 2;
        --depth;
    }
    return true;
}

ChessTablebaseDecoder* ChessTablebases::readDecoder(ChessTablebaseReader& reader, uint64_t positions,
                                                    uint64_t sizes[3], uint8_t& flags, ChessTablebaseKind kind) {
    sizes[0] = sizes[1] = sizes[2] = 0;
    // Even the shortest header, the constant one, needs the flags byte and one more.
    if (!reader.need(2)) return nullptr;
    const uint64_t at = reader.position;
    flags = reader.u8(at);
    // Flag 0x80 marks a sub-table with one value for every position. Its header is only two bytes,
    // it has no code data, and sizes stay 0, so loadTable reserves no areas for it. For WDL the
    // second byte is the value and anything above 4 is rejected. DTZ gets 0.
    if (flags & 0x80) {
        auto* decoder = static_cast<ChessTablebaseDecoder*>(std::malloc(sizeof(ChessTablebaseDecoder)));
        if (!decoder) return nullptr;
        new (decoder) ChessTablebaseDecoder();
        decoder->positionCount = positions;
        decoder->constantValue[0] = kind == TablebaseWdl ? reader.u8(at + 1) : 0;
        if (kind == TablebaseWdl && decoder->constantValue[0] > 4) {
            std::free(decoder);
            return nullptr;
        }
        reader.skip(2);
        return decoder;
    }

    // The fixed part is flags, block size bits, index bits, extra sizes, a 32-bit block count,
    // then the longest and shortest code lengths, at byte offsets 0 to 9.
    if (!reader.need(12)) return nullptr;
    const uint8_t blockSizeBits = reader.u8(at + 1);
    const uint8_t indexBits = reader.u8(at + 2);
    const uint8_t extraSizes = reader.u8(at + 3);
    const uint32_t realBlocks = reader.u32(at + 4);
    const uint8_t maxLength = reader.u8(at + 8);
    const uint8_t minLength = reader.u8(at + 9);
    // Codes are read from a 64-bit window that always holds 32 fresh bits.
    if (minLength < 1 || maxLength < minLength || maxLength > 32) return nullptr;
    // These bounds keep the shifts in the size computation below 64 bits. Since realBlocks is
    // under 2^32, sizes[2] stays under 2^62.
    if (indexBits < 1 || indexBits > 31 || blockSizeBits > 30) return nullptr;
    const int lengths = maxLength - minLength + 1;
    const uint64_t offsetsAt = at + 10;
    // This covers the 10 fixed bytes, one 2-byte offset per code length and the 2-byte symbol
    // count that follows them.
    if (!reader.need(10 + 2 * uint64_t(lengths) + 2)) return nullptr;
    const uint64_t symbolsAt = offsetsAt + 2 * uint64_t(lengths);
    const uint16_t symbolCount = reader.u16(symbolsAt);
    if (symbolCount == 0 || symbolCount > 4096) return nullptr;
    // Example: 3 code lengths and 5 symbols give 12 + 6 + 15 + 1 = 34 bytes. An odd symbol count
    // adds a pad byte, so what follows starts at an even offset.
    const uint64_t headerLength = 12 + 2 * uint64_t(lengths) + 3 * uint64_t(symbolCount) + (symbolCount & 1);
    if (!reader.need(headerLength)) return nullptr;

    // One allocation holds the decoder, then one 64-bit base per code length, then one length byte
    // per symbol, so a single free releases them all.
    const size_t bytes = sizeof(ChessTablebaseDecoder) + sizeof(uint64_t) * lengths + symbolCount;
    auto* decoder = static_cast<ChessTablebaseDecoder*>(std::malloc(bytes));
    if (!decoder) return nullptr;
    new (decoder) ChessTablebaseDecoder();
    decoder->base = reinterpret_cast<uint64_t*>(decoder + 1);
    decoder->symbolLengths = reinterpret_cast<uint8_t*>(decoder->base + lengths);
    // Offsets, patterns and mappingEnd point into the mapping itself, so the decoder is usable
    // only while the file stays mapped.
    decoder->offsets = reader.base + offsetsAt;
    decoder->symbolPatterns = reader.base + symbolsAt + 2;
    decoder->mappingEnd = reader.base + reader.size;
    decoder->positionCount = positions;
    decoder->realBlocks = realBlocks;
    decoder->sizeEntries = realBlocks + extraSizes;
    decoder->symbolCount = symbolCount;
    decoder->blockSizeBits = blockSizeBits;
    decoder->indexBits = indexBits;
    decoder->minLength = minLength;
    decoder->maxLength = maxLength;
    reader.skip(headerLength);

    // realBlocks is 32-bit and extraSizes 8-bit, so their sum can exceed 32 bits. Such a header is
    // rejected.
    if (uint64_t(realBlocks) + extraSizes > UINT32_MAX) {
        std::free(decoder);
        return nullptr;
    }
    // Example: 1000 positions with indexBits 8 need ceil(1000 / 256) = 4 index entries of 6 bytes
    // each, 24 bytes in all.
    sizes[0] = (positions + (uint64_t(1) << indexBits) - 1) / (uint64_t(1) << indexBits) * 6;
    sizes[1] = (uint64_t(realBlocks) + extraSizes) * 2;
    sizes[2] = uint64_t(realBlocks) << blockSizeBits;

    uint8_t marks[4096] = {};
    for (int s = 0; s < symbolCount; ++s)
        if (!marks[s] && !computeSymbolLength(*decoder, s, marks)) {
            std::free(decoder);
            return nullptr;
        }

    // Canonical code bases, left-aligned in 64 bits, by length.
    auto offset = [&](int length) { return uint64_t(reader.u16(offsetsAt + 2 * uint64_t(length - minLength))); };
    // Bases are filled from the longest length down, because each one is derived from the next
    // longer one. The longest gets 0.
    decoder->base[maxLength - minLength] = 0;
    for (int l = maxLength - 1; l >= minLength; --l)
        decoder->base[l - minLength] = (decoder->base[l + 1 - minLength] + offset(l) - offset(l + 1)) / 2;
    // Example: a length-3 base is shifted by 61, so its three bits stand at the top of the word. l
    // is at least 1 and below maxLength, which is at most 32, so the shift is never 64.
    for (int l = minLength; l < maxLength; ++l) decoder->base[l - minLength] <<= 64 - l;
    return decoder;
}

}  // namespace Velmar
