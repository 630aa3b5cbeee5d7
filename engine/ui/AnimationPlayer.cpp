#include "engine/ui/AnimationPlayer.h"

#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"
#include "engine/RoutineWaits.h"
#include "engine/Time.h"

#include <algorithm>

namespace Oak {

bool AnimationPlayer::Play(const std::string& name)
{
    auto found = m_clips.find(name);
    if (found == m_clips.end()) {
        return false;
    }
    StopRoutine(m_routine);
    // Nothing runs on an object that is not shown yet: it shows the clip's end at once
    // rather than stay at its start (a panel that fades in would stay invisible).
    if (!GetGameObject().IsActiveInHierarchy()) {
        Show(found->second, 1.0f);
        m_playing = false;
        return true;
    }
    Show(found->second, 0.0f);
    m_playing = true;
    m_routine = StartRoutine(Run(found->second));
    return true;
}

Routine AnimationPlayer::Run(AnimationClip clip)
{
    float elapsed = 0.0f;
    while (elapsed < clip.duration) {
        co_await NextFrame{};
        elapsed += Time::DeltaTime();
        Show(clip, clip.duration > 0.0f ? std::min(1.0f, elapsed / clip.duration) : 1.0f);
    }
    Show(clip, 1.0f);
    m_playing = false;
}

void AnimationPlayer::Show(const AnimationClip& clip, float progress)
{
    // Ease out: fast at first, settling at the end.
    float eased = 1.0f - (1.0f - progress) * (1.0f - progress) * (1.0f - progress);
    GetRectTransform().localScale = clip.scaleFrom + (clip.scaleTo - clip.scaleFrom) * eased;
    CanvasGroup* group = GetComponent<CanvasGroup>();
    if (!group && clip.alphaFrom != clip.alphaTo) {
        group = &GetGameObject().AddComponent<CanvasGroup>();
    }
    if (group) {
        group->SetAlpha(clip.alphaFrom + (clip.alphaTo - clip.alphaFrom) * progress);
    }
}

} // namespace Oak
