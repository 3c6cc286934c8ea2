// velmar.ini: the settings of ChessModule, read at start-up.
#include "base/keyvalue.h"
#include "protocol/module.h"
#include "protocol/texts.h"

namespace Velmar {

// The parameterless form reads the default configuration file name.
bool ChessModule::loadConfig() { return loadConfig(ConfigFileName); }

bool ChessModule::loadConfig(const std::string& fileName) {
    // Every setting is reset to its default first. A missing or unreadable file therefore returns
    // false with the defaults in place, not the values of an earlier load.
    smpMode = "ybwc";
    bookPath = BookFileName;
    personalityPath.clear();
    syzygyPath = "<empty>";
    hashSize = DefaultHashSizeMB;
    maxThreads = DefaultMaxThreads;
    minSplitDepth = DefaultMinSplitDepth;
    logLevel = DefaultLogLevel;
    drawScore = 0;
    syzygy50MoveRule = 1;
    syzygyProbeDepth = 1;
    syzygyProbeLimit = DefaultSyzygyProbeLimit;
    uciLimitMode = 0;
    useBook = false;
    useStrength = false;
    strengthElo = MaxStrengthElo;
    usePersonality = false;
    useNullMovePruning = true;
    useLmr = true;

    ChessKeyValueList list;
    if (!readKeyValueFile(list, fileName)) return false;

    // When a key is absent, each falls back to the same default as above, except LogLevel.
    smpMode = getStringParameter(list, "SMPMode", "ybwc");
    bookPath = getStringParameter(list, "BookFile", BookFileName);
    personalityPath = getStringParameter(list, "PersonalityFile", "");
    syzygyPath = getStringParameter(list, "SyzygyPath", "<empty>");
    hashSize = getIntParameter(list, "Hash", DefaultHashSizeMB);
    maxThreads = getIntParameter(list, "MaxThreads", DefaultMaxThreads);
    minSplitDepth = getIntParameter(list, "MinSplitDepth", DefaultMinSplitDepth);
    // A file without the key switches logging off.
    logLevel = getIntParameter(list, "LogLevel", 0);
    drawScore = getIntParameter(list, "DrawScore", 0);
    syzygy50MoveRule = getIntParameter(list, "Syzygy50MoveRule", 1);
    syzygyProbeDepth = getIntParameter(list, "SyzygyProbeDepth", 1);
    syzygyProbeLimit = getIntParameter(list, "SyzygyProbeLimit", DefaultSyzygyProbeLimit);
    // Any nonzero value is stored as 1; the on/off keys below likewise read any nonzero value as
    // on.
    uciLimitMode = getIntParameter(list, "UCILimitMode", 0) != 0 ? 1 : 0;
    useBook = getIntParameter(list, "Book", 0) != 0;
    useStrength = getIntParameter(list, "UseStrength", 0) != 0;
    // StrengthELO is read only when UseStrength is on; otherwise the maximum strength is kept,
    // whatever the file says.
    strengthElo = useStrength ? getIntParameter(list, "StrengthELO", MaxStrengthElo) : MaxStrengthElo;
    usePersonality = getIntParameter(list, "UsePersonality", 0) != 0;
    useNullMovePruning = getIntParameter(list, "UseNullMovePruning", 1) != 0;
    useLmr = getIntParameter(list, "UseLMR", 1) != 0;
    return true;
}

}  // namespace Velmar
