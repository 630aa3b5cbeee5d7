#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Kestrel {

// Handlers called in the order attached. A handler bound to an owner and one of its
// methods equals any other built from the same two, so an owner detaches with a handler
// built afresh; detaching removes the most recent equal one. Any thread may attach, detach
// or call; a call runs over the list as it was when the call began (attaching and
// detaching make a new list), so a handler may detach itself and a call allocates nothing
// beyond the copies of its arguments for all handlers but the last.
template <class... Args>
class HandlerList {
public:
    template <class Owner>
    void Attach(Owner* owner, void (Owner::*method)(Args...))
    {
        Add({owner, KeyOf(method), [owner, method](Args... args) { (owner->*method)(std::forward<Args>(args)...); }});
    }

    // A handler with no owner, which stays attached.
    void Attach(std::function<void(Args...)> handler) { Add({nullptr, {}, std::move(handler)}); }

    template <class Owner>
    void Detach(Owner* owner, void (Owner::*method)(Args...))
    {
        MethodKey key = KeyOf(method);
        std::lock_guard lock(m_mutex);
        for (auto entry = m_entries->rbegin(); entry != m_entries->rend(); ++entry) {
            if (entry->owner == owner && entry->method == key) {
                auto entries = std::make_shared<std::vector<Entry>>(*m_entries);
                entries->erase(entries->begin() + (std::next(entry).base() - m_entries->begin()));
                m_entries = std::move(entries);
                return;
            }
        }
    }

    void Invoke(Args... args) const
    {
        std::shared_ptr<const std::vector<Entry>> entries;
        {
            std::lock_guard lock(m_mutex);
            entries = m_entries;
        }
        // The last handler is handed the arguments themselves, so that a lone handler of
        // an array taken by value gets it without a copy; the others get copies.
        for (std::size_t i = 0; i < entries->size(); ++i) {
            if (i + 1 < entries->size()) {
                (*entries)[i].call(args...);
            } else {
                (*entries)[i].call(std::forward<Args>(args)...);
            }
        }
    }

    bool Empty() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries->empty();
    }

private:
    // Room for a pointer to a member function, two words on our platforms.
    using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;

    struct Entry {
        const void* owner;
        MethodKey method;
        std::function<void(Args...)> call;
    };

    template <class Method>
    static MethodKey KeyOf(Method method)
    {
        static_assert(sizeof(method) <= sizeof(MethodKey), "method pointer too large");
        MethodKey key{};
        std::memcpy(key.data(), &method, sizeof(method));
        return key;
    }

    void Add(Entry entry)
    {
        std::lock_guard lock(m_mutex);
        auto entries = std::make_shared<std::vector<Entry>>(*m_entries);
        entries->push_back(std::move(entry));
        m_entries = std::move(entries);
    }

    mutable std::mutex m_mutex;
    std::shared_ptr<const std::vector<Entry>> m_entries = std::make_shared<const std::vector<Entry>>();
};

} // namespace Kestrel
