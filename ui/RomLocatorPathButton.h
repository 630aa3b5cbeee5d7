#pragma once

#include "engine/Component.h"

#include <functional>
#include <string>
#include <vector>

namespace Oak {
class Text;
}

// One folder button of the ROM locator: its label and the folder it opens.
class RomLocatorPathButton : public Oak::Component {
public:
    using PathButtonClick = std::function<void(const std::string&)>;

    // The scene's data.
    void SetPathText(Oak::Text* text) { m_pathText = text; }

    void Init(const std::string& path, const std::string& dirName, PathButtonClick callback);
    void OnClick();

    const std::string& GetPath() const { return m_path; }
    std::string GetLabel() const;

private:
    Oak::Text* m_pathText = nullptr;
    std::vector<PathButtonClick> m_callback;
    std::string m_path;
};
