#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// What an online game needs of the connection to the server: its state and timing, the
// names of the other clients, sending, and the messages received. In the program it is
// the server manager; tests put a stand-in in its place that they script.
class ServerLink {
public:
    // Called on the main thread with a message's identifier byte and the whole message.
    using MessageHandler = std::function<void(std::uint8_t message, std::span<const std::uint8_t> data)>;

    ServerLink() = default;
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;
    virtual ~ServerLink() = default;

    // False while there is no server manager (during a restart of the program).
    virtual bool Exists() const = 0;
    virtual bool IsConnected() const = 0;
    virtual std::int32_t ClientID() const = 0;
    // Round trips in whole milliseconds.
    virtual std::int32_t LastPing() const = 0;
    virtual std::int32_t AveragePing() const = 0;
    // The client's UTC clock when the last heartbeat reply arrived.
    virtual std::int64_t GetLastServerUpdate() const = 0;
    // The client's UTC clock in 100-nanosecond ticks since 0001-01-01, the one heartbeat
    // replies are timed by.
    virtual std::int64_t UtcNow() const = 0;
    // The transport and the server's address, for people to read; empty when unknown.
    virtual std::string Describe() const { return {}; }
    // This client's UTC clock less the server's, in 100-nanosecond ticks.
    virtual std::int64_t ServerClockOffset() const { return 0; }

    // Both accept calls from any thread; dropped while not connected.
    virtual void SendMessage(std::uint8_t messageType) = 0;
    virtual void SendMessage(std::span<const std::uint8_t> encodedMessage) = 0;
    // A second copy of a message sent reliably, for links that lose datagrams (the
    // transport's SendCopy); from any thread. Nothing where the link loses nothing.
    virtual void SendCopy(std::span<const std::uint8_t>) {}
    // The client stood still for a while (its process stopped): the link asks the server
    // for its clock again at once, and ignores the round trips that the stop lengthened.
    virtual void Resumed() = 0;

    virtual void AddClientName(std::int32_t clientID, const std::string& name) = 0;
    // The decimal text of the id when no name is known.
    virtual std::string GetClientName(std::int32_t clientID) const = 0;

    // One handler per owner, called in the order attached; attaching again replaces it.
    virtual void AttachMessages(const void* owner, MessageHandler handler) = 0;
    virtual void DetachMessages(const void* owner) = 0;
};
