#pragma once

#include "engine/AsyncOperation.h"
#include "engine/Clock.h"
#include "engine/RoutineWaits.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace Oak {

struct RoutineTask;

// Behaviour that spans frames, written as a C++20 coroutine returning Routine and run by
// a component's StartRoutine. It runs at once up to its first co_await, then resumes as
// its wait says (see RoutineWaits.h). co_await on another Routine runs that one inside
// this one and carries on when it ends.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // What the innermost running routine of a task waits for.
    struct Wait {
        enum class Kind { None, NextFrame, GameTime, RealTime, EndOfFrame, Until };
        Kind kind = Kind::None;
        Clock::Duration until{0};
        std::function<bool()> condition{};
    };

    struct WaitAwaiter {
        promise_type* promise;
        Wait wait;

        bool await_ready() const { return wait.kind == Wait::Kind::Until && wait.condition(); }
        void await_suspend(std::coroutine_handle<>);
        void await_resume() const {}
    };

    struct ChildAwaiter {
        explicit ChildAwaiter(Handle routine) : child(routine) {}
        ChildAwaiter(const ChildAwaiter&) = delete;
        ChildAwaiter& operator=(const ChildAwaiter&) = delete;
        ~ChildAwaiter();

        Handle child;

        bool await_ready() const { return !child; }
        std::coroutine_handle<> await_suspend(Handle parent);
        void await_resume() const;
    };

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        RoutineTask* m_task = nullptr;
        std::coroutine_handle<> m_continuation;
        std::exception_ptr m_exception;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { m_exception = std::current_exception(); }

        WaitAwaiter await_transform(NextFrame);
        WaitAwaiter await_transform(WaitForEndOfFrame);
        WaitAwaiter await_transform(WaitForSeconds wait);
        WaitAwaiter await_transform(WaitForSecondsRealtime wait);
        WaitAwaiter await_transform(WaitUntil wait);
        WaitAwaiter await_transform(std::shared_ptr<AsyncOperation> operation);
        ChildAwaiter await_transform(Routine child) { return ChildAwaiter{child.Release()}; }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Hands the coroutine over to whoever runs it.
    Handle Release() { return std::exchange(m_handle, {}); }

private:
    explicit Routine(Handle handle) : m_handle(handle) {}

    Handle m_handle;
};

// Identifies a started routine, for StopRoutine.
struct RoutineHandle {
    std::uint64_t id = 0;

    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

} // namespace Oak
