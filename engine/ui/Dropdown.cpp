/*
 * Keeps a list of options with one current value, and builds a temporary list object each time it
 * is opened. Show creates that list as a separate root in the control's scene and selects the
 * current row; a row then calls back into Choose or Hide, and a press on the blocker calls Hide.
 * m_list is both the reference to the open list and the expanded flag, so it is cleared before the
 * list is taken down. m_value is -1 exactly when there are no options and otherwise a valid index,
 * which ShowCaption relies on.
 */
#include "engine/ui/Dropdown.h"

#include "engine/GameObject.h"
#include "engine/Image.h"
#include "engine/LayoutWalk.h"
#include "engine/Scene.h"
#include "engine/Text.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiArt.h"
#include "engine/ui/UiBuilder.h"

#include <algorithm>

namespace Oak {

namespace {

// One option of the open list: choosing it or cancelling reaches the drop-down.
class DropdownItem final : public Button {
public:
    DropdownItem(Dropdown& owner, int index) : m_owner(&owner), m_index(index) { OnClick().Add([this] { Pick(); }); }

    bool OnCancel() override
    {
        if (Dropdown* owner = m_owner.Get()) {
            owner->Hide();
        }
        // Reports the cancel as used, so EventSystem::Cancel does not go on to handlers further
        // up.
        return true;
    }

private:
    void Pick()
    {
        if (Dropdown* owner = m_owner.Get()) {
            owner->Choose(m_index);
        }
    }

    Ref<Dropdown> m_owner;
    int m_index;
};

// Covers the screen behind the open list: a press there closes it.
class DropdownBlocker final : public Component, public PointerHandler {
public:
    explicit DropdownBlocker(Dropdown& owner) : m_owner(&owner) {}

    void OnPointerDown(const PointerEventData&) override
    {
        // Acts on the press rather than the click, so the list closes before the pointer is
        // released.
        if (Dropdown* owner = m_owner.Get()) {
            owner->Hide();
        }
    }

private:
    Ref<Dropdown> m_owner;
};

} // namespace

void Dropdown::ClearOptions()
{
    m_options.clear();
    // Handlers are not told of this change, nor when AddOptions picks the first option.
    m_value = -1;
    ShowCaption();
}

void Dropdown::AddOptions(const std::vector<Option>& options)
{
    m_options.insert(m_options.end(), options.begin(), options.end());
    // Only a drop-down without a value takes the first option; adding more options later keeps the
    // current choice.
    if (m_value < 0 && !m_options.empty()) {
        m_value = 0;
    }
    ShowCaption();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts)
{
    std::vector<Option> options;
    for (const std::string& text : texts) {
        options.push_back({text, nullptr});
    }
    AddOptions(options);
}

void Dropdown::SetValue(int value)
{
    int before = m_value;
    SetValueWithoutNotify(value);
    // Compared after clamping: with three options and value 2, SetValue(9) ends at 2 again and no
    // handler runs.
    if (m_value != before) {
        m_onValueChanged.Invoke(m_value);
    }
}

void Dropdown::SetValueWithoutNotify(int value)
{
    // The empty case must be split off, since std::clamp with an upper bound of -1 below its lower
    // bound of 0 is undefined.
    m_value = m_options.empty() ? -1 : std::clamp(value, 0, static_cast<int>(m_options.size()) - 1);
    ShowCaption();
}

void Dropdown::SetCaption(Text* text, Image* image)
{
    m_captionText = text;
    m_captionImage = image;
    ShowCaption();
}

void Dropdown::ShowCaption()
{
    const Option* shown = m_value >= 0 ? &m_options[static_cast<std::size_t>(m_value)] : nullptr;
    if (Text* text = m_captionText.Get()) {
        text->SetText(shown ? shown->text : "");
    }
    if (Image* image = m_captionImage.Get()) {
        image->SetTexture(shown ? shown->image : nullptr);
        image->SetEnabled(shown && shown->image);
    }
}

bool Dropdown::OnSubmit()
{
    // Show makes its own check for interactability, so a submit on a disabled control opens
    // nothing but still counts as used.
    IsExpanded() ? Hide() : Show();
    return true;
}

void Dropdown::OnPointerClick(const PointerEventData&)
{
    if (IsInteractable()) {
        IsExpanded() ? Hide() : Show();
    }
}

void Dropdown::Show()
{
    if (IsExpanded() || m_options.empty() || !IsInteractable()) {
        return;
    }
    GameObject& list = BuildList();
    // Recorded before the selection moves, so IsExpanded is already true for code that runs from
    // OnSelect or OnDeselect.
    m_list = &list;
    // The current option takes the selection.
    std::vector<DropdownItem*> items;
    list.GetComponentsInChildren(items);
    if (m_value >= 0 && m_value < static_cast<int>(items.size())) {
        EventSystem::Current().SetSelected(items[static_cast<std::size_t>(m_value)]);
    }
}

void Dropdown::Hide()
{
    GameObject* list = m_list.Get();
    if (!list) {
        return;
    }
    // Cleared first, so a Hide called again while the list is being deactivated returns at once.
    m_list = nullptr;
    // Out of reach at once, gone at the end of the frame.
    list->SetActive(false);
    Component::Destroy(list);
    // A control that is itself disabled or hidden must not take the selection back.
    if (IsActiveAndEnabled()) {
        Select();
    }
}

void Dropdown::Choose(int index)
{
    // Closing first gives the selection back before value handlers run, so a handler that selects
    // something else has the last word.
    Hide();
    SetValue(index);
}

void Dropdown::OnDisable()
{
    Selectable::OnDisable();
    Hide();
}

void Dropdown::OnDestroy()
{
    Selectable::OnDestroy();
    // The list is a root object, not a child of this control, so it would outlive the control if
    // not destroyed here.
    if (GameObject* list = m_list.Get()) {
        m_list = nullptr;
        Component::Destroy(list);
    }
}

GameObject& Dropdown::BuildList()
{
    const Theme& theme = Theme::Current();
    // A root of this control's scene, drawn over every scene, at the canvas's scale.
    GameObject& root = GetGameObject().GetScene().CreateGameObject("DropdownList");
    root.AddComponent<Overlay>();
    auto& scaler = root.AddComponent<CanvasScaler>();
    // The scale factor is needed a few lines below, before any frame update has run the scaler.
    scaler.Apply();
    // Created before the list, so that it lies beneath it and gets only the presses the list does
    // not cover.
    GameObject& blocker = root.CreateChild("Blocker");
    blocker.GetRectTransform().Fill();
    blocker.AddComponent<Image>().SetColor(Color{0.0f, 0.0f, 0.0f, 0.0f});
    blocker.AddComponent<DropdownBlocker>(*this);

    // Under the control, as wide as it, in the overlay's units.
    Rect own = LayoutWalk::NodeOf(GetGameObject()).ScreenRect();
    // ScreenRect is in pixels: at 2560x1440 the factor is 2, so a control 500 pixels wide gets a
    // list 250 units wide.
    float toUnits = 1.0f / scaler.GetScaleFactor();
    float itemHeight = theme.controlHeight * 0.8f;
    int shown = std::min(static_cast<int>(m_options.size()), VISIBLE_OPTIONS);
    float height = itemHeight * static_cast<float>(shown) + theme.spacing * 0.5f;
    float width = own.width * toUnits;
    float top = own.y * toUnits - 4.0f;
    // Above the control when there is no room below it.
    if (top - height < 0.0f) {
        top = (own.y + own.height) * toUnits + 4.0f + height;
    }
    ScrollRect& view = UiBuilder::CreateScrollView(root, "List", {width, height});
    RectTransform& viewRect = view.GetRectTransform();
    // Anchored to the screen's lower left with the pivot at the list's upper left, so the position
    // below is simply that corner's coordinates.
    viewRect.anchorMin = viewRect.anchorMax = {0.0f, 0.0f};
    viewRect.pivot = {0.0f, 1.0f};
    viewRect.anchoredPosition = {own.x * toUnits, top};
    view.SetFollowSelection(true);
    Image* back = view.GetGameObject().GetComponent<Image>();
    if (back) {
        back->SetColor(theme.card);
    }

    GameObject& content = *view.GetContent();
    // Half a spacing is added over all rows; the first row starts a quarter down, leaving the
    // other quarter below the last.
    content.GetRectTransform().sizeDelta.y = itemHeight * static_cast<float>(m_options.size()) + theme.spacing * 0.5f;
    for (std::size_t i = 0; i < m_options.size(); ++i) {
        std::string name = "Item ";
        name += std::to_string(i);
        GameObject& row = content.CreateChild(name);
        RectTransform& rect = row.GetRectTransform();
        rect.anchorMin = {0.0f, 1.0f};
        rect.anchorMax = {1.0f, 1.0f};
        rect.pivot = {0.5f, 1.0f};
        // Room at the sides for the focus ring inside the list's clip.
        rect.sizeDelta = {-theme.spacing * 1.5f, itemHeight - 4.0f};
        rect.anchoredPosition = {0.0f, -theme.spacing * 0.25f - itemHeight * static_cast<float>(i)};
        Image& background = row.AddComponent<Image>();
        UiArt::Current().MakeRounded(background, theme.cornerRadius * 0.5f);
        auto& item = row.AddComponent<DropdownItem>(*this, static_cast<int>(i));
        item.SetTargetGraphic(&background);
        ColorBlock colors = ColorBlock::Themed();
        colors.normal = theme.card;
        item.SetColors(colors);

        float indent = theme.spacing;
        if (const auto& picture = m_options[i].image) {
            Image& icon = UiBuilder::CreateImage(row, "Picture", {itemHeight - 16.0f, itemHeight - 16.0f}, picture);
            RectTransform& iconRect = icon.GetRectTransform();
            iconRect.anchorMin = iconRect.anchorMax = iconRect.pivot = {0.0f, 0.5f};
            iconRect.anchoredPosition = {indent, 0.0f};
            indent += itemHeight;
        }
        Text& label = UiBuilder::CreateText(row, "Label", m_options[i].text, theme.bodySize, {});
        label.GetRectTransform().Fill();
        label.GetRectTransform().anchoredPosition = {indent * 0.5f, 0.0f};
        label.GetRectTransform().sizeDelta = {-indent - theme.spacing, 0.0f};
        if (static_cast<int>(i) == m_value) {
            label.Style().color = theme.accent;
        }
    }
    // The current option in view.
    if (m_options.size() > static_cast<std::size_t>(shown) && m_value >= 0) {
        float scrollable = itemHeight * static_cast<float>(m_options.size() - static_cast<std::size_t>(shown));
        float wanted = std::min(scrollable, itemHeight * static_cast<float>(m_value));
        view.SetVerticalNormalizedPosition(1.0f - wanted / scrollable);
    }
    return root;
}

} // namespace Oak
