#include "engine/Ping.h"

#include "engine/SystemPingSource.h"

#include <mutex>
#include <utility>

namespace Oak {

namespace {

std::mutex s_sourceMutex;
std::shared_ptr<PingSource> s_source;

} // namespace

Ping::Ping(const std::string& address) : m_result(Source()->Start(address)) {}

std::shared_ptr<PingSource> Ping::Source()
{
    std::lock_guard lock(s_sourceMutex);
    if (!s_source) {
        s_source = std::make_shared<SystemPingSource>();
    }
    return s_source;
}

void Ping::SetSource(std::shared_ptr<PingSource> source)
{
    std::shared_ptr<PingSource> previous;
    {
        std::lock_guard lock(s_sourceMutex);
        previous = std::exchange(s_source, std::move(source));
    }
    // The old source may wait for its requests to stop; not under the lock.
    previous.reset();
}

} // namespace Oak
