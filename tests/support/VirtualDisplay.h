#pragma once

#include <string>
#include <sys/types.h>

namespace KestrelTest {

// A private X server (Xvfb) for tests that open windows: it takes the first free display
// number, points DISPLAY at it while it lives, and keeps sound on SDL's dummy driver.
class VirtualDisplay {
public:
    VirtualDisplay(int width = 1920, int height = 1080);
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay();

    const std::string& Name() const { return m_name; }

private:
    pid_t m_server = -1;
    std::string m_name;
};

} // namespace KestrelTest
