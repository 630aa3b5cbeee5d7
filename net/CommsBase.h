#pragma once

#include "net/HandlerList.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Kestrel {

// A connection to one server that carries whole protocol messages and reports what
// happens to it. It neither encodes, queues nor retries: a message handed to a send goes
// out as one unit or is dropped, and each received unit is handed up as one array of its
// own, which the receiver may hand back through Recycle once it is done with it.
// The notifications arrive on the transport's own thread. Connect, Close and Poll are for
// the main thread; the sends accept calls from any thread.
class CommsBase {
public:
    CommsBase(const CommsBase&) = delete;
    CommsBase& operator=(const CommsBase&) = delete;
    virtual ~CommsBase() = default;

    // The connection is established.
    HandlerList<> OnOpen;
    // The connection is closed or could not be made, for any reason.
    HandlerList<> OnClose;
    HandlerList<const std::string&> OnError;
    // One received message, a fresh array that the receiver owns.
    HandlerList<std::vector<std::uint8_t>> OnMessage;

    virtual void Connect() = 0;
    virtual void Close() = 0;
    // Reliable and ordered; dropped without a report while not connected.
    virtual void SendMessage(std::span<const std::uint8_t> message) = 0;
    // Where the transport has one, unreliable and sequenced: older than one delivered is discarded.
    virtual void SendUnreliable(std::span<const std::uint8_t> message) = 0;
    // Called once per displayed frame.
    virtual void Poll() = 0;
    // A second copy of a message that goes, or went, reliably as well: on a link that
    // loses datagrams it usually arrives a resend earlier, and it is never held up by a
    // lost message before it. Its own datagram, in any order; a transport that cannot
    // lose anything drops it.
    virtual void SendCopy(std::span<const std::uint8_t>) {}
    // The receiver hands back the array of a message it has dealt with, from any thread,
    // so that a later message can reuse its storage; a transport that keeps none lets it go.
    virtual void Recycle(std::vector<std::uint8_t>) {}

protected:
    CommsBase() = default;
};

} // namespace Kestrel
