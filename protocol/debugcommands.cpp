// The debug commands both protocols pass unknown words to.  None is built
// in yet: every word is left alone.
#include "protocol/module.h"

namespace Velmar {

bool ChessModule::processDebugCommand(const std::string&, std::istream&) { return false; }

}  // namespace Velmar
