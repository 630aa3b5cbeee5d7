#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// A listener of the event bus: a method taking one integer, bound to its owner. Two
// listeners made from the same owner and method are equal, so a component can stop
// listening with a listener built afresh.
class IntParamEvent {
public:
    template <class Owner>
    IntParamEvent(Owner* owner, void (Owner::*method)(std::int32_t)) : m_owner(owner), m_invoke(&Invoke<Owner>)
    {
        static_assert(sizeof(method) <= sizeof(MethodBytes), "method pointer too large");
        std::memcpy(m_method.data(), &method, sizeof(method));
    }

    void operator()(std::int32_t arg) const { m_invoke(m_owner, m_method, arg); }
    bool operator==(const IntParamEvent& other) const = default;

private:
    // Room for a pointer to a member function, which is two words on our platforms.
    using MethodBytes = std::array<unsigned char, 2 * sizeof(void*)>;

    template <class Owner>
    static void Invoke(void* owner, const MethodBytes& bytes, std::int32_t arg)
    {
        void (Owner::*method)(std::int32_t);
        std::memcpy(&method, bytes.data(), sizeof(method));
        (static_cast<Owner*>(owner)->*method)(arg);
    }

    void* m_owner;
    void (*m_invoke)(void*, const MethodBytes&, std::int32_t);
    MethodBytes m_method{};
};
