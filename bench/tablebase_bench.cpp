// Tablebase probe speed: WDL and DTZ probes per second over the published
// answer positions and over random legal 3- and 4-man positions, cold (the
// first pass after init, which maps the files) and warm.  Also counts the
// allocations made by warm probes (there should be none).
//
//   tablebase_bench-<flavour> [SYZYGY-FOLDER] [--positions N]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "tablebases/probeglue.h"
#include "tablebases/tablebases.h"

using namespace Velmar;

namespace {

// Counts every call to the replaced global operator new below; report reads it before and after
// the warm passes. Relaxed ordering is enough because only the total is read.
std::atomic<long> allocations{0};

}  // namespace

// Counts the call, then allocates with malloc. A zero-byte request asks malloc for one byte so
// that a non-null pointer comes back, and a failed malloc throws bad_alloc.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Both delete forms release with free, which pairs with the malloc in operator new above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Takes only the first four fields of each line (placement, side, castling, en passant) and adds a
// zero halfmove clock and move number 1. Lines that setFEN refuses are skipped, blank ones
// included, and a file that cannot be opened gives an empty list.
std::vector<ChessTablebasePosition> answerPositions(const std::string& file) {
    std::vector<ChessTablebasePosition> positions;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string fields[4];
        for (std::string& f : fields) words >> f;
        ChessPosition p{};
        if (p.setFEN(fields[0] + " " + fields[1] + " " + fields[2] + " " + fields[3] + " 0 1"))
            positions.push_back(toTablebasePosition(p, 0));
    }
    return positions;
}

// Random legal positions of the materials whose tables the folder holds.
std::vector<ChessTablebasePosition> randomPositions(const std::string& folder, int count) {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        if (file.path().extension() == ".rtbw") names.push_back(file.path().stem().string());
    std::vector<ChessTablebasePosition> positions;
    if (names.empty()) return positions;
    // The fixed seed makes every run probe the same random positions.
    std::mt19937_64 rng(12345);
    while (int(positions.size()) < count) {
        const std::string& name = names[rng() % names.size()];
        ChessTablebasePosition pos;
        pos.whiteToMove = rng() & 1;
        // Letters before the v go to one side and letters after it to the other; `swap` picks
        // whether the first group is White.
        const bool swap = rng() & 1;
        bool white = !swap, ok = true;
        for (char c : name) {
            if (c == 'v') {
                white = swap;
                continue;
            }
            int s;
            // Redraws until the square is empty, so no two pieces share a square.
            do s = int(rng() % 64);
            while ((pos.occupied() >> s) & 1);
            const uint64_t bit = uint64_t(1) << s;
            // A pawn on the first or last rank rejects the position, although the remaining
            // letters are still placed.
            if (c == 'P' && (s < 8 || s >= 56)) ok = false;
            (white ? pos.whitePieces : pos.blackPieces) |= bit;
            uint64_t& set = c == 'K' ? pos.kings : c == 'Q' ? pos.queens : c == 'R' ? pos.rooks
                          : c == 'B' ? pos.bishops : c == 'N' ? pos.knights : pos.pawns;
            set |= bit;
        }
        // Drawing goes on until `count` positions have passed both checks; a count of zero or less
        // returns an empty list at once.
        if (ok && pos.isProbeable(4)) positions.push_back(pos);
    }
    return positions;
}

struct PassResult {
    double seconds;
    long failures;
    long checksum;
};

// Probes each position once and times the whole pass. A probe that sets success to 0 counts as a
// failure, and every returned value, failed or not, goes into the checksum.
PassResult probePass(const std::vector<ChessTablebasePosition>& positions, bool dtz) {
    const Clock::time_point start = Clock::now();
    long failures = 0, checksum = 0;
    for (const ChessTablebasePosition& pos : positions) {
        int32_t success = 1;
        const int32_t v = dtz ? ChessTablebases::probeDtz(pos, &success) : ChessTablebases::probeWdl(pos, &success);
        failures += success == 0;
        checksum += v;
    }
    return {secondsSince(start), failures, checksum};
}

void report(const char* set, const std::string& folder, const std::vector<ChessTablebasePosition>& positions,
            int warmPasses) {
    for (bool dtz : {false, true}) {
        const char* kind = dtz ? "DTZ" : "WDL";
        // Cold: every table unmapped, so first probes map and set up files.
        ChessTablebases::init(folder);
        const PassResult cold = probePass(positions, dtz);
        // Taken after the cold pass, so only allocations made by the warm passes are counted.
        const long before = allocations.load();
        double warmSeconds = 0;
        long warmFailures = 0;
        for (int pass = 0; pass < warmPasses; ++pass) {
            const PassResult warm = probePass(positions, dtz);
            warmSeconds += warm.seconds;
            warmFailures += warm.failures;
        }
        const long warmAllocations = allocations.load() - before;
        // The cold rate is size / cold.seconds, and the warm rate is size × warmPasses over the
        // summed warm time. For example, 1000 positions, 5 passes and 0.01 s give 500000 probes/s.
        // Warm failures add up over all passes.
        const double probes = double(positions.size());
        std::printf("%-8s %s  cold %11.0f probes/s (%.4f s)   warm %11.0f probes/s   failures %ld/%ld   "
                    "allocations while warm %ld\n",
                    set, kind, probes / cold.seconds, cold.seconds, probes * warmPasses / warmSeconds, cold.failures,
                    warmFailures, warmAllocations);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = std::string(VELMAR_SHARED_DIR) + "/data/syzygy";
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        // `--positions N` sets the random count, and any other argument replaces the folder, with
        // the last one winning. atoi gives 0 for non-numeric text, which leaves the random set
        // empty.
        if (std::strcmp(argv[i], "--positions") == 0 && i + 1 < argc) count = std::atoi(argv[++i]);
        else folder = argv[i];
    }
    ChessTablebases::init(folder);
    // A largest of 0 is taken to mean no tables, so the run stops before any probe.
    if (ChessTablebases::largest == 0) {
        std::printf("no tables in %s\n", folder.c_str());
        return 1;
    }
    std::printf("tables: %d WDL, %d DTZ, largest %d, from %s\n", ChessTablebases::wdlCount,
                ChessTablebases::dtzCount, ChessTablebases::largest, folder.c_str());
    const std::vector<ChessTablebasePosition> answers = answerPositions(folder + "/answers.epd");
    const std::vector<ChessTablebasePosition> random = randomPositions(folder, count);
    std::printf("%zu answer positions, %zu random positions\n", answers.size(), random.size());
    // The answers report is skipped when answers.epd is missing or yields no position. Answer sets
    // get 2000 warm passes and random sets 5.
    if (!answers.empty()) report("answers", folder, answers, 2000);
    report("random", folder, random, 5);
    ChessTablebases::init("");
    ChessTablebases::releaseEntryArrays();
    return 0;
}
