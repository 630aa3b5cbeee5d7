#pragma once

#include "engine/PingResult.h"
#include "engine/PingSource.h"

#include <memory>
#include <string>

namespace Oak {

// One echo of a server's address, started when it is made and polled once per frame:
// IsDone, then Time, the round trip in whole milliseconds or negative when it failed.
// Nothing here blocks. The requests go to the program's ping source, which tests replace.
class Ping {
public:
    explicit Ping(const std::string& address);

    bool IsDone() const { return m_result->IsDone(); }
    // PingResult::FAILED until done.
    int Time() const { return m_result->Time(); }

    static std::shared_ptr<PingSource> Source();
    // Null puts back the system's ping without the probe fallback.
    static void SetSource(std::shared_ptr<PingSource> source);

private:
    std::shared_ptr<const PingResult> m_result;
};

} // namespace Oak
