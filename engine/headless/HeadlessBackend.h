#pragma once

#include "engine/Backend.h"
#include "engine/ThreadSafeQueue.h"
#include "engine/headless/HeadlessRenderer.h"
#include "engine/headless/SilentAudioDevice.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Oak {

// A platform without a window, sound or devices: for tests, servers of truth and bots.
// Its events come from an event source asked once per frame (a test script, a random
// input generator) and from events posted from any thread.
class HeadlessBackend final : public Backend {
public:
    // Called with the number of the frame about to run, counted from 1.
    using EventSource = std::function<void(std::int64_t frame, std::vector<PlatformEvent>& events)>;

    const char* Name() const override { return "headless"; }
    void PollEvents(std::vector<PlatformEvent>& events) override;
    // Draws the scenes into the recording renderer, on a screen of Screen's size.
    void Render() override;
    Renderer& GetRenderer() override { return m_renderer; }
    AudioDevice& GetAudio() override { return m_audio; }
    HeadlessRenderer& GetHeadlessRenderer() { return m_renderer; }
    SilentAudioDevice& GetSilentAudio() { return m_audio; }

    // Text entry is only noted; the clipboard is kept in memory.
    void StartTextInput(const Rect& area) override { m_textInputArea = area; }
    void StopTextInput() override { m_textInputArea.reset(); }
    std::string GetClipboardText() override { return m_clipboard; }
    void SetClipboardText(const std::string& text) override { m_clipboard = text; }
    bool IsTextInputActive() const { return m_textInputArea.has_value(); }
    // Where the text being entered is, for the screen keyboard and input method.
    const std::optional<Rect>& TextInputArea() const { return m_textInputArea; }

    void SetEventSource(EventSource source) { m_source = std::move(source); }
    void Post(PlatformEvent event) { m_posted.Push(std::move(event)); }

    std::int64_t RenderedFrames() const { return m_renderedFrames; }

private:
    HeadlessRenderer m_renderer;
    SilentAudioDevice m_audio;
    EventSource m_source;
    ThreadSafeQueue<PlatformEvent> m_posted;
    std::int64_t m_polls = 0;
    std::atomic<std::int64_t> m_renderedFrames{0};
    std::optional<Rect> m_textInputArea;
    std::string m_clipboard;
};

} // namespace Oak
