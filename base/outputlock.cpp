/*
 * A function-local static mutex, made on first use, shared by all callers.
 */
#include "base/outputlock.h"

namespace Velmar {

std::mutex& outputLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace Velmar
