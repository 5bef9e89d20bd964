// A one-shot latch for tests that hand over between threads, with std::latch's operations.
//
// Use it instead of std::latch, std::barrier, the std semaphores and std::atomic<T>::wait: in
// the Windows build (mingw-w64 GCC 12, which has no futex) those wait through a pool that checks
// the value before taking its mutex while the notifier does not take it, so a wake-up can be
// lost and the waiting thread sleeps for ever. This one holds its mutex for the check and the
// change alike.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace pelmora::testing {

class Latch {
public:
    explicit Latch(std::ptrdiff_t expected) : count_(expected) {}
    Latch(const Latch&) = delete;
    Latch& operator=(const Latch&) = delete;

    void count_down(std::ptrdiff_t n = 1) {
        std::lock_guard lock(mutex_);
        count_ -= n;
        if (count_ <= 0) opened_.notify_all();
    }
    bool try_wait() const {
        std::lock_guard lock(mutex_);
        return count_ <= 0;
    }
    void wait() const {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return count_ <= 0; });
    }
    void arrive_and_wait(std::ptrdiff_t n = 1) {
        std::unique_lock lock(mutex_);
        count_ -= n;
        if (count_ <= 0) opened_.notify_all();
        opened_.wait(lock, [this] { return count_ <= 0; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    std::ptrdiff_t count_;
};

}  // namespace pelmora::testing
