#pragma once

#include "engine/Backend.h"
#include "engine/SleepTimeout.h"
#include "engine/sdl/GlRenderer.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "engine/sdl/SdlEventTranslator.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <memory>
#include <string>

namespace Oak {

// The desktop platform: one resizable window with an OpenGL 3.3 context (the device
// screen), its events, vsync where the driver offers it, a fullscreen toggle (F11 or
// Alt+Return), and the sound card.
class SdlBackend final : public Backend {
public:
    struct Options {
        std::string title = "Kestrel";
        int width = 1280;
        int height = 720;
        bool fullscreen = false;
        std::filesystem::path fontFile;
        std::filesystem::path boldFontFile;
        int audioRate = SdlAudioDevice::PREFERRED_RATE;
    };

    // Throws DisplayUnavailable, saying why, when no window can be opened.
    explicit SdlBackend(Options options);
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;
    ~SdlBackend() override;

    const char* Name() const override { return "sdl"; }
    void PollEvents(std::vector<PlatformEvent>& events) override;
    void Render() override;
    Renderer& GetRenderer() override { return *m_renderer; }
    AudioDevice& GetAudio() override { return *m_audio; }
    void StartTextInput(const Rect& area) override;
    void StopTextInput() override;
    std::string GetClipboardText() override;
    void SetClipboardText(const std::string& text) override;
    KeyCode StandInKey(int padButton) const override;
    SdlAudioDevice& GetSdlAudio() { return *m_audio; }

    GlRenderer& GetGlRenderer() { return *m_renderer; }
    SDL_Window* Window() const { return m_window; }
    void ToggleFullscreen();
    void SetWindowSize(int width, int height);

private:
    bool IsFullscreenToggle(const SDL_KeyboardEvent& key) const;
    void ApplySleepTimeout();
    void UpdateScreenSize();

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    std::unique_ptr<GlRenderer> m_renderer;
    std::unique_ptr<SdlAudioDevice> m_audio;
    SdlEventTranslator m_translator;
    SleepTimeout m_appliedSleep = SleepTimeout::SystemSetting;
    // The window's size before it went full screen, to go back to.
    int m_windowedWidth = 0;
    int m_windowedHeight = 0;
};

} // namespace Oak
