// The registry: which tables exist in the directories of SyzygyPath.  Files
// are only looked at here (opened, sized, closed); mapping waits for the
// first probe that needs a table.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "base/logger.h"
#include "base/outputlock.h"
#include "tablebases/tablebases.h"
#include "tablebases/tbindexing.h"
#include "tablebases/tbmaterial.h"

namespace Velmar {

// Set at the end of init to the larger of maxWdlMen and maxDtmMen; 0 means no table is in use.
int32_t ChessTablebases::largest = 0;
int32_t ChessTablebases::maxWdlMen = 0;
int32_t ChessTablebases::maxDtmMen = 0;
int32_t ChessTablebases::wdlCount = 0;
int32_t ChessTablebases::dtmCount = 0;
int32_t ChessTablebases::dtzCount = 0;
ChessTablebasePawnlessEntry* ChessTablebases::pawnlessEntries = nullptr;
int32_t ChessTablebases::pawnlessEntryCount = 0;
ChessTablebasePawnEntry* ChessTablebases::pawnEntries = nullptr;
int32_t ChessTablebases::pawnEntryCount = 0;
// A slot whose key is 0 and entry null is empty; each entry is filed under its key and, unless
// symmetric, its colour-swapped key.
ChessTablebaseHashSlot ChessTablebases::hashSlots[TbHashSlots];
std::string ChessTablebases::pathCopy;
std::vector<std::string> ChessTablebases::directories;
std::mutex ChessTablebases::loadMutex;
// The attack and indexing tables are built on the first init only and kept after that.
bool ChessTablebases::tablesBuilt = false;

namespace {

// Piece letters strongest first, in the order of the multiplier columns.
constexpr char NameLetters[5] = {'Q', 'R', 'B', 'N', 'P'};

// Both lines whole, each under the output lock, so neither lands inside a
// protocol line that another thread is writing.
void reportIncompleteFile(const char* name, const char* suffix) {
    // The lines are built before the lock is taken, so the lock is held only while writing.
    std::string file = std::string(name) + suffix;
    std::string errorLine = "Incomplete tablebase file " + file + "\n";
    std::string infoLine = "info string Incomplete tablebase file " + file + "\n";
    std::lock_guard<std::mutex> lock(outputLock());
    std::fputs(errorLine.c_str(), stderr);
    std::fflush(stderr);
    std::fputs(infoLine.c_str(), stdout);
    std::fflush(stdout);
}

// A file counts as complete when it opens, its status reads and its size
// is 16 more than a multiple of 64.
bool fileIsComplete(const char* name, const char* suffix) {
    // openFile returns only regular files, so a directory or FIFO under a table's name counts as
    // absent, not as incomplete.
    int fd = ChessTablebases::openFile(name, suffix);
    if (fd < 0) return false;
    struct stat status;
    bool statusRead = fstat(fd, &status) == 0;
    close(fd);
    // A file that opens but fails the size rule is reported; an absent file is not.
    if (!statusRead || status.st_size % 64 != 16) {
        reportIncompleteFile(name, suffix);
        return false;
    }
    return true;
}

void fileEntry(uint64_t key, ChessTablebaseEntry* entry) {
    unsigned slot = unsigned(key >> 52);
    while (ChessTablebases::hashSlots[slot].entry) slot = (slot + 1) % TbHashSlots;
    ChessTablebases::hashSlots[slot].key = key;
    ChessTablebases::hashSlots[slot].entry = entry;
}

// The multisets of `size` letters over Q R B N P in lexicographic order,
// each written strongest first.
std::vector<std::string> pieceSets(int size) {
    std::vector<std::string> sets;
    std::string current;
    // The lambda passes itself to recurse. Starting each level at the previous letter keeps
    // letters nondecreasing in NameLetters order, so each multiset appears once: size 2 gives QQ,
    // QR, ..., PP, fifteen sets.
    auto extend = [&](auto& self, int from) -> void {
        if (int(current.size()) == size) {
            sets.push_back(current);
            return;
        }
        for (int i = from; i < 5; ++i) {
            current.push_back(NameLetters[i]);
            self(self, i);
            current.pop_back();
        }
    };
    extend(extend, 0);
    return sets;
}

// Clearing the pointer makes a later release a no-op, since std::free of null does nothing.
void releaseDecoder(ChessTablebaseEncoding& encoding) {
    std::free(encoding.decoder);
    encoding.decoder = nullptr;
}

template <typename Entry>
void resetEntry(Entry& entry) {
    std::destroy_at(&entry);
    std::construct_at(&entry);
}

}  // namespace

int ChessTablebases::openFile(const char* name, const char* suffix) {
    for (const std::string& directory : directories) {
        std::string file = directory + "/" + name + suffix;
        // Non-blocking, so that a FIFO under a table's name cannot stall the
        // open; anything but a regular file is no table.
        int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status;
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
        close(fd);
    }
    return -1;
}

void ChessTablebases::addTable(const char* name) {
    // Only the WDL file decides registration; DTM and DTZ files are optional.
    if (fileIsComplete(name, TbSuffix[TablebaseWdl])) registerTable(name);
}

void ChessTablebases::registerTable(const char* name) {
    // Kings are counted in column 5, so they add to the men but not to the key.
    int counts[2][6] = {};  // by side, then Q R B N P K
    int side = 0, men = 0;
    for (const char* c = name; *c; ++c) {
        if (*c == 'v') {
            side = 1;
            continue;
        }
        for (int t = 0; t < 6; ++t)
            if (*c == "QRBNPK"[t]) {
                ++counts[side][t];
                ++men;
            }
    }
    // swappedKey is the key of the same material with colours reversed.
    uint64_t key = 0, swappedKey = 0;
    for (int t = 0; t < 5; ++t) {
        key += uint64_t(counts[0][t]) * TbMaterialMultipliers[0][t] + uint64_t(counts[1][t]) * TbMaterialMultipliers[1][t];
        swappedKey +=
            uint64_t(counts[1][t]) * TbMaterialMultipliers[0][t] + uint64_t(counts[0][t]) * TbMaterialMultipliers[1][t];
    }
    const bool hasPawns = counts[0][4] + counts[1][4] > 0;

    ChessTablebaseEntry* entry;
    if (hasPawns) {
        ChessTablebasePawnEntry& e = pawnEntries[pawnEntryCount++];
        resetEntry(e);
        int first = counts[0][4], second = counts[1][4];
        // pawnCounts[0] gets the smaller nonzero pawn count, white on a tie: white 2 and black 1
        // give {1, 2}; white 0 and black 1 give {1, 0}.
        if (second > 0 && (first == 0 || first > second)) std::swap(first, second);
        e.pawnCounts[0] = uint8_t(first);
        e.pawnCounts[1] = uint8_t(second);
        entry = &e;
    } else {
        ChessTablebasePawnlessEntry& e = pawnlessEntries[pawnlessEntryCount++];
        resetEntry(e);
        // Both kings always count as singles, so singles == 2 means no other type has exactly one
        // man: KRRvK uses the king pair, KRvK does not.
        int singles = 0;
        for (int s = 0; s < 2; ++s)
            for (int t = 0; t < 6; ++t) singles += counts[s][t] == 1;
        e.kingPairEncoding = singles == 2;
        entry = &e;
    }
    entry->key = key;
    ++wdlCount;
    // Colour reversal leaves the key unchanged for material like KRvKR.
    entry->symmetric = key == swappedKey;
    entry->hasPawns = hasPawns;
    entry->pieceCount = uint8_t(men);
    entry->hasDtm = fileIsComplete(name, TbSuffix[TablebaseDtm]);
    if (entry->hasDtm) ++dtmCount;
    entry->hasDtz = fileIsComplete(name, TbSuffix[TablebaseDtz]);
    if (entry->hasDtz) ++dtzCount;
    maxWdlMen = std::max<int32_t>(maxWdlMen, men);
    if (entry->hasDtm) maxDtmMen = std::max<int32_t>(maxDtmMen, men);

    fileEntry(key, entry);
    // A symmetric entry is filed once, since both keys are the same.
    if (swappedKey != key) fileEntry(swappedKey, entry);
}

void ChessTablebases::releaseEntry(ChessTablebaseEntry& entry) {
    // Kinds 0 to 2; only loaded kinds own a mapping and decoders, and each is cleared so the entry
    // reads as unloaded.
    for (int kind = 0; kind < 3; ++kind) {
        if (!entry.loaded[kind].load(std::memory_order_relaxed)) continue;
        if (const uint8_t* data = entry.data[kind].load(std::memory_order_relaxed)) {
            if (munmap(const_cast<uint8_t*>(data), entry.mappedSize[kind]) != 0) {
                std::lock_guard<std::mutex> lock(outputLock());
                std::perror("munmap");
            }
        }
        entry.data[kind].store(nullptr, std::memory_order_relaxed);
        entry.mappedSize[kind] = 0;
        if (entry.hasPawns) {
            auto& e = static_cast<ChessTablebasePawnEntry&>(entry);
            for (int file = 0; file < 4; ++file) {
                if (kind == TablebaseWdl) {
                    releaseDecoder(e.wdlEncodings[0][file]);
                    releaseDecoder(e.wdlEncodings[1][file]);
                } else if (kind == TablebaseDtz) {
                    releaseDecoder(e.dtzEncodings[file]);
                }
            }
        } else {
            auto& e = static_cast<ChessTablebasePawnlessEntry&>(entry);
            if (kind == TablebaseWdl) {
                releaseDecoder(e.wdlEncodings[0]);
                releaseDecoder(e.wdlEncodings[1]);
            } else if (kind == TablebaseDtz) {
                releaseDecoder(e.dtzEncoding);
            }
        }
        entry.loaded[kind].store(false, std::memory_order_relaxed);
    }
}

void ChessTablebases::init(const std::string& path) {
    if (!tablesBuilt) {
        buildTablebaseAttackTables();
        buildTablebaseIndexingTables();
        tablesBuilt = true;
    }

    // Release the previous set: every entry in use, whatever path it came
    // from, so nothing mapped survives a change of path.
    for (int i = 0; i < pawnlessEntryCount; ++i) releaseEntry(pawnlessEntries[i]);
    for (int i = 0; i < pawnEntryCount; ++i) releaseEntry(pawnEntries[i]);
    pawnlessEntryCount = pawnEntryCount = 0;
    for (ChessTablebaseHashSlot& slot : hashSlots) slot = ChessTablebaseHashSlot{};
    pathCopy.clear();
    directories.clear();
    wdlCount = dtmCount = dtzCount = 0;
    maxWdlMen = maxDtmMen = 0;
    largest = 0;

    // An empty path or "<empty>" leaves everything cleared, with largest 0.
    if (path.empty() || path == "<empty>") return;

    pathCopy = path;
    size_t start = 0;
    // Splits on ':', skipping empty pieces: "a::b" gives a and b. The <= bound handles the piece
    // after the last colon.
    while (start <= pathCopy.size()) {
        size_t colon = pathCopy.find(':', start);
        if (colon == std::string::npos) colon = pathCopy.size();
        if (colon > start) directories.push_back(pathCopy.substr(start, colon - start));
        start = colon + 1;
    }

    // Allocated on the first init that has a path and reused later; on failure both arrays are
    // released and the engine goes on with largest 0.
    if (!pawnlessEntries || !pawnEntries) {
        pawnlessEntries = new (std::nothrow) ChessTablebasePawnlessEntry[TbPawnlessEntryLimit]();
        pawnEntries = new (std::nothrow) ChessTablebasePawnEntry[TbPawnEntryLimit]();
        if (!pawnlessEntries || !pawnEntries) {
            // Without the registry the engine still plays: it reports and
            // goes on without tablebases.
            {
                std::lock_guard<std::mutex> lock(outputLock());
                std::fputs("Out of memory.\n", stderr);
                std::fflush(stderr);
            }
            ChessLogMessage(LogError) << "no memory for the tablebase registry";
            releaseEntryArrays();
            return;
        }
    }

    // Patterns by men per side: one piece, one against one, two pieces, ...
    static constexpr int Patterns[11][2] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {2, 2},
                                            {3, 1}, {4, 0}, {5, 0}, {4, 1}, {3, 2}};
    for (const auto& pattern : Patterns) {
        const std::vector<std::string> firstSets = pieceSets(pattern[0]);
        const std::vector<std::string> secondSets = pieceSets(pattern[1]);
        for (size_t i = 0; i < firstSets.size(); ++i)
            for (size_t j = pattern[0] == pattern[1] ? i : 0; j < secondSets.size(); ++j) {
                const std::string name = "K" + firstSets[i] + "vK" + secondSets[j];
                addTable(name.c_str());
            }
    }
    // Published last, after every table is registered.
    largest = std::max(maxWdlMen, maxDtmMen);
}

// Unlike init, this also frees the entry arrays.
void ChessTablebases::releaseEntryArrays() {
    for (int i = 0; i < pawnlessEntryCount; ++i) releaseEntry(pawnlessEntries[i]);
    for (int i = 0; i < pawnEntryCount; ++i) releaseEntry(pawnEntries[i]);
    for (ChessTablebaseHashSlot& slot : hashSlots) slot = ChessTablebaseHashSlot{};
    pawnlessEntryCount = pawnEntryCount = 0;
    largest = 0;
    delete[] pawnlessEntries;
    delete[] pawnEntries;
    pawnlessEntries = nullptr;
    pawnEntries = nullptr;
}

void initTablebases(const std::string& path) {
    ChessTablebases::init(path);
    if (ChessTablebases::largest != 0) {
        ChessLogMessage(LogInfo) << "init tablebases from " << path;
        ChessLogMessage(LogInfo) << "tablebase largest = " << ChessTablebases::largest;
    } else {
        ChessLogMessage(LogInfo) << "tablebases not used";
    }
}

}  // namespace Velmar
