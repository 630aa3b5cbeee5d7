/*
 * Saves a picture when F12 goes down, over two updates: one asks the renderer for the next frame
 * and notes the path in m_pending, the following one checks the file and logs the outcome.
 */
#include "app/ScreenshotKey.h"

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/KeyCode.h"
#include "engine/OakUtils.h"
#include "engine/Renderer.h"

#include <chrono>
#include <string>

void ScreenshotKey::Update()
{
    // The capture is written when the frame that asked for it is drawn.
    if (m_pending) {
        std::error_code error;
        // For a missing file file_size returns the largest value and sets error, so the size test
        // alone would pass.
        if (std::filesystem::file_size(*m_pending, error) > 0 && !error) {
            OakUtils::Log("Screenshot saved to " + m_pending->string());
        } else {
            OakUtils::LogWarning("The screenshot " + m_pending->string() + " could not be written");
        }
        m_pending.reset();
    }
    if (!Oak::Input::Current().GetKeyDown(Oak::KeyCode::F12)) {
        return;
    }
    std::filesystem::path folder = Oak::Application::PersistentDataPath() / FOLDER;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The counter keeps two pictures taken within one second apart.
    std::filesystem::path file = folder / ("kestrel-" + std::to_string(stamp) + "-" + std::to_string(++m_taken) + ".png");
    if (Oak::Engine::Current().GetBackend().GetRenderer().CaptureNextFrame(file)) {
        m_pending = file;
    }
}
