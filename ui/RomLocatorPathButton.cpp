/*
 * Holds one folder path with its label and passes the path to the registered callbacks on a click.
 */
#include "ui/RomLocatorPathButton.h"

#include "engine/Text.h"

void RomLocatorPathButton::Init(const std::string& path, const std::string& dirName, PathButtonClick callback)
{
    if (m_pathText) {
        m_pathText->SetText(dirName);
    }
    m_path = path;
    // Callbacks add up: a second Init replaces the path and label but keeps the earlier callback,
    // so one click would call both.
    m_callback.push_back(std::move(callback));
}

void RomLocatorPathButton::OnClick()
{
    if (m_path.empty() || m_callback.empty()) {
        return;
    }
    // A copy: a notification may rebuild the buttons, this one among them.
    std::string path = m_path;
    std::vector<PathButtonClick> callbacks = m_callback;
    for (const PathButtonClick& callback : callbacks) {
        callback(path);
    }
}

std::string RomLocatorPathButton::GetLabel() const
{
    return m_pathText ? m_pathText->GetText() : std::string();
}
