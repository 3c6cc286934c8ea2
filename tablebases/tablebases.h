// The Syzygy endgame tablebases: the process-wide registry of the tables
// found in the directories of SyzygyPath, their lazy mapping and decoding,
// and the win/draw/loss and distance-to-zero probes.
//
// init rebuilds the registry without a lock: it runs only while no search
// probes.  Between two inits any number of threads probe at once; a table
// file is mapped the first time a probe needs it, under loadMutex.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tablebases/tbentry.h"
#include "tablebases/tbposition.h"

namespace Velmar {

// One ranked root move (bits 0-3 class, 4-9 destination, 10-15 origin, 16-18
// promotion, 19 en passant, 20-31 distance to zeroing); a list ends with
// TbResultEnd.
using ChessTablebaseResult = uint32_t;
inline constexpr ChessTablebaseResult TbResultEnd = 0xFFFFFFFF;

// Distance to zeroing of a position whose best move zeroes the counter at
// once, by WDL value + 2.
inline constexpr int32_t WdlToDtz[5] = {-1, -101, 0, 101, 1};

inline constexpr int TbPawnlessEntryLimit = 650;
inline constexpr int TbPawnEntryLimit = 861;
inline constexpr int TbHashSlots = 4096;

// Bounded reading of a mapped file during set-up (tablebases/tableload.cpp).
struct ChessTablebaseReader;

class ChessTablebases {
public:
    // ----- registry (registry.cpp)

    // Largest men count among the registered tables; 0: none available.
    static int32_t largest;
    static int32_t maxWdlMen;
    static int32_t maxDtmMen;
    static int32_t wdlCount;
    static int32_t dtmCount;
    static int32_t dtzCount;
    static ChessTablebasePawnlessEntry* pawnlessEntries;
    static int32_t pawnlessEntryCount;
    static ChessTablebasePawnEntry* pawnEntries;
    static int32_t pawnEntryCount;
    static ChessTablebaseHashSlot hashSlots[TbHashSlots];
    static std::string pathCopy;
    static std::vector<std::string> directories;
    static std::mutex loadMutex;
    static bool tablesBuilt;

    // (Re)builds the registry from a ':'-separated list of directories; ""
    // and "<empty>" mean none.  Never while a probe may run.
    static void init(const std::string& path);
    static void addTable(const char* name);
    static void registerTable(const char* name);
    // A read-only descriptor of the first directory's regular file
    // name + suffix, or -1.
    static int openFile(const char* name, const char* suffix);
    // Unmaps every mapped file of the entry and frees its decoders.
    static void releaseEntry(ChessTablebaseEntry& entry);
    // At program end, after init(""): gives back the two entry arrays.
    static void releaseEntryArrays();

    // ----- loading (tableload.cpp)

    // Maps and sets up one file of the entry; false (nothing kept) when the
    // file is missing or fails a check.  Runs under loadMutex.
    static bool loadTable(ChessTablebaseEntry& entry, const char* name, ChessTablebaseKind kind);
    // Fills an encoding from a group's record; returns its number of
    // positions (0 when the record does not fit the entry's material).
    static uint64_t setupEncoding(ChessTablebaseEncoding& encoding, const ChessTablebaseEntry& entry,
                                  const uint8_t* record, bool highNibble, int file, bool hasPawns);
    // Reads one sub-table header; sizes receives the index, size-table and
    // data sizes.  nullptr when the header is bad or allocation fails.
    static ChessTablebaseDecoder* readDecoder(ChessTablebaseReader& reader, uint64_t positions, uint64_t sizes[3],
                                              uint8_t& flags, ChessTablebaseKind kind);
    // Fills symbolLengths for a symbol and its parts; false on a cycle, an
    // unknown part or an expansion longer than 256 values.
    static bool computeSymbolLength(ChessTablebaseDecoder& decoder, int symbol, uint8_t* marks);

    // ----- probing (probetable.cpp)

    // One stored value: a ChessTablebaseWdl for TablebaseWdl, the distance in
    // plies for TablebaseDtz (wdl is then the position's value).  *success
    // := 0 when no value, -1 when the DTZ table stores only the other side;
    // otherwise untouched.  Captures and en passant are not looked at: the
    // probes below resolve them.  Positions are expected to be probeable;
    // others get no value or a meaningless one, but nothing is read outside
    // the tables.
    static int32_t probeTable(const ChessTablebasePosition& position, int32_t wdl, int32_t* success,
                              ChessTablebaseKind kind);

    // ----- WDL and DTZ (probes.cpp)

    // *success: 0 failed, 1 valid, 2 valid and the best move zeroes the
    // counter.  probeWdl and probeDtz first check the position
    // (isProbeable against largest) and fail otherwise.
    static int32_t probeCaptures(const ChessTablebasePosition& position, int32_t alpha, int32_t beta,
                                 int32_t* success);
    static int32_t probeWdl(const ChessTablebasePosition& position, int32_t* success);
    static int32_t probeDtz(const ChessTablebasePosition& position, int32_t* success);

    // ----- root ranking (rootfilter.cpp)

    // Ranks every legal move of the root: *rootDtz := probeDtz(root); results
    // receives one word per legal move and TbResultEnd (room for TbMaxMoves
    // + 1).  False when a probe fails.
    static bool probeRoot(const ChessTablebasePosition& root, int32_t* rootDtz, ChessTablebaseResult* results);

private:
    // The probes proper, for positions already checked (the recursion).
    static int32_t probeWdlUnchecked(const ChessTablebasePosition& position, int32_t* success);
    static int32_t probeDtzUnchecked(const ChessTablebasePosition& position, int32_t* success);
};

// init with the path, then the outcome in the log: "init tablebases from
// <path>" and "tablebase largest = <n>", or "tablebases not used".
void initTablebases(const std::string& path);

}  // namespace Velmar
