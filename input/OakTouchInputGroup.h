#pragma once

#include "engine/CanvasGroup.h"
#include "engine/Component.h"
#include "engine/PointerEventData.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/ui/PointerHandler.h"

#include <cstdint>
#include <vector>

class OakInputTouchBase;

// A set of touch controls shown and hidden together: shown while they are in use, faded
// out after m_groupTimeout seconds without touches. A faded-out group adds nothing to the
// input word; a touch on it wakes it, and counts from the frame it is shown again. A group
// without an alpha control is always shown. The controls get their touches from the event
// system; a touch on the group's area beside them keeps the group shown too.
class OakTouchInputGroup : public Oak::Component, public Oak::PointerHandler {
public:
    // The group's share of the input word: 0 while hidden.
    std::uint16_t GetLibretroInput();
    void ResetInactiveTimer() { m_inactiveTime = 0.0f; }

    void SetGroupTimeout(float seconds) { m_groupTimeout = seconds; }
    void SetFadeoutTime(float seconds) { m_fadeoutTime = seconds; }
    void SetGroupAlpha(float alpha) { m_groupAlpha = alpha; }
    void SetStartActive(bool startActive) { m_startActive = startActive; }
    void SetCanvasGroup(Oak::CanvasGroup* canvasGroup) { m_canvasGroup = canvasGroup; }

    bool IsGroupActive() const { return m_active; }
    std::size_t ElementCount() const { return m_elements.size(); }

    void OnPointerDown(const Oak::PointerEventData& eventData) override;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void StartFade(float from, float to);
    // Steps once per frame, after rendering, by the frame's duration.
    Oak::Routine Fade(float from, float to);
    float Alpha() const;
    void SetAlpha(float alpha);

    float m_groupTimeout = 5.0f;
    float m_fadeoutTime = 0.5f;
    float m_groupAlpha = 1.0f;
    bool m_startActive = false;
    float m_inactiveTime = 0.0f;
    bool m_active = false;
    Oak::Ref<Oak::CanvasGroup> m_canvasGroup;
    std::vector<Oak::Ref<OakInputTouchBase>> m_elements;
    Oak::RoutineHandle m_faderRoutine;
};
