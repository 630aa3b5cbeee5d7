/*
 * Looks for a game's PNG in the user's folder, then in the assets, and gives the first regular
 * file it meets.
 */
#include "ui/GamePictures.h"

#include "engine/Application.h"

std::optional<std::filesystem::path> GamePictures::Find(std::string_view kind, std::string_view romName)
{
    // Names come from the server too: nothing that could leave the folder.
    if (romName.empty() || romName.find('/') != std::string_view::npos || romName.find('\0') != std::string_view::npos
        || romName == "." || romName == "..") {
        return std::nullopt;
    }
    // The ending is added to the text, so a dot in the romset name stays part of it.
    std::filesystem::path relative = std::filesystem::path(kind) / (std::string(romName) + ".png");
    for (const std::filesystem::path& folder : {Oak::Application::PersistentDataPath() / USER_FOLDER, Oak::Application::AssetsFolder()}) {
        // With an error code, a folder that cannot be read counts as having no picture instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / relative, error)) {
            return folder / relative;
        }
    }
    return std::nullopt;
}
