/*
 * Drives pairs of ENet players, a host and a guest per room, through one epoll loop on the calling
 * thread. The calls go in order: the constructor queues the connections, SetUp takes the players
 * through the server's steps up to their slots, and Run sends timed inputs and returns the counts.
 * Service turns waiting datagrams into ENet events, and the two Handle overloads turn those into
 * flags and counters on the Player that SetUp and Run watch. Nothing here is locked, since a
 * player and its partner belong to the same LoadThread and read each other's fields directly.
 */
#include "bench/server/LoadThread.h"

#include "net/EnetTuning.h"

#include <stdexcept>
#include <sys/epoll.h>
#include <unistd.h>
#include <utility>

namespace KestrelLoad {

using namespace Kestrel;

namespace {

// Allowed to each phase of SetUp separately, since ServiceUntil starts a new deadline on every
// call.
constexpr auto SETUP_TIMEOUT = std::chrono::seconds(60);
constexpr auto SEND_PERIOD = std::chrono::microseconds(1'000'000 / 60);
// Input is sent this many steps ahead of the room's clock, as a client's input latency.
constexpr std::int32_t INPUT_LATENCY_STEPS = 4;
// The server's listeners share its port, and the system hands each source address and
// port to one of them. Each player has a socket of its own, as a client on its own
// machine would: with several players a socket, the listeners' shares come in lumps of
// that many players, and one listener can get far more than its half of the load.
// A host is serviced when its socket has datagrams, and every host this often for ENet's
// own timers (resends, pings).
constexpr auto TIMER_SERVICE_INTERVAL = std::chrono::milliseconds(5);

// The room's current step, at 60 a second. `roomStart` is in units of 100 ns since the system
// clock's epoch, so the clock is brought to the same unit first. A quarter of a second into the
// room, 2'500'000 * 60 / 10'000'000 gives step 15.
std::int32_t RoomClock(std::int64_t roomStart)
{
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return std::int32_t((ticks - roomStart) * 60 / 10'000'000);
}

} // namespace

LoadThread::LoadThread(const std::string& serverAddress, std::uint16_t port, int rooms)
    : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
{
    if (m_epoll < 0) {
        throw std::runtime_error("cannot watch sockets");
    }
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, serverAddress.c_str()) != 0) {
        throw std::runtime_error("not a numeric address: " + serverAddress);
    }
    address.port = port;
    for (int room = 0; room < rooms; ++room) {
        auto host = std::make_unique<Player>();
        auto guest = std::make_unique<Player>();
        host->host = true;
        // These plain pointers stay valid because each Player has its own heap allocation:
        // m_players moves only the unique_ptrs when it grows.
        host->partner = guest.get();
        guest->partner = host.get();
        for (Player* player : {host.get(), guest.get()}) {
            player->hostIndex = AddHost();
            // This only queues the connection request; the handshake runs once SetUp services the
            // host. The two channels match those AddHost allows.
            player->peer = enet_host_connect(m_hosts[player->hostIndex].host, &address, 2, enet_uint32(ID::APIKey));
            if (!player->peer) {
                throw std::runtime_error("ENet has no peer left");
            }
            // Lets Handle find the player from nothing but the event's peer.
            player->peer->data = player;
        }
        m_players.push_back(std::move(host));
        m_players.push_back(std::move(guest));
    }
}

std::size_t LoadThread::AddHost()
{
    // No address to bind to, so the system picks a free port; one peer, two channels and no
    // bandwidth limit.
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!host) {
        throw std::runtime_error("cannot create an ENet host");
    }
    m_hosts.push_back({host});
    epoll_event readable{};
    readable.events = EPOLLIN;
    // The index rather than a pointer, because m_hosts may move its elements as it grows.
    readable.data.u64 = m_hosts.size() - 1;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, host->socket, &readable) != 0) {
        throw std::runtime_error("cannot watch a socket");
    }
    return m_hosts.size() - 1;
}

LoadThread::~LoadThread()
{
    for (auto& player : m_players) {
        if (!player->disconnected) {
            // This only queues the notice; the flush below sends it, and nothing waits for the
            // server to acknowledge it.
            enet_peer_disconnect(player->peer, 0);
        }
    }
    for (const Host& host : m_hosts) {
        enet_host_flush(host.host);
        enet_host_destroy(host.host);
    }
    ::close(m_epoll);
}

// Each phase waits for every player before the next begins, because later requests need earlier
// replies: a guest can ask to join only once its partner has learned the room's id.
void LoadThread::SetUp()
{
    ServiceUntil([](const Player& p) { return p.connected; }, "connecting");
    for (auto& player : m_players) {
        Send(*player, NewConnection{{}, ID::APIKey, "Load"}.Encode());
    }
    ServiceUntil([](const Player& p) { return p.introduced; }, "introducing");
    for (auto& player : m_players) {
        if (player->host) {
            Send(*player, CreateRoom{{}, "Load", "sf2", 60, 2, 0}.Encode());
        }
    }
    // Guests pass at once here, as only the hosts have asked for anything.
    ServiceUntil([](const Player& p) { return !p.host || p.inRoom; }, "making the rooms");
    for (auto& player : m_players) {
        if (!player->host) {
            Send(*player, TryJoinRoom{{}, player->partner->roomId}.Encode());
        }
    }
    ServiceUntil([](const Player& p) { return p.inRoom; }, "joining the rooms");
    for (auto& player : m_players) {
        Send(*player, TryTakeSlot{{}, player->host ? 0 : 1}.Encode());
    }
    ServiceUntil([](const Player& p) { return p.seated; }, "taking the slots");
}

LoadThread::Results LoadThread::Run(Steady::time_point start, Steady::duration duration, Steady::duration drain)
{
    // The players' sends are spread over the period rather than all at once.
    for (std::size_t i = 0; i < m_players.size(); ++i) {
        // With four players the first sends fall 0, 4166, 8333 and 12499 microseconds after
        // `start`.
        m_players[i]->nextSend = start + SEND_PERIOD * i / m_players.size();
    }
    auto end = start + duration;
    while (Steady::now() < end) {
        auto now = Steady::now();
        auto earliest = end;
        for (auto& player : m_players) {
            // The check against `end` matters because `now` is read after the loop's own test and
            // may already lie past it.
            if (player->nextSend <= now && player->nextSend < end) {
                SendInput(*player, now);
                player->nextSend += SEND_PERIOD;
                // Behind its schedule (this thread was held up) it sends once, as a client
                // samples its input once a displayed frame, and skips the sends it missed.
                while (player->nextSend <= now) {
                    // A player due at 0 ms but reached at 40 ms sends once, passes over 16.7 and
                    // 33.3 ms as two skips, and is next due at 50 ms, still on its original grid.
                    player->nextSend += SEND_PERIOD;
                    ++m_skipped;
                }
            }
            earliest = std::min(earliest, player->nextSend);
        }
        for (Host& host : m_hosts) {
            // Flushing puts the queued inputs on the wire now instead of at the host's next
            // servicing, whose delay would show up as relay latency.
            if (std::exchange(host.sending, false)) {
                enet_host_flush(host.host);
            }
        }
        // The wait is in whole milliseconds, so it blocks only when the next send is more than one
        // away; closer than that it polls, so as not to oversleep the send.
        Service(earliest > Steady::now() + std::chrono::milliseconds(1) ? 1 : 0);
    }
    Results results;
    // A player should receive what its partner sent, so the two counts are compared crosswise. A
    // disconnected player can receive no more and is not waited for.
    auto allRelayed = [&] {
        for (const auto& player : m_players) {
            if (!player->disconnected && player->relayed < player->partner->sent) {
                return false;
            }
        }
        return true;
    };
    auto drainEnd = Steady::now() + drain;
    while (!allRelayed() && Steady::now() < drainEnd) {
        Service(1);
    }
    for (const auto& player : m_players) {
        results.sent += player->sent;
        results.relayed += player->relayed;
        results.disconnected += player->disconnected ? 1 : 0;
    }
    results.skipped = m_skipped;
    // Moves the samples out, while the players' counts and m_skipped stay as running totals, so
    // Run is meant to be called once per object.
    results.latencies = std::move(m_latencies);
    return results;
}

// Completion is tested before the deadline and before disconnections, so a phase that every player
// has finished succeeds even if one was dropped since.
void LoadThread::ServiceUntil(const std::function<bool(const Player&)>& done, const char* what)
{
    auto deadline = Steady::now() + SETUP_TIMEOUT;
    for (;;) {
        bool all = true;
        for (const auto& player : m_players) {
            all = all && done(*player);
        }
        if (all) {
            return;
        }
        if (Steady::now() > deadline) {
            throw std::runtime_error(std::string("timed out ") + what);
        }
        for (const auto& player : m_players) {
            if (player->disconnected) {
                throw std::runtime_error(std::string("the server closed a player's connection while ") + what);
            }
        }
        Service(10);
    }
}

void LoadThread::Service(int timeoutMs)
{
    std::array<epoll_event, 256> ready;
    // Hosts beyond the 256 that fit stay ready and are reported by a later call. A failed wait,
    // such as one interrupted by a signal, returns -1 and the loop does nothing.
    int count = ::epoll_wait(m_epoll, ready.data(), int(ready.size()), timeoutMs);
    for (int i = 0; i < count; ++i) {
        ServiceHost(m_hosts[ready[std::size_t(i)].data.u64]);
    }
    auto now = Steady::now();
    if (now - m_timersServiced >= TIMER_SERVICE_INTERVAL) {
        m_timersServiced = now;
        for (Host& host : m_hosts) {
            ServiceHost(host);
        }
    }
}

void LoadThread::ServiceHost(Host& host)
{
    ENetEvent event;
    // As the client services its host.
    int result = Kestrel::EnetTuning::Service(host.host, &event, 0);
    // The first event comes from servicing the host; the rest are those already queued, taken
    // without touching the socket again. Zero means no more, and a negative result also ends the
    // loop.
    while (result > 0) {
        Handle(event);
        result = enet_host_check_events(host.host, &event);
    }
}

void LoadThread::Handle(const ENetEvent& event)
{
    auto* player = static_cast<Player*>(event.peer->data);
    if (event.type == ENET_EVENT_TYPE_CONNECT) {
        player->connected = true;
    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        // Channel 1 carries the server's second copies, which would count twice.
        auto message = event.channelID == 0 ? DecodeMessage({event.packet->data, event.packet->dataLength}) : std::nullopt;
        if (message) {
            Handle(*player, *message);
        }
        // A received packet belongs to the receiver, so it is freed whether or not it was decoded.
        enet_packet_destroy(event.packet);
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        player->disconnected = true;
    }
}

void LoadThread::Handle(Player& player, const AnyMessage& message)
{
    if (const auto* input = std::get_if<InputSync>(&message)) {
        // The sender is the partner, so its table holds the sending time. Step 5000 is at entry
        // 904, and an entry is reused after 4096 steps, about 68 seconds at 60 a second.
        auto sentAt = player.partner->sentAt[std::size_t(input->input.step) % player.sentAt.size()];
        auto latency = std::chrono::duration_cast<std::chrono::microseconds>(Steady::now() - sentAt);
        m_latencies.push_back(std::uint32_t(latency.count()));
        ++player.relayed;
    } else if (std::holds_alternative<ConfirmedConnection>(message)) {
        player.introduced = true;
    } else if (const auto* joined = std::get_if<JoinRoomSuccess>(&message)) {
        // Reached by the host after creating the room and by the guest after joining it;
        // `roomStart` is what SendInput later counts its steps from.
        player.inRoom = true;
        player.roomId = joined->roomID;
        player.roomStart = joined->roomStartTime;
    } else if (const auto* seated = std::get_if<SpectatorToPlayer>(&message)) {
        // Each player hears of both seatings; it is seated once its own slot shows taken.
        std::size_t slot = player.host ? 0 : 1;
        player.seated = player.seated || (slot < seated->playerSlots.size() && seated->playerSlots[slot] != -1);
    }
}

// Queues a reliable message on channel 0. ENet copies the bytes, so the caller's buffer need not
// outlive the call.
void LoadThread::Send(Player& player, const std::vector<std::uint8_t>& bytes)
{
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    m_hosts[player.hostIndex].sending = true;
    if (enet_peer_send(player.peer, 0, packet) != 0) {
        // ENet takes over the packet only when the send succeeds, so a refused one is freed here.
        enet_packet_destroy(packet);
        if (!player.disconnected) {
            throw std::runtime_error("ENet refused to send");
        }
    }
}

void LoadThread::SendInput(Player& player, Steady::time_point now)
{
    if (player.disconnected) {
        return;
    }
    // Steps strictly increase, so no step is sent twice even if the clock stalls. After step 100,
    // a clock of 99 gives 103, while a clock of 96 gives 101 rather than 100.
    player.lastStep = std::max(player.lastStep + 1, RoomClock(player.roomStart) + INPUT_LATENCY_STEPS);
    InputSync input;
    input.input.step = player.lastStep;
    input.input.slot = player.host ? 0 : 1;
    // A change every time, as the busiest player would send.
    input.input.input = std::uint16_t(player.lastStep & 1 ? 0x0010 : 0x0020);
    // `now` was read at the start of Run's pass, so the latency includes the time until the flush.
    player.sentAt[std::size_t(player.lastStep) % player.sentAt.size()] = now;
    Send(player, input.Encode());
    ++player.sent;
}

} // namespace KestrelLoad
