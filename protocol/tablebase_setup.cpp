/*
 * Setup for builds without tablebase support: it only logs that tablebases are unused.
 */
#include "protocol/tablebase_setup.h"

#include "base/logger.h"

namespace Velmar {

void initTablebases(const std::string&) { ChessLogMessage(LogInfo) << "tablebases not used"; }

}  // namespace Velmar
