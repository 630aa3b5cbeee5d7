/*
 * Keeps the program-wide settings in one ApplicationState, which the static methods read and
 * change. Folders are worked out on first use unless Configure has set them; the data folder and
 * the preference store follow from them, also on first use, and Configure makes both start again.
 * The frame rate, background and sleep settings are only stored here for others to read. Focus
 * changes come in through SetFocused, which passes them on to the listeners.
 */
#include "engine/Application.h"

#include "engine/BuildInfo.h"
#include "engine/Engine.h"
#include "engine/OakUtils.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

namespace Oak {

namespace {

struct FocusListener {
    int id;
    std::function<void(bool)> listener;
};

struct ApplicationState {
    std::optional<AppFolders> folders;
    // Set only once creation has succeeded, so a failure is tried again on the next call.
    bool dataFolderReady = false;
    std::shared_ptr<PreferenceStore> preferences;
    int targetFrameRate = Application::DEFAULT_FRAME_RATE;
    bool runInBackground = false;
    SleepTimeout sleepTimeout = SleepTimeout::SystemSetting;
    bool focused = true;
    std::vector<FocusListener> focusListeners;
    // Ids count up and are not reused after a removal, so an old id does not remove a newer
    // listener.
    int nextListenerId = 1;
};

// Built on the first call, whichever method makes it, so it does not depend on the order in which
// static objects are set up.
ApplicationState& State()
{
    static ApplicationState state;
    return state;
}

// The reference is into the state, so a later Configure changes what its holder sees.
const AppFolders& Folders()
{
    ApplicationState& state = State();
    if (!state.folders) {
        state.folders = AppFolders::FromEnvironment(std::nullopt);
    }
    return *state.folders;
}

} // namespace

void Application::Configure(const AppFolders& folders)
{
    ApplicationState& state = State();
    state.folders = folders;
    state.dataFolderReady = false;
    // Drops only this owner: whoever holds a SharedPreferences pointer keeps the old store, but a
    // reference from Preferences() does not keep it alive.
    state.preferences.reset();
}

const std::filesystem::path& Application::PersistentDataPath()
{
    const AppFolders& folders = Folders();
    ApplicationState& state = State();
    if (!state.dataFolderReady) {
        std::error_code error;
        std::filesystem::create_directories(folders.data, error);
        if (error) {
            OakUtils::LogError("Cannot create the data folder " + folders.data.string() + ": " + error.message());
        }
        state.dataFolderReady = !error;
    }
    // Returned even when creation failed, so callers must still handle a file that will not open.
    return folders.data;
}

const std::filesystem::path& Application::PreferencesFile()
{
    return Folders().preferencesFile;
}

PreferenceStore& Application::Preferences()
{
    return *SharedPreferences();
}

std::shared_ptr<PreferenceStore> Application::SharedPreferences()
{
    ApplicationState& state = State();
    if (!state.preferences) {
        state.preferences = std::make_shared<PreferenceStore>(PreferencesFile());
    }
    return state.preferences;
}

const std::filesystem::path& Application::AssetsFolder()
{
    // Searched once; a later change to KESTREL_ASSETS has no effect.
    static const std::filesystem::path folder = [] {
        namespace fs = std::filesystem;
        std::error_code error;
        std::vector<fs::path> candidates;
        if (const char* given = std::getenv("KESTREL_ASSETS"); given && *given) {
            candidates.emplace_back(given);
        }
        fs::path program = fs::read_symlink("/proc/self/exe", error);
        if (!error) {
            candidates.push_back(program.parent_path() / "assets");
            // For /opt/k/bin/kestrel this is /opt/k/bin/../share/kestrel/assets, which
            // weakly_canonical below shortens to /opt/k/share/kestrel/assets.
            candidates.push_back(program.parent_path() / ".." / "share" / "kestrel" / "assets");
        }
        candidates.emplace_back(KESTREL_SOURCE_ASSETS);
        for (const fs::path& candidate : candidates) {
            if (fs::is_directory(candidate, error)) {
                return fs::weakly_canonical(candidate, error);
            }
        }
        OakUtils::LogError("The program's assets folder is missing; set KESTREL_ASSETS to it");
        return fs::path(KESTREL_SOURCE_ASSETS);
    }();
    return folder;
}

std::string_view Application::Version()
{
    return KESTREL_VERSION;
}

int Application::TargetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int framesPerSecond) { State().targetFrameRate = framesPerSecond; }
bool Application::RunInBackground() { return State().runInBackground; }
void Application::SetRunInBackground(bool run) { State().runInBackground = run; }
SleepTimeout Application::GetSleepTimeout() { return State().sleepTimeout; }
void Application::SetSleepTimeout(SleepTimeout timeout) { State().sleepTimeout = timeout; }
bool Application::IsFocused() { return State().focused; }

int Application::AddFocusListener(std::function<void(bool)> listener)
{
    ApplicationState& state = State();
    int id = state.nextListenerId++;
    state.focusListeners.push_back({id, std::move(listener)});
    return id;
}

void Application::RemoveFocusListener(int id)
{
    std::erase_if(State().focusListeners, [id](const FocusListener& entry) { return entry.id == id; });
}

void Application::Quit()
{
    if (Engine::Exists()) {
        Engine::Current().Quit();
    }
}

void Application::SetFocused(bool focused)
{
    ApplicationState& state = State();
    // Set first, so a listener that asks IsFocused gets the new value. Listeners are called even
    // when the value has not changed.
    state.focused = focused;
    // A copy: a listener may remove itself.
    std::vector<FocusListener> listeners = state.focusListeners;
    for (const FocusListener& entry : listeners) {
        entry.listener(focused);
    }
}

// Leaves the folders, preferences and listeners as they are.
void Application::ResetRunSettings()
{
    ApplicationState& state = State();
    state.targetFrameRate = DEFAULT_FRAME_RATE;
    state.runInBackground = false;
    state.sleepTimeout = SleepTimeout::SystemSetting;
    state.focused = true;
}

} // namespace Oak
