// Fixed texts of the program: names, file names and the words of UCI output.
#pragma once

#include <string>

namespace Velmar {

extern const std::string BoundNames[3];
extern const std::string ScoreTypeNames[2];
extern const std::string AuthorName;
extern const std::string ProductName;
extern const std::string BuildVariant;
extern const std::string ConfigFileName;
extern const std::string BookFileName;
extern const std::string LogFileName;

// The words the banner adds for the processor features this build uses.
const char* buildFeatures();

}  // namespace Velmar
