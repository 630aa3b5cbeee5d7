#pragma once

#include "server/Outbox.h"

#include <vector>

namespace KestrelServer {

// A listener as the lobby sees it: it takes the lobby's messages and closes, in batches,
// from whichever thread is running the lobby, and carries them out on its own.
class Transport {
public:
    // A message for a connection; without a message, the end of the connection once
    // what came before has gone out; with an incoming limit instead, the largest message
    // the connection may send from now on.
    struct Outgoing {
        ConnectionId connection = 0;
        SharedBytes message;
        std::size_t incomingLimit = 0;
        // A second copy (Outbox::SendCopy), which the transport may leave out.
        bool copy = false;
    };

    virtual ~Transport() = default;

    // Takes every item of `batch` and leaves it empty, maybe with storage of the
    // transport's own that it is done with, so that steady sending allocates nothing.
    virtual void Deliver(std::vector<Outgoing>& batch) = 0;
};

} // namespace KestrelServer
