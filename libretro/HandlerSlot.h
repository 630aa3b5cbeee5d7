#pragma once

// The handlers attached to one event of the core host. Each handler is attached under
// its owner, which identifies it: attaching again under the same owner replaces it, and
// Detach(owner) removes it. An empty slot drops the event; a query answers the value of
// the last attached handler, or a zero value when there is none.
#include <cstddef>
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
        Replace(std::move(handlers));
    }

    void Detach(const void* owner) { Replace(Without(owner)); }

    bool IsEmpty() const { return m_handlers->empty(); }

    // Calls every handler in the order attached. A handler may attach or detach while it
    // runs: the list is replaced, never changed in place, and a list replaced during a
    // call is kept until the outermost call ends, so this call goes on with the handlers
    // attached when it began. Holding the list costs no atomic count: cores ask for
    // input many times a frame.
    Result operator()(Args... args) const
    {
        CallDepth depth(*this);
        const std::vector<Entry>& handlers = *m_handlers;
        if constexpr (std::is_void_v<Result>) {
            for (const Entry& entry : handlers) {
                entry.handler(args...);
            }
        } else {
            Result result{};
            for (const Entry& entry : handlers) {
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

    // Counts the calls under way and frees the lists they no longer need when the last ends.
    class CallDepth {
    public:
        explicit CallDepth(const HandlerSlot& slot) : m_slot(slot) { ++m_slot.m_calls; }
        CallDepth(const CallDepth&) = delete;
        CallDepth& operator=(const CallDepth&) = delete;
        ~CallDepth()
        {
            if (--m_slot.m_calls == 0) {
                m_slot.m_replaced.clear();
            }
        }

    private:
        const HandlerSlot& m_slot;
    };

    void Replace(std::shared_ptr<const std::vector<Entry>> handlers)
    {
        if (m_calls > 0) {
            m_replaced.push_back(std::move(m_handlers));
        }
        m_handlers = std::move(handlers);
    }

    std::shared_ptr<std::vector<Entry>> Without(const void* owner) const
    {
        auto handlers = std::make_shared<std::vector<Entry>>(*m_handlers);
        std::erase_if(*handlers, [owner](const Entry& entry) { return entry.owner == owner; });
        return handlers;
    }

    std::shared_ptr<const std::vector<Entry>> m_handlers = std::make_shared<const std::vector<Entry>>();
    mutable std::size_t m_calls = 0;
    mutable std::vector<std::shared_ptr<const std::vector<Entry>>> m_replaced;
};

} // namespace Libretro
