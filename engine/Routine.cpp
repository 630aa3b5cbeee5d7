/*
 * Connects coroutine frames to the scheduler. Each co_await becomes an awaiter: a timed or
 * conditional one stores a Wait in the task and returns control to the scheduler, while a child
 * routine is entered directly and hands control back to its parent when it ends. The task's
 * current handle follows the innermost coroutine through both moves.
 */
#include "engine/Routine.h"

#include "engine/RoutineScheduler.h"
#include "engine/Time.h"

#include <algorithm>

namespace Oak {

namespace {

Clock::Duration FromSeconds(double seconds)
{
    // Negative waits count as zero: -2.0 gives 0, which still lasts until the next frame because
    // IsDue needs a later one.
    return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
}

} // namespace

Routine& Routine::operator=(Routine&& other) noexcept
{
    if (this != &other) {
        if (m_handle) {
            m_handle.destroy();
        }
        // Emptying the other handle leaves one owner, so the frame is destroyed once.
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

Routine::~Routine()
{
    if (m_handle) {
        m_handle.destroy();
    }
}

void Routine::WaitAwaiter::await_suspend(std::coroutine_handle<>)
{
    RoutineTask& task = *promise->m_task;
    task.scheduler->SetWait(task, std::move(wait));
}

Routine::ChildAwaiter::~ChildAwaiter()
{
    if (child) {
        child.destroy();
    }
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent)
{
    promise_type& promise = child.promise();
    promise.m_task = parent.promise().m_task;
    // The child needs its parent for FinalAwaiter to resume; returning the child's handle starts
    // it at once.
    promise.m_continuation = parent;
    promise.m_task->current = child;
    return child;
}

void Routine::ChildAwaiter::await_resume() const
{
    // The child's error surfaces in the parent, which may catch it; an empty Routine has no child
    // to ask.
    if (child && child.promise().m_exception) {
        std::rethrow_exception(child.promise().m_exception);
    }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle self) noexcept
{
    promise_type& promise = self.promise();
    if (promise.m_continuation) {
        promise.m_task->current = promise.m_continuation;
        return promise.m_continuation;
    }
    // A root has no parent, so control returns to the scheduler's resume call.
    return std::noop_coroutine();
}

Routine::WaitAwaiter Routine::promise_type::await_transform(NextFrame)
{
    return {this, {.kind = Wait::Kind::NextFrame}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForEndOfFrame)
{
    return {this, {.kind = Wait::Kind::EndOfFrame}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSeconds wait)
{
    return {this, {.kind = Wait::Kind::GameTime, .until = Time::GameTimeExact() + FromSeconds(wait.seconds)}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitForSecondsRealtime wait)
{
    return {this, {.kind = Wait::Kind::RealTime, .until = Time::RealtimeExact() + FromSeconds(wait.seconds)}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitUntil wait)
{
    return {this, {.kind = Wait::Kind::Until, .condition = std::move(wait.condition)}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(std::shared_ptr<AsyncOperation> operation)
{
    // The lambda shares ownership, keeping the operation alive during the wait; a null one counts
    // as done.
    return await_transform(WaitUntil{[operation] { return !operation || operation->IsDone(); }});
}

} // namespace Oak
