#pragma once

#include "engine/Component.h"
#include "engine/Routine.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Oak {
class Button;
class Dropdown;
class FileExplorer;
class GameObject;
class Image;
class Text;
}
class RomLocatorPathButton;

// The ROM locator: a folder browser over the storage roots. Every folder shown is
// scanned, the count line says how many supported sets it holds, and the confirm button
// stores a folder that holds some as the ROM folder and moves on to the connection screen.
class RomLocator : public Oak::Component {
public:
    static constexpr double FOCUS_DELAY_SECONDS = 0.1;

    // Makes one folder button under the given parent, as a template in the scene would.
    using ButtonTemplate = std::function<RomLocatorPathButton&(Oak::GameObject& parent)>;

    // The scene's data; any control may be absent.
    struct Controls {
        Oak::Text* currentPathText = nullptr;
        Oak::Text* currentCountText = nullptr;
        Oak::GameObject* buttonContainer = nullptr;
        Oak::Button* confirmButton = nullptr;
        Oak::Dropdown* rootDropdown = nullptr;
        Oak::Image* fillBar = nullptr;
    };
    void SetControls(const Controls& controls) { m_controls = controls; }
    void SetButtonTemplate(ButtonTemplate buttonTemplate) { m_buttonTemplate = std::move(buttonTemplate); }
    void SetFileExplorer(std::shared_ptr<const Oak::FileExplorer> explorer) { m_fileExplorer = std::move(explorer); }
    // Roots offered before the storage roots (the demo's games), when they exist.
    void SetLeadingRoots(std::vector<std::string> roots) { m_leadingRoots = std::move(roots); }

    std::string ConfigureDropdown();
    void Refresh();
    void ClickPathButton(const std::string& newPath);
    void DropdownChanged();
    void UpdateFoundRoms();
    void Confirm();

    const std::filesystem::path& CurrentDirectory() const { return m_currentDirectory; }
    const std::filesystem::path& PreviousDirectory() const { return m_previousDirectory; }
    std::int32_t FoundRoms() const { return m_foundRoms; }
    std::int32_t SupportedRoms() const { return m_supportedRoms; }
    const std::vector<std::string>& RootOptions() const { return m_rootOptions; }
    std::vector<RomLocatorPathButton*> Buttons() const;
    // The count line's text.
    static std::string CountText(std::int32_t found, std::int32_t supported);

protected:
    void Start() override;

private:
    static bool IsHidden(const std::filesystem::path& folder);
    static bool HasEntries(const std::string& folder);
    void AddButton(const std::string& path, const std::string& label);
    void ShowFolder();
    Oak::Routine SelectTop();

    Controls m_controls;
    ButtonTemplate m_buttonTemplate;
    std::shared_ptr<const Oak::FileExplorer> m_fileExplorer;
    std::vector<std::string> m_leadingRoots;
    std::vector<std::string> m_rootOptions;
    std::int32_t m_foundRoms = 0;
    std::int32_t m_supportedRoms = 0;
    std::filesystem::path m_previousDirectory;
    std::filesystem::path m_currentDirectory;
    Oak::RoutineHandle m_focusRoutine{};
    bool m_goingBack = false;
};
