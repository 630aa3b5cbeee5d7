/*
 * Opens the window, its OpenGL context, the renderer and the sound device, then serves the engine
 * frame by frame. PollEvents refreshes the sizes, drains SDL's queue and hands events to the
 * translator, keeping the fullscreen keys for itself; Render draws the scenes and swaps the
 * buffers. Two sizes are kept apart throughout: pixels, which go to Screen, and SDL's window
 * units, which go to the translator. Whatever changes the window calls UpdateScreenSize so that
 * both stay in step.
 */
#include "engine/sdl/SdlBackend.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/OakUtils.h"
#include "engine/SceneRenderer.h"
#include "engine/Screen.h"
#include "engine/sdl/DisplayUnavailable.h"
#include "engine/sdl/SdlKeyboardLayout.h"

#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

namespace Oak {

namespace {

// SDL falls back to drivers that show nothing when no display is there; a window no one
// can see is no window, unless that driver was asked for.
bool IsInvisibleDriver()
{
    // SDL names no driver while video is not initialised, and a std::string must not be built from
    // null.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    // The "dummy" driver counts as invisible when SDL fell back to it, but not when
    // SDL_VIDEODRIVER is itself "dummy".
    return (driver == "offscreen" || driver == "dummy") && !(requested && driver == requested);
}

std::string WhyNoWindow(const std::string& detail)
{
    return "Cannot open a window (" + detail
           + "). Kestrel needs a graphical display with OpenGL 3.3; without one, run it with --headless.";
}

} // namespace

SdlBackend::SdlBackend(Options options)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        throw DisplayUnavailable(WhyNoWindow(SDL_GetError()));
    }
    // Gamepads are optional: a failure here is logged and the window still opens.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        OakUtils::LogWarning(std::string("No gamepads: ") + SDL_GetError());
    }
    if (IsInvisibleDriver()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DisplayUnavailable(WhyNoWindow("no display found"));
    }
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // A window that starts in fullscreen has had no windowed size to read, so the requested one is
    // what ToggleFullscreen goes back to.
    m_windowedWidth = options.width;
    m_windowedHeight = options.height;
    m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!m_window) {
        // Copied first, because the clean-up calls may replace SDL's error text. The destructor
        // does not run when a constructor throws, so the window and video are taken down by hand.
        std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DisplayUnavailable(WhyNoWindow(reason));
    }
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        std::string reason = SDL_GetError();
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw DisplayUnavailable(WhyNoWindow(reason));
    }
    // Applies to the current context, which SDL_GL_CreateContext has just made current.
    if (SDL_GL_SetSwapInterval(1) != 0) {
        OakUtils::Log("No vsync on this display; frames are paced by the clock");
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    m_renderer = std::make_unique<GlRenderer>(options.fontFile, options.boldFontFile);
    // Typed text is wanted only while a field is edited.
    SDL_StopTextInput();
    m_audio = std::make_unique<SdlAudioDevice>(options.audioRate);
    UpdateScreenSize();
}

SdlBackend::~SdlBackend()
{
    m_audio.reset();
    // The renderer goes while its OpenGL context still exists.
    m_renderer.reset();
    IMG_Quit();
    // This class does not start SDL_ttf itself, so it asks before shutting it down.
    if (TTF_WasInit()) {
        TTF_Quit();
    }
    SDL_GL_DeleteContext(m_context);
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlBackend::PollEvents(std::vector<PlatformEvent>& events)
{
    // Every frame, so the whole frame sees one size (the engine resets it when it starts).
    UpdateScreenSize();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT: events.push_back(PlatformEvent::Quit()); break;
        case SDL_WINDOWEVENT:
            // Updated in the middle of the queue, so pointer events after the resize are scaled by
            // the new size.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                UpdateScreenSize();
            }
            m_translator.Translate(event, events);
            break;
        case SDL_KEYDOWN:
            // The press is kept from the translator, so the engine sees no F11 or Return key going
            // down for it.
            if (IsFullscreenToggle(event.key)) {
                ToggleFullscreen();
                break;
            }
            m_translator.Translate(event, events);
            break;
        default: m_translator.Translate(event, events); break;
        }
    }
    ApplySleepTimeout();
}

bool SdlBackend::IsFullscreenToggle(const SDL_KeyboardEvent& key) const
{
    // Holding the key down would otherwise flip the window back and forth.
    if (key.repeat) {
        return false;
    }
    return key.keysym.sym == SDLK_F11 || (key.keysym.sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT));
}

void SdlBackend::ToggleFullscreen()
{
    // The desktop flag is made of several bits, one of them shared with plain fullscreen, so the
    // whole mask is compared.
    bool fullscreen = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (fullscreen) {
        SDL_SetWindowFullscreen(m_window, 0);
        // Not every window manager (or none) gives the window its size back.
        SDL_SetWindowSize(m_window, m_windowedWidth, m_windowedHeight);
    } else {
        // Must be read before the switch; afterwards it would be the size of the desktop.
        SDL_GetWindowSize(m_window, &m_windowedWidth, &m_windowedHeight);
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    UpdateScreenSize();
}

void SdlBackend::SetWindowSize(int width, int height)
{
    SDL_SetWindowSize(m_window, width, height);
    UpdateScreenSize();
}

void SdlBackend::StartTextInput(const Rect& area)
{
    // SDL's rectangle is in window units from the top left.
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
    // With a window 1280 units wide and a screen of 2560 pixels the factor is 0.5. A screen
    // without width falls back to 1 to avoid dividing by zero.
    float toWindow = Screen::Width() > 0 ? static_cast<float>(windowWidth) / static_cast<float>(Screen::Width()) : 1.0f;
    // The area's y counts up from the bottom. On a screen 1440 high, y 100 and height 40 put the
    // top at (1440 - 100 - 40) * 0.5 = 650.
    SDL_Rect rect{static_cast<int>(area.x * toWindow), static_cast<int>((static_cast<float>(Screen::Height()) - area.y - area.height) * toWindow),
                  static_cast<int>(area.width * toWindow), static_cast<int>(area.height * toWindow)};
    SDL_SetTextInputRect(&rect);
    // The rectangle is refreshed on each call, so a field that moves can call again without
    // restarting input.
    if (!SDL_IsTextInputActive()) {
        SDL_StartTextInput();
    }
}

void SdlBackend::StopTextInput()
{
    if (SDL_IsTextInputActive()) {
        SDL_StopTextInput();
    }
}

std::string SdlBackend::GetClipboardText()
{
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    // SDL hands over ownership of the text, so it is freed once copied.
    SDL_free(text);
    return copy;
}

void SdlBackend::SetClipboardText(const std::string& text)
{
    SDL_SetClipboardText(text.c_str());
}

KeyCode SdlBackend::StandInKey(int padButton) const
{
    return SdlKeyboardLayout::StandInKey(padButton);
}

void SdlBackend::Render()
{
    m_renderer->BeginFrame(Screen::Width(), Screen::Height());
    SceneRenderer::DrawScenes(Engine::Current().Scenes(), *m_renderer, Screen::Bounds());
    m_renderer->EndFrame();
    // With vsync on, this is where the frame may wait for the display.
    SDL_GL_SwapWindow(m_window);
}

void SdlBackend::ApplySleepTimeout()
{
    SleepTimeout wanted = Application::GetSleepTimeout();
    // Checked on every poll, but SDL is called only when the setting changes.
    if (wanted == m_appliedSleep) {
        return;
    }
    m_appliedSleep = wanted;
    wanted == SleepTimeout::NeverSleep ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
}

void SdlBackend::UpdateScreenSize()
{
    int width = 0;
    int height = 0;
    // On a high-density display a window of 1280 by 720 units can have a drawable of 2560 by 1440
    // pixels.
    SDL_GL_GetDrawableSize(m_window, &width, &height);
    Screen::SetSize(width, height);
    // Pointer positions come in window units; the translator scales them to pixels.
    SDL_GetWindowSize(m_window, &width, &height);
    m_translator.SetWindowSize(width, height);
}

} // namespace Oak
