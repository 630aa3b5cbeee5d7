#pragma once

// The handlers attached to one event of the core host. Each handler is attached under
// its owner, which identifies it: attaching again under the same owner replaces it, and
// Detach(owner) removes it. An empty slot drops the event; a query answers the value of
// the last attached handler, or a zero value when there is none.
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Libretro {

template <class Signature>
class HandlerSlot;

template <class Result, class... Args>
class HandlerSlot<Result(Args...)> {
public:
    using Handler = std::function<Result(Args...)>;

    void Attach(const void* owner, Handler handler)
    {
        auto handlers = Without(owner);
        handlers->push_back({owner, std::move(handler)});
        m_handlers = std::move(handlers);
    }

    void Detach(const void* owner) { m_handlers = Without(owner); }

    bool IsEmpty() const { return m_handlers->empty(); }

    // Calls every handler in the order attached. A handler may attach or detach while it
    // runs: the list is replaced, never changed in place, so this call goes on with the
    // handlers attached when it began.
    Result operator()(Args... args) const
    {
        std::shared_ptr<const std::vector<Entry>> handlers = m_handlers;
        if constexpr (std::is_void_v<Result>) {
            for (const Entry& entry : *handlers) {
                entry.handler(args...);
            }
        } else {
            Result result{};
            for (const Entry& entry : *handlers) {
                result = entry.handler(args...);
            }
            return result;
        }
    }

private:
    struct Entry {
        const void* owner;
        Handler handler;
    };

    std::shared_ptr<std::vector<Entry>> Without(const void* owner) const
    {
        auto handlers = std::make_shared<std::vector<Entry>>(*m_handlers);
        std::erase_if(*handlers, [owner](const Entry& entry) { return entry.owner == owner; });
        return handlers;
    }

    std::shared_ptr<const std::vector<Entry>> m_handlers = std::make_shared<const std::vector<Entry>>();
};

} // namespace Libretro
