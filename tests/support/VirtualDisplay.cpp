#include "tests/support/VirtualDisplay.h"

#include <csignal>
#include <dlfcn.h>
#include <cstdlib>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Leaks of libraries a window brings in, which the sanitizer build would report: SDL's
// D-Bus connection (libdbus), and Mesa's software driver, which SDL unloads with the
// window so its memory shows up as lost; it is kept loaded below instead.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace KestrelTest {

VirtualDisplay::VirtualDisplay(int width, int height)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_server = ::fork();
    if (m_server < 0) {
        throw std::runtime_error("fork failed");
    }
    if (m_server == 0) {
        ::close(pipeFds[0]);
        std::string fd = std::to_string(pipeFds[1]);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        // Xvfb's own chatter would only clutter the test output.
        std::freopen("/dev/null", "w", stderr);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Xvfb writes the display number it took, then a newline, once it accepts clients.
    std::string number;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    ::close(pipeFds[0]);
    if (number.empty()) {
        ::waitpid(m_server, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    m_name = ":" + number;
    ::dlopen(MESA_SOFTWARE_DRIVER, RTLD_NOW | RTLD_NODELETE);
    ::setenv("DISPLAY", m_name.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_server > 0) {
        ::kill(m_server, SIGTERM);
        ::waitpid(m_server, nullptr, 0);
    }
}

} // namespace KestrelTest
