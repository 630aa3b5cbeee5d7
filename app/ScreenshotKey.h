#pragma once

#include "engine/Component.h"

#include <filesystem>
#include <optional>

// F12 saves what the window shows as a PNG in the data folder's screenshots folder, and
// says where once it is written.
class ScreenshotKey : public Oak::Component {
public:
    static constexpr const char* FOLDER = "screenshots";

protected:
    void Update() override;

private:
    std::optional<std::filesystem::path> m_pending;
    int m_taken = 0;
};
