// Engine-against-engine match over UCI, to measure what a change is worth in
// play (e.g. the same build with Threads 4 against Threads 1, or SMPMode lazy
// against ybwc).  Engine A's result is scored: W/D/L, score, Elo +/- 95 %.
//
//   match_bench-<flavour> [--a "CMD ARGS"] [--a-dir DIR] [--a-option NAME=VALUE]...
//                         [--b "CMD ARGS"] [--b-dir DIR] [--b-option NAME=VALUE]...
//                         [--games N] [--tc BASE+INC] [--concurrency N] [--book FILE]
//                         [--book-plies N] [--seed N] [--grace MS] [--max-plies N] [--pgn FILE]
//
// --a / --b      engine command (default: the velmar-<flavour> built beside this
//                program; B defaults to A's command).
// --X-dir        working folder of that side; without one the runner makes a
//                temporary folder.  A folder without velmar.ini gets one with
//                "LogLevel = 0" so that games played side by side write no log.
// --X-option     sent as "setoption name NAME value VALUE", in the order given
//                (e.g. SMPMode=lazy, Threads=4, Hash=64); NAME alone sends a button.
// --games        games in all, rounded up to pairs (default 2): every opening is
//                played twice with colours swapped.
// --tc           seconds, base + increment per side (default 10+0.1).
// --concurrency  games played at once (default 1); give every search thread a core.
// --book         PolyGlot book the openings are drawn from (default the shared
//                performance.bin); --book-plies plies per opening (default 8),
//                chosen by weight with a generator seeded by --seed (default 1).
// --grace        ms an engine may overrun its clock before it loses on time
//                (default 100; overruns within the grace are counted).
// --max-plies    draw a game that reaches this many plies (default 0: never).
// --pgn          append the games to this PGN file.
//
// Exit status 1 when a game was aborted (an engine did not start) or an
// engine crashed or played an illegal move; 2 for a bad command line.
//
// Example, 40 games of 4 threads against 1 at 10 s + 0.1 s (one side thinks
// at a time, so a game keeps up to 4 cores busy: --concurrency 2 wants 8 free):
//   build/release/bench/match_bench-popcount --games 40 --tc 10+0.1
//       --a-option Threads=4 --b-option Threads=1 --pgn match.pgn
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/match_board.h"
#include "bench/match_process.h"
#include "bench/match_stats.h"
#include "search/book.h"
#include "tools/position_text.h"

namespace {

using namespace Velmar;
using Clock = std::chrono::steady_clock;

#if defined(VELMAR_USE_PEXT)
const char* const Flavour = "pext";
#elif defined(VELMAR_USE_POPCNT)
const char* const Flavour = "popcount";
#else
const char* const Flavour = "generic";
#endif

constexpr int StartupTimeoutMs = 30000;  // big hash tables take a while to clear
constexpr int QuitGraceMs = 2000;

struct UciOption {
    std::string name;
    std::string value;
    bool button = false;  // sent without a value

    std::string command() const { return "setoption name " + name + (button ? "" : " value " + value); }
    std::string text() const { return button ? name : name + "=" + value; }
};

struct EngineSide {
    std::string label;  // "A" or "B"
    std::vector<std::string> command;
    std::string folder;
    std::vector<UciOption> options;
};

struct Settings {
    EngineSide side[2];
    int64_t baseMs = 10000;
    int64_t incMs = 100;
    int games = 2;
    int concurrency = 1;
    std::string book = VELMAR_SHARED_DIR "/data/books/performance.bin";
    int bookPlies = 8;
    uint64_t seed = 1;
    int64_t graceMs = 100;
    int maxPlies = 0;
    std::string pgn;
    std::string tcText = "10+0.1";
};

// What befell one engine in one game.
struct SideCounts {
    int timeLosses = 0;
    int graceOverruns = 0;
    int illegalMoves = 0;
    int crashes = 0;
};

struct GameRecord {
    int index = 0;
    int whiteSide = 0;  // 0: A plays White
    std::vector<std::string> openingSan;
    std::vector<std::string> san;  // every move, opening included
    std::string result = "*";
    std::string reason;
    bool aborted = false;
    int plies = 0;
    SideCounts counts[2];
    std::string names[2];
};

// ----------------------------------------------------------------- openings

std::vector<ChessBookEntry> bookEntries(ChessOpeningBook& book, uint64_t key) {
    uint64_t low = 0, high = book.getEntryCount();
    ChessBookEntry entry;
    while (low < high) {
        const uint64_t middle = low + (high - low) / 2;
        if (!book.readEntry(middle, entry)) return {};
        if (entry.key < key)
            low = middle + 1;
        else
            high = middle;
    }
    std::vector<ChessBookEntry> found;
    for (uint64_t i = low; i < book.getEntryCount() && book.readEntry(i, entry) && entry.key == key; ++i)
        found.push_back(entry);
    return found;
}

// A book move drawn in proportion to its weight (uniformly when no move of
// the position has a weight); NoMove when the book has no legal move here.
ChessMove drawBookMove(ChessOpeningBook& book, const MatchBoard& board, std::mt19937_64& rng) {
    const auto legal = board.legalMoves();
    std::vector<ChessMove> moves;
    std::vector<double> weights;
    for (const auto& entry : bookEntries(book, polyglotKey(board.current()))) {
        const ChessMove move = polyglotToMove(board.current(), entry.move);
        if (std::find(legal.begin(), legal.end(), move) == legal.end()) continue;
        moves.push_back(move);
        weights.push_back(entry.weight);
    }
    if (moves.empty()) return NoMove;
    if (std::all_of(weights.begin(), weights.end(), [](double w) { return w == 0; }))
        std::fill(weights.begin(), weights.end(), 1.0);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    return moves[pick(rng)];
}

// One opening per pair of games: `plies` book moves, each line different
// from the others when the book allows it.
std::vector<std::vector<std::string>> drawOpenings(ChessOpeningBook& book, int count, int plies, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::set<std::vector<std::string>> used;
    std::vector<std::vector<std::string>> openings;
    for (int n = 0; n < count; ++n) {
        std::vector<std::string> best;
        for (int attempt = 0; attempt < 200; ++attempt) {
            MatchBoard board;
            while (board.plies() < plies) {
                const ChessMove move = drawBookMove(book, board, rng);
                if (move == NoMove) break;
                board.play(move);
            }
            const auto& line = board.playedMoves();
            const bool fresh = !used.count(line);
            if (fresh && line.size() > best.size()) best = line;
            if (fresh && board.plies() == plies) break;
        }
        used.insert(best);
        openings.push_back(best);
    }
    return openings;
}

// ------------------------------------------------------------------ engines

struct Engine {
    std::unique_ptr<MatchProcess> process;
    std::string name;
};

// Starts an engine and brings it to a new game; an empty text when ready,
// else what went wrong.
std::string startEngine(const EngineSide& side, Engine& engine) {
    engine.process = std::make_unique<MatchProcess>(side.command, side.folder);
    MatchProcess& p = *engine.process;
    if (!p.started()) return "could not be started";
    std::string line;
    if (!p.send("uci")) return "does not read its input";
    const auto deadline = Clock::now() + std::chrono::milliseconds(StartupTimeoutMs);
    while (p.readLine(line, deadline)) {
        if (line.rfind("id name ", 0) == 0) engine.name = line.substr(8);
        if (line == "uciok") break;
    }
    if (line != "uciok") return "gave no uciok";
    for (const auto& option : side.options) p.send(option.command());
    p.send("ucinewgame");
    p.send("isready");
    if (!p.waitFor("readyok", line, Clock::now() + std::chrono::milliseconds(StartupTimeoutMs)))
        return "gave no readyok";
    if (engine.name.empty()) engine.name = side.command[0];
    return std::string();
}

std::string joined(const std::vector<std::string>& words, const char* separator = " ") {
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : separator) + w;
    return text;
}

// Opening in numbered move text ("1. e4 e5 2. Nf3").
std::string numberedMoves(const std::vector<std::string>& san) {
    std::string text;
    for (size_t i = 0; i < san.size(); ++i) {
        if (i % 2 == 0) text += std::to_string(i / 2 + 1) + ". ";
        text += san[i] + (i + 1 < san.size() ? " " : "");
    }
    return text;
}

GameRecord playGame(const Settings& settings, int index, const std::vector<std::string>& opening) {
    GameRecord record;
    record.index = index;
    record.whiteSide = index % 2;  // games 0, 2, ... give A White

    Engine engines[2];
    std::string problems[2];
    // Both start at once: their start-ups overlap.
    std::thread startB([&] { problems[1] = startEngine(settings.side[1], engines[1]); });
    problems[0] = startEngine(settings.side[0], engines[0]);
    startB.join();
    for (int s = 0; s < 2; ++s) {
        record.names[s] = engines[s].name.empty() ? settings.side[s].command[0] : engines[s].name;
        if (!problems[s].empty()) {
            record.aborted = true;
            record.reason = "engine " + settings.side[s].label + " " + problems[s];
        }
    }

    MatchBoard board;
    for (const auto& text : opening) {
        const ChessMove move = board.findMove(text);
        record.openingSan.push_back(board.san(move));
        board.play(move);
    }
    record.san = record.openingSan;

    int64_t clockMs[2] = {settings.baseMs, settings.baseMs};  // by side
    const auto sideOf = [&](int colour) { return colour == White ? record.whiteSide : 1 - record.whiteSide; };
    const auto lose = [&](int side, const std::string& reason) {
        record.result = sideOf(White) == side ? "0-1" : "1-0";
        record.reason = reason;
    };

    while (!record.aborted) {
        const MatchVerdict verdict = board.verdict();
        if (verdict.outcome != MatchOutcome::Undecided) {
            record.result = verdict.outcome == MatchOutcome::Draw        ? "1/2-1/2"
                            : verdict.outcome == MatchOutcome::WhiteWins ? "1-0"
                                                                         : "0-1";
            record.reason = verdict.reason;
            break;
        }
        if (settings.maxPlies > 0 && board.plies() >= settings.maxPlies) {
            record.result = "1/2-1/2";
            record.reason = "ply limit";
            break;
        }

        const int side = sideOf(board.current().sideToMove);
        const EngineSide& who = settings.side[side];
        MatchProcess& p = *engines[side].process;
        const int64_t whiteMs = clockMs[sideOf(White)], blackMs = clockMs[sideOf(Black)];
        const std::string position = "position startpos" + (board.plies() ? " moves " + joined(board.playedMoves()) : "");
        const std::string go = "go wtime " + std::to_string(whiteMs) + " btime " + std::to_string(blackMs) +
                               " winc " + std::to_string(settings.incMs) + " binc " + std::to_string(settings.incMs);
        p.send(position);
        const auto start = Clock::now();
        p.send(go);
        const auto deadline = start + std::chrono::milliseconds(clockMs[side] + settings.graceMs);
        std::string line;
        const bool answered = p.waitFor("bestmove", line, deadline);
        const int64_t usedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();

        if (!answered && p.ended()) {
            ++record.counts[side].crashes;
            lose(side, "engine " + who.label + " crashed");
            std::fprintf(stderr, "*** game %d: engine %s (%s) ended without a move; moves so far: %s\n", index + 1,
                         who.label.c_str(), record.names[side].c_str(), joined(board.playedMoves()).c_str());
            break;
        }
        if (!answered || usedMs > clockMs[side] + settings.graceMs) {
            ++record.counts[side].timeLosses;
            lose(side, "engine " + who.label + " lost on time");
            break;
        }
        if (usedMs > clockMs[side]) ++record.counts[side].graceOverruns;
        clockMs[side] = std::max<int64_t>(0, clockMs[side] - usedMs) + settings.incMs;

        std::istringstream words(line);
        std::string keyword, text;
        words >> keyword >> text;
        const ChessMove move = board.findMove(text);
        if (keyword != "bestmove" || move == NoMove) {
            ++record.counts[side].illegalMoves;
            lose(side, "engine " + who.label + " played illegal move '" + text + "'");
            std::fprintf(stderr, "*** ILLEGAL MOVE in game %d: engine %s (%s) answered \"%s\" in %s after: %s\n",
                         index + 1, who.label.c_str(), record.names[side].c_str(), line.c_str(),
                         positionToFEN(board.current()).c_str(), joined(board.playedMoves()).c_str());
            break;
        }
        record.san.push_back(board.san(move));
        board.play(move);
    }
    record.plies = board.plies();

    std::thread quitB([&] {
        if (engines[1].process) engines[1].process->quit(QuitGraceMs);
    });
    if (engines[0].process) engines[0].process->quit(QuitGraceMs);
    quitB.join();
    return record;
}

// ---------------------------------------------------------------------- PGN

std::string pgnText(const Settings& settings, const GameRecord& game) {
    const int white = game.whiteSide, black = 1 - white;
    char date[16];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y.%m.%d", std::localtime(&now));
    std::ostringstream tcText;
    tcText << settings.baseMs / 1000.0 << "+" << settings.incMs / 1000.0;
    std::string text;
    text += "[Event \"Velmar match\"]\n[Site \"?\"]\n[Date \"" + std::string(date) + "\"]\n";
    text += "[Round \"" + std::to_string(game.index + 1) + "\"]\n";
    text += "[White \"" + settings.side[white].label + ": " + game.names[white] + "\"]\n";
    text += "[Black \"" + settings.side[black].label + ": " + game.names[black] + "\"]\n";
    text += "[Result \"" + game.result + "\"]\n[TimeControl \"" + tcText.str() + "\"]\n";
    text += "[PlyCount \"" + std::to_string(game.san.size()) + "\"]\n";
    text += "[Termination \"" + game.reason + "\"]\n\n";
    std::string moves = numberedMoves(game.san);
    moves += (moves.empty() ? "" : " ") + std::string("{") + game.reason + "} " + game.result;
    // Lines of at most 79 characters, broken at blanks.
    size_t lineLength = 0;
    std::istringstream words(moves);
    for (std::string word; words >> word;) {
        if (lineLength && lineLength + 1 + word.size() > 79) {
            text += '\n';
            lineLength = 0;
        } else if (lineLength) {
            text += ' ';
            ++lineLength;
        }
        text += word;
        lineLength += word.size();
    }
    return text + "\n\n";
}

// -------------------------------------------------------------- the match

std::string signedText(double value) {
    if (std::isinf(value)) return value > 0 ? "+inf" : "-inf";
    char text[32];
    const double tenths = std::round(value * 10) + 0.0;  // + 0.0: no "-0.0" for an even score
    std::snprintf(text, sizeof text, "%+.1f", tenths / 10);
    return text;
}

int runMatch(const Settings& settings) {
    ChessOpeningBook book;
    if (!book.open(settings.book)) {
        std::fprintf(stderr, "cannot open the book %s (give one with --book)\n", settings.book.c_str());
        return 2;
    }
    const int pairs = (settings.games + 1) / 2;
    const auto openings = drawOpenings(book, pairs, settings.bookPlies, settings.seed);
    const int games = pairs * 2;

    std::printf("match: %d games, %s s per side, %d at once, book %s (%d plies, seed %llu)\n", games,
                settings.tcText.c_str(), settings.concurrency, settings.book.c_str(), settings.bookPlies,
                (unsigned long long)settings.seed);
    for (const auto& side : settings.side) {
        std::string options;
        for (const auto& option : side.options) options += " " + option.text();
        std::printf("engine %s: %s (in %s)%s%s\n", side.label.c_str(), joined(side.command).c_str(),
                    side.folder.c_str(), options.empty() ? "" : ", options", options.c_str());
    }
    std::fflush(stdout);

    std::mutex lock;
    std::atomic<int> next{0};
    std::vector<GameRecord> records;
    MatchScore scoreA;
    std::ofstream pgn;
    if (!settings.pgn.empty()) {
        pgn.open(settings.pgn, std::ios::app);
        if (!pgn) std::fprintf(stderr, "cannot write %s: no PGN\n", settings.pgn.c_str());
    }

    const auto worker = [&] {
        for (int index; (index = next.fetch_add(1)) < games;) {
            GameRecord game = playGame(settings, index, openings[index / 2]);
            std::lock_guard<std::mutex> guard(lock);
            records.push_back(game);
            const int white = game.whiteSide;
            std::string outcome;
            if (game.aborted) {
                outcome = "aborted (" + game.reason + ")";
            } else {
                const bool draw = game.result == "1/2-1/2";
                const bool whiteWon = game.result == "1-0";
                if (draw)
                    ++scoreA.draws;
                else if (whiteWon == (white == 0))
                    ++scoreA.wins;
                else
                    ++scoreA.losses;
                outcome = game.result + " (" + game.reason + ")";
            }
            std::printf("game %3d/%d  white %s  black %s  opening %-40s %-44s %3d plies   A: +%d =%d -%d\n",
                        index + 1, games, settings.side[white].label.c_str(),
                        settings.side[1 - white].label.c_str(), numberedMoves(game.openingSan).c_str(),
                        outcome.c_str(), game.plies, scoreA.wins, scoreA.draws, scoreA.losses);
            std::fflush(stdout);
            if (pgn && !game.aborted) pgn << pgnText(settings, game) << std::flush;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::min(settings.concurrency, games); ++t) threads.emplace_back(worker);
    worker();
    for (auto& t : threads) t.join();

    SideCounts total[2];
    int aborted = 0;
    for (const auto& game : records) {
        aborted += game.aborted;
        for (int s = 0; s < 2; ++s) {
            total[s].timeLosses += game.counts[s].timeLosses;
            total[s].graceOverruns += game.counts[s].graceOverruns;
            total[s].illegalMoves += game.counts[s].illegalMoves;
            total[s].crashes += game.counts[s].crashes;
        }
    }
    const EloEstimate elo = estimateElo(scoreA);
    const std::string& nameA = records.empty() ? settings.side[0].command[0] : records[0].names[0];
    const std::string& nameB = records.empty() ? settings.side[1].command[0] : records[0].names[1];
    std::printf("\nA (%s) against B (%s), %d games:\n", nameA.c_str(), nameB.c_str(), scoreA.games());
    std::printf("A: W %d  D %d  L %d   score %.1f %%   Elo %s +/- %s (95 %%)\n", scoreA.wins, scoreA.draws,
                scoreA.losses, 100.0 * scoreA.score(), signedText(elo.elo).c_str(),
                std::isinf(elo.margin) ? "inf" : signedText(elo.margin).substr(1).c_str());
    for (int s = 0; s < 2; ++s)
        std::printf("%s: time losses %d, clock overruns within the %lld ms grace %d, illegal moves %d, crashes %d\n",
                    settings.side[s].label.c_str(), total[s].timeLosses, (long long)settings.graceMs,
                    total[s].graceOverruns, total[s].illegalMoves, total[s].crashes);
    if (aborted) std::printf("aborted games (not scored): %d\n", aborted);
    if (total[0].illegalMoves + total[1].illegalMoves)
        std::printf("*** ILLEGAL MOVES were played: see the messages above\n");
    return aborted || total[0].illegalMoves + total[1].illegalMoves || total[0].crashes + total[1].crashes ? 1 : 0;
}

// ------------------------------------------------------------ command line

std::vector<std::string> splitCommand(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// "10+0.1" or "10" seconds into milliseconds; false when malformed.
bool parseTimeControl(const std::string& text, int64_t& baseMs, int64_t& incMs) {
    const size_t plus = text.find('+');
    char* end = nullptr;
    const std::string base = text.substr(0, plus);
    const double b = std::strtod(base.c_str(), &end);
    if (base.empty() || *end || !(b > 0) || b > 1e6) return false;
    double i = 0;
    if (plus != std::string::npos) {
        const std::string inc = text.substr(plus + 1);
        i = std::strtod(inc.c_str(), &end);
        if (inc.empty() || *end || !(i >= 0) || i > 1e5) return false;
    }
    baseMs = std::llround(b * 1000);
    incMs = std::llround(i * 1000);
    return true;
}

bool parseCount(const char* text, long long low, long long high, long long& out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (!*text || *end || errno || v < low || v > high) return false;
    out = v;
    return true;
}

// Gives every side a working folder with a velmar.ini; temporary folders
// made here are listed in `madeFolders`.
bool prepareFolders(Settings& settings, std::vector<std::filesystem::path>& madeFolders) {
    namespace fs = std::filesystem;
    for (auto& side : settings.side) {
        std::error_code error;
        if (side.folder.empty()) {
            const fs::path folder =
                fs::temp_directory_path() / ("velmar-match-" + std::to_string(::getpid()) + "-" + side.label);
            fs::create_directories(folder, error);
            if (error) {
                std::fprintf(stderr, "cannot make %s\n", folder.c_str());
                return false;
            }
            madeFolders.push_back(folder);
            side.folder = folder.string();
        } else {
            fs::create_directories(side.folder, error);
            if (!fs::is_directory(side.folder)) {
                std::fprintf(stderr, "%s is not a folder\n", side.folder.c_str());
                return false;
            }
            side.folder = fs::absolute(side.folder).string();
        }
        const fs::path ini = fs::path(side.folder) / "velmar.ini";
        if (!fs::exists(ini)) std::ofstream(ini) << "LogLevel = 0\n";
        // The engine runs in its folder: a relative program path must not move with it.
        if (side.command[0].find('/') != std::string::npos)
            side.command[0] = fs::absolute(side.command[0]).lexically_normal().string();
    }
    return true;
}

void usage() {
    std::fprintf(stderr,
                 "usage: match_bench-%s [--a CMD] [--a-dir DIR] [--a-option NAME=VALUE]...\n"
                 "          [--b CMD] [--b-dir DIR] [--b-option NAME=VALUE]... [--games N] [--tc BASE+INC]\n"
                 "          [--concurrency N] [--book FILE] [--book-plies N] [--seed N] [--grace MS]\n"
                 "          [--max-plies N] [--pgn FILE]\n",
                 Flavour);
}

}  // namespace

int main(int argc, char** argv) {
    // A dead engine must give a write error, not end the match.
    ::signal(SIGPIPE, SIG_IGN);

    Settings settings;
    settings.side[0].label = "A";
    settings.side[1].label = "B";
    std::string commands[2];
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            usage();
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", flag.c_str());
            usage();
            return 2;
        }
        const char* value = argv[++i];
        long long n = 0;
        bool ok = true;
        if (flag == "--a" || flag == "--b") {
            commands[flag == "--b"] = value;
            ok = !splitCommand(value).empty();
        } else if (flag == "--a-dir" || flag == "--b-dir") {
            settings.side[flag == "--b-dir"].folder = value;
        } else if (flag == "--a-option" || flag == "--b-option") {
            EngineSide& side = settings.side[flag == "--b-option"];
            const std::string text = value;
            const size_t equals = text.find('=');
            UciOption option;
            option.name = text.substr(0, equals);
            option.button = equals == std::string::npos;
            if (!option.button) option.value = text.substr(equals + 1);
            side.options.push_back(option);
            ok = !option.name.empty();
        } else if (flag == "--games") {
            ok = parseCount(value, 1, 1000000, n);
            settings.games = int(n);
        } else if (flag == "--tc") {
            ok = parseTimeControl(value, settings.baseMs, settings.incMs);
            settings.tcText = value;
        } else if (flag == "--concurrency") {
            ok = parseCount(value, 1, 256, n);
            settings.concurrency = int(n);
        } else if (flag == "--book") {
            settings.book = value;
        } else if (flag == "--book-plies") {
            ok = parseCount(value, 0, 100, n);
            settings.bookPlies = int(n);
        } else if (flag == "--seed") {
            ok = parseCount(value, 0, INT64_MAX, n);
            settings.seed = uint64_t(n);
        } else if (flag == "--grace") {
            ok = parseCount(value, 0, 60000, n);
            settings.graceMs = n;
        } else if (flag == "--max-plies") {
            ok = parseCount(value, 0, 100000, n);
            settings.maxPlies = int(n);
        } else if (flag == "--pgn") {
            settings.pgn = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", flag.c_str());
            usage();
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "bad value for %s: %s\n", flag.c_str(), value);
            return 2;
        }
    }

    if (commands[0].empty()) {
        // The engine of this flavour, built beside the bench folder.
        std::error_code error;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
        commands[0] = (self.parent_path().parent_path() / (std::string("velmar-") + Flavour)).string();
    }
    if (commands[1].empty()) commands[1] = commands[0];
    for (int s = 0; s < 2; ++s) settings.side[s].command = splitCommand(commands[s]);

    std::vector<std::filesystem::path> madeFolders;
    int status = 2;
    if (prepareFolders(settings, madeFolders)) status = runMatch(settings);
    for (const auto& folder : madeFolders) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return status;
}
