// The WebSocket transport's sends allocate nothing once the connection is at rest, plain
// and over TLS: a frame's input and heartbeat go from the sending thread through the
// outbox and the I/O thread to a real kestrel-server, whose replies come back and are
// handed back for reuse. Every allocation of this process counts, the I/O thread's too,
// except OpenSSL's own: its record layer (3.0) allocates for every record it seals or
// opens, which no setting turns off, so those are counted apart and left out.
#include "net/CommsWebsocket.h"
#include "net/ID.h"
#include "net/WebsocketOutbox.h"
#include "net/messages/HeartBeat.h"
#include "net/messages/InputSync.h"
#include "net/messages/NewConnection.h"
#include "tests/net/Await.h"
#include "tests/net/TestCertificate.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

using KestrelTest::AllocationsOf;
using KestrelTest::Await;

namespace {

std::atomic<long> s_opensslAllocations{0};

void* OpensslAllocate(std::size_t size, const char*, int)
{
    ++s_opensslAllocations;
    return std::malloc(size);
}

void* OpensslReallocate(void* memory, std::size_t size, const char*, int)
{
    ++s_opensslAllocations;
    return std::realloc(memory, size);
}

void OpensslFree(void* memory, const char*, int)
{
    std::free(memory);
}

// Before OpenSSL allocates anything, which refuses the functions afterwards.
const bool s_opensslCounted = CRYPTO_set_mem_functions(&OpensslAllocate, &OpensslReallocate, &OpensslFree) == 1;

// The server, over TLS or not, and what it takes to trust its certificate. A message
// rate far over the server's default lets the warm-up's burst through.
class Server {
public:
    explicit Server(bool secure)
    {
        std::vector<std::string> arguments = {"--message-rate", "100000"};
        if (secure) {
            KestrelTest::TestCertificate certificate = KestrelTest::TestCertificate::Make();
            std::filesystem::path chain = m_folder.Path() / "chain.pem";
            std::filesystem::path key = m_folder.Path() / "key.pem";
            std::ofstream(chain) << certificate.certificatePem;
            std::ofstream(key) << certificate.keyPem;
            arguments.insert(arguments.end(), {"--cert", chain.string(), "--key", key.string()});
            ::setenv("SSL_CERT_FILE", chain.c_str(), 1);
        }
        m_process = std::make_unique<KestrelTest::ServerProcess>(KestrelTest::ServerProcess::Options{arguments});
        m_url = std::string(secure ? "wss://localhost:" : "ws://127.0.0.1:") + std::to_string(m_process->WebSocketPort()) + "/";
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() { ::unsetenv("SSL_CERT_FILE"); }

    const std::string& Url() const { return m_url; }
    std::string Output() const { return m_process->Output(); }

private:
    KestrelTest::TempFolder m_folder;
    std::unique_ptr<KestrelTest::ServerProcess> m_process;
    std::string m_url;
};

// The transport, with what arrives counted and handed back as the server manager does.
class Client {
public:
    explicit Client(const std::string& url) : m_transport(url)
    {
        m_transport.OnOpen.Attach([this] { open = true; });
        m_transport.OnMessage.Attach([this](std::vector<std::uint8_t> message) { Received(std::move(message)); });
        m_transport.Connect();
    }

    Kestrel::CommsWebsocket& Transport() { return m_transport; }

    std::atomic<bool> open{false};
    std::atomic<int> confirmations{0};
    std::atomic<int> replies{0};

private:
    void Received(std::vector<std::uint8_t> message)
    {
        if (message[0] == Kestrel::ID::ConfirmedConnection) {
            ++confirmations;
        } else if (message[0] == Kestrel::ID::HeartBeatReply) {
            ++replies;
        }
        m_transport.Recycle(std::move(message));
    }

    Kestrel::CommsWebsocket m_transport;
};

// Encodes into the test's own storage, which allocates nothing.
template <class Message>
class Encoded {
public:
    std::span<const std::uint8_t> Of(const Message& message)
    {
        int size = message.EncodeInto(m_bytes, 0);
        return std::span<const std::uint8_t>(m_bytes.data(), static_cast<std::size_t>(size));
    }

private:
    std::array<std::uint8_t, 64> m_bytes{};
};

// A frame's sends, as a game makes them: its input, and a heartbeat that the server
// answers (each heartbeat differs from the one before, or it would not be answered).
// The input goes to no room, so the server passes over it.
void SendFrames(Kestrel::CommsBase& transport, int frames, bool paced)
{
    static std::int64_t s_timestamp = 1;
    Encoded<Kestrel::InputSync> input;
    Encoded<Kestrel::HeartBeat> heartbeat;
    for (int frame = 0; frame < frames; ++frame) {
        Kestrel::InputSync sync;
        sync.input.step = frame;
        sync.input.input = static_cast<std::uint16_t>(frame % 3);
        transport.SendMessage(input.Of(sync));
        Kestrel::HeartBeat beat;
        beat.clientTimestamp = ++s_timestamp;
        transport.SendUnreliable(heartbeat.Of(beat));
        if (paced) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

class WebsocketSendAllocation : public testing::TestWithParam<bool> {};

} // namespace

TEST_P(WebsocketSendAllocation, TheSendsAllocateNothingOnceTheConnectionIsAtRest)
{
    constexpr int FRAMES = 300;
    ASSERT_TRUE(s_opensslCounted);
    Server server(GetParam());
    Client client(server.Url());
    ASSERT_TRUE(Await([&] { return client.open.load(); })) << server.Output();
    Kestrel::NewConnection greeting;
    greeting.apiKey = Kestrel::ID::APIKey;
    greeting.playerName = "Ann";
    client.Transport().SendMessage(greeting.Encode());
    ASSERT_TRUE(Await([&] { return client.confirmations == 1; })) << server.Output();
    // A burst beyond what steady sending keeps in flight grows the queues and fills the
    // pools, then paced frames settle the threads' shares.
    SendFrames(client.Transport(), FRAMES, false);
    ASSERT_TRUE(Await([&] { return client.replies >= FRAMES; })) << server.Output();
    SendFrames(client.Transport(), FRAMES, true);
    ASSERT_TRUE(Await([&] { return client.replies >= 2 * FRAMES; })) << server.Output();

    long openssl = s_opensslAllocations;
    long allocations = AllocationsOf([&] { SendFrames(client.Transport(), FRAMES, true); });
    openssl = s_opensslAllocations - openssl;
    EXPECT_EQ(allocations - openssl, 0) << "over " << FRAMES << " frames of sends, beside OpenSSL's " << openssl;
    ASSERT_TRUE(Await([&] { return client.replies >= 3 * FRAMES; })) << "every heartbeat went out and was answered\n" << server.Output();
}

INSTANTIATE_TEST_SUITE_P(Both, WebsocketSendAllocation, testing::Bool(),
                         [](const auto& info) { return info.param ? "Secure" : "Plain"; });

TEST(WebsocketOutboxMemory, ABurstsStorageGoesBackOnceItIsWritten)
{
    constexpr int BURST = 20000;
    const std::array<std::uint8_t, 9> message = {Kestrel::ID::SendSyncHash, 1, 2, 3, 4, 5, 6, 7, 8};
    Kestrel::WebsocketOutbox outbox;
    long long before = KestrelTest::LiveBytes();
    for (int i = 0; i < BURST; ++i) {
        outbox.Add(message);
    }
    long long held = KestrelTest::LiveBytes() - before;
    outbox.Woken();
    while (outbox.Next()) {
        outbox.Written();
    }
    long long kept = KestrelTest::LiveBytes() - before;
    EXPECT_GT(held, BURST * static_cast<long long>(message.size()));
    // The pool's arrays and one queue's reserve, far less than the burst held.
    EXPECT_LT(kept, 64 * 1024) << "of " << held << " bytes the burst held";
}
