#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

// The boot loader, alone in the first scene, which stays loaded for the program's life.
// It loads "Boot" at the start, and restarts the program on request by unloading every
// other scene and loading "Boot" afresh.
class KestrelLoader : public Oak::Component {
public:
    static constexpr const char* BOOT_SCENE = "Boot";
    // Gives the unloads time to finish before "Boot" comes back.
    static constexpr double RESTART_WAIT_SECONDS = 0.1;

    // Set when the loader starts, just before its first update.
    static KestrelLoader* Instance() { return s_instance; }

    // The restart happens at the loader's next update; asking twice before it restarts once.
    static void ForceRestart() { m_restart = true; }
    // From a request until "Boot" is loaded again: no screen may be loaded meanwhile.
    static bool IsRestarting() { return s_instance && (m_restart || s_instance->m_restarting); }

    Oak::Routine ClearAndRestart();

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static inline KestrelLoader* s_instance = nullptr;
    // True when the program starts, so that the first update boots it.
    static inline bool m_restart = true;
    bool m_restarting = false;
    void UnloadAllButTheFirst();
};
