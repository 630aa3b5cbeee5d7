/*
 * Starts the program on a given X display, sends it input through xdotool, and observes it through
 * its log and its screenshots. The log waits share one position, m_seen, which moves past each
 * matched line, so callers must wait for lines in the order they are logged. A screenshot is
 * itself a key press and a log wait, so it moves that position too, and the text waits take one
 * per look. Running out of time gives an empty result, while a screenshot that is not saved or a
 * failed OCR run throws.
 */
#include "tests/app/gui/ScreenJourney.h"

#include "tests/support/Process.h"

#include <SDL_image.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>

namespace KestrelTest {

namespace {

// The error dialog on a 1280x720 window: its title, its message and its button.
constexpr ScreenJourney::Region ERROR_TITLE = {352, 226, 576, 56};
constexpr ScreenJourney::Region ERROR_MESSAGE = {352, 290, 576, 120};
constexpr int ERROR_CLOSE_X = 640, ERROR_CLOSE_Y = 456;

} // namespace

// The result is 0xRRGGBB. The point must lie inside the picture, as the index is used unchecked:
// in a picture 1280 wide, (290, 98) starts at byte (98 * 1280 + 290) * 3 = 377190.
std::uint32_t ScreenJourney::Picture::At(int x, int y) const
{
    std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
    return std::uint32_t(rgb[at]) << 16 | std::uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

// Counts exact values, so two shades one step apart are two colours and smooth text edges raise
// the number. The region is cut at the right and bottom edges, but x and y must not be negative.
std::size_t ScreenJourney::Picture::Colours(int x, int y, int w, int h) const
{
    std::set<std::uint32_t> colours;
    for (int row = y; row < y + h && row < height; ++row) {
        for (int column = x; column < x + w && column < width; ++column) {
            colours.insert(At(column, row));
        }
    }
    return colours.size();
}

ScreenJourney::ScreenJourney(std::string display, std::filesystem::path artifacts, const std::string& program,
                             const std::vector<std::string>& arguments)
    : m_display(std::move(display)), m_artifacts(std::move(artifacts))
{
    // Has to exist before the first screenshot, because copying or saving a file does not create
    // its folder.
    std::filesystem::create_directories(m_artifacts);
    // env takes the NAME=value pairs before the program, so they are set for the child alone. The
    // dummy driver lets SDL run its audio without a sound device.
    std::vector<std::string> command = {"DISPLAY=" + m_display, "SDL_AUDIODRIVER=dummy", program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    m_process = std::make_unique<ChildProcess>("/usr/bin/env", command);
}

std::string ScreenJourney::WaitFor(const std::string& text, std::chrono::seconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string output = m_process->Output();
        // m_seen is an offset into the whole output so far, so lines up to the last match are not
        // considered again.
        std::size_t found = output.find(text, m_seen);
        if (found != std::string::npos) {
            std::size_t end = output.find('\n', found);
            // A line still being written has no newline yet. It is left for the next round, so
            // that callers get it whole.
            if (end != std::string::npos) {
                std::size_t start = output.rfind('\n', found);
                // The line starts after the previous newline, or at 0 when there is none. In
                // "a\nShowing X\n", a search for "X" finds 10, returns "Showing X" from 2 to 11,
                // and sets m_seen to 12.
                start = start == std::string::npos ? 0 : start + 1;
                m_seen = end + 1;
                return output.substr(start, end - start);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A timeout leaves m_seen where it was, so a later wait can still find the lines passed over
    // here.
    return {};
}

// Gives back only what was printed. A search without a match prints nothing, which is how
// FindWindow comes to return an empty string.
std::string ScreenJourney::Xdotool(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = {"DISPLAY=" + m_display, "xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProcessResult result = RunProgram("/usr/bin/env", command, std::chrono::seconds(10));
    return result.out;
}

void ScreenJourney::Click(int x, int y)
{
    Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
    // Gives the program time to take in the pointer's new place before the button goes down.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Xdotool({"click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void ScreenJourney::Drag(int fromX, int fromY, int toX, int toY, std::chrono::milliseconds hold)
{
    Xdotool({"mousemove", std::to_string(fromX), std::to_string(fromY)});
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // The X server keeps the button down between separate xdotool runs, so the move that follows
    // is a drag until mouseup.
    Xdotool({"mousedown", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Xdotool({"mousemove", std::to_string(toX), std::to_string(toY)});
    std::this_thread::sleep_for(hold);
    Xdotool({"mouseup", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void ScreenJourney::HoldKey(const std::string& key, std::chrono::milliseconds hold)
{
    Xdotool({"keydown", key});
    std::this_thread::sleep_for(hold);
    Xdotool({"keyup", key});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void ScreenJourney::Key(const std::string& key)
{
    Xdotool({"key", key});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

ScreenJourney::Picture ScreenJourney::LeaveTheGame(const std::string& menuShot)
{
    Key("Escape");
    // The menu gives its first button the focus a moment after it opens.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Taken before the focus moves, so the picture shows the menu as it opened.
    Picture menu = Screenshot(menuShot);
    // Down to its last button (which rows show differs online and offline).
    for (int row = 0; row < 4; ++row) {
        // Four presses reach the last of up to five rows. With fewer rows, the focus has to stay
        // on the last one for Return to hit it.
        Key("Down");
    }
    Key("Return");
    return menu;
}

std::string ScreenJourney::FindWindow(const std::string& name) const
{
    return Xdotool({"search", "--name", name});
}

std::string ScreenJourney::ReadText(const Picture& picture, Region region, const std::string& name) const
{
    int x0 = std::clamp(region.x, 0, picture.width);
    int y0 = std::clamp(region.y, 0, picture.height);
    // Limited to what is left beside x0: a region at 1200 that is 200 wide keeps 80 pixels of a
    // 1280 picture, so the copy below stays inside it.
    int width = std::clamp(region.width, 0, picture.width - x0);
    int height = std::clamp(region.height, 0, picture.height - y0);
    std::vector<std::uint8_t> cut(static_cast<std::size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        auto from = picture.rgb.begin() + (static_cast<std::ptrdiff_t>(y0 + row) * picture.width + x0) * 3;
        std::copy(from, from + width * 3, cut.begin() + static_cast<std::ptrdiff_t>(row) * width * 3);
    }
    // The surface borrows the pixels of `cut` without copying them, so `cut` must outlive it.
    // Freeing the surface leaves them alone.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(cut.data(), width, height, 24, width * 3, SDL_PIXELFORMAT_RGB24);
    std::filesystem::path file = m_artifacts / (name + ".png");
    bool saved = surface && IMG_SavePNG(surface, file.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!saved) {
        throw std::runtime_error("the region " + file.string() + " cannot be saved: " + IMG_GetError());
    }
    // One uniform block of text, which is what a label or a dialog's line is. One thread:
    // its worker threads spin, which on a busy machine makes a read take seconds.
    ProcessResult read = RunProgram("/usr/bin/env", {"OMP_THREAD_LIMIT=1", "tesseract", file.string(), "-", "--psm", "6"}, std::chrono::seconds(30));
    if (read.status != 0) {
        throw std::runtime_error("tesseract could not read " + file.string() + ": " + read.err);
    }
    // The raw text, line breaks included, so callers search in it for a phrase that fits on one
    // line.
    return read.out;
}

std::optional<ScreenJourney::Picture> ScreenJourney::WaitForText(const std::string& name, Region region, const std::string& text,
                                                                 std::chrono::seconds timeout)
{
    return WaitForTexts(name, {{region, text}}, timeout);
}

std::optional<ScreenJourney::Picture> ScreenJourney::WaitForTexts(const std::string& name, const std::vector<Expected>& texts,
                                                                  std::chrono::seconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // A few looks even when the machine is so slow that one outlasts the timeout.
    constexpr int FEWEST_LOOKS = 3;
    for (int look = 0; look < FEWEST_LOOKS || std::chrono::steady_clock::now() < deadline; ++look) {
        Picture picture = Screenshot(name);
        bool all = true;
        // Stops at the first text that is missing, as each read starts an OCR process. The next
        // look begins again with the first text on a new picture.
        for (std::size_t i = 0; i < texts.size() && all; ++i) {
            all = ReadText(picture, texts[i].region, name + "-text" + std::to_string(i)).find(texts[i].text) != std::string::npos;
        }
        if (all) {
            return picture;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

bool ScreenJourney::WaitForErrorDialog(const std::string& name, int code, const std::string& message, std::chrono::seconds timeout)
{
    // Both, as the dialog fades in: a faint title can read before its message does.
    return WaitForTexts(name, {{ERROR_TITLE, "Error <" + std::to_string(code) + ">"}, {ERROR_MESSAGE, message}}, timeout).has_value();
}

void ScreenJourney::CloseErrorDialog()
{
    Click(ERROR_CLOSE_X, ERROR_CLOSE_Y);
}

ScreenJourney::Picture ScreenJourney::Screenshot(const std::string& name)
{
    Key("F12");
    // The program chooses the file's name, so it is learned from the log.
    std::string line = WaitFor("Screenshot saved to ", std::chrono::seconds(10));
    if (line.empty()) {
        throw std::runtime_error("no screenshot was saved; the program said:\n" + m_process->Output());
    }
    // 20 is the length of "Screenshot saved to ", and the rest of the line is taken as the path.
    std::filesystem::path file = line.substr(line.find("Screenshot saved to ") + 20);
    std::filesystem::path kept = m_artifacts / (name + ".png");
    // Overwriting lets the text waits reuse one name for each look, so the last picture is the one
    // kept.
    std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing);
    SDL_Surface* loaded = IMG_Load(kept.c_str());
    if (!loaded) {
        throw std::runtime_error("the screenshot " + kept.string() + " cannot be read: " + IMG_GetError());
    }
    // Whatever pixel format the file had, this gives the R, G, B byte order that At reads.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    Picture picture;
    picture.width = rgb->w;
    picture.height = rgb->h;
    picture.rgb.resize(static_cast<std::size_t>(rgb->w) * rgb->h * 3);
    for (int row = 0; row < rgb->h; ++row) {
        // A surface's rows may be padded, so each is found by its pitch and copied without the
        // padding. Picture holds its rows with no gaps.
        const auto* line = static_cast<const std::uint8_t*>(rgb->pixels) + static_cast<std::size_t>(row) * rgb->pitch;
        std::copy(line, line + rgb->w * 3, picture.rgb.begin() + static_cast<std::ptrdiff_t>(row) * rgb->w * 3);
    }
    SDL_FreeSurface(rgb);
    return picture;
}

// Each channel is judged alone, so a large difference in one is not evened out by the others.
// 0xFFA62B and 0xFFA638 differ by 13 in blue and are not near at the default tolerance of 12.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0}) {
        int difference = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance) {
            return false;
        }
    }
    return true;
}

std::uint32_t Rgb(float r, float g, float b)
{
    // Adding a half rounds to the nearest step: 0.5 becomes 128. Values must lie from 0 to 1,
    // since a larger one would spill into the next channel.
    auto channel = [](float value) { return static_cast<std::uint32_t>(value * 255.0f + 0.5f); };
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

} // namespace KestrelTest
