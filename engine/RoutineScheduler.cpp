/*
 * Keeps started routines as tasks and resumes them in two passes per frame. Resume clears the old
 * wait and runs the innermost coroutine, whose awaiter calls SetWait before control comes back;
 * then the task is finished, removed or left waiting. Removal destroys the frames but leaves an
 * entry with an empty root, and Compact erases such entries at the end of a pass, so indices and
 * task references stay valid while routines start and stop one another.
 */
#include "engine/RoutineScheduler.h"

#include "engine/OakUtils.h"
#include "engine/Time.h"

#include <exception>
#include <string>

namespace Oak {

RoutineScheduler::~RoutineScheduler()
{
    for (auto& task : m_tasks) {
        if (task->root) {
            task->root.destroy();
        }
    }
}

RoutineHandle RoutineScheduler::Start(const void* owner, Routine routine)
{
    Routine::Handle root = routine.Release();
    if (!root) {
        return {};
    }
    auto task = std::make_unique<RoutineTask>();
    task->scheduler = this;
    task->id = m_nextId++;
    task->owner = owner;
    task->root = root;
    task->current = root;
    root.promise().m_task = task.get();
    RoutineTask& started = *task;
    // The vector may grow while the routine runs, but the task is held by pointer, so `started`
    // stays valid, even if the routine ends at once.
    m_tasks.push_back(std::move(task));
    Resume(started);
    return {started.id};
}

void RoutineScheduler::Stop(RoutineHandle handle)
{
    if (RoutineTask* task = Find(handle)) {
        Remove(*task);
    }
}

void RoutineScheduler::Stop(RoutineHandle handle, const void* owner)
{
    RoutineTask* task = Find(handle);
    if (task && task->owner == owner) {
        Remove(*task);
    }
}

void RoutineScheduler::StopAll(const void* owner)
{
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks[i]->owner == owner) {
            Remove(*m_tasks[i]);
        }
    }
}

void RoutineScheduler::StopEverything()
{
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        Remove(*m_tasks[i]);
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const
{
    const RoutineTask* task = Find(handle);
    // A routine that has stopped itself counts as ended before it reaches its next wait.
    return task && !task->stopRequested;
}

std::size_t RoutineScheduler::Count() const
{
    std::size_t count = 0;
    for (const auto& task : m_tasks) {
        count += task->root && !task->stopRequested ? 1 : 0;
    }
    return count;
}

void RoutineScheduler::ResumeFrame()
{
    // Indexing, not iterators: routines may start others while they run.
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        RoutineTask& task = *m_tasks[i];
        if (task.root && !task.running && task.wait.kind != Routine::Wait::Kind::EndOfFrame && IsDue(task)) {
            Resume(task);
        }
    }
    Compact();
}

void RoutineScheduler::ResumeEndOfFrame()
{
    // Passes are numbered from 1, so 0 can mark a wait begun outside any pass. A routine that
    // waits again during pass 5 stores 5, is skipped for the rest of it and resumes in pass 6.
    ++m_endOfFramePass;
    m_inEndOfFramePass = true;
    for (std::size_t i = 0; i < m_tasks.size(); ++i) {
        RoutineTask& task = *m_tasks[i];
        if (task.root && !task.running && task.wait.kind == Routine::Wait::Kind::EndOfFrame
            && task.waitEndOfFramePass != m_endOfFramePass) {
            Resume(task);
        }
    }
    m_inEndOfFramePass = false;
    Compact();
}

void RoutineScheduler::SetWait(RoutineTask& task, Routine::Wait wait)
{
    task.wait = std::move(wait);
    task.waitFrame = Time::FrameCount();
    task.waitEndOfFramePass = m_inEndOfFramePass ? m_endOfFramePass : 0;
}

bool RoutineScheduler::IsDue(const RoutineTask& task) const
{
    using Kind = Routine::Wait::Kind;
    // A wait begun in frame 10 is due in frame 11 at the earliest, so a routine resumed or started
    // in this pass does not run again in it.
    if (task.stopRequested || task.waitFrame >= Time::FrameCount()) {
        return false;
    }
    switch (task.wait.kind) {
    case Kind::NextFrame: return true;
    case Kind::GameTime: return Time::GameTimeExact() >= task.wait.until;
    case Kind::RealTime: return Time::RealtimeExact() >= task.wait.until;
    case Kind::Until: return task.wait.condition();
    case Kind::EndOfFrame:
    case Kind::None: return false;
    }
    return false;
}

void RoutineScheduler::Resume(RoutineTask& task)
{
    // Must come before resume(), which stores the next wait through SetWait.
    task.wait = {};
    task.running = true;
    task.current.resume();
    task.running = false;
    // `running` is false by now, so Remove really destroys the frame instead of only marking the
    // task.
    if (task.root.done()) {
        Finish(task);
    } else if (task.stopRequested) {
        Remove(task);
    }
}

void RoutineScheduler::Finish(RoutineTask& task)
{
    // Only the root's exception ends up here; a child's has been rethrown into its parent first.
    if (std::exception_ptr error = task.root.promise().m_exception) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            OakUtils::LogError(std::string("A routine stopped on an error: ") + exception.what());
        } catch (...) {
            OakUtils::LogError("A routine stopped on an unknown error");
        }
    }
    Remove(task);
}

void RoutineScheduler::Remove(RoutineTask& task)
{
    if (!task.root) {
        return;
    }
    if (task.running) {
        // Its own frame is on the stack: end it when it next waits.
        task.stopRequested = true;
        return;
    }
    // Destroying the root also destroys its awaiters, and with them the chain of child frames.
    task.root.destroy();
    task.root = {};
    task.current = {};
}

void RoutineScheduler::Compact()
{
    std::erase_if(m_tasks, [](const std::unique_ptr<RoutineTask>& task) { return !task->root; });
}

RoutineTask* RoutineScheduler::Find(RoutineHandle handle) const
{
    for (const auto& task : m_tasks) {
        if (task->id == handle.id && task->root) {
            return task.get();
        }
    }
    return nullptr;
}

} // namespace Oak
