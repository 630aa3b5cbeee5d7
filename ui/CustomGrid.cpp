#include "ui/CustomGrid.h"

#include "engine/GameObject.h"
#include "engine/LayoutWalk.h"
#include "engine/Screen.h"

#include <algorithm>
#include <cmath>

void CustomGrid::Refresh()
{
    Oak::GameObject& panel = GetGameObject();
    const int count = static_cast<int>(panel.ChildCount());
    m_childCount = count;
    if (count == 0) {
        return;
    }
    Oak::GameObject* parent = panel.GetParent();
    const Oak::Rect parentRect = parent ? Oak::LayoutWalk::NodeOf(*parent).rect : Oak::Screen::Bounds();
    const float width = parentRect.width;
    // Half the horizontal border comes off here, not twice it.
    const int columns = std::max(1, static_cast<int>(std::floor((width - 0.5f * Border.x) / (CellSize.x + MinSpacing.x))));
    const int lastRow = (count - 1) / columns;
    const int rows = lastRow + 1;
    const float height = CellSize.y * static_cast<float>(rows) + MinSpacing.y * static_cast<float>(lastRow) + 2.0f * Border.y;

    // The panel's height, keeping its anchors.
    Oak::RectTransform& rect = panel.GetRectTransform();
    rect.sizeDelta.y = height - parentRect.height * (rect.anchorMax.y - rect.anchorMin.y);

    const float gapX = columns >= 2 ? (width - 2.0f * Border.x - CellSize.x * static_cast<float>(columns)) / static_cast<float>(columns - 1) : 0.0f;
    const float gapY = rows > 1 ? (height - 2.0f * Border.y - CellSize.y * static_cast<float>(rows)) / static_cast<float>(lastRow) : 0.0f;
    for (int i = 0; i < count; ++i) {
        // Centres from the panel's top left; left to right, then top to bottom.
        Oak::RectTransform& cell = panel.GetChild(static_cast<std::size_t>(i)).GetRectTransform();
        cell.anchorMin = cell.anchorMax = {0.0f, 1.0f};
        cell.pivot = {0.5f, 0.5f};
        cell.sizeDelta = CellSize;
        cell.anchoredPosition = {Border.x + 0.5f * CellSize.x + (gapX + CellSize.x) * static_cast<float>(i % columns),
                                 -(Border.y + 0.5f * CellSize.y + (gapY + CellSize.y) * static_cast<float>(i / columns))};
    }
}

void CustomGrid::LateUpdate()
{
    if (static_cast<int>(GetGameObject().ChildCount()) != m_childCount) {
        Refresh();
    }
    UpdateVisibility();
}

void CustomGrid::UpdateVisibility()
{
    Oak::GameObject& panel = GetGameObject();
    const Oak::LayoutNode node = Oak::LayoutWalk::NodeOf(panel);
    const float screenHeight = static_cast<float>(Oak::Screen::Height());
    for (std::size_t i = 0; i < panel.ChildCount(); ++i) {
        Oak::GameObject& child = panel.GetChild(i);
        // The cell's centre on the screen, worked out from the panel's place.
        Oak::LayoutNode cell = Oak::LayoutWalk::ChildNode(node, child);
        float y = cell.transform.Apply(cell.rect.Center()).y;
        bool shown = y > -CellSize.y && y < screenHeight + CellSize.y;
        if (child.IsActiveSelf() != shown) {
            child.SetActive(shown);
        }
    }
}
