#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"

// Base of the scene singletons: at most one live instance of T, reached through Instance().
// A second one destroys its own object at the end of the frame in which it was created.
// Subclasses that override Awake or OnDestroy call these first.
template <class T>
class MonoSingleton : public Oak::Component {
public:
    static T* Instance() { return s_instance; }

    // Ends in the first frame in which the instance exists.
    static Oak::Routine WaitOnInstance()
    {
        while (!s_instance) {
            co_await Oak::NextFrame{};
        }
    }

    // Destroys the instance's object at once.
    static void DestroyInstance()
    {
        if (T* instance = s_instance) {
            s_instance = nullptr;
            Oak::Component::DestroyImmediate(&instance->GetGameObject());
        }
    }

protected:
    void Awake() override
    {
        if (!s_instance) {
            s_instance = static_cast<T*>(this);
        } else {
            Destroy(&GetGameObject());
        }
    }

    void OnDestroy() override
    {
        if (s_instance == static_cast<T*>(this)) {
            s_instance = nullptr;
        }
    }

private:
    static inline T* s_instance = nullptr;
};
