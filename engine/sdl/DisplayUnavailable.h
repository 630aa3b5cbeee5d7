#pragma once

#include <stdexcept>
#include <string>

namespace Oak {

// No window could be opened: no display, or no OpenGL 3.3 on it.
class DisplayUnavailable : public std::runtime_error {
public:
    explicit DisplayUnavailable(const std::string& reason) : std::runtime_error(reason) {}
};

} // namespace Oak
