#pragma once

#include "engine/PingResult.h"

#include <memory>
#include <string>

namespace Oak {

// What answers the program's pings: the system's echo, or a stand-in of a test.
class PingSource {
public:
    virtual ~PingSource() = default;

    // Starts an echo of `address` (a numeric address or a host name) and returns at once;
    // the result is finished later, from any thread.
    virtual std::shared_ptr<const PingResult> Start(const std::string& address) = 0;
};

} // namespace Oak
