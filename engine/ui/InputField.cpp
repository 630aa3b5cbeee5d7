/*
 * Edits a single line of UTF-8 text in place, holding the caret as a byte offset while the limit
 * and GetCaret count characters. Submit and click lead to StartEditing; during an edit, Update
 * hands the frame's keys to Edit, which alters the text through Insert and Change, and LateUpdate
 * redraws through Show. Return, Escape, a press elsewhere, deselection and disabling end in
 * Finish. m_editing gates this path, so Update and Finish do nothing outside an edit.
 */
#include "engine/ui/InputField.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/KeyCode.h"
#include "engine/LayoutWalk.h"
#include "engine/Text.h"
#include "engine/Time.h"
#include "engine/Utf8.h"

#include <algorithm>
#include <cmath>

namespace Oak {

namespace {

// Control characters (line breaks, tabs) have no place in a one-line field.
std::string Printable(std::string_view text)
{
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t start = at;
        char32_t point = Utf8::Next(text, at);
        if (point >= 0x20 && point != 0x7F) {
            kept.append(text.substr(start, at - start));
        }
    }
    return kept;
}

constexpr float BLINK_PERIOD = 1.06f;

} // namespace

void InputField::SetText(std::string text)
{
    // Compared after the cut to the limit: with a limit of 3 and "abc" in the field, setting
    // "abcd" leaves "abc" and calls no handler.
    std::string before = m_text;
    SetTextWithoutNotify(std::move(text));
    if (m_text != before) {
        m_onValueChanged.Invoke(m_text);
    }
}

void InputField::SetTextWithoutNotify(std::string text)
{
    m_text = std::move(text);
    if (m_characterLimit > 0) {
        m_text = std::string(Utf8::Prefix(m_text, static_cast<std::size_t>(m_characterLimit)));
    }
    m_caret = m_text.size();
    Show();
}

void InputField::SetCharacterLimit(int limit)
{
    // Zero or less means no limit. A cut made here does not tell the changed handlers, and the
    // caret goes to the end even when nothing is cut.
    m_characterLimit = std::max(0, limit);
    SetTextWithoutNotify(m_text);
}

void InputField::SetPlaceholder(std::string placeholder)
{
    if (Text* text = m_placeholder.Get()) {
        text->SetText(std::move(placeholder));
    }
}

void InputField::SetGraphics(Text* text, Text* placeholder, Image* caret)
{
    m_textGraphic = text;
    m_placeholder = placeholder;
    m_caretGraphic = caret;
    Show();
}

std::size_t InputField::GetCaret() const
{
    return Utf8::Count(std::string_view(m_text).substr(0, m_caret));
}

void InputField::StartEditing()
{
    if (m_editing || !IsInteractable()) {
        return;
    }
    m_editing = true;
    m_textAtStart = m_text;
    m_caret = m_text.size();
    m_blink = 0.0f;
    m_repeatKey = 0;
    m_startFrame = Time::FrameCount();
    // Should selecting this field end another one's edit, that field's StopTextInput runs before
    // the StartTextInput below and cannot undo it.
    Select();
    Engine::Current().GetBackend().StartTextInput(LayoutWalk::NodeOf(GetGameObject()).ScreenRect());
    Show();
}

void InputField::StopEditing()
{
    Finish(true);
}

void InputField::Finish(bool keep)
{
    if (!m_editing) {
        return;
    }
    // Cleared before any call out, so a handler or a deselection that leads back here finds the
    // edit over and does not end it twice.
    m_editing = false;
    if (Engine::Exists()) {
        Engine::Current().GetBackend().StopTextInput();
    }
    if (!keep) {
        SetText(m_textAtStart);
    }
    Show();
    m_onEndEdit.Invoke(m_text);
}

bool InputField::OnSubmit()
{
    StartEditing();
    return true;
}

void InputField::OnPointerClick(const PointerEventData&)
{
    StartEditing();
}

void InputField::OnPointerDownElsewhere()
{
    StopEditing();
}

void InputField::OnDeselect()
{
    StopEditing();
}

void InputField::OnDisable()
{
    Selectable::OnDisable();
    StopEditing();
}

void InputField::Update()
{
    if (m_editing) {
        Edit(Input::Current());
    }
}

void InputField::Edit(const Input& input)
{
    m_blink += Time::DeltaTime();
    // The key that started editing (Return, or the pad's button) does not also end it.
    if (Time::FrameCount() == m_startFrame) {
        return;
    }
    if (input.GetKeyDown(KeyCode::Return) || input.GetKeyDown(KeyCode::KeypadEnter)) {
        Finish(true);
        return;
    }
    if (input.GetKeyDown(KeyCode::Escape)) {
        Finish(false);
        return;
    }
    bool control = input.GetKey(KeyCode::LeftControl) || input.GetKey(KeyCode::RightControl);
    // A paste takes the place of typed text in this frame, so a "v" in the input string is not
    // inserted as well. Without a line break find_first_of gives npos, and substr keeps the whole
    // clipboard.
    if (control && input.GetKeyDown(static_cast<int>('v'))) {
        std::string pasted = Engine::Current().GetBackend().GetClipboardText();
        Insert(std::string_view(pasted).substr(0, pasted.find_first_of("\r\n")));
    } else if (!input.InputString().empty()) {
        Insert(input.InputString());
    }
    // Repeats is asked first so that its timer runs on even with nothing left to remove. For "aé"
    // (3 bytes) with the caret at 3, Previous gives 1 and both bytes of the last character go.
    if (Repeats(input, static_cast<int>(KeyCode::Backspace)) && m_caret > 0) {
        std::size_t from = Utf8::Previous(m_text, m_caret);
        Change(m_text.substr(0, from) + m_text.substr(m_caret), from);
    }
    if (Repeats(input, static_cast<int>(KeyCode::Delete)) && m_caret < m_text.size()) {
        std::size_t to = m_caret;
        Utf8::Next(m_text, to);
        Change(m_text.substr(0, m_caret) + m_text.substr(to), m_caret);
    }
    if (Repeats(input, static_cast<int>(KeyCode::LeftArrow))) {
        m_caret = Utf8::Previous(m_text, m_caret);
        m_blink = 0.0f;
    }
    if (Repeats(input, static_cast<int>(KeyCode::RightArrow)) && m_caret < m_text.size()) {
        Utf8::Next(m_text, m_caret);
        m_blink = 0.0f;
    }
    if (input.GetKeyDown(KeyCode::Home)) {
        m_caret = 0;
    }
    if (input.GetKeyDown(KeyCode::End)) {
        m_caret = m_text.size();
    }
}

// True in the frame a key goes down and then at each repeat, at most once per frame. One timer
// serves all keys: a newly pressed key takes it over, and an older one still held stops repeating.
bool InputField::Repeats(const Input& input, int key)
{
    if (input.GetKeyDown(key)) {
        m_repeatKey = key;
        m_repeatIn = REPEAT_DELAY;
        return true;
    }
    if (key != m_repeatKey || !input.GetKey(key)) {
        return false;
    }
    m_repeatIn -= Time::DeltaTime();
    if (m_repeatIn > 0.0f) {
        return false;
    }
    m_repeatIn += REPEAT_INTERVAL;
    return true;
}

void InputField::Insert(std::string_view typed)
{
    std::string kept = Printable(typed);
    if (m_characterLimit > 0) {
        // The min keeps the unsigned subtraction from wrapping when the text is already at the
        // limit or over it. With a limit of 8 and 6 characters, room is 2 and "abc" goes in as
        // "ab".
        std::size_t room = static_cast<std::size_t>(m_characterLimit) - std::min(Utf8::Count(m_text), static_cast<std::size_t>(m_characterLimit));
        kept = std::string(Utf8::Prefix(kept, room));
    }
    if (kept.empty()) {
        return;
    }
    Change(m_text.substr(0, m_caret) + kept + m_text.substr(m_caret), m_caret + kept.size());
}

void InputField::Change(std::string text, std::size_t caretByte)
{
    m_text = std::move(text);
    m_caret = std::min(caretByte, m_text.size());
    m_blink = 0.0f;
    Show();
    m_onValueChanged.Invoke(m_text);
}

void InputField::LateUpdate()
{
    Selectable::LateUpdate();
    if (m_editing) {
        // Blinking, composition and arrow moves do not pass through Change, so the field is
        // redrawn in every frame of an edit.
        Show();
    }
}

void InputField::Show()
{
    std::string composing = m_editing && Engine::Exists() ? Input::Current().CompositionString() : std::string();
    std::string shown = m_text;
    std::size_t caret = m_caret;
    // The composition goes only into the drawn copy; m_text and the character limit do not see it.
    if (m_editing && !composing.empty()) {
        shown.insert(m_caret, composing);
        caret += composing.size();
    }
    if (Text* text = m_textGraphic.Get()) {
        text->SetText(shown);
    }
    if (Text* placeholder = m_placeholder.Get()) {
        placeholder->SetEnabled(shown.empty());
    }
    Image* caretImage = m_caretGraphic.Get();
    Text* text = m_textGraphic.Get();
    if (!caretImage) {
        return;
    }
    bool visible = m_editing && std::fmod(m_blink, BLINK_PERIOD) < BLINK_PERIOD * 0.5f;
    caretImage->SetEnabled(visible);
    if (!visible || !text || !Engine::Exists()) {
        return;
    }
    // At the end of the text before the caret, as drawn.
    Renderer& renderer = Engine::Current().GetBackend().GetRenderer();
    float scale = LayoutWalk::NodeOf(text->GetGameObject()).transform.Scale();
    scale = scale > 0.0f ? scale : 1.0f;
    // Measured at the pixel size, then divided back to layout units: size 20 at scale 1.5 is
    // measured at 30, and a width of 90 becomes 60.
    int size = std::max(1, static_cast<int>(std::lround(static_cast<float>(text->Style().size) * scale)));
    float before = renderer.MeasureText(std::string_view(shown).substr(0, caret), size, text->Style().bold) / scale;
    // The caret is placed from the field's left edge, where the text starts too.
    float left = LayoutWalk::NodeOf(text->GetGameObject()).rect.x - LayoutWalk::NodeOf(GetGameObject()).rect.x;
    caretImage->GetRectTransform().anchoredPosition.x = left + before;
}

} // namespace Oak
