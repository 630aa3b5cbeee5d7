#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Oak {

// A list of handlers a control calls when something happens to it (clicked, changed).
// Handlers may add or remove handlers while being called; those take effect next time.
template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    // An id to remove the handler by.
    int Add(Handler handler)
    {
        m_handlers.emplace_back(++m_lastId, std::move(handler));
        return m_lastId;
    }
    void Remove(int id)
    {
        std::erase_if(m_handlers, [id](const auto& entry) { return entry.first == id; });
    }
    void Clear() { m_handlers.clear(); }
    std::size_t Count() const { return m_handlers.size(); }

    void Invoke(Args... args) const
    {
        // A copy, so that handlers can change the list (or destroy the control).
        std::vector<std::pair<int, Handler>> handlers = m_handlers;
        for (const auto& [id, handler] : handlers) {
            handler(args...);
        }
    }

private:
    std::vector<std::pair<int, Handler>> m_handlers;
    int m_lastId = 0;
};

} // namespace Oak
