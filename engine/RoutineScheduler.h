#pragma once

#include "engine/Routine.h"
#include "engine/RoutineTask.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Oak {

// Runs the routines of all components: resumes each one when what it waits for has come,
// and stops them by handle, by owner, or all at once.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    // Runs the routine up to its first wait. A routine that ends there gets a handle too.
    RoutineHandle Start(const void* owner, Routine routine);

    // A routine that stops itself ends at its next wait.
    void Stop(RoutineHandle handle);
    void Stop(RoutineHandle handle, const void* owner);
    void StopAll(const void* owner);
    void StopEverything();

    bool IsRunning(RoutineHandle handle) const;
    std::size_t Count() const;

    // The frame's two passes: after Update, and after rendering.
    void ResumeFrame();
    void ResumeEndOfFrame();

    // Called by a routine's awaiter when it suspends.
    void SetWait(RoutineTask& task, Routine::Wait wait);

private:
    bool IsDue(const RoutineTask& task) const;
    void Resume(RoutineTask& task);
    void Finish(RoutineTask& task);
    void Remove(RoutineTask& task);
    void Compact();
    RoutineTask* Find(RoutineHandle handle) const;

    std::vector<std::unique_ptr<RoutineTask>> m_tasks;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_endOfFramePass = 0;
    bool m_inEndOfFramePass = false;
};

} // namespace Oak
