#pragma once

#include "engine/Ref.h"
#include "engine/Texture.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Signal.h"

#include <memory>
#include <string>
#include <vector>

namespace Oak {

class GameObject;
class Text;

// A control that shows one of its options (a text and maybe a picture) and, when used,
// opens the list of all of them over everything else. The open list takes the selection
// (the current option first) and the pointer; it closes on choosing an option, on cancel
// or on a click outside it, giving the selection back to the drop-down.
class Dropdown : public Selectable {
public:
    struct Option {
        std::string text;
        std::shared_ptr<Texture> image;
    };

    // Options shown at once before the list scrolls.
    static constexpr int VISIBLE_OPTIONS = 6;

    const std::vector<Option>& GetOptions() const { return m_options; }
    void ClearOptions();
    void AddOptions(const std::vector<Option>& options);
    void AddOptions(const std::vector<std::string>& texts);
    // The position of the option shown; -1 without options.
    int GetValue() const { return m_value; }
    // Clamped to the options; tells the handlers when it changes.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    Signal<int>& OnValueChanged() { return m_onValueChanged; }

    // The caption text (and picture) that shows the chosen option, set by the builder.
    void SetCaption(Text* text, Image* image = nullptr);

    void Show();
    void Hide();
    bool IsExpanded() const { return m_list.Get() != nullptr; }

    bool OnSubmit() override;
    void OnPointerClick(const PointerEventData& eventData) override;

    // The open list's calls.
    void Choose(int index);

protected:
    void OnDisable() override;
    void OnDestroy() override;

private:
    void ShowCaption();
    GameObject& BuildList();

    std::vector<Option> m_options;
    int m_value = -1;
    Signal<int> m_onValueChanged;
    Ref<Text> m_captionText;
    Ref<Image> m_captionImage;
    Ref<GameObject> m_list;
};

} // namespace Oak
