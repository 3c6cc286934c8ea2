// The perft family as module commands: each counts on the engine's game
// position with its own ChessTools and sends its report line by line.
#include "protocol/module.h"
#include "tools/chesstools.h"
#include "tools/perft_report.h"

namespace Velmar {

void ChessModule::perft(int depth) {
    ChessTools tools(&engine, &engine.position);
    for (const std::string& line : perftReport(tools, depth)) send(line);
}

void ChessModule::perftDetailed(int depth) {
    ChessTools tools(&engine, &engine.position);
    for (const std::string& line : perftDetailedReport(tools, depth)) send(line);
}

void ChessModule::divide(int depth) {
    ChessTools tools(&engine, &engine.position);
    for (const std::string& message : divideReport(tools, depth)) send(message);
}

}  // namespace Velmar
