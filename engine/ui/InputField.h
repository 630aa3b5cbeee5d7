#pragma once

#include "engine/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Signal.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Oak {

class Image;
class Input;
class Text;

// A one-line text field. Submit or a click starts editing: typed text (through the
// platform's text input, with an input method's composition shown at the caret) goes in
// at the caret; left, right, home and end move it, backspace and delete remove whole
// characters, Ctrl+V pastes the clipboard's first line. The character limit counts
// characters, not bytes. Return ends editing; Escape ends it and puts back the text it
// started with; so does a press elsewhere or losing the selection (keeping the text).
// While editing, a touch screen shows its keyboard.
class InputField : public Selectable {
public:
    // Held keys repeat after REPEAT_DELAY seconds, every REPEAT_INTERVAL.
    static constexpr float REPEAT_DELAY = 0.45f;
    static constexpr float REPEAT_INTERVAL = 0.05f;

    const std::string& GetText() const { return m_text; }
    // Cut to the character limit; tells the changed handlers when it changes.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    int GetCharacterLimit() const { return m_characterLimit; }
    // 0 for none.
    void SetCharacterLimit(int limit);
    void SetPlaceholder(std::string placeholder);
    Signal<const std::string&>& OnValueChanged() { return m_onValueChanged; }
    Signal<const std::string&>& OnEndEdit() { return m_onEndEdit; }

    bool IsEditing() const { return m_editing; }
    void StartEditing();
    void StopEditing();
    // In characters from the start.
    std::size_t GetCaret() const;

    // The texts it shows, set by the builder: the text, the placeholder, the caret.
    void SetGraphics(Text* text, Text* placeholder, Image* caret);

    bool OnSubmit() override;
    bool CapturesKeyboard() const override { return m_editing; }
    void OnPointerClick(const PointerEventData& eventData) override;
    void OnPointerDownElsewhere() override;
    void OnDeselect() override;

protected:
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    void Edit(const Input& input);
    bool Repeats(const Input& input, int key);
    void Insert(std::string_view typed);
    void Change(std::string text, std::size_t caretByte);
    void Finish(bool keep);
    void Show();

    std::string m_text;
    std::string m_textAtStart;
    // The caret as a byte offset, always at the start of a character.
    std::size_t m_caret = 0;
    int m_characterLimit = 0;
    bool m_editing = false;
    std::int64_t m_startFrame = -1;
    int m_repeatKey = 0;
    float m_repeatIn = 0.0f;
    float m_blink = 0.0f;
    Signal<const std::string&> m_onValueChanged;
    Signal<const std::string&> m_onEndEdit;
    Ref<Text> m_textGraphic;
    Ref<Text> m_placeholder;
    Ref<Image> m_caretGraphic;
};

} // namespace Oak
