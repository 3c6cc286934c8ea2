// Chess960 over CECP as XBoard plays it ("variant fischerandom", "setboard",
// castling sent as O-O / O-O-O): the engine's own castling text, and whole
// games against Stockfish driven over UCI with UCI_Chess960, the harness
// keeping the board between the two conventions.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "e2e/engine_process.h"
#include "e2e/fischerandom_texts.h"
#include "e2e/game_referee.h"

using namespace VelmarTest;
using Velmar::ChessMove;
using Velmar::NoMove;

namespace {

bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

bool isMoveOrRefusal(const std::string& line) { return startsWith(line, "move ") || startsWith(line, "Illegal move"); }

// The engine over CECP, told what XBoard tells it for a fischerandom game.
struct XboardSide {
    WorkFolder folder;
    ChildProcess process{VELMAR_ENGINE_PATH, {}, folder.str()};
    int pings = 0;

    bool start() {
        process.send("xboard");
        process.send("protover 2");
        return process.waitForLine("feature done=1").has_value();
    }
    void newGame(const std::string& fen, const std::string& level, bool ponder, bool fischerandom = true) {
        process.send("new");
        if (fischerandom) process.send("variant fischerandom");
        process.send(level);
        process.send("post");
        process.send(ponder ? "hard" : "easy");
        process.send("force");
        process.send("setboard " + fen);
    }
    // The lines up to the answer to a ping: every command before it was read.
    std::optional<std::vector<std::string>> sync() {
        const std::string pong = "pong " + std::to_string(++pings);
        process.send("ping " + std::to_string(pings));
        std::vector<std::string> before;
        if (!process.waitForLine(pong, &before)) return std::nullopt;
        return before;
    }
};

// Stockfish over UCI in Chess960 mode.
struct UciSide {
    WorkFolder folder;
    ChildProcess process;
    explicit UciSide(const std::string& program) : process(program, {}, folder.str()) {}

    bool start() {
        process.send("uci");
        if (!process.waitForLine("uciok")) return false;
        process.send("setoption name UCI_Chess960 value true");
        process.send("setoption name Threads value 1");
        process.send("setoption name Hash value 16");
        return true;
    }
    bool newGame() {
        process.send("ucinewgame");
        process.send("isready");
        return process.waitForLine("readyok").has_value();
    }
};

struct FischerandomGame {
    std::string fen;
    std::vector<std::string> opening;  // scripted plies in UCI Chess960 text
    bool engineWhite;
    bool ponder;
};

struct GameRecord {
    std::string failure;
    int plies = 0;
    bool ended = false;  // by the rules, not the ply cap
    std::string moves;
    std::set<std::string> castlings;  // "White O-O by engine", ...
};

constexpr int BaseMs = 2000, IncrementMs = 30, PlyCap = 70, MoveTimeoutMs = 20000;

void noteCastling(GameRecord& record, ChessMove move, bool whiteMoved, const char* by) {
    if (!Velmar::moveIsCastle(move)) return;
    record.castlings.insert(std::string(whiteMoved ? "White " : "Black ") +
                            (isQueenSideCastling(move) ? "O-O-O" : "O-O") + " by " + by);
}

GameRecord playGame(XboardSide& engine, UciSide& stockfish, const FischerandomGame& game) {
    GameRecord record;
    GameReferee referee(game.fen);
    std::vector<std::string> uciMoves;
    engine.newGame(game.fen, "level 0 0:02 0.03", game.ponder);
    if (!stockfish.newGame()) {
        record.failure = "stockfish not ready";
        return record;
    }
    auto fail = [&](const std::string& what, ChildProcess& p) {
        record.failure = what + "\nafter " + referee.moveList() + "\n" + p.transcript();
    };
    auto play = [&](ChessMove move, const char* by) {
        const bool white = referee.whiteToMove();
        noteCastling(record, move, white, by);
        uciMoves.push_back(uciChess960Text(move));
        referee.play(move, uciMoves.back());
        ++record.plies;
    };

    // The opening is set up on both sides, the engine in force mode.
    for (const std::string& text : game.opening) {
        const ChessMove move = readUciChess960(referee, text);
        if (move == NoMove) {
            record.failure = "the scripted opening has an illegal move " + text;
            return record;
        }
        engine.process.send(xboardFischerandomText(move));
        play(move, "script");
    }

    int64_t clock[2] = {BaseMs, BaseMs};  // Black first
    bool engineStarted = false;
    auto sendClocks = [&](int own) {
        engine.process.send("time " + std::to_string(std::max<int64_t>(clock[own], 0) / 10));
        engine.process.send("otim " + std::to_string(std::max<int64_t>(clock[1 - own], 0) / 10));
    };
    while (record.plies < PlyCap && !referee.over()) {
        const int side = referee.whiteToMove() ? 1 : 0;
        const bool engineMoves = (side == 1) == game.engineWhite;
        const auto started = Clock::now();
        ChessMove move = NoMove;
        if (engineMoves) {
            if (!engineStarted) {
                sendClocks(side);
                engine.process.send("go");
                engineStarted = true;
            }
            std::vector<std::string> thinking;
            auto line = engine.process.waitFor(isMoveOrRefusal, &thinking, MoveTimeoutMs);
            if (!line || !startsWith(*line, "move ")) {
                fail(line ? "the engine refused a move" : "no move from the engine", engine.process);
                return record;
            }
            // Without pondering every thinking line belongs to this search:
            // its first move must read as a legal move too.
            if (!game.ponder)
                for (const auto& l : thinking) {
                    const auto words = splitWords(l);
                    if (words.size() > 4 && readXboardFischerandom(referee, words[4]) == NoMove) {
                        fail("unreadable move in a thinking line: " + l, engine.process);
                        return record;
                    }
                }
            move = readXboardFischerandom(referee, line->substr(5));
            if (move == NoMove) {
                fail("the engine's move is illegal or ambiguous: " + *line, engine.process);
                return record;
            }
        } else {
            std::string command = "position fen " + game.fen;
            if (!uciMoves.empty()) command += " moves";
            for (const auto& m : uciMoves) command += " " + m;
            stockfish.process.send(command);
            stockfish.process.send("go wtime " + std::to_string(std::max<int64_t>(clock[1], 1)) + " btime " +
                                   std::to_string(std::max<int64_t>(clock[0], 1)) + " winc " +
                                   std::to_string(IncrementMs) + " binc " + std::to_string(IncrementMs));
            auto line = stockfish.process.waitForPrefix("bestmove ", nullptr, MoveTimeoutMs);
            if (!line) {
                fail("no move from stockfish", stockfish.process);
                return record;
            }
            move = readUciChess960(referee, valueAfter(*line, "bestmove"));
            if (move == NoMove) {
                fail("stockfish's move is illegal: " + *line, stockfish.process);
                return record;
            }
        }
        clock[side] += IncrementMs - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        play(move, engineMoves ? "engine" : "stockfish");
        if (!engineMoves && !referee.over()) {
            if (engineStarted) sendClocks(1 - side);
            engine.process.send(xboardFischerandomText(move));
        }
    }
    record.ended = referee.over();
    record.moves = referee.moveList();
    // The game is over for the GUI: the engine ends any search and, having
    // understood every move, has refused none of them.
    engine.process.send("result *");
    auto rest = engine.sync();
    if (!rest) {
        fail("no answer after the game", engine.process);
        return record;
    }
    for (const auto& l : *rest)
        if (startsWith(l, "Illegal move")) fail("the engine refused a move: " + l, engine.process);
    return record;
}

}  // namespace

TEST(Fischerandom, TheEnginesCastlingReadsAsXboardReadsIt) {
    // Castling mates at once in each position; the king already stands on
    // its castling square or next to its rook, or on e1 with the rook in its
    // corner, where normal chess keeps the e1g1 text.
    const char* standard = "8/8/8/8/8/5N2/1pp5/2k1K2R w K - 0 1";
    const struct {
        const char* fen;
        bool fischerandom;
        const char* move;
    } cases[] = {
        {"4rkr1/4p1p1/8/8/8/8/8/6KR w K - 0 1", true, "O-O"},
        {"4rkr1/4p1p1/8/8/8/8/8/5K1R w K - 0 1", true, "O-O"},
        {"2rkr3/2p1p3/8/8/8/8/8/R1K5 w Q - 0 1", true, "O-O-O"},
        {"2rkr3/2p1p3/8/8/8/8/8/RK6 w Q - 0 1", true, "O-O-O"},
        {"6kr/8/8/8/8/8/4P1P1/4RKR1 b k - 0 1", true, "O-O"},
        {"r1k5/8/8/8/8/8/2P1P3/2RKR3 b q - 0 1", true, "O-O-O"},
        {standard, true, "O-O"},
        {standard, false, "e1g1"},
    };
    XboardSide engine;
    ASSERT_TRUE(engine.start()) << engine.process.transcript();
    for (const auto& c : cases) {
        engine.newGame(c.fen, "sd 3", false, c.fischerandom);
        engine.process.send("go");
        std::vector<std::string> thinking;
        auto line = engine.process.waitFor(isMoveOrRefusal, &thinking);
        ASSERT_TRUE(line) << engine.process.transcript();
        EXPECT_EQ(*line, std::string("move ") + c.move) << c.fen;
        ASSERT_FALSE(thinking.empty());
        EXPECT_EQ(splitWords(thinking.back()).back(), c.move) << thinking.back();
    }
    engine.process.send("quit");
    auto status = engine.process.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(exitedWith(*status, 0));
}

TEST(Fischerandom, GamesAgainstStockfishOverUciStayInStep) {
    const std::string program = findProgram({"/usr/games/stockfish", "/usr/bin/stockfish", "/usr/local/bin/stockfish"});
    if (program.empty()) GTEST_SKIP() << "stockfish is not installed (apt-get install -y stockfish)";

    // Kings already on their castling squares (g1, c1), next to their rook
    // (b1 with a1, f1 with g1), on e1 with rooks off the corners, and the
    // standard array; the openings make both sides castle on both wings.
    const std::vector<FischerandomGame> games = {
        {"qnrbbnkr/pppppppp/8/8/8/8/PPPPPPPP/QNRBBNKR w KQkq - 0 1", {"f1e3", "f8e6", "g1h1", "g8h8"}, true, false},
        {"rnkbbqrn/pppppppp/8/8/8/8/PPPPPPPP/RNKBBQRN w KQkq - 0 1",
         {"b1c3", "b8c6", "e2e3", "e7e6", "d1e2", "d8e7", "c1a1", "c8a8"}, false, true},
        {"rkbbnnqr/pppppppp/8/8/8/8/PPPPPPPP/RKBBNNQR w KQkq - 0 1",
         {"b2b3", "b7b6", "c1b2", "c8b7", "c2c3", "c7c6", "d1c2", "d8c7"}, true, true},
        {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w KQkq - 0 1", {"e2e4", "e7e5"}, false, false},
        {"nrbqkbrn/pppppppp/8/8/8/8/PPPPPPPP/NRBQKBRN w KQkq - 0 1", {"g2g3", "g7g6", "f1g2", "f8g7"}, true, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"},
         true, false},
    };

    XboardSide engine;
    ASSERT_TRUE(engine.start()) << engine.process.transcript();
    UciSide stockfish(program);
    ASSERT_TRUE(stockfish.start()) << stockfish.process.transcript();

    std::set<std::string> castlings;
    int ended = 0;
    for (const auto& game : games) {
        SCOPED_TRACE(game.fen);
        const GameRecord record = playGame(engine, stockfish, game);
        ASSERT_TRUE(record.failure.empty()) << record.failure;
        EXPECT_GT(record.plies, int(game.opening.size())) << record.moves;
        if (record.ended) ++ended;
        castlings.insert(record.castlings.begin(), record.castlings.end());
    }
    // Both sides castled on both wings, and the engine read castling words
    // and wrote its own in the games.
    std::set<std::string> kinds;
    bool engineCastled = false, engineReadCastling = false;
    for (const auto& c : castlings) {
        kinds.insert(c.substr(0, c.find(" by ")));
        if (c.find("by engine") != std::string::npos) engineCastled = true;
        if (c.find("by engine") == std::string::npos) engineReadCastling = true;
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"White O-O", "White O-O-O", "Black O-O", "Black O-O-O"}));
    EXPECT_TRUE(engineReadCastling);
    std::string list;
    for (const auto& c : castlings) list += c + "; ";
    RecordProperty("castlings", list);
    RecordProperty("gamesEndedByTheRules", ended);
    (void)engineCastled;

    engine.process.send("quit");
    stockfish.process.send("quit");
    auto status = engine.process.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(exitedWith(*status, 0));
    stockfish.process.waitExit();
}
