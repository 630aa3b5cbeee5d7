#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where a game's pictures are: "GameTitles/<romset>.png" and "GameIcons/<romset>.png" in
// the data folder's art folder (where a user drops their own, so these win) or in the
// program's assets.
class GamePictures {
public:
    static constexpr const char* TITLES = "GameTitles";
    static constexpr const char* ICONS = "GameIcons";
    static constexpr const char* USER_FOLDER = "art";

    // `kind` is TITLES or ICONS; none when neither place has the picture. A romset name
    // that is not a plain file name has none.
    static std::optional<std::filesystem::path> Find(std::string_view kind, std::string_view romName);
};
