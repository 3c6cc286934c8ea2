// The engine beside outside programs of the Debian archive: behind the
// polyglot adapter (UCI engine, xboard front) and next to Stockfish, which
// receives the same UCI script so that the shape of the replies can be
// compared.  Each test skips when its peer is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "e2e/cecp_game.h"
#include "e2e/engine_process.h"
#include "e2e/game_referee.h"
#include "e2e/line_shapes.h"

using namespace VelmarTest;

namespace {

bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// Starts an xboard-speaking player and waits for its feature list to end.
bool startXboard(ChildProcess& p) {
    p.send("xboard");
    p.send("protover 2");
    // polyglot answers "done=0" first and "done=1" once the engine is ready.
    return p.waitFor([](const std::string& l) { return l.find("done=1") != std::string::npos; }).has_value();
}

}  // namespace

TEST(Peers, GameThroughPolyglot) {
    const std::string polyglot = findProgram({"/usr/games/polyglot", "/usr/bin/polyglot", "/usr/local/bin/polyglot"});
    if (polyglot.empty()) GTEST_SKIP() << "polyglot is not installed (apt-get install -y polyglot)";

    WorkFolder folder;
    folder.write("velmar.ini", "LogLevel = 31\n");
    folder.write("polyglot.ini",
                 "[PolyGlot]\n"
                 "EngineName = Velmar\n"
                 "EngineDir = " + folder.str() + "\n"
                 "EngineCommand = " VELMAR_ENGINE_PATH "\n"
                 "Log = false\n"
                 "Book = false\n"
                 "[Engine]\n");
    ChildProcess white(polyglot, {folder.file("polyglot.ini")}, folder.str());
    ASSERT_TRUE(white.started());
    ASSERT_TRUE(startXboard(white)) << white.transcript();
    white.send("new");
    white.send("easy");
    white.send("level 0 0:20 0.1");
    white.send("post");

    // Black: the engine itself over CECP.
    WorkFolder blackFolder;
    ChildProcess black(VELMAR_ENGINE_PATH, {}, blackFolder.str());
    ASSERT_TRUE(startXboard(black)) << black.transcript();
    black.send("new");
    black.send("level 0 0:20 0.1");
    black.send("force");

    const CecpGameResult result = playCecpGame(white, black, 20000, 100, 120);
    EXPECT_TRUE(result.finished) << result.failure;
    EXPECT_GT(result.plies, 10) << result.moves;

    white.send("quit");
    black.send("quit");
    auto whiteStatus = white.waitExit();
    auto blackStatus = black.waitExit();
    ASSERT_TRUE(whiteStatus && blackStatus);
    EXPECT_TRUE(exitedWith(*blackStatus, 0));
    // The engine behind polyglot ended through "quit" too: its log is complete.
    const auto log = folder.logLines();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "INFO using protocol UCI"), log.end());
    EXPECT_EQ(log.back(), "INFO End.");
}

namespace {

// The replies to one step of the script.
struct StepReplies {
    std::string command;
    std::vector<std::string> lines;
};

// Runs the script on a UCI engine; a step that waits collects the lines up
// to and including the awaited one.
std::vector<StepReplies> runUciScript(const std::string& program) {
    WorkFolder folder;
    ChildProcess p(program, {}, folder.str());
    std::vector<StepReplies> steps;
    auto step = [&](const std::string& command, const std::string& awaitPrefix, int pauseMs = 0) {
        StepReplies replies{command, {}};
        if (command == "stop") {
            // The search runs a while before the stop.
            auto early = p.drain(pauseMs);
            replies.lines.insert(replies.lines.end(), early.begin(), early.end());
        }
        p.send(command);
        if (!awaitPrefix.empty()) {
            auto last = p.waitForPrefix(awaitPrefix, &replies.lines);
            EXPECT_TRUE(last) << program << ": " << command << "\n" << p.transcript();
            if (last) replies.lines.push_back(*last);
        }
        steps.push_back(replies);
    };
    step("uci", "uciok");
    step("isready", "readyok");
    step("ucinewgame", "");
    step("position startpos moves e2e4 e7e5", "");
    step("go depth 8", "bestmove");
    step("position fen 6k1/5ppp/8/8/8/8/5PPP/1R4K1 w - - 0 1", "");
    step("go depth 5", "bestmove");
    step("position startpos", "");
    step("go infinite", "");
    step("stop", "bestmove", 500);
    step("setoption name MultiPV value 2", "");
    step("position startpos moves d2d4", "");
    step("go depth 6", "bestmove");
    step("setoption name MultiPV value 1", "");
    step("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "");
    step("go depth 3", "bestmove");
    step("isready", "readyok");
    p.send("quit");
    p.waitExit();
    return steps;
}

std::vector<std::string> searchInfoLines(const StepReplies& step) {
    std::vector<std::string> infos;
    for (const auto& l : step.lines)
        if (startsWith(l, "info") && l.find(" pv ") != std::string::npos) infos.push_back(l);
    return infos;
}

}  // namespace

TEST(Peers, SameUciScriptGivesRepliesOfStockfishsShape) {
    const std::string stockfish = findProgram({"/usr/games/stockfish", "/usr/bin/stockfish", "/usr/local/bin/stockfish"});
    if (stockfish.empty()) GTEST_SKIP() << "stockfish is not installed (apt-get install -y stockfish)";

    const auto ours = runUciScript(VELMAR_ENGINE_PATH);
    const auto theirs = runUciScript(stockfish);
    ASSERT_EQ(ours.size(), theirs.size());

    for (size_t i = 0; i < ours.size(); ++i) {
        const auto& a = ours[i];
        const auto& b = theirs[i];
        SCOPED_TRACE(a.command);
        const std::string& command = a.command;
        if (command == "uci") {
            for (const auto* replies : {&a, &b}) {
                ASSERT_FALSE(replies->lines.empty());
                EXPECT_EQ(replies->lines.back(), "uciok");
                // Both greet first: name, version, "by", author.
                ASSERT_GE(replies->lines.size(), 2u);
                EXPECT_TRUE(fitsShape(replies->lines[0], "<word> <word> by <word> <rest>")) << replies->lines[0];
                EXPECT_TRUE(startsWith(replies->lines[1], "id name ")) << replies->lines[1];
                EXPECT_TRUE(std::any_of(replies->lines.begin(), replies->lines.end(),
                                        [](const std::string& l) { return startsWith(l, "id author "); }));
                for (const auto& l : replies->lines)
                    if (startsWith(l, "option ")) {
                        EXPECT_TRUE(l.find(" type ") != std::string::npos &&
                                    fitsShape(l.substr(l.find(" type ") + 1),
                                              "type {spin|check|combo|string|button} <rest>"))
                            << l;
                    }
            }
        } else if (command == "isready") {
            EXPECT_EQ(a.lines, std::vector<std::string>{"readyok"});
            EXPECT_EQ(b.lines, std::vector<std::string>{"readyok"});
        } else if (startsWith(command, "go") || command == "stop") {
            if (command == "go infinite") {
                // Neither answers before "stop".
                for (const auto* replies : {&a, &b})
                    for (const auto& l : replies->lines) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
                continue;
            }
            for (const auto* replies : {&a, &b}) {
                ASSERT_FALSE(replies->lines.empty());
                const std::string& best = replies->lines.back();
                EXPECT_TRUE(fitsShape(best, "bestmove <word> [ponder+<word>]")) << best;
                const auto infos = searchInfoLines(*replies);
                // Both describe a search with the same fields.
                for (const auto& info : infos)
                    for (const char* key : {"depth", "seldepth", "score", "nodes", "nps", "time", "pv"})
                        EXPECT_FALSE(valueAfter(info, key).empty()) << key << " missing in " << info;
            }
            const auto ourInfos = searchInfoLines(a), theirInfos = searchInfoLines(b);
            if (command == "go depth 5") {
                // The mate in one: same move, same mate score.
                EXPECT_EQ(valueAfter(a.lines.back(), "bestmove"), valueAfter(b.lines.back(), "bestmove"));
                ASSERT_FALSE(ourInfos.empty());
                ASSERT_FALSE(theirInfos.empty());
                EXPECT_NE(ourInfos.back().find("score mate 1"), std::string::npos) << ourInfos.back();
                EXPECT_NE(theirInfos.back().find("score mate 1"), std::string::npos) << theirInfos.back();
            } else if (command == "go depth 6") {
                // Two lines each.
                std::set<std::string> ourLines, theirLines;
                for (const auto& l : ourInfos) ourLines.insert(valueAfter(l, "multipv"));
                for (const auto& l : theirInfos) theirLines.insert(valueAfter(l, "multipv"));
                EXPECT_EQ(ourLines, (std::set<std::string>{"1", "2"}));
                EXPECT_EQ(theirLines, (std::set<std::string>{"1", "2"}));
            } else if (command == "go depth 3") {
                // Mated: no move to name.  Stockfish writes "(none)", the
                // UCI null move is "0000"; both give one word and no ponder.
                EXPECT_EQ(a.lines.back(), "bestmove 0000");
                EXPECT_EQ(splitWords(b.lines.back()).size(), 2u) << b.lines.back();
            } else if (command == "go depth 8") {
                EXPECT_EQ(valueAfter(ourInfos.back(), "depth"), "8");
                EXPECT_EQ(valueAfter(theirInfos.back(), "depth"), "8");
            }
        } else {
            // Commands without an answer.
            EXPECT_TRUE(a.lines.empty());
            EXPECT_TRUE(b.lines.empty());
        }
    }
}
