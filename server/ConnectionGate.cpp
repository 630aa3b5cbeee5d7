/*
 * Counts the open connections, in total and by address, under one mutex, and admits another only
 * while both counts are below their limits. Each successful Admit needs one Release with the same
 * address text, or its place stays taken.
 */
#include "server/ConnectionGate.h"

namespace KestrelServer {

ConnectionGate::ConnectionGate(std::size_t maxConnections, std::size_t maxPerAddress, LogLine log)
    : m_maxConnections(maxConnections), m_maxPerAddress(maxPerAddress), m_log(std::move(log))
{
}

bool ConnectionGate::Admit(const std::string& address, const std::string& origin)
{
    std::string refusal;
    {
        std::lock_guard lock(m_mutex);
        std::size_t& fromAddress = m_perAddress[address];
        if (m_open >= m_maxConnections) {
            refusal = "the server is full";
        } else if (fromAddress >= m_maxPerAddress) {
            refusal = std::to_string(fromAddress) + " connections from " + address + " already";
        } else {
            ++fromAddress;
            ++m_open;
            return true;
        }
        // The lookup above created an entry; without this, refused addresses would pile up in the
        // map.
        if (fromAddress == 0) {
            m_perAddress.erase(address);
        }
    }
    // Outside the lock, so a slow log does not hold up other threads.
    Log("connection from " + origin + " refused: " + refusal);
    return false;
}

void ConnectionGate::Release(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    auto found = m_perAddress.find(address);
    if (found == m_perAddress.end()) {
        // Leaves the total alone too, which keeps it equal to the sum of the addresses' counts.
        return;
    }
    if (--found->second == 0) {
        m_perAddress.erase(found);
    }
    --m_open;
}

std::size_t ConnectionGate::Open() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void ConnectionGate::Log(const std::string& line) const
{
    if (m_log) {
        m_log(line);
    }
}

} // namespace KestrelServer
