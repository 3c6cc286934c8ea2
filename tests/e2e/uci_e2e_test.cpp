// The engine program driven over UCI through pipes, as a GUI drives it.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/engine_process.h"
#include "e2e/game_referee.h"
#include "e2e/line_shapes.h"

using namespace VelmarTest;

namespace {

// The engine started in a fresh folder (no velmar.ini unless written first).
struct UciEngine {
    // Each engine gets its own folder, so the log read after quit through logLines belongs to this
    // engine alone.
    WorkFolder folder;
    // The process is held by pointer so that start() can create it after the constructor has
    // written any velmar.ini; p() may be used only after start().
    std::unique_ptr<ChildProcess> process;

    // writeConfig tells "no file" from "empty file": UciEngine("", true) writes an empty
    // velmar.ini, while the default writes nothing.
    explicit UciEngine(const std::string& config = std::string(), bool writeConfig = false) {
        if (writeConfig) folder.write("velmar.ini", config);
    }
    // A second call replaces the running process with a fresh one in the same folder.
    ChildProcess& start() {
        process = std::make_unique<ChildProcess>(VELMAR_ENGINE_PATH, std::vector<std::string>{}, folder.str());
        return *process;
    }
    // Starts and completes the UCI handshake; the lines up to "uciok".
    std::vector<std::string> startUci() {
        ChildProcess& p = start();
        // The engine prints its greeting before reading any input; reading it here keeps it out of
        // the lines gathered for "uci".
        EXPECT_EQ(p.readLine().value_or(""), "Velmar 3.2.1 by Orlewin");
        p.send("uci");
        std::vector<std::string> lines;
        // The lines before "uciok" are gathered without "uciok" itself, which is why the first
        // test can compare lines[2] onward with the option list alone.
        EXPECT_TRUE(p.waitForLine("uciok", &lines)) << p.transcript();
        return lines;
    }
    ChildProcess& p() { return *process; }
    // "isready" answered: every command before it has been read.
    void sync() { ASSERT_TRUE(p().send("isready") && p().waitForLine("readyok")) << p().transcript(); }
    // Returns the raw wait status, or -1 when the engine did not exit in time.
    int quit() {
        p().send("quit");
        auto status = p().waitExit();
        EXPECT_TRUE(status) << "engine did not end after quit\n" << p().transcript();
        return status ? *status : -1;
    }
};

// True only for a normal exit with that code; death by a signal gives false.
bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// "2024/02/03 11:14:19.042 LEVEL ": the stamp of a log line.
bool isStamped(const std::string& line) {
    // Each 'd' stands for any digit and every other character must match itself, so this pattern
    // is 24 characters including the trailing blank.
    const std::string form = "dddd/dd/dd dd:dd:dd.ddd ";
    // The line must be longer than the stamp, so that a level word follows it.
    if (line.size() <= form.size()) return false;
    for (size_t i = 0; i < form.size(); ++i)
        if (form[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != form[i]) return false;
    // The level runs from the end of the stamp to the next blank; with no blank, find gives npos
    // and substr takes the rest of the line.
    const std::string level = line.substr(form.size(), line.find(' ', form.size()) - form.size());
    return level == "INFO" || level == "WARNING" || level == "ERROR" || level == "DEBUG" || level == "GUI";
}

// Waits for the search's "bestmove"; the info lines before it go to `infos`.
std::string awaitBestMove(ChildProcess& p, std::vector<std::string>* infos = nullptr, int timeoutMs = DefaultTimeoutMs) {
    auto line = p.waitForPrefix("bestmove", infos, timeoutMs);
    EXPECT_TRUE(line) << p.transcript();
    // On timeout the result is empty, so bestMoveOf gives an empty move and the caller's
    // referee.play fails with it.
    return line.value_or("");
}

std::string bestMoveOf(const std::string& line) { return valueAfter(line, "bestmove"); }


}  // namespace

TEST(UciProgram, StartsAnnouncesOptionsAndQuitsWithStatusZero) {
    UciEngine engine;
    std::vector<std::string> lines = engine.startUci();
    // 23 lines are the two id lines plus the 21 options listed below.
    ASSERT_GE(lines.size(), 23u) << engine.p().transcript();
    EXPECT_EQ(lines[0], "id name Velmar 3.2.1");
    EXPECT_EQ(lines[1], "id author Orlewin");
    const std::vector<std::string> presets = {
        "option name Hash type spin default 32 min 1 max 65536",
        "option name Ponder type check default false",
        "option name OwnBook type check default false",
        "option name Book type string default velmarbook-30.bin",
        "option name Clear Hash type button",
        "option name UsePersonality type check default false",
        "option name PersonalityFile type string default ",
        "option name UCI_Chess960 type check default false",
        "option name MultiPV type spin default 1 min 1 max 32",
        "option name NullMovePruning type check default true",
        "option name LateMoveReduction type check default true",
        "option name Threads type spin default 1 min 1 max 256",
        "option name SMPMode type combo default ybwc var ybwc var lazy",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 3000 min 800 max 3000",
        "option name LimitStrengthMode type combo default speed var speed var nodes",
        "option name DrawScore type spin default 0 min -100 max 100",
        "option name SyzygyPath type string default <empty>",
        "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
        "option name Syzygy50MoveRule type check default true",
        "option name SyzygyProbeLimit type spin default 7 min 0 max 7"};
    // Order and full text both count, down to the trailing blank after the empty PersonalityFile
    // default.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), presets);
    EXPECT_TRUE(exitedWith(engine.quit(), 0));

    // The log in start-up order, ended by "End."; without velmar.ini the
    // preset mask 7 leaves out the GUI traffic.
    const auto log = engine.folder.logLines();
    ASSERT_GE(log.size(), 6u);
    // Without velmar.ini the first log line is this warning, before even the version line.
    EXPECT_EQ(log[0], "WARNING Config file velmar.ini not found, using default parameters");
    EXPECT_TRUE(startsWith(log[1], "INFO Velmar 3.2.1 64 bits")) << log[1];
    EXPECT_EQ(log[1].back(), ' ');
    // "Compiled on Feb  3 2024 at 11:14:19": the day padded to two places.
    EXPECT_TRUE(startsWith(log[2], "INFO Compiled on ") && log[2].size() == 40 && log[2].substr(28, 4) == " at ")
        << log[2];
    // The exact log text is not checked: it depends on the build.
    EXPECT_TRUE(startsWith(log[3], "INFO Compiled by ")) << log[3];
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO using protocol UCI"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO tablebases not used"), log.end());
    EXPECT_EQ(log.back(), "INFO End.");
    // With the preset mask, no line starts with "GUI".
    for (const auto& line : log) EXPECT_FALSE(startsWith(line, "GUI")) << line;
}

TEST(UciProgram, LogStampsAndGuiTraffic) {
    UciEngine engine("LogLevel = 31\n", true);
    engine.startUci();
    engine.sync();
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
    // The raw file is read because logLines gives the lines without their stamps, as the
    // comparisons with "INFO End." elsewhere show.
    const std::string raw = engine.folder.read("logfile.txt");
    std::istringstream in(raw);
    for (std::string line; std::getline(in, line);)
        EXPECT_TRUE(isStamped(line)) << line;
    const auto log = engine.folder.logLines();
    // "<<" marks what the engine read and ">>" what it wrote, including the greeting written
    // before any command.
    for (const char* expected : {"GUI << uci", "GUI >> uciok", "GUI << isready", "GUI >> readyok", "GUI << quit",
                                 "GUI >> Velmar 3.2.1 by Orlewin"})
        EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << expected;
}

// Out-of-range values are clamped to the option limits: Hash 0 becomes 1, MaxThreads 500 becomes
// 256, StrengthELO 100 becomes 800 and DrawScore 250 becomes 100. UCILimitMode 2 selects "nodes".
// The upper-case LAZY leaves SMPMode at ybwc.
TEST(UciProgram, ConfigurationValuesShowInOptionsWithinTheirRanges) {
    UciEngine engine(
        "Hash = 0\nMaxThreads = 500\nUseStrength = 1\nStrengthELO = 100\nDrawScore = 250\n"
        "SyzygyProbeDepth = 5\nSyzygyProbeLimit = 6\nUCILimitMode = 2\nUseNullMovePruning = 0\n"
        "BookFile = /no/such/book.bin\nBook = 1\nSMPMode = LAZY\nMinSplitDepth = 99999999\nLogLevel = 7\n"
        "Syzygy50MoveRule = 0\nPersonalityFile = my personality.txt\n",
        true);
    auto lines = engine.startUci();
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("option name Hash type spin default 1 min 1 max 65536"));
    EXPECT_TRUE(has("option name Threads type spin default 256 min 1 max 256"));
    EXPECT_TRUE(has("option name UCI_LimitStrength type check default true"));
    EXPECT_TRUE(has("option name UCI_Elo type spin default 800 min 800 max 3000"));
    EXPECT_TRUE(has("option name DrawScore type spin default 100 min -100 max 100"));
    EXPECT_TRUE(has("option name SyzygyProbeDepth type spin default 5 min 1 max 100"));
    EXPECT_TRUE(has("option name SyzygyProbeLimit type spin default 6 min 0 max 7"));
    EXPECT_TRUE(has("option name LimitStrengthMode type combo default nodes var speed var nodes"));
    EXPECT_TRUE(has("option name NullMovePruning type check default false"));
    EXPECT_TRUE(has("option name OwnBook type check default true"));
    EXPECT_TRUE(has("option name Book type string default /no/such/book.bin"));
    EXPECT_TRUE(has("option name SMPMode type combo default ybwc var ybwc var lazy"));
    EXPECT_TRUE(has("option name Syzygy50MoveRule type check default false"));
    EXPECT_TRUE(has("option name PersonalityFile type string default my personality.txt"));
    // A search still runs (the missing book is just not used).
    engine.p().send("go depth 2");
    // The missing book file must not prevent a search from giving a move.
    EXPECT_FALSE(bestMoveOf(awaitBestMove(engine.p())).empty());
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, MalformedConfigurationValuesAreLoggedEvenWithLoggingOff) {
    UciEngine engine("LogLevel = 0\nHash = lots\n", true);
    engine.startUci();
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
    // LogLevel 0 suppresses every other line, "INFO End." included; the parse error is the only
    // entry.
    EXPECT_EQ(engine.folder.logLines(), std::vector<std::string>{"ERROR wrong integer value in parameter Hash : lots"});
}

TEST(UciProgram, SearchesOfEveryKindEndWithOneBestMove) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    p.send("ucinewgame");
    p.send("position startpos moves e2e4 e7e5");
    const std::vector<std::string> goForms = {
        "go depth 4",
        "go nodes 20000",
        "go movetime 300",
        "go wtime 3000 btime 3000 winc 100 binc 100",
        "go wtime 3000 btime 3000 movestogo 5",
        "go depth 3 wtime 2000 btime 2000",
    };
    for (const auto& go : goForms) {
        // The position is sent again before each form, so every search starts after e2e4 e7e5.
        p.send("position startpos moves e2e4 e7e5");
        p.send(go);
        std::vector<std::string> infos;
        const std::string best = awaitBestMove(p, &infos);
        GameReferee referee;
        // The referee replays the same two moves, so playing the answer checks that it is legal in
        // the searched position.
        ASSERT_TRUE(referee.play("e2e4") && referee.play("e7e5"));
        EXPECT_TRUE(referee.play(bestMoveOf(best))) << go << ": " << best;
        ASSERT_FALSE(infos.empty()) << go;
        // Only lines carrying a pv are held to the full report shape; other info lines may be
        // shorter.
        for (const auto& info : infos)
            if (info.find(" pv") != std::string::npos) {
                EXPECT_TRUE(fitsShape(info, UciInfoShape)) << go << ": " << info;
            }
        EXPECT_TRUE(fitsShape(best, "bestmove <move>")) << best;
        // Exactly one bestmove: nothing follows it.
        engine.sync();
    }
    // The depth search reaches its depth.
    p.send("position startpos");
    p.send("go depth 5");
    std::vector<std::string> infos;
    awaitBestMove(p, &infos);
    ASSERT_FALSE(infos.empty());
    // The last info line before "bestmove" must report the requested depth 5.
    EXPECT_EQ(valueAfter(infos.back(), "depth"), "5") << infos.back();
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, ProgressLinesOfALongerSearch) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    p.send("position startpos");
    p.send("go infinite");
    // Progress lines start once the search has run a few seconds.
    std::vector<std::string> lines;
    // Waiting for the first currmove line may take a few seconds; every line seen on the way is
    // kept in lines.
    EXPECT_TRUE(p.waitFor([&](const std::string& l) { return fitsShape(l, "info currmove <move> currmovenumber <n>"); },
                          &lines))
        << p.transcript();
    p.send("stop");
    // The lines up to "bestmove" are appended, so the checks below cover the whole search.
    awaitBestMove(p, &lines);
    auto any = [&](const char* shape) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return fitsShape(l, shape); });
    };
    // Both checks need lines made only of these words, separate from the full pv reports.
    EXPECT_TRUE(any("info hashfull <n>")) << p.transcript();
    EXPECT_TRUE(any("info depth <n>")) << p.transcript();
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, ReadyOkAtOnceDuringAnInfiniteSearchAndStopGivesTheMove) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    p.send("position startpos");
    p.send("go infinite");
    // "isready" is sent while the search runs and must be answered without waiting for it to end.
    p.send("isready");
    std::vector<std::string> before;
    // Any "bestmove" among the lines before "readyok" would mean the infinite search ended by
    // itself.
    ASSERT_TRUE(p.waitForLine("readyok", &before, 10000)) << p.transcript();
    for (const auto& l : before) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
    // Nothing ends an infinite search but "stop".
    for (const auto& l : p.drain(700)) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
    p.send("stop");
    GameReferee referee;
    // A legal first move shows that the search ran on the start position.
    EXPECT_TRUE(referee.play(bestMoveOf(awaitBestMove(p))));
    engine.sync();
    // The move of an analysis is not played: the game still begins with White.
    p.send("go depth 1");
    GameReferee again;
    // A fresh referee at the start position accepts the answer only if the earlier analysis move
    // was not kept.
    EXPECT_TRUE(again.play(bestMoveOf(awaitBestMove(p))));
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, MultiPVReportsEveryLine) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    p.send("setoption name MultiPV value 3");
    p.send("position startpos");
    p.send("go depth 4");
    std::vector<std::string> infos;
    awaitBestMove(p, &infos);
    std::set<std::string> indexes;
    for (const auto& l : infos)
        if (l.find(" pv ") != std::string::npos) indexes.insert(valueAfter(l, "multipv"));
    // Every pv line must name its multipv index; a line without one would add "" to the set and
    // fail the comparison.
    EXPECT_EQ(indexes, (std::set<std::string>{"1", "2", "3"})) << p.transcript();
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, PositionWithFenMovesAndIllegalMoves) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    // Illegal second move: the first stays, the message names the whole text.
    p.send("position startpos moves e2e4 e2e4");
    // The message repeats the whole move list, not only the illegal move.
    ASSERT_TRUE(p.waitForLine("info string Illegal move: e2e4 e2e4")) << p.transcript();
    p.send("go depth 2");
    GameReferee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    // Only e2e4 was kept, so the answer must be a legal Black move.
    EXPECT_TRUE(referee.play(bestMoveOf(awaitBestMove(p)))) << p.transcript();

    // FEN with moves: a mate in one for White after the two moves.
    p.send("position fen 6k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1 moves g2g3 g8h8");
    p.send("go depth 4");
    std::vector<std::string> infos;
    const std::string best = awaitBestMove(p, &infos);
    // After g2g3 g8h8, b1b8 is the mate, reported as "score mate 1".
    EXPECT_EQ(bestMoveOf(best), "b1b8") << p.transcript();
    ASSERT_FALSE(infos.empty());
    EXPECT_NE(infos.back().find("score mate 1"), std::string::npos) << infos.back();

    // A broken FEN is not reported and leaves the engine working.
    p.send("position fen this is no position");
    // An empty list after "moves" is accepted and leaves the start position.
    p.send("position startpos moves");
    p.send("go depth 1");
    GameReferee start;
    EXPECT_TRUE(start.play(bestMoveOf(awaitBestMove(p))));
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, NoLegalMoveAnswersFourZeros) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",   // mated
                            "7k/8/6QK/8/8/8/8/8 b - - 0 1"}) {  // stalemate
        p.send(std::string("position fen ") + fen);
        p.send("go depth 5");
        // A mated position and a stalemate both answer "0000".
        EXPECT_EQ(awaitBestMove(p), "bestmove 0000") << fen;
        // The infinite search is stopped at once, and it too must answer "0000" rather than stay
        // silent.
        p.send("go infinite");
        p.send("stop");
        EXPECT_EQ(awaitBestMove(p), "bestmove 0000") << fen;
        engine.sync();
    }
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, PonderThenStopAlwaysAnswersOnce) {
    // "go ponder" must work both with the Ponder option off and on.
    for (const char* ponderOption : {"false", "true"}) {
        UciEngine engine;
        engine.startUci();
        ChildProcess& p = engine.p();
        p.send(std::string("setoption name Ponder value ") + ponderOption);
        p.send("position startpos moves e2e4 e7e5");
        p.send("go ponder wtime 60000 btime 60000");
        // For 500 ms a ponder search must not answer by itself; only "stop" below ends it.
        for (const auto& l : p.drain(500)) EXPECT_FALSE(startsWith(l, "bestmove")) << ponderOption << " " << l;
        p.send("stop");
        const std::string best = awaitBestMove(p, nullptr, 20000);
        GameReferee referee;
        ASSERT_TRUE(referee.play("e2e4") && referee.play("e7e5"));
        EXPECT_TRUE(referee.play(bestMoveOf(best))) << ponderOption << ": " << best;
        // sync proves that no second "bestmove" came before "readyok".
        engine.sync();
        // The pondered move was taken back: the game is the GUI's again.
        p.send("position startpos moves e2e4 e7e5 g1f3");
        p.send("go depth 2");
        GameReferee next;
        ASSERT_TRUE(next.play("e2e4") && next.play("e7e5") && next.play("g1f3"));
        EXPECT_TRUE(next.play(bestMoveOf(awaitBestMove(p)))) << p.transcript();
        EXPECT_TRUE(exitedWith(engine.quit(), 0));
    }
}

TEST(UciProgram, PonderHitRunsToTheBudgetAndNamesAPonderMove) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    p.send("setoption name Ponder value true");
    p.send("position startpos moves e2e4 e7e5");
    // The move time of 400 ms is shorter than the 800 ms drained below, so at "ponderhit" the
    // budget is already used up.
    p.send("go ponder movetime 400");
    for (const auto& l : p.drain(800)) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
    p.send("ponderhit");
    // The ponder time counts against the budget, so the move comes at once.
    const std::string best = awaitBestMove(p, nullptr, 20000);
    // The answer must also name the expected reply after "ponder".
    EXPECT_TRUE(fitsShape(best, "bestmove <move> ponder <move>"))
        << best;
    engine.sync();
    // After sync, no delayed second "bestmove" may arrive.
    for (const auto& l : p.drain(300)) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, PonderSearchWithoutLegalReplyWaitsForTheGui) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    p.send("setoption name Ponder value true");
    // The expected move mates the engine: the ponder search ends at once,
    // but UCI allows "bestmove" only after "ponderhit" or "stop".
    p.send("position fen 7k/8/5KQ1/8/8/8/8/8 w - - 0 1 moves g6g7");
    p.send("go ponder wtime 10000 btime 10000");
    for (const auto& l : p.drain(500)) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
    p.send("ponderhit");
    // Only after "ponderhit" may it answer, and then with "0000".
    EXPECT_EQ(awaitBestMove(p, nullptr, 10000), "bestmove 0000");
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, CommandsDuringASearchStopItFirstAndNeverHang) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    // Every command below arrives while an infinite search runs.
    const std::vector<std::string> commands = {"position startpos moves d2d4", "ucinewgame",
                                               "setoption name Hash value 8", "setoption name Threads value 2",
                                               "setoption name Clear Hash", "go depth 3"};
    for (const auto& command : commands) {
        p.send("position startpos");
        p.send("go infinite");
        // The 200 ms pause lets the infinite search run before the interrupting command arrives.
        p.drain(200);
        p.send(command);
        // The running search answers with its move (and "go depth 3" with another).
        const std::string first = awaitBestMove(p, nullptr, 20000);
        EXPECT_FALSE(bestMoveOf(first).empty()) << command;
        // "go depth 3" gives two answers: the stopped search's move and then its own.
        if (command == "go depth 3") awaitBestMove(p, nullptr, 20000);
        engine.sync();
    }
    // A second "go" while pondering: the ponder search is ended, not waited for.
    p.send("position startpos moves e2e4 e7e5");
    p.send("go ponder infinite");
    p.send("position startpos");
    p.send("go depth 2");
    // The first "bestmove" ends the ponder search; the second belongs to "go depth 2" from the
    // start position.
    awaitBestMove(p, nullptr, 20000);
    GameReferee referee;
    EXPECT_TRUE(referee.play(bestMoveOf(awaitBestMove(p, nullptr, 20000))));
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, QuitDuringAnInfiniteSearchStillSendsItsMove) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    p.send("go infinite");
    p.drain(300);
    p.send("quit");
    // "bestmove " is 9 characters, so a longer line names at least one character of a move.
    EXPECT_TRUE(awaitBestMove(p, nullptr, 20000).size() > 9);
    auto status = p.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(exitedWith(*status, 0));
}

TEST(UciProgram, Chess960CastlingIsKingTakesRook) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    // Castling king side mates.
    const std::string fen = "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1";
    p.send("position fen " + fen);
    p.send("go depth 3");
    EXPECT_EQ(bestMoveOf(awaitBestMove(p)), "e1g1");

    p.send("setoption name UCI_Chess960 value true");
    p.send("position fen " + fen);
    p.send("go depth 3");
    std::vector<std::string> infos;
    // With UCI_Chess960 on, the same castling is written as the king moving onto its own rook's
    // square.
    EXPECT_EQ(bestMoveOf(awaitBestMove(p, &infos)), "e1h1");
    ASSERT_FALSE(infos.empty());
    EXPECT_NE(infos.back().find(" pv e1h1"), std::string::npos) << infos.back();
    // Read in the same form: after it Black is mated.
    p.send("position fen " + fen + " moves e1h1");
    p.send("go depth 2");
    EXPECT_EQ(awaitBestMove(p), "bestmove 0000");
    // The king's two-square step is no castling in Chess960.
    p.send("position fen " + fen + " moves e1g1");
    // In Chess960 mode, e1g1 is rejected as an illegal move.
    EXPECT_TRUE(p.waitForLine("info string Illegal move: e1g1")) << p.transcript();
    // A Chess960 start position with the king on b1 and rooks on a1 and h1.
    p.send("position fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1 moves b1a1");
    p.send("go depth 1");
    GameReferee referee("rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1");
    ASSERT_TRUE(referee.play("b1a1"));
    EXPECT_TRUE(referee.play(bestMoveOf(awaitBestMove(p)))) << p.transcript();
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, EndOfInputEndsTheProgramAsQuitDoes) {
    UciEngine engine;
    engine.startUci();
    engine.p().send("go infinite");
    engine.p().drain(200);
    // Closing the engine's input during a search must end the program just as "quit" does, with
    // exit status 0 and a complete log.
    engine.p().closeInput();
    auto status = engine.p().waitExit(20000);
    ASSERT_TRUE(status) << "no exit after the end of input";
    EXPECT_TRUE(exitedWith(*status, 0));
    EXPECT_EQ(engine.folder.logLines().back(), "INFO End.");
}

TEST(UciProgram, CarriageReturnsAreDropped) {
    UciEngine engine;
    ChildProcess& p = engine.start();
    // The greeting is read and thrown away before the raw input goes out.
    p.readLine();
    // Every command ends in CRLF; a "\r" kept at the end would make "uci" and the move words fail
    // to match.
    p.sendRaw("uci\r\nisready\r\nposition startpos moves e2e4\r\ngo depth 2\r\n");
    ASSERT_TRUE(p.waitForLine("uciok")) << p.transcript();
    ASSERT_TRUE(p.waitForLine("readyok")) << p.transcript();
    GameReferee referee;
    ASSERT_TRUE(referee.play("e2e4"));
    EXPECT_TRUE(referee.play(bestMoveOf(awaitBestMove(p)))) << p.transcript();
    p.sendRaw("quit\r\n");
    auto status = p.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(exitedWith(*status, 0));
}

TEST(UciProgram, ClosedOutputEndsTheProgramCleanly) {
    for (bool searching : {false, true}) {
        UciEngine engine;
        engine.startUci();
        ChildProcess& p = engine.p();
        if (searching) p.send("go infinite");
        // The pipe the engine writes to is closed, so its next write fails.
        p.closeOutput();
        // Without searching nothing is written: the closed output alone ends it.
        if (!searching) ::usleep(100000);
        auto status = p.waitExit(20000);
        ASSERT_TRUE(status) << "still running with its output closed";
        // The engine must not be killed by a signal when it writes to the closed pipe.
        EXPECT_FALSE(WIFSIGNALED(*status)) << "killed by signal " << WTERMSIG(*status);
        // Even with its output gone, the engine finishes its log with "INFO End.".
        EXPECT_EQ(engine.folder.logLines().back(), "INFO End.");
    }
}

TEST(UciProgram, FirstWordChoosesTheProtocol) {
    struct Case {
        const char* input;
        int status;
        // Blank lines are skipped before the protocol word, and empty input exits with status 0.
        // The leading blank in " uci" gives an empty first word. "UCI" shows that case counts.
        const char* logLine;
    } cases[] = {{"\n\nquit\n", 0, nullptr},
                 {" uci\n", 1, "ERROR unknown protocol ''"},
                 {"UCI\n", 1, "ERROR unknown protocol 'UCI'"},
                 {"hello there\n", 1, "ERROR unknown protocol 'hello'"},
                 {"", 0, nullptr}};
    for (const auto& c : cases) {
        UciEngine engine("LogLevel = 31\n", true);
        ChildProcess& p = engine.start();
        p.sendRaw(c.input);
        p.closeInput();
        std::vector<std::string> lines = p.drain(3000);
        auto status = p.waitExit();
        ASSERT_TRUE(status) << c.input;
        EXPECT_TRUE(exitedWith(*status, c.status)) << c.input;
        // In every case the greeting is the only output line.
        EXPECT_EQ(lines, std::vector<std::string>{"Velmar 3.2.1 by Orlewin"}) << c.input;
        const auto log = engine.folder.logLines();
        if (c.logLine) {
            EXPECT_NE(std::find(log.begin(), log.end(), c.logLine), log.end()) << c.input;
        }
        EXPECT_EQ(log.back(), "INFO End.");
    }
    // Further words after "uci" are ignored.
    UciEngine engine;
    ChildProcess& p = engine.start();
    // Only the first word picks the protocol; "please now" does not stop the handshake.
    p.send("uci please now");
    EXPECT_TRUE(p.waitForLine("uciok"));
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

TEST(UciProgram, CommandLineHelpVersionAndRejections) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* firstLine;
    } cases[] = {{{"--version"}, 0, "Velmar 3.2.1 by Orlewin"},
                 {{"-h", "extra"}, 0, "Velmar 3.2.1 by Orlewin"},
                 {{"-nonsense"}, 1, "Unknown command line parameter '-nonsense'"}};
    for (const auto& c : cases) {
        WorkFolder folder;
        ChildProcess p(VELMAR_ENGINE_PATH, c.arguments, folder.str());
        auto first = p.readLine();
        EXPECT_EQ(first.value_or(""), c.firstLine);
        auto status = p.waitExit();
        ASSERT_TRUE(status);
        // The exit status depends on the argument: 0 for the version and help cases, 1 for the
        // unknown parameter.
        EXPECT_TRUE(exitedWith(*status, c.status)) << c.arguments[0];
    }
}

TEST(UciProgram, SettingsAppliedByOptions) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    // A book path that is a folder or missing is refused with a message.
    p.send("setoption name Book value " + engine.folder.str());
    p.send("setoption name OwnBook value true");
    // The book message comes only once OwnBook turns the book on.
    EXPECT_TRUE(p.waitForLine("info string book file not found")) << p.transcript();
    // A personality path that is a folder falls back to the default evaluation.
    p.send("setoption name PersonalityFile value " + engine.folder.str());
    p.send("setoption name UsePersonality value true");
    // Out-of-range, malformed and unknown option lines are mixed in; the sync and search below
    // show the engine still answers after them.
    for (const auto& option :
         {"setoption name NullMovePruning value false", "setoption name LateMoveReduction value false",
          "setoption name SMPMode value lazy", "setoption name Threads value 3", "setoption name DrawScore value 50",
          "setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1500",
          "setoption name LimitStrengthMode value nodes", "setoption name SyzygyProbeDepth value 4",
          "setoption name Syzygy50MoveRule value false", "setoption name SyzygyProbeLimit value 5",
          "setoption name SyzygyPath value <empty>", "setoption name Hash value 4", "setoption name Clear Hash",
          "setoption name MultiPV value 0", "setoption nonsense", "setoption name Unknown value 3"})
        p.send(option);
    engine.sync();
    p.send("position startpos");
    p.send("go depth 3");
    GameReferee referee;
    EXPECT_TRUE(referee.play(bestMoveOf(awaitBestMove(p)))) << p.transcript();
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
    const auto log = engine.folder.logLines();
    // Only the SMPMode and thread count changes are checked in the log.
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO SMPMode = lazy"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO Using 3 threads"), log.end());
}

TEST(UciProgram, PlaysAWholeGameAgainstItself) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    p.send("setoption name Ponder value true");
    p.send("ucinewgame");
    GameReferee referee;
    // clock[1] is White and clock[0] is Black, in milliseconds.
    int clock[2] = {20000, 20000};
    for (int ply = 0; ply < 400 && !referee.over(); ++ply) {
        p.send("position startpos" + (referee.moves().empty() ? "" : " moves " + referee.moveList()));
        p.send("go wtime " + std::to_string(clock[1]) + " btime " + std::to_string(clock[0]) +
               " winc 100 binc 100");
        const int side = referee.whiteToMove() ? 1 : 0;
        const auto started = Clock::now();
        const std::string best = awaitBestMove(p, nullptr, 30000);
        const int spent = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
        // The increment minus the time spent is added, e.g. 20000 with 350 ms spent gives 19750;
        // the clock may go negative here, as no flag is checked.
        clock[side] += 100 - spent;
        ASSERT_TRUE(referee.play(bestMoveOf(best))) << "ply " << ply << ": " << best << "\n" << referee.moveList();
    }
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}

// Four YBWC threads: root moves shared at a split point are announced at once
// by the threads that take them, the node limit holds over all threads, and
// pondering, stop and quit behave as with one thread.
TEST(UciProgram, FourYbwcThreadsSearchPonderAndStopAsOneDoes) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    p.send("setoption name SMPMode value ybwc");
    p.send("setoption name Threads value 4");
    p.send("setoption name Ponder value true");
    p.send("ucinewgame");
    const std::string middleGame = "position fen r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";

    p.send(middleGame);
    p.send("go depth 11");
    std::vector<std::string> lines;
    // 60 s allows for a depth-11 search on four threads under slow builds.
    const std::string best = awaitBestMove(p, &lines, 60000);
    GameReferee referee("r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8");
    EXPECT_TRUE(referee.play(bestMoveOf(best))) << best;
    bool currentMoves = false;
    for (const auto& l : lines) {
        if (startsWith(l, "info currmove")) {
            currentMoves = true;
            EXPECT_TRUE(fitsShape(l, "info currmove <move> currmovenumber <n>")) << l;
            // Each currmove announcement is expected to carry a number of 2 or more.
            EXPECT_GE(std::stoi(valueAfter(l, "currmovenumber")), 2) << l;
        } else if (l.find(" pv ") != std::string::npos) {
            EXPECT_TRUE(fitsShape(l, UciInfoShape)) << l;
        }
    }
    EXPECT_TRUE(currentMoves) << p.transcript();
    ASSERT_FALSE(lines.empty());
    // The last line before "bestmove" must report the requested depth 11.
    EXPECT_EQ(valueAfter(lines.back(), "depth"), "11") << lines.back();

    p.send(middleGame);
    p.send("go nodes 300000");
    lines.clear();
    awaitBestMove(p, &lines, 60000);
    uint64_t reported = 0;
    for (const auto& l : lines)
        if (l.find(" nodes ") != std::string::npos) reported = std::stoull(valueAfter(l, "nodes"));
    // The bound is 300000 + 75000 + 20000 = 395000 nodes, over all four threads together.
    EXPECT_LT(reported, 300000u + 300000u / 4 + 20000u) << p.transcript();

    // The same ponder run is ended once by "ponderhit" and once by "stop".
    for (const char* end : {"ponderhit", "stop"}) {
        p.send("position startpos moves e2e4 e7e5");
        p.send("go ponder wtime 2000 btime 2000");
        for (const auto& l : p.drain(300)) EXPECT_FALSE(startsWith(l, "bestmove")) << end << " " << l;
        p.send(end);
        GameReferee game;
        ASSERT_TRUE(game.play("e2e4") && game.play("e7e5"));
        EXPECT_TRUE(game.play(bestMoveOf(awaitBestMove(p, nullptr, 20000)))) << end;
        engine.sync();
    }

    p.send("position startpos");
    p.send("go infinite");
    p.drain(300);
    p.send("quit");
    EXPECT_TRUE(awaitBestMove(p, nullptr, 20000).size() > 9);
    auto status = p.waitExit();
    ASSERT_TRUE(status);
    EXPECT_TRUE(exitedWith(*status, 0));
    const auto log = engine.folder.logLines();
    // The log confirms that four threads were used.
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO Using 4 threads"), log.end());
}

TEST(UciProgram, PlaysAWholeGameWithFourYbwcThreads) {
    UciEngine engine;
    engine.startUci();
    ChildProcess& p = engine.p();
    // SMPMode is left at its default, ybwc in the option list.
    p.send("setoption name Threads value 4");
    p.send("setoption name Ponder value true");
    p.send("ucinewgame");
    GameReferee referee;
    int clock[2] = {10000, 10000};
    for (int ply = 0; ply < 160 && !referee.over(); ++ply) {
        p.send("position startpos" + (referee.moves().empty() ? "" : " moves " + referee.moveList()));
        p.send("go wtime " + std::to_string(clock[1]) + " btime " + std::to_string(clock[0]) +
               " winc 100 binc 100");
        const int side = referee.whiteToMove() ? 1 : 0;
        const auto started = Clock::now();
        const std::string best = awaitBestMove(p, nullptr, 30000);
        const int spent = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
        // The clock never falls below 100 ms, e.g. 300 left with 450 spent gives -50, which
        // becomes 100, so every "go" gets a positive time.
        clock[side] = std::max(clock[side] + 100 - spent, 100);
        ASSERT_TRUE(referee.play(bestMoveOf(best))) << "ply " << ply << ": " << best << "\n" << referee.moveList();
    }
    EXPECT_TRUE(exitedWith(engine.quit(), 0));
}
