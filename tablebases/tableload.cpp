// Mapping a table file and reading its header: the piece order of every
// sub-table (its encoding), its decoder (tabledecoder.cpp), value maps and
// areas.  Table files are outside input: every count, length and area is
// checked against the mapping here, so that a probe can only read inside
// the file; a file that fails is reported once and not used.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/logger.h"
#include "base/outputlock.h"
#include "tablebases/tablebases.h"
#include "tablebases/tbindexing.h"
#include "tablebases/tbreader.h"

namespace Velmar {

namespace {

// encodingsOf writes at most 4 groups times 2 sides entries into arrays of this size.
constexpr int MaxSubTables = 8;  // 4 files x 2 sides

// Taking outputLock keeps these lines from interleaving with other output written under the same
// lock.
void writeError(const std::string& text) {
    std::lock_guard<std::mutex> lock(outputLock());
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// Writes the call name and the system's text for error, for example "mmap: " followed by that
// text.
void reportSystemError(const char* call, int error) {
    writeError(std::string(call) + ": " + std::strerror(error) + "\n");
}

// A file that cannot be mapped.  The engine goes on without the table
// rather than ending: a GUI would otherwise lose the game.
void reportUnmappable(const char* name, const char* suffix) {
    // A name too long for the buffer is cut short by snprintf rather than overflowing it.
    char line[96];
    std::snprintf(line, sizeof line, "Could not map %s%s into memory.\n", name, suffix);
    writeError(line);
    ChessLogMessage(LogError) << "tablebase file " << name << suffix << " could not be mapped";
}

// stderr gets only a fixed line. The log gets the file name, suffix and the reason set by setUp.
void reportCorrupted(const char* name, const char* suffix, const char* reason) {
    writeError("Corrupted table.\n");
    ChessLogMessage(LogError) << "tablebase file " << name << suffix << " is corrupted (" << reason << "), not used";
}

// The encodings of one kind of an entry, in header order: group by group,
// side 0 then side 1.
int encodingsOf(ChessTablebaseEntry& entry, ChessTablebaseKind kind, ChessTablebaseEncoding* list[MaxSubTables],
                int sides) {
    // The list index is file * sides + side for pawn entries and side for pawnless ones. Callers
    // pass sides 1 for DTZ, so DTZ lists one encoding per group.
    int count = 0;
    if (entry.hasPawns) {
        auto& e = static_cast<ChessTablebasePawnEntry&>(entry);
        for (int file = 0; file < 4; ++file)
            for (int side = 0; side < sides; ++side)
                list[count++] = kind == TablebaseWdl ? &e.wdlEncodings[side][file] : &e.dtzEncodings[file];
    } else {
        auto& e = static_cast<ChessTablebasePawnlessEntry&>(entry);
        for (int side = 0; side < sides; ++side)
            list[count++] = kind == TablebaseWdl ? &e.wdlEncodings[side] : &e.dtzEncoding;
    }
    return count;
}

// Each encoding is reset to its default after its decoder is freed, so a repeated call passes only
// null to std::free. WDL always frees both sides, whether or not the table was split.
void freeEncodings(ChessTablebaseEntry& entry, ChessTablebaseKind kind) {
    ChessTablebaseEncoding* list[MaxSubTables];
    int count = encodingsOf(entry, kind, list, kind == TablebaseWdl ? 2 : 1);
    for (int i = 0; i < count; ++i) {
        std::free(list[i]->decoder);
        *list[i] = ChessTablebaseEncoding{};
    }
}

// The number of men of each piece code in a material name (codes 1-6 the
// first side, 9-14 the second).
void materialOfName(const char* name, int counts[16]) {
    // Example: "KQvKR" gives counts[6] = 1 and counts[5] = 1 for the first side. After the 'v',
    // counts[14] = 1 and counts[12] = 1. Characters that are not piece letters are ignored.
    for (int c = 0; c < 16; ++c) counts[c] = 0;
    int side = 0;
    for (const char* c = name; *c; ++c) {
        if (*c == 'v') side = 8;
        for (int type = 1; type <= 6; ++type)
            if (*c == " PNBRQK"[type]) ++counts[side + type];
    }
}

// Whether a sub-table's piece order fits the material: each code of the
// name in one run as long as its count, the pawns leading as the entry's
// pawn counts say, the men of a leading group without pawns unique.  The
// probe collects squares by these runs, so this bounds what it writes.
bool encodingFitsMaterial(const ChessTablebaseEncoding& encoding, const ChessTablebaseEntry& entry,
                          const int counts[16]) {
    // n is the number of nibbles setupEncoding filled, so the material named by the file must
    // account for exactly that many men.
    const int n = entry.pieceCount;
    bool seen[16] = {};
    int total = 0;
    for (int c = 0; c < 16; ++c) total += counts[c];
    if (total != n) return false;
    for (int i = 0; i < n;) {
        const int code = encoding.pieces[i];
        // Codes whose low three bits are 0 or 7 are not piece types 1 to 6. seen rejects a code
        // that comes back in a second run.
        if (code > 15 || (code & 7) == 0 || (code & 7) == 7 || seen[code]) return false;
        seen[code] = true;
        int run = 1;
        while (i + run < n && encoding.pieces[i + run] == code) ++run;
        if (run != counts[code]) return false;
        i += run;
    }
    if (entry.hasPawns) {
        const auto& e = static_cast<const ChessTablebasePawnEntry&>(entry);
        const int lead = encoding.pieces[0];
        // Example: for KPvKP with pawn counts 1 and 1, pieces 1, 9, 6, 14 pass. 1 is a pawn code
        // with count 1, and the man after it is 9, the other side's pawn, also with count 1.
        if ((lead & 7) != 1 || counts[lead] != e.pawnCounts[0]) return false;
        if (e.pawnCounts[1] != 0) {
            const int other = encoding.pieces[e.pawnCounts[0]];
            if (other != (lead ^ 8) || counts[other] != e.pawnCounts[1]) return false;
        }
    } else {
        // A king-pair entry leads with two single men, any other pawnless entry with three, and
        // each must be the only man of its code.
        const int leading = static_cast<const ChessTablebasePawnlessEntry&>(entry).kingPairEncoding ? 2 : 3;
        for (int i = 0; i < leading; ++i)
            if (counts[encoding.pieces[i]] != 1) return false;
    }
    return true;
}

}  // namespace

uint64_t ChessTablebases::setupEncoding(ChessTablebaseEncoding& encoding, const ChessTablebaseEntry& entry,
                                        const uint8_t* record, bool highNibble, int file, bool hasPawns) {
    // Each byte of the record serves both sides: side 0 reads its low nibble and side 1 its high
    // one. Nibble 0 is the order of the leading group, then nibble 1 for a second pawn group, then
    // one nibble per man.
    auto nibble = [&](int i) { return highNibble ? record[i] >> 4 : record[i] & 15; };
    const int n = entry.pieceCount;
    const uint8_t* pawnCounts = hasPawns ? static_cast<const ChessTablebasePawnEntry&>(entry).pawnCounts : nullptr;
    const bool secondOrder = hasPawns && pawnCounts[1] != 0;
    const int first = secondOrder ? 2 : 1;
    // Up to seven men. Slots past n are zeroed so no stale code or factor is left over.
    for (int i = 0; i < 7; ++i) {
        encoding.pieces[i] = i < n ? uint8_t(nibble(first + i)) : 0;
        encoding.groupLengths[i] = 0;
        encoding.factor[i] = 0;
    }
    const int order = nibble(0);
    const int order2 = secondOrder ? nibble(1) : 15;

    const bool kingPair = !hasPawns && static_cast<const ChessTablebasePawnlessEntry&>(entry).kingPairEncoding;
    // The leading group is the leading pawns, a king pair, or three unique men. A second pawn
    // group is stored right after it.
    encoding.groupLengths[0] = uint8_t(hasPawns ? pawnCounts[0] : kingPair ? 2 : 3);
    if (secondOrder) encoding.groupLengths[encoding.groupLengths[0]] = pawnCounts[1];
    int next = encoding.groupLengths[0] + (secondOrder ? pawnCounts[1] : 0);
    // A record whose leading groups claim more men than the entry has gives no encoding.
    if (next > n) return 0;
    // free counts the squares left once the leading groups are set aside, and it shrinks as each
    // later group is placed.
    int free = 64 - next;
    for (int i = next; i < n;) {
        int run = 1;
        while (i + run < n && encoding.pieces[i + run] == encoding.pieces[i]) ++run;
        encoding.groupLengths[i] = uint8_t(run);
        i += run;
    }

    uint64_t result = 1;
    bool orderDone = false, order2Done = !secondOrder;
    // Each pass is one placement step, and each group's factor is the product of the steps before
    // it. Example: four unique pawnless men with order 1 give factor[3] = 1 at step 0 and result
    // TbBinomial[1][61], then factor[0] = TbBinomial[1][61] at step 1, times
    // TbLeadingTriplePlacements.
    for (int i = 0; next < n || i == order || i == order2; ++i) {
        if (i == order) {
            encoding.factor[0] = result;
            result *= hasPawns ? TbPawnFactor[encoding.groupLengths[0] - 1][file]
                               : kingPair ? TbKingPairPlacements : TbLeadingTriplePlacements;
            orderDone = true;
        } else if (i == order2) {
            encoding.factor[encoding.groupLengths[0]] = result;
            // The second pawn group can only use the 48 squares pawns may stand on, less those
            // taken by the leading pawns.
            result *= TbBinomial[encoding.groupLengths[encoding.groupLengths[0]]][48 - encoding.groupLengths[0]];
            order2Done = true;
        } else {
            const int length = encoding.groupLengths[next];
            encoding.factor[next] = result;
            result *= TbBinomial[length][free];
            free -= length;
            next += length;
        }
    }
    // An order that names no step leaves a group without a factor.
    return orderDone && order2Done ? result : 0;
}

bool ChessTablebases::loadTable(ChessTablebaseEntry& entry, const char* name, ChessTablebaseKind kind) {
    const char* suffix = TbSuffix[kind];
    const int fd = openFile(name, suffix);
    // A missing file returns false without any report. Only files that exist but fail are
    // reported.
    if (fd < 0) return false;
    struct stat status;
    if (fstat(fd, &status) != 0) {
        reportSystemError("fstat", errno);
        close(fd);
        reportUnmappable(name, suffix);
        return false;
    }
    // The mapping covers exactly the size the file has now (it may have
    // changed since the registry looked at it).
    const uint64_t size = uint64_t(status.st_size);
    // Example: a size of 80 passes (64 + 16), while 64 or 100 is rejected before anything is
    // mapped.
    if (size < 16 || size % 64 != 16) {
        close(fd);
        reportCorrupted(name, suffix, "size");
        return false;
    }
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (mapping == MAP_FAILED || mapping == nullptr) {
        reportSystemError("mmap", errno);
        close(fd);
        reportUnmappable(name, suffix);
        return false;
    }
    // Probes read scattered blocks, so read-ahead is discouraged.
    posix_madvise(mapping, size, POSIX_MADV_RANDOM);
    // The descriptor is no longer needed: the mapping stays valid after it is closed.
    close(fd);

    const uint8_t* data = static_cast<const uint8_t*>(mapping);
    ChessTablebaseReader reader{data, size, 0, false};
    const char* problem = nullptr;
    // fail records the reason for reportCorrupted and returns false, so "return fail(...)" also
    // leaves setUp.
    auto fail = [&](const char* reason) {
        problem = reason;
        return false;
    };
    auto setUp = [&]() -> bool {
        if (reader.u32(0) != TbMagic[kind]) return fail("wrong magic number");
        const bool hasPawns = entry.hasPawns;
        const int groups = hasPawns ? 4 : 1;
        const bool split = kind == TablebaseWdl && (data[4] & 1);
        // A table of two different sides must store both sides to move.
        if (kind == TablebaseWdl && !split && !entry.symmetric) return fail("one side stored");
        const int sides = split ? 2 : 1;
        const bool secondOrder = hasPawns && static_cast<ChessTablebasePawnEntry&>(entry).pawnCounts[1] != 0;

        ChessTablebaseEncoding* encodings[MaxSubTables];
        const int count = encodingsOf(entry, kind, encodings, sides);
        int counts[16];
        materialOfName(name, counts);

        uint64_t positions[MaxSubTables];
        // The piece records begin after the 4-byte magic and the flags byte at offset 4.
        reader.position = 5;
        for (int g = 0; g < groups; ++g) {
            const uint64_t recordLength = entry.pieceCount + 1 + (secondOrder ? 1 : 0);
            if (!reader.need(recordLength)) return fail("piece records");
            for (int side = 0; side < sides; ++side) {
                ChessTablebaseEncoding& encoding = *encodings[g * sides + side];
                // Both sides read the same record bytes, which is why the reader moves past it
                // only after the side loop.
                positions[g * sides + side] = setupEncoding(encoding, entry, reader.here(), side == 1, g, hasPawns);
                if (positions[g * sides + side] == 0 || !encodingFitsMaterial(encoding, entry, counts))
                    return fail("piece order");
                // Every sub-table leads with the same pawns: the probe picks
                // the file from the first one.
                if (hasPawns && encoding.pieces[0] != encodings[0]->pieces[0]) return fail("leading pawns");
            }
            reader.skip(recordLength);
        }
        // Sub-table headers start at an even offset.
        reader.alignTo(2);

        uint64_t sizes[MaxSubTables][3];
        for (int i = 0; i < count; ++i) {
            uint8_t flags = 0;
            encodings[i]->decoder = readDecoder(reader, positions[i], sizes[i], flags, kind);
            if (!encodings[i]->decoder) return fail("sub-table header");
            if (kind == TablebaseDtz) {
                // With one side for DTZ, i is the group index, so each file group keeps the flags
                // of its own sub-table.
                if (hasPawns) static_cast<ChessTablebasePawnEntry&>(entry).dtzFlags[i & 3] = flags;
                else static_cast<ChessTablebasePawnlessEntry&>(entry).dtzFlags = flags;
            }
        }
        // reader.skip can run past the end without returning an error, so failed is checked once
        // the headers are read.
        if (reader.failed) return fail("sub-table header");

        if (kind == TablebaseDtz) {
            // Map indices are stored relative to mapBase. With 16-bit entries they count 16-bit
            // units, so they must fit in 16 bits.
            const uint64_t mapBase = reader.position;
            for (int g = 0; g < groups; ++g) {
                uint8_t flags;
                uint16_t* index;
                uint16_t* mapCount;
                if (hasPawns) {
                    auto& e = static_cast<ChessTablebasePawnEntry&>(entry);
                    e.dtzMap = data + mapBase;
                    flags = e.dtzFlags[g];
                    index = e.dtzMapIndex[g];
                    mapCount = e.dtzMapCount[g];
                } else {
                    auto& e = static_cast<ChessTablebasePawnlessEntry&>(entry);
                    e.dtzMap = data + mapBase;
                    flags = e.dtzFlags;
                    index = e.dtzMapIndex;
                    mapCount = e.dtzMapCount;
                }
                // Only sub-tables with flag 2 have four value maps. Flag 16 makes their entries
                // 16-bit, with a 16-bit count, on even offsets.
                if (!(flags & 2)) continue;
                for (int m = 0; m < 4; ++m) {
                    uint64_t first;
                    uint64_t values;
                    if (flags & 16) {
                        reader.alignTo(2);
                        if (!reader.need(2)) return fail("value map");
                        values = reader.u16(reader.position);
                        first = (reader.position + 2 - mapBase) / 2;
                        reader.skip(2 + 2 * values);
                    } else {
                        if (!reader.need(1)) return fail("value map");
                        values = reader.u8(reader.position);
                        // Example: a byte map at mapBase with count 3 gets index 1, and the next
                        // map starts 4 bytes on.
                        first = reader.position + 1 - mapBase;
                        reader.skip(1 + values);
                    }
                    if (reader.failed || first > UINT16_MAX) return fail("value map");
                    index[m] = uint16_t(first);
                    mapCount[m] = uint16_t(values);
                }
            }
            reader.alignTo(2);
        }

        // The areas, in header order: index tables, size tables, data.
        for (int i = 0; i < count; ++i) {
            if (!reader.need(sizes[i][0])) return fail("index table");
            encodings[i]->decoder->indexTable = reader.here();
            reader.skip(sizes[i][0]);
        }
        for (int i = 0; i < count; ++i) {
            if (!reader.need(sizes[i][1])) return fail("size table");
            encodings[i]->decoder->sizeTable = reader.here();
            reader.skip(sizes[i][1]);
        }
        for (int i = 0; i < count; ++i) {
            reader.alignTo(64);
            if (!reader.need(sizes[i][2])) return fail("data blocks");
            encodings[i]->decoder->data = reader.here();
            reader.skip(sizes[i][2]);
        }
        // This also catches an overrun by the last skip.
        return !reader.failed || fail("data blocks");
    };

    // On failure this kind's decoders are freed and the file is unmapped. entry.data stays as it
    // was, so the failed table is not published.
    if (!setUp()) {
        freeEncodings(entry, kind);
        if (munmap(mapping, size) != 0) reportSystemError("munmap", errno);
        reportCorrupted(name, suffix, problem ? problem : "header");
        return false;
    }
    entry.mappedSize[kind] = size;
    // mappedSize and every encoding are written before data is stored with release ordering, so a
    // thread that loads data with acquire ordering and sees it non-null also sees them.
    entry.data[kind].store(data, std::memory_order_release);
    return true;
}

}  // namespace Velmar
