// The debug commands both protocols pass unknown words to: perft counts, the
// board, the evaluation, the hash key, the FEN and the book moves of the
// game position.
#include <iostream>
#include <memory>

#include "eval/pawnhash.h"
#include "protocol/module.h"
#include "base/textutil.h"
#include "tools/perft_report.h"
#include "tools/position_text.h"

namespace Velmar {

namespace {

bool isDebugCommand(const std::string& word) {
    return word == "perftd" || word == "perft" || word == "divide" || word == "printBoard" || word == "eval" ||
           word == "printHashKey" || word == "printFEN" || word == "showBookMoves";
}

// A running search works on the game (it plays its move there when it ends),
// reads the book and owns the pawn tables; the commands wait for an idle
// engine rather than race with it.  The refusal is worded so that neither
// protocol's GUI mistakes it for a reply.
void refuseWhileSearching(ChessModule& module, const std::string& word) {
    if (module.protocolType == ProtocolCECP)
        module.send("Error (engine is searching): " + word);
    else
        module.send("info string " + word + " refused: engine is searching");
}

void sendEvaluation(ChessModule& module) {
    // A table of its own: the search threads' tables are theirs alone, and a
    // pawn table is only a cache, so the score is the same.
    auto pawnTable = std::make_unique<ChessPawnHashTable>();
    const ChessEvalParameters& params = module.engine.evalParams;
    const ChessPosition& position = module.engine.position;
    const int score = params.personalityLoaded
                          ? params.evaluatePersonality(position, pawnTable.get(), -MateScore, MateScore)
                          : params.evaluate(position, pawnTable.get(), -MateScore, MateScore);
    module.send(evalText(score));
}

}  // namespace

bool ChessModule::processDebugCommand(const std::string& word, std::istream& rest) {
    if (!isDebugCommand(word)) return false;
    if (searchRunning()) {
        refuseWhileSearching(*this, word);
        return true;
    }

    if (word == "perftd" || word == "perft" || word == "divide") {
        std::string depthText;
        if (!nextWord(rest, depthText)) return true;
        const int depth = stringToInt(depthText);
        if (depth > MaxPerftDepth) return true;  // as if no depth were given
        if (word == "perftd")
            perftDetailed(depth);
        else if (word == "perft")
            perft(depth);
        else
            divide(depth);
    } else if (word == "printBoard") {
        std::cout << boardPicture(engine.position) << std::flush;
    } else if (word == "eval") {
        sendEvaluation(*this);
    } else if (word == "printHashKey") {
        send(hashKeyText(engine.position.key));
    } else if (word == "printFEN") {
        send(positionToFEN(engine.position));
    } else if (engine.bookLoaded && engine.book.isOpen()) {
        // A book switched off in velmar.ini was never opened, though the
        // engine still has it marked as wanted.
        engine.book.printMoves(engine.position);
    } else {
        std::cout << "book not loaded" << std::endl;
    }
    return true;
}

}  // namespace Velmar
