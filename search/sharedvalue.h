// A value that the main thread and search thread 0 both read and write
// (the search limits: a CECP reply sets the clocks on thread 0 while the
// main thread may be reading a "time" command).  Every access is atomic;
// unlike std::atomic it can be copied, so records holding it stay copyable.
#pragma once

#include <atomic>

namespace Velmar {

template <typename T>
class ChessSharedValue : public std::atomic<T> {
public:
    constexpr ChessSharedValue(T value = T()) noexcept : std::atomic<T>(value) {}
    ChessSharedValue(const ChessSharedValue& other) noexcept : std::atomic<T>(other.load()) {}
    ChessSharedValue& operator=(const ChessSharedValue& other) noexcept {
        this->store(other.load());
        return *this;
    }
    using std::atomic<T>::operator=;
};

}  // namespace Velmar
