/*
 * Passes an online game's calls on to the server manager that was current when the link was made,
 * and hands that manager's messages to the attached handlers. Most queries first ask Exists and
 * give a neutral value once that manager is no longer the current one, while sending checks only
 * the stored pointer. The link itself listens to the manager only while handlers are attached. The
 * handler list is replaced as a whole at each change, so a dispatch under way keeps the list it
 * began with.
 */
#include "netplay/ServerManagerLink.h"

#include "net/ServerManager.h"

#include <algorithm>

ServerManagerLink::ServerManagerLink()
    : m_manager(ServerManager::Instance())
{
}

ServerManagerLink::~ServerManagerLink()
{
    // The manager's event holds a pointer to this object, so the subscription must not outlast it.
    ListenToManager(false);
}

bool ServerManagerLink::Exists() const
{
    // A manager created later doesn't count: the link stays bound to its first one and reports
    // itself gone.
    return m_manager && ServerManager::Instance() == m_manager;
}

bool ServerManagerLink::IsConnected() const
{
    return Exists() && m_manager->IsConnected();
}

std::int32_t ServerManagerLink::ClientID() const
{
    return Exists() ? m_manager->ClientID() : -1;
}

std::int32_t ServerManagerLink::LastPing() const
{
    return Exists() ? m_manager->LastPing() : 0;
}

std::int32_t ServerManagerLink::AveragePing() const
{
    return Exists() ? m_manager->AveragePing() : -1;
}

std::int64_t ServerManagerLink::GetLastServerUpdate() const
{
    return Exists() ? m_manager->GetLastServerUpdate() : 0;
}

std::int64_t ServerManagerLink::UtcNow() const
{
    // Asks only for the pointer, so the clock stays the same one after the manager stops being
    // current; the fallback serves a link made without a manager.
    return m_manager ? m_manager->UtcNow() : Kestrel::ClockTicks::UtcNow();
}

std::string ServerManagerLink::Describe() const
{
    if (!Exists()) {
        return {};
    }
    const char* transport = m_manager->ConnectedType() == Kestrel::ServerType::Websockets ? "WebSocket" : "reliable UDP";
    return std::string(transport) + " to " + m_manager->ConnectedUrl();
}

std::int64_t ServerManagerLink::ServerClockOffset() const
{
    return Exists() ? m_manager->ServerTimeOffset() : 0;
}

// Not through Exists: the worker thread must not read the singleton's pointer.
void ServerManagerLink::SendMessage(std::uint8_t messageType)
{
    if (m_manager) {
        m_manager->SendMessage(messageType);
    }
}

void ServerManagerLink::SendMessage(std::span<const std::uint8_t> encodedMessage)
{
    if (m_manager) {
        m_manager->SendMessage(encodedMessage);
    }
}

void ServerManagerLink::SendCopy(std::span<const std::uint8_t> encodedMessage)
{
    if (m_manager) {
        m_manager->SendCopy(encodedMessage);
    }
}

void ServerManagerLink::Resumed()
{
    if (m_manager) {
        m_manager->Resumed();
    }
}

void ServerManagerLink::AddClientName(std::int32_t clientID, const std::string& name)
{
    if (Exists()) {
        m_manager->AddClientName(clientID, name);
    }
}

std::string ServerManagerLink::GetClientName(std::int32_t clientID) const
{
    return Exists() ? m_manager->GetClientName(clientID) : std::to_string(clientID);
}

void ServerManagerLink::AttachMessages(const void* owner, MessageHandler handler)
{
    // Changes a copy, because Dispatch may be walking the present list when a handler calls this.
    // A handler attached meanwhile gets its first message with the next dispatch.
    auto handlers = std::make_shared<std::vector<std::pair<const void*, MessageHandler>>>(*m_handlers);
    auto held = std::find_if(handlers->begin(), handlers->end(), [owner](const auto& entry) { return entry.first == owner; });
    if (held != handlers->end()) {
        // Replaced in place, so the owner keeps its position in the calling order.
        held->second = std::move(handler);
    } else {
        handlers->emplace_back(owner, std::move(handler));
    }
    m_handlers = std::move(handlers);
    ListenToManager(true);
}

void ServerManagerLink::DetachMessages(const void* owner)
{
    auto handlers = std::make_shared<std::vector<std::pair<const void*, MessageHandler>>>(*m_handlers);
    std::erase_if(*handlers, [owner](const auto& entry) { return entry.first == owner; });
    m_handlers = std::move(handlers);
    // Stops listening once the last owner has gone; with others left this call changes nothing.
    ListenToManager(!m_handlers->empty());
}

void ServerManagerLink::Dispatch(std::uint8_t message, std::span<const std::uint8_t> data)
{
    // Held: a handler may detach itself or another.
    auto handlers = m_handlers;
    // The held list is unchanged by a detach, so a handler removed by an earlier one in this loop
    // still gets this message.
    for (const auto& [owner, handler] : *handlers) {
        handler(message, data);
    }
}

void ServerManagerLink::ListenToManager(bool listen)
{
    // Attaching a second owner must not subscribe twice, or each message would be dispatched
    // twice. Without the manager m_listening stays as it was.
    if (listen == m_listening || !Exists()) {
        return;
    }
    if (listen) {
        m_manager->OnConnMessage().Attach(this, &ServerManagerLink::Dispatch);
    } else {
        m_manager->OnConnMessage().Detach(this, &ServerManagerLink::Dispatch);
    }
    m_listening = listen;
}
