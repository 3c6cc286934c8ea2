// The EPD test suite: one search per position of the file, the answer in SAN
// judged by the position's "bm" or "am" operation, then a summary.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "base/logger.h"
#include "search/engine.h"
#include "tools/chesstools.h"
#include "tools/epd.h"
#include "tools/perft.h"
#include "tools/san.h"
#include "tools/textformat.h"

namespace Velmar {

namespace {

// Check and mate signs and annotations play no part in the comparison.
std::string withoutMarks(std::string text) {
    // Stripping '+', '#', '!' and '?' lets "Nf3+" in a file match the plain "Nf3" that moveToSan
    // produces.
    std::erase_if(text, [](char c) { return c == '+' || c == '#' || c == '!' || c == '?'; });
    return text;
}

}  // namespace

void ChessTools::runTestSuite(const std::string& fileName) {
    std::cout << "Velmar version " << "3.2.1" << std::endl;
    std::cout << "Test suite : " << fileName << std::endl;

    std::vector<std::string> lines;
    if (!loadEpdFile(fileName, lines)) {
        ChessLogMessage(LogError) << "file not found : " << fileName;
        return;
    }
    // toolMode is set only after the file has loaded, so the early return above leaves it
    // untouched; it is cleared again after the summary.
    engine->toolMode = true;

    uint64_t totalNodes = 0, totalTimeMs = 0;
    int positionCount = 0, okCount = 0;
    // depthMin starts at 1024 so that the first searched position sets it; if no position is
    // searched, it is printed as 1024.
    int depthSum = 0, depthMin = 1024, depthMax = 0;
    std::vector<std::string> badLines;

    for (const std::string& line : lines) {
        ChessLogMessage(LogInfo) << line;
        const std::string bm = withoutMarks(getEpdOperand(line, "bm"));
        const std::string am = withoutMarks(getEpdOperand(line, "am"));
        std::cout << line << "\n" << std::endl;
        // A line with neither operand is skipped before any engine work and is not counted in the
        // score.
        if (bm.empty() && am.empty()) {
            ChessLogMessage(LogWarning) << "no bm or am in fen : " << line;
            continue;
        }

        // The hash table is cleared for each position so that one search's entries cannot
        // influence the next.
        engine->hashTable.clear();
        if (!engine->setPosition(epdPositionText(line))) {
            ChessLogMessage(LogWarning) << "bad FEN : " << line;
            std::cout << "bad FEN : " << line << std::endl;
            continue;
        }
        // Only legal moves count: a position without one needs no search,
        // and a rival that is not legal needs no disambiguation.
        ChessMoveList legal;
        if (legalMoves(*position, legal) == 0) {
            ChessLogMessage(LogWarning) << "no possible moves : " << line;
            continue;
        }

        // The root is copied before the search so that moveToSan sees the position in which the
        // best move was chosen.
        const ChessPosition root = *position;
        resultBestMove = NoMove;
        engine->startSearch(false);
        engine->threadPool.waitForSearchFinished();
        // Time is added even when no move comes back, but nodes, depth and the position count grow
        // only for answered positions.
        totalTimeMs += resultTimeMs;
        if (resultBestMove == NoMove) {
            ChessLogMessage(LogWarning) << "no moves found : " << line;
            continue;
        }
        totalNodes += resultNodes;

        const std::string san = moveToSan(resultBestMove, root, legal);
        const std::string text = moveToString(resultBestMove);
        // With an am operand, the answer passes when it appears in neither form in the list, and
        // bm is then ignored; otherwise it must appear in bm as SAN or as coordinate text.
        const bool ok = am.empty() ? containsWord(bm, san) || containsWord(bm, text)
                                   : !(containsWord(am, san) || containsWord(am, text));
        if (ok) {
            std::cout << "\nresult => '" << san << "' : ok\n" << std::endl;
            ++okCount;
        } else {
            std::cout << "\nresult => '" << san << ", " << text << "' : bad\n" << std::endl;
            badLines.push_back(line);
        }
        depthSum += resultDepth;
        depthMin = std::min(depthMin, int(resultDepth));
        depthMax = std::max(depthMax, int(resultDepth));
        ++positionCount;
    }

    const uint64_t speed = totalNodes * 1000 / (totalTimeMs + 1);
    // depthSum is zero when no position was searched, which avoids dividing by a zero
    // positionCount; the average is truncated, so depths 9, 10 and 12 give 31 / 3 = 10.
    const int average = depthSum != 0 ? depthSum / positionCount : depthMin;
    std::cout << "Time : " << formatDuration(totalTimeMs) << "\n"
              << "Total nodes : " << formatGroupedNumber(totalNodes) << "\n"
              << "Speed : " << formatGroupedNumber(speed) << " nodes/s\n"
              << "Depth : min = " << depthMin << ", max = " << depthMax << ", average = " << average << "\n"
              << "Score : " << okCount << " / " << positionCount << "\n"
              << "\nBad results : \n"
              << std::endl;
    for (const std::string& bad : badLines) std::cout << bad << std::endl;
    engine->toolMode = false;
}

}  // namespace Velmar
