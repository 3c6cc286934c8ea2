/*
 * Runs the whole program. runProgram builds the ChessModule, registers the GUI log level, opens
 * the log, loads the settings, logs the banner, sets up slider attacks and the SMP mode. It then
 * hands the arguments to the command-line tool, or sends the greeting and enters the input loop.
 * In the input loop the first non-empty line picks UCI or CECP, which creates the protocol, starts
 * it and adds the module as engine listener, and every later line goes to that protocol. Both
 * paths end in shutDown, which stops all searches before removing the listener and joining the
 * threads, then frees the tablebases and closes the log.
 */
#include "protocol/program.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include "board/bitboard.h"
#include "protocol/cecp.h"
#include "protocol/commandline.h"
#include "base/logger.h"
#include "protocol/module.h"
#include "protocol/texts.h"
#include "protocol/uci.h"
#include "tablebases/tablebases.h"

namespace Velmar {

namespace {

// Builds the "Compiled by" banner text from the compiler's predefined macros; clang is tested
// first because it also defines the GNU macros.
std::string compilerText() {
#if defined(__clang__)
    return "clang++ " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
           std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
    return "g++ " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
           std::to_string(__GNUC_PATCHLEVEL__);
#else
    return "unknown compiler";
#endif
}

// Any smpMode other than "lazy", including an empty or unknown one from velmar.ini, is rewritten
// to "ybwc", so the SMPMode option line names the mode the engine really got.
void chooseSMPMode(ChessModule& module) {
    if (module.smpMode == "lazy") {
        module.engine.setSMPMode(SMPModeLazy);
    } else {
        module.smpMode = "ybwc";
        module.engine.setSMPMode(SMPModeYBWC);
    }
}

// Every run ends here: no search left running, the listener list changed
// only once the search has ended, every thread joined before anything it
// reads is freed.
void shutDown(ChessModule& module) {
    // With no protocol chosen only ponderEnabled is cleared here; a protocol clears it in
    // prepareShutdown, under its own lock in the UCI case.
    if (module.protocol) module.protocol->prepareShutdown();
    else module.ponderEnabled = false;
    // Pondering is cleared before the stop loop; UCI's sendBestMove holds a ponder search's line
    // only while this flag is set, so a search ended now sends its line instead.
    module.engine.pondering.exchange(false);
    module.stopAllSearches();
    module.engine.removeListener(&module);
    module.engine.threadPool.destroyThreads();
    // The free message is logged only when tablebases were loaded; the init with an empty path
    // runs either way.
    if (ChessTablebases::largest != 0) ChessLogMessage(LogInfo) << "free tablebases";
    ChessTablebases::init("");
    ChessTablebases::releaseEntryArrays();
    ChessLogMessage(LogInfo) << "End.";
    logger.close();
}

}  // namespace

// The version and the compile date and time are fixed at build time, and buildFeatures adds the
// processor words; the first line ends with a blank.
std::vector<std::string> bannerLines() {
    return {
        ProductName + " 3.2.1 " + BuildVariant + buildFeatures() + " ",
        std::string("Compiled on ") + __DATE__ + " at " + __TIME__,
        "Compiled by " + compilerText(),
    };
}

bool runInputLoop(ChessModule& module, ChessLineInput& input) {
    std::string line;
    while (!module.quitRequested) {
        // The end of the input ends the program as "quit" does.
        if (!input.readLine(line)) break;
        // A trailing carriage return is dropped so lines from CRLF input still match the command
        // words.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Every line is logged at the GUI level before any check, empty lines included.
        ChessLogMessage(module.guiLogLevel) << "<< " << line;
        if (line.empty()) continue;

        // Once a protocol is chosen every line goes to it, and a false result ("quit") ends the
        // loop at its next test.
        if (module.protocolType != ProtocolNone) {
            std::istringstream words(line);
            if (!module.protocol->processCommand(words)) module.quitRequested = true;
        } else {
            // Only the text up to the first blank decides, so "uci extra" still selects UCI;
            // "quit" ends cleanly, and any other word ends the run with a failure status.
            const std::string word = line.substr(0, line.find(' '));
            ChessProtocol* chosen = nullptr;
            if (word == "uci") {
                module.protocolType = ProtocolUCI;
                ChessLogMessage(LogInfo) << "using protocol UCI";
                chosen = new ChessProtocolUCI(&module.engine, &module);
            } else if (word == "xboard") {
                module.protocolType = ProtocolCECP;
                ChessLogMessage(LogInfo) << "using protocol CECP";
                chosen = new ChessProtocolCECP(&module.engine, &module);
            } else if (word == "quit") {
                module.quitRequested = true;
            } else {
                ChessLogMessage(LogError) << "unknown protocol '" << word << "'";
                module.quitRequested = true;
                return false;
            }
            if (chosen) {
                delete module.protocol;
                module.protocol = chosen;
                // The protocol starts (identification, options, settings) before the module is
                // added as listener, so engine events are forwarded only once module.protocol is
                // set.
                chosen->start();
                module.engine.addListener(&module);
            }
        }
        // Nobody reads the replies any more.
        if (module.outputClosed()) break;
    }
    return true;
}

int runProgram(const std::vector<std::string>& arguments, ChessLineInput& input) {
    auto module = std::make_unique<ChessModule>();
    // The GUI level is registered before the log opens and before the mask from the settings is
    // applied.
    module->guiLogLevel = logger.addLevel("GUI", true);
    logger.open(LogFileName);
    if (!module->loadConfig())
        ChessLogMessage(LogWarning) << "Config file " << ConfigFileName << " not found, using default parameters";
    logger.applyMask(module->logLevel);
    for (const std::string& line : bannerLines()) ChessLogMessage(LogInfo) << line;
    // Slider attack tables are set up before either the command-line tool or the input loop can
    // touch a board.
    initSliderAttacks();
    chooseSMPMode(*module);

    bool success;
    // More than one argument (the program path counts as one) runs a tool instead of the protocol
    // loop, and the greeting line is sent only on the interactive path.
    if (arguments.size() > 1) {
        success = runCommandLineTool(*module, arguments);
    } else {
        module->send(ProductName + " 3.2.1 by " + AuthorName);
        success = runInputLoop(*module, input);
    }
    shutDown(*module);
    return success ? ExitSuccess : ExitFailure;
}

}  // namespace Velmar
