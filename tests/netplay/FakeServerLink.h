#pragma once

#include "engine/Time.h"
#include "netplay/ServerLink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace KestrelTest {

// A server connection the test scripts: its clock (the engine's, plus a skew the test
// may change), the last heartbeat reply (the clock itself unless the test freezes it),
// and the messages it delivers, handed to the attached handlers as the server manager
// does on the main thread. Every message sent is kept; the sends of a worker thread can
// be held back until the test lets them through.
class FakeServerLink : public ServerLink {
public:
    bool Exists() const override { return exists; }
    bool IsConnected() const override { return connected; }
    std::int32_t ClientID() const override { return clientID; }
    std::int32_t LastPing() const override { return lastPing; }
    std::int32_t AveragePing() const override { return averagePing; }
    std::int64_t GetLastServerUpdate() const override { return frozenServerUpdate ? *frozenServerUpdate : UtcNow(); }
    std::int64_t UtcNow() const override { return Oak::Time::UtcNowTicks() + skew; }

    void SendMessage(std::uint8_t messageType) override
    {
        if (keepSent) {
            Keep({messageType});
        }
        ++sentCount;
    }
    void SendMessage(std::span<const std::uint8_t> encodedMessage) override
    {
        if (keepSent) {
            Keep(std::vector<std::uint8_t>(encodedMessage.begin(), encodedMessage.end()));
        }
        ++sentCount;
    }

    void SendCopy(std::span<const std::uint8_t> encodedMessage) override
    {
        if (!keepSent) {
            return;
        }
        std::lock_guard lock(m_mutex);
        copies.emplace_back(encodedMessage.begin(), encodedMessage.end());
    }

    void Resumed() override { ++resumes; }

    void AddClientName(std::int32_t id, const std::string& name) override { names[id] = name; }
    std::string GetClientName(std::int32_t id) const override
    {
        auto found = names.find(id);
        return found != names.end() ? found->second : std::to_string(id);
    }

    void AttachMessages(const void* owner, MessageHandler handler) override
    {
        auto handlers = std::make_shared<Handlers>(*m_handlers);
        std::erase_if(*handlers, [owner](const auto& entry) { return entry.first == owner; });
        handlers->emplace_back(owner, std::move(handler));
        m_handlers = std::move(handlers);
    }
    void DetachMessages(const void* owner) override
    {
        auto handlers = std::make_shared<Handlers>(*m_handlers);
        std::erase_if(*handlers, [owner](const auto& entry) { return entry.first == owner; });
        m_handlers = std::move(handlers);
    }
    std::size_t HandlerCount() const { return m_handlers->size(); }

    // A message from the server, as the server manager hands it on: over the handlers as
    // they were, so that one may detach itself, and without a copy.
    void Deliver(std::span<const std::uint8_t> message)
    {
        auto handlers = m_handlers;
        for (const auto& [owner, handler] : *handlers) {
            handler(message[0], message);
        }
    }
    void Deliver(const std::vector<std::uint8_t>& message) { Deliver(std::span<const std::uint8_t>(message)); }

    std::vector<std::vector<std::uint8_t>> Sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    // The sent messages of one identifier.
    std::vector<std::vector<std::uint8_t>> Sent(std::uint8_t id) const
    {
        std::vector<std::vector<std::uint8_t>> found;
        for (const auto& message : Sent()) {
            if (!message.empty() && message[0] == id) {
                found.push_back(message);
            }
        }
        return found;
    }
    // Waits until a message of that identifier has been sent; false after five seconds.
    bool WaitForSent(std::uint8_t id)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
            return std::any_of(m_sent.begin(), m_sent.end(), [id](const auto& message) { return message[0] == id; });
        });
    }

    // Sends from threads other than `mainThread` wait until Release.
    void HoldWorkerSends(std::thread::id mainThread)
    {
        std::lock_guard lock(m_mutex);
        m_holding = true;
        m_mainThread = mainThread;
    }
    // Sends from threads other than `mainThread` throw while `failWorkerSends` is set.
    void FailWorkerSends(std::thread::id mainThread)
    {
        std::lock_guard lock(m_mutex);
        failWorkerSends = true;
        m_mainThread = mainThread;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_changed.notify_all();
    }

    bool exists = true;
    bool connected = true;
    std::int32_t clientID = 7;
    std::int32_t lastPing = 25;
    std::int32_t averagePing = 0;
    // Ticks added to the engine's UTC clock.
    std::int64_t skew = 0;
    // The server fell silent after its reply at this tick.
    std::optional<std::int64_t> frozenServerUpdate;
    std::map<std::int32_t, std::string> names;
    // The second copies sent (SendCopy), in order; under the lock like the sent messages.
    std::vector<std::vector<std::uint8_t>> copies;
    std::atomic<bool> failWorkerSends{false};
    // Calls of Resumed.
    int resumes = 0;
    // False: sent messages are only counted, not kept (keeping them allocates).
    bool keepSent = true;
    std::atomic<int> sentCount{0};

private:
    void Keep(std::vector<std::uint8_t> message)
    {
        std::unique_lock lock(m_mutex);
        if (failWorkerSends && std::this_thread::get_id() != m_mainThread) {
            throw std::runtime_error("the connection failed");
        }
        m_changed.wait(lock, [&] { return !m_holding || std::this_thread::get_id() == m_mainThread; });
        m_sent.push_back(std::move(message));
        m_changed.notify_all();
    }

    using Handlers = std::vector<std::pair<const void*, MessageHandler>>;
    std::shared_ptr<const Handlers> m_handlers = std::make_shared<const Handlers>();
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::vector<std::uint8_t>> m_sent;
    bool m_holding = false;
    std::thread::id m_mainThread;
};

} // namespace KestrelTest
