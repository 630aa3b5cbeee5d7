#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Text.h"
#include "engine/ui/Selectable.h"
#include "shell/FlowState.h"

#include <cstdint>
#include <optional>
#include <string>

// The dialog of the scene "ErrorMessageDialog": it shows the numbered client error that
// the flow manager was last asked to show and, when closed, sends the user to the screen
// that error leads to and unloads its scene.
class ErrorMessageDialog : public Oak::Component {
public:
    static constexpr std::string_view UNKNOWN_ERROR_MESSAGE = "Unknown Error!";

    struct Controls {
        Oak::GameObject* contents = nullptr;
        Oak::Selectable* initialSelection = nullptr;
        Oak::Text* titleText = nullptr;
        Oak::Text* messageText = nullptr;
    };
    // Scene data.
    void SetControls(const Controls& controls);

    // "Error <code>".
    static std::string TitleOf(std::int32_t code);
    // The table's message, or UNKNOWN_ERROR_MESSAGE.
    static std::string MessageOf(std::int32_t code);
    // The screen closing the dialog leads to; none when the current one stays.
    static std::optional<FlowState> NextScreenOf(std::int32_t code);

    std::int32_t DialogType() const { return m_dialogType; }
    // The close button's.
    void ClickClose();

protected:
    void Start() override;

private:
    Oak::Ref<Oak::GameObject> m_contents;
    Oak::Ref<Oak::Selectable> m_initialSelection;
    Oak::Ref<Oak::Text> m_titleText;
    Oak::Ref<Oak::Text> m_messageText;
    std::int32_t m_dialogType = 0;
};
