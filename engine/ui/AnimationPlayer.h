#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/Vector2.h"

#include <map>
#include <string>

namespace Oak {

// A short animation of an object's scale and alpha (through its canvas group), eased out.
struct AnimationClip {
    float duration = 0.2f;
    Vector2 scaleFrom{1.0f, 1.0f};
    Vector2 scaleTo{1.0f, 1.0f};
    float alphaFrom = 1.0f;
    float alphaTo = 1.0f;

    // A panel opening: grows from 90 % and fades in, in a fifth of a second.
    static AnimationClip Open() { return {0.2f, {0.9f, 0.9f}, {1.0f, 1.0f}, 0.0f, 1.0f}; }
    // The reverse.
    static AnimationClip Close() { return {0.15f, {1.0f, 1.0f}, {0.9f, 0.9f}, 1.0f, 0.0f}; }
};

// Plays named clips on its object: Play("Open") as a panel is shown. A clip that is played
// again, or another clip, starts from its beginning; on an object not active yet a clip
// shows its end at once.
class AnimationPlayer : public Component {
public:
    void AddClip(std::string name, AnimationClip clip) { m_clips[std::move(name)] = clip; }
    // False when there is no clip of that name.
    bool Play(const std::string& name);
    bool IsPlaying() const { return m_playing; }

protected:
    void OnDisable() override { m_playing = false; }

private:
    Routine Run(AnimationClip clip);
    void Show(const AnimationClip& clip, float progress);

    std::map<std::string, AnimationClip> m_clips;
    RoutineHandle m_routine;
    bool m_playing = false;
};

} // namespace Oak
