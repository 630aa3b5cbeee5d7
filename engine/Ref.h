#pragma once

#include <memory>

namespace Oak {

// A pointer to a component or game object that reads as null once the target has been
// destroyed, for holders that may outlive what they point at.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* target) : m_target(target), m_alive(target ? target->LifeToken() : std::weak_ptr<const void>{}) {}

    T* Get() const { return m_alive.expired() ? nullptr : m_target; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    T* m_target = nullptr;
    std::weak_ptr<const void> m_alive;
};

} // namespace Oak
