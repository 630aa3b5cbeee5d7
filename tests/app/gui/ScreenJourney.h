#pragma once

#include "tests/support/ChildProcess.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KestrelTest {

// The kestrel program in a window of a private display, driven with real X input
// (xdotool) and looked at through its own screenshots (F12).
class ScreenJourney {
public:
    struct Picture {
        int width = 0;
        int height = 0;
        // R, G, B per pixel, rows from the top.
        std::vector<std::uint8_t> rgb;

        std::uint32_t At(int x, int y) const;
        // How many different colours the region holds.
        std::size_t Colours(int x, int y, int width, int height) const;
    };

    // A rectangle of the window, in pixels from the top left.
    struct Region {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // `display` is the DISPLAY the program runs on; `artifacts` where the screenshots stay.
    ScreenJourney(std::string display, std::filesystem::path artifacts, const std::string& program, const std::vector<std::string>& arguments);

    // Waits for a log line holding `text`; the line, or empty after the timeout.
    std::string WaitFor(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(20));
    void Click(int x, int y);
    // Presses the left button at one point, moves to another, holds it there, lets go.
    void Drag(int fromX, int fromY, int toX, int toY, std::chrono::milliseconds hold);
    void Key(const std::string& key);
    // Down for `hold`, as a person's press is (a tap can fall within one frame); "Right+z"
    // holds both.
    void HoldKey(const std::string& key, std::chrono::milliseconds hold);
    // In a game: opens the in-game menu with Escape and takes its last button ("Back to
    // the menu"). The open menu's screenshot, saved as `menuShot`.
    Picture LeaveTheGame(const std::string& menuShot);
    // Saves a screenshot under `name` in the artifacts and reads it back.
    Picture Screenshot(const std::string& name);
    // What OCR (tesseract) reads in a region of a picture; the region is kept as `name`.
    std::string ReadText(const Picture& picture, Region region, const std::string& name) const;
    // A text expected in a region of the window.
    struct Expected {
        Region region;
        std::string text;
    };
    // Takes screenshots under `name` until OCR reads `text` in the region; the last one, or
    // nothing when the timeout passed first.
    std::optional<Picture> WaitForText(const std::string& name, Region region, const std::string& text,
                                       std::chrono::seconds timeout = std::chrono::seconds(20));
    // The same for several texts, all in one screenshot.
    std::optional<Picture> WaitForTexts(const std::string& name, const std::vector<Expected>& texts,
                                        std::chrono::seconds timeout = std::chrono::seconds(20));
    // Waits for the error dialog whose title holds `code` over `message`.
    bool WaitForErrorDialog(const std::string& name, int code, const std::string& message,
                            std::chrono::seconds timeout = std::chrono::seconds(20));
    // Clicks the error dialog's "Close".
    void CloseErrorDialog();
    std::string Output() const { return m_process->Output(); }
    ChildProcess& Process() { return *m_process; }
    // What xdotool printed for a window search by name; empty when none matched.
    std::string FindWindow(const std::string& name) const;

private:
    std::string Xdotool(const std::vector<std::string>& arguments) const;

    std::string m_display;
    std::filesystem::path m_artifacts;
    std::unique_ptr<ChildProcess> m_process;
    // How far the output has been searched.
    std::size_t m_seen = 0;
};

// Whether two colours are within `tolerance` on each channel.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 12);
std::uint32_t Rgb(float r, float g, float b);

} // namespace KestrelTest
