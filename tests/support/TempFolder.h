#pragma once

#include <filesystem>

namespace KestrelTest {

// A fresh folder under the system's temporary folder, removed with everything in it
// when this goes.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace KestrelTest
