#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace KestrelTest {

// Waits for something another thread does: true as soon as `condition` holds, false when
// it still does not after `limit`.
inline bool Await(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace KestrelTest
