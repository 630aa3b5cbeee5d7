#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

#include <string>

namespace Oak {
class Text;
}

// The menu's status line: how many supported sets were found, the clock and the ping.
class TopUIBar : public Oak::Component {
public:
    static constexpr double UPDATE_SECONDS = 1.0;

    // The scene's data; each may be absent.
    void SetTexts(Oak::Text* supportedRomsText, Oak::Text* pingText, Oak::Text* clockText)
    {
        m_supportedRomsText = supportedRomsText;
        m_pingText = pingText;
        m_clockText = clockText;
    }

    // "245/1771 SUPPORTED ROMS DETECTED".
    static std::string SupportedRomsText(std::int32_t found, std::int32_t supported);
    // "Ping: 42" when connected, else "Offline".
    static std::string PingText();
    // The local time, "HH:mm".
    static std::string ClockText();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    Oak::Routine UpdateText();

    Oak::Text* m_supportedRomsText = nullptr;
    Oak::Text* m_pingText = nullptr;
    Oak::Text* m_clockText = nullptr;
    Oak::RoutineHandle m_updateRoutine{};
};
