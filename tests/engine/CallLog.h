/*
 * Records the lifecycle calls that components receive as short text entries, so that a test can
 * compare a whole sequence at once. A LoggingComponent passes each call to a CallLog that the test
 * owns, and the log adds the current frame number.
 */
#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

#include <string>
#include <vector>

namespace KestrelTest {

// What the engine called, in order, as "name:Call@frame".
class CallLog {
public:
    void Add(const std::string& who, const std::string& call)
    {
        // An object "a" that is woken in frame 1 gives "a:Awake@1".
        m_entries.push_back(who + ":" + call + "@" + std::to_string(Oak::Time::FrameCount()));
    }
    const std::vector<std::string>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

private:
    std::vector<std::string> m_entries;
};

// A component that writes every lifecycle call to a log under its object's name.
class LoggingComponent : public Oak::Component {
public:
    explicit LoggingComponent(CallLog& log) : m_log(log) {}

protected:
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void OnApplicationFocus(bool focus) override { Log(focus ? "Focus" : "Blur"); }

    void Log(const std::string& call) { m_log.Add(GetGameObject().GetName(), call); }

private:
    // Held by reference, so the log must outlive the component, including its OnDisable and
    // OnDestroy during shutdown.
    CallLog& m_log;
};

} // namespace KestrelTest
