/*
 * Defines the program's fixed names and file names and the UCI score and bound words; BoundNames
 * is indexed by the search's bound value.
 */
#include "protocol/texts.h"

namespace Velmar {

const std::string BoundNames[3] = {"", "upperbound ", "lowerbound "};
const std::string ScoreTypeNames[2] = {"cp", "mate"};
const std::string AuthorName = "Orlewin";
const std::string ProductName = "Velmar";
const std::string BuildVariant = "64 bits";
const std::string ConfigFileName = "velmar.ini";
const std::string BookFileName = "velmarbook-30.bin";
const std::string LogFileName = "logfile.txt";

// The build macros decide the feature words; a PEXT build also reports popcount.
const char* buildFeatures() {
#if defined(VELMAR_USE_PEXT)
    return " popcount pext";
#elif defined(VELMAR_USE_POPCNT)
    return " popcount";
#else
    return "";
#endif
}

}  // namespace Velmar
