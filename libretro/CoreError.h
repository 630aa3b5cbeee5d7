#pragma once

// The failure of a call on the core host: misuse, or a core library that cannot serve.
#include <stdexcept>
#include <string>

namespace Libretro {

class CoreError : public std::runtime_error {
public:
    explicit CoreError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Libretro
