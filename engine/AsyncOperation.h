#pragma once

namespace Oak {

// The progress of work that finishes in a later frame, such as a scene load. A routine
// can wait for it with co_await.
class AsyncOperation {
public:
    bool IsDone() const { return m_done; }
    // True when the operation ended without doing its work (an unknown scene, say).
    bool Failed() const { return m_failed; }

    void Complete() { m_done = true; }
    void Fail() { m_done = m_failed = true; }

private:
    bool m_done = false;
    bool m_failed = false;
};

} // namespace Oak
