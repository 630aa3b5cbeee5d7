#pragma once

#include "netplay/ServerLink.h"

#include <memory>
#include <utility>
#include <vector>

// The online game's connection in the program: the server manager that exists when the
// link is made. Once a restart of the program has replaced that manager the link reports
// that none exists. The restore-frame worker sends through it; the game's teardown waits
// for that worker, so the manager outlives its sends. The handlers attached here reach the manager through one handler of this link, which
// is attached while at least one owner is, so that messages keep waiting in the manager's
// queue until the game listens.
class ServerManager;

class ServerManagerLink : public ServerLink {
public:
    ServerManagerLink();
    ~ServerManagerLink() override;

    bool Exists() const override;
    bool IsConnected() const override;
    std::int32_t ClientID() const override;
    std::int32_t LastPing() const override;
    std::int32_t AveragePing() const override;
    std::int64_t GetLastServerUpdate() const override;
    std::int64_t UtcNow() const override;
    std::string Describe() const override;
    std::int64_t ServerClockOffset() const override;

    void SendMessage(std::uint8_t messageType) override;
    void SendMessage(std::span<const std::uint8_t> encodedMessage) override;
    void SendCopy(std::span<const std::uint8_t> encodedMessage) override;
    void Resumed() override;

    void AddClientName(std::int32_t clientID, const std::string& name) override;
    std::string GetClientName(std::int32_t clientID) const override;

    void AttachMessages(const void* owner, MessageHandler handler) override;
    void DetachMessages(const void* owner) override;

private:
    void Dispatch(std::uint8_t message, std::span<const std::uint8_t> data);
    void ListenToManager(bool listen);

    // Owners in the order they first attached.
    // Replaced, not changed, when a handler comes or goes: a dispatch holds the list it
    // began with, so a handler may detach itself, and copies nothing.
    std::shared_ptr<const std::vector<std::pair<const void*, MessageHandler>>> m_handlers =
        std::make_shared<const std::vector<std::pair<const void*, MessageHandler>>>();
    ServerManager* const m_manager;
    bool m_listening = false;
};
