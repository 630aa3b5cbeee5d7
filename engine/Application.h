#pragma once

#include "engine/AppFolders.h"
#include "engine/PreferenceStore.h"
#include "engine/SleepTimeout.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace Oak {

// The running program as a whole: its folders and preferences, its version, how fast
// and when it runs frames, and whether it has the input focus.
class Application {
public:
    static constexpr int DEFAULT_FRAME_RATE = 60;

    // Sets the folders; the preference store is read afresh from the new place on its
    // next use. Without a call, the folders come from the environment.
    static void Configure(const AppFolders& folders);

    // The persistent data folder, created when missing.
    static const std::filesystem::path& PersistentDataPath();
    static const std::filesystem::path& PreferencesFile();
    // Read from its file on first use.
    static PreferenceStore& Preferences();
    static std::shared_ptr<PreferenceStore> SharedPreferences();

    static std::string_view Version();

    // Where the program's own files (shaders, the bundled server list, pictures) are:
    // $KESTREL_ASSETS, else an "assets" folder beside the program or in ../share/kestrel,
    // else the source tree's, for a program run from its build folder.
    static const std::filesystem::path& AssetsFolder();

    // Frames per second the engine paces itself to; 0 or less runs as fast as it can.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
    // Without it, frames stop while the program has no focus.
    static bool RunInBackground();
    static void SetRunInBackground(bool run);
    static SleepTimeout GetSleepTimeout();
    static void SetSleepTimeout(SleepTimeout timeout);

    static bool IsFocused();
    // Called on the main thread when the focus changes; returns an id for RemoveFocusListener.
    static int AddFocusListener(std::function<void(bool)> listener);
    static void RemoveFocusListener(int id);

    // Ends the program after the current frame.
    static void Quit();

private:
    friend class Engine;

    static void SetFocused(bool focused);
    static void ResetRunSettings();
};

} // namespace Oak
