// The process-wide lock of the program's own output: whoever writes a line
// to standard output or standard error from more than one thread takes it,
// so each line arrives whole.
#pragma once

#include <mutex>

namespace Velmar {

std::mutex& outputLock();

}  // namespace Velmar
