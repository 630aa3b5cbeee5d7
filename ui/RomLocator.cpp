/*
 * Browses folders and rescans for games at each one shown. Start picks the first usable root, and
 * from then on button clicks and the dropdown change m_currentDirectory and call Refresh, which
 * rebuilds the buttons and hands over to ShowFolder. ShowFolder lists the subfolders, updates the
 * counts and schedules the focus; an exception on that path sends Refresh back to the previous
 * folder. The counts from the latest scan decide whether Confirm may store the folder.
 */
#include "ui/RomLocator.h"

#include "catalogue/RomManager.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/OakUtils.h"
#include "engine/Text.h"
#include "engine/desktop/FileExplorer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "shell/GameFlowManager.h"
#include "ui/ContainerClearing.h"
#include "ui/RomLocatorPathButton.h"

#include <algorithm>

std::string RomLocator::CountText(std::int32_t found, std::int32_t supported)
{
    return "Locate Roms Folder: " + std::to_string(found) + " / " + std::to_string(supported);
}

void RomLocator::Start()
{
    // A file explorer set beforehand is kept; ConfigureDropdown and ShowFolder use the pointer
    // without a check, so it must exist by now.
    if (!m_fileExplorer) {
        m_fileExplorer = std::make_shared<Oak::FileExplorer>();
    }
    if (m_controls.confirmButton) {
        // Stays off until a scan finds at least one game.
        m_controls.confirmButton->SetInteractable(false);
        m_controls.confirmButton->OnClick().Add([this] { Confirm(); });
    }
    std::string first = ConfigureDropdown();
    // Both start equal, so a failure in the very first folder has nowhere to go back to and is
    // only logged.
    m_previousDirectory = m_currentDirectory = first;
    Refresh();
}

bool RomLocator::HasEntries(const std::string& folder)
{
    std::error_code error;
    // The error_code forms report a missing or forbidden folder as a result instead of throwing.
    if (!std::filesystem::is_directory(folder, error)) {
        return false;
    }
    std::filesystem::directory_iterator entries(folder, error);
    // A root that cannot be listed is not offered, and does not stop the screen.
    return !error && entries != std::filesystem::directory_iterator();
}

std::string RomLocator::ConfigureDropdown()
{
    m_rootOptions.clear();
    std::vector<std::string> roots = m_leadingRoots;
    try {
        std::vector<std::string> storage = m_fileExplorer->GetRootFolders();
        // If listing the storage roots throws, the leading roots collected above are still
        // offered.
        roots.insert(roots.end(), storage.begin(), storage.end());
    } catch (const std::exception& error) {
        OakUtils::LogWarning(std::string("The storage roots cannot be listed: ") + error.what());
    }
    for (const std::string& root : roots) {
        // Empty, unreadable and repeated roots drop out, and the first occurrence keeps its place.
        // The order matters, since the first option becomes the starting folder.
        if (HasEntries(root) && std::find(m_rootOptions.begin(), m_rootOptions.end(), root) == m_rootOptions.end()) {
            m_rootOptions.push_back(root);
        }
    }
    if (m_rootOptions.empty()) {
        // Guarantees at least one option, which the front() call at the end relies on.
        m_rootOptions.push_back(m_fileExplorer->GetSafeStorageLocation());
    }
    if (m_controls.rootDropdown) {
        // The old listener goes before the options change, so a second call neither adds a
        // duplicate nor reacts to the refill.
        m_controls.rootDropdown->OnValueChanged().Clear();
        m_controls.rootDropdown->ClearOptions();
        m_controls.rootDropdown->AddOptions(m_rootOptions);
        m_controls.rootDropdown->SetValueWithoutNotify(0);
        m_controls.rootDropdown->OnValueChanged().Add([this](int) { DropdownChanged(); });
    }
    return m_rootOptions.front();
}

bool RomLocator::IsHidden(const std::filesystem::path& folder)
{
    std::string name = folder.filename().string();
    // A leading dot marks a hidden folder, as on Unix. The name is empty for a bare root, hence
    // the check before front().
    return !name.empty() && name.front() == '.';
}

void RomLocator::AddButton(const std::string& path, const std::string& label)
{
    if (!m_buttonTemplate || !m_controls.buttonContainer) {
        return;
    }
    RomLocatorPathButton& button = m_buttonTemplate(*m_controls.buttonContainer);
    button.Init(path, label, [this](const std::string& newPath) { ClickPathButton(newPath); });
}

std::vector<RomLocatorPathButton*> RomLocator::Buttons() const
{
    std::vector<RomLocatorPathButton*> buttons;
    if (m_controls.buttonContainer) {
        for (std::size_t i = 0; i < m_controls.buttonContainer->ChildCount(); ++i) {
            if (auto* button = m_controls.buttonContainer->GetChild(i).GetComponent<RomLocatorPathButton>()) {
                buttons.push_back(button);
            }
        }
    }
    return buttons;
}

void RomLocator::Refresh()
{
    if (m_controls.buttonContainer) {
        ClearChildren(*m_controls.buttonContainer);
    }
    std::filesystem::path parent = m_currentDirectory.parent_path();
    std::error_code error;
    // The parent of "/" is "/" itself, so a filesystem root gets no ".." button.
    if (!parent.empty() && parent != m_currentDirectory && std::filesystem::is_directory(parent, error)) {
        AddButton(parent.string(), "..");
    }
    try {
        ShowFolder();
    } catch (const std::exception& failure) {
        OakUtils::LogWarning("The folder " + m_currentDirectory.string() + " cannot be shown: " + failure.what());
        // Back to the folder before the last click; a failure there stays put.
        if (!m_goingBack && m_previousDirectory != m_currentDirectory) {
            m_goingBack = true;
            // string() makes a separate copy, which stays intact when ClickPathButton overwrites
            // m_previousDirectory.
            ClickPathButton(m_previousDirectory.string());
            m_goingBack = false;
        }
    }
}

void RomLocator::ShowFolder()
{
    for (const std::string& folder : m_fileExplorer->GetFolders(m_currentDirectory.string())) {
        std::filesystem::path path(folder);
        if (!IsHidden(path)) {
            AddButton(folder, path.filename().string());
        }
    }
    UpdateFoundRoms();
    // Quick browsing would otherwise leave several delayed focus changes pending. The new one
    // starts after UpdateFoundRoms, because SelectTop depends on the confirm button's state.
    if (m_focusRoutine) {
        StopRoutine(m_focusRoutine);
    }
    m_focusRoutine = StartRoutine(SelectTop());
}

void RomLocator::ClickPathButton(const std::string& newPath)
{
    // Choosing the folder already shown costs no rescan and leaves the previous folder unchanged.
    if (newPath == m_currentDirectory.string()) {
        return;
    }
    m_previousDirectory = m_currentDirectory;
    m_currentDirectory = newPath;
    Refresh();
}

void RomLocator::DropdownChanged()
{
    if (!m_controls.rootDropdown) {
        return;
    }
    int selected = m_controls.rootDropdown->GetValue();
    // The dropdown was filled from m_rootOptions in the same order, so its value serves as an
    // index once checked.
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_rootOptions.size()) {
        return;
    }
    const std::string& root = m_rootOptions[static_cast<std::size_t>(selected)];
    if (root != m_currentDirectory.string()) {
        m_currentDirectory = root;
        Refresh();
    }
}

void RomLocator::UpdateFoundRoms()
{
    RomManager& roms = RomManager::Instance();
    m_foundRoms = roms.RescanFolder(m_currentDirectory.string());
    roms.LoadCatalogue();
    m_supportedRoms = roms.GetSupportedRomCount();
    if (m_controls.currentPathText) {
        m_controls.currentPathText->SetText(m_currentDirectory.string());
    }
    if (m_controls.currentCountText) {
        m_controls.currentCountText->SetText(CountText(m_foundRoms, m_supportedRoms));
    }
    if (m_controls.confirmButton) {
        m_controls.confirmButton->SetInteractable(m_foundRoms > 0);
    }
    if (m_controls.fillBar) {
        // 30 of 120 fills a quarter of the bar. With no supported games the bar is empty and the
        // division is skipped.
        float fill = m_supportedRoms > 0 ? static_cast<float>(m_foundRoms) / static_cast<float>(m_supportedRoms) : 0.0f;
        m_controls.fillBar->SetFillAmount(std::clamp(fill, 0.0f, 1.0f));
    }
}

void RomLocator::Confirm()
{
    // Guards direct calls as well, since the disabled button covers clicks alone.
    if (m_foundRoms <= 0) {
        return;
    }
    // The path is stored before the next screen is requested.
    RomManager::Instance().SetRomPath(m_currentDirectory.string());
    if (GameFlowManager* flow = GameFlowManager::Instance()) {
        flow->RequestFlowState(FlowState::Connection);
    }
}

Oak::Routine RomLocator::SelectTop()
{
    co_await Oak::WaitForSeconds{FOCUS_DELAY_SECONDS};
    // Confirm takes the focus when the folder holds games. Otherwise it goes to the first button,
    // which is ".." wherever a parent is offered.
    if (m_controls.confirmButton && m_controls.confirmButton->IsInteractable()) {
        Oak::EventSystem::Current().SetSelected(m_controls.confirmButton);
        co_return;
    }
    std::vector<RomLocatorPathButton*> buttons = Buttons();
    if (!buttons.empty()) {
        if (auto* selectable = buttons.front()->GetGameObject().GetComponent<Oak::Selectable>()) {
            Oak::EventSystem::Current().SetSelected(selectable);
        }
    }
}
