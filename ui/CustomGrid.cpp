/*
 * Places a panel's children as a grid of equal cells and keeps only the rows near the screen
 * switched on. Refresh works out columns, gaps and height and stores the column count and row
 * pitch. LateUpdate runs it again when the child count or parent width changes, and then
 * UpdateVisibility turns those stored values into a range of cells. That order matters, since the
 * visible range is only valid for the current layout.
 */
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
    // Forgets the range shown, so the next visibility pass sets every cell instead of only the
    // differences.
    m_firstShown = m_endShown = -1;
    if (count == 0) {
        return;
    }
    const Oak::Rect parentRect = ParentRect();
    const float width = parentRect.width;
    m_layoutWidth = width;
    // Half the horizontal border comes off here, not twice it.
    const int columns = std::max(1, static_cast<int>(std::floor((width - 0.5f * Border.x) / (CellSize.x + MinSpacing.x))));
    // With the default sizes, a parent width of 1000 gives floor(995 / 160) = 6 columns; 14
    // children then take 3 rows and a height of 450 + 20 + 20 = 490.
    const int lastRow = (count - 1) / columns;
    const int rows = lastRow + 1;
    const float height = CellSize.y * static_cast<float>(rows) + MinSpacing.y * static_cast<float>(lastRow) + 2.0f * Border.y;

    // The panel's height, keeping its anchors.
    Oak::RectTransform& rect = panel.GetRectTransform();
    // Stretched anchors already contribute their share of the parent's height, so only the
    // remainder goes into sizeDelta.
    rect.sizeDelta.y = height - parentRect.height * (rect.anchorMax.y - rect.anchorMin.y);

    // Spare width is shared between the columns: at width 1000 with 6 columns, (1000 - 20 - 900) /
    // 5 = 16. A single column has no gap, which also avoids dividing by zero.
    const float gapX = columns >= 2 ? (width - 2.0f * Border.x - CellSize.x * static_cast<float>(columns)) / static_cast<float>(columns - 1) : 0.0f;
    const float gapY = rows > 1 ? (height - 2.0f * Border.y - CellSize.y * static_cast<float>(rows)) / static_cast<float>(lastRow) : 0.0f;
    m_columns = columns;
    m_rowPitch = CellSize.y + gapY;
    m_firstShown = m_endShown = -1;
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
    // A screen of another shape gives the panel another width, and so other columns.
    if (static_cast<int>(GetGameObject().ChildCount()) != m_childCount || (m_childCount > 0 && ParentRect().width != m_layoutWidth)) {
        Refresh();
    }
    UpdateVisibility();
}

Oak::Rect CustomGrid::ParentRect() const
{
    Oak::GameObject* parent = GetGameObject().GetParent();
    return parent ? Oak::LayoutWalk::NodeOf(*parent).rect : Oak::Screen::Bounds();
}

float CustomGrid::RowCentreOnScreen(const Oak::LayoutNode& panel, int row) const
{
    // The first column's centre: the panel is not expected to turn.
    Oak::Vector2 centre{panel.rect.x + Border.x + 0.5f * CellSize.x,
                        panel.rect.y + panel.rect.height - (Border.y + 0.5f * CellSize.y + m_rowPitch * static_cast<float>(row))};
    return panel.transform.Apply(centre).y;
}

bool CustomGrid::IsRowShown(float centreY) const
{
    // One cell height of margin at both edges keeps a row switched on until it is well past the
    // edge.
    return centreY > -CellSize.y && centreY < static_cast<float>(Oak::Screen::Height()) + CellSize.y;
}

void CustomGrid::ShowCells(int first, int end, bool shown)
{
    Oak::GameObject& panel = GetGameObject();
    for (int i = std::max(first, 0); i < std::min(end, static_cast<int>(panel.ChildCount())); ++i) {
        Oak::GameObject& child = panel.GetChild(static_cast<std::size_t>(i));
        if (child.IsActiveSelf() != shown) {
            child.SetActive(shown);
        }
    }
}

void CustomGrid::UpdateVisibility()
{
    const int count = static_cast<int>(GetGameObject().ChildCount());
    if (count == 0) {
        return;
    }
    const Oak::LayoutNode node = Oak::LayoutWalk::NodeOf(GetGameObject());
    const int rows = (count - 1) / m_columns + 1;
    // Rows go down the screen evenly, so the first one in sight is worked out, not sought.
    const float top = RowCentreOnScreen(node, 0);
    const float step = top - RowCentreOnScreen(node, 1);
    int firstRow = 0;
    if (step > 0.0f) {
        // Example for cells 150 high, a screen of 1080, a top centre at 2000 and a step of 160:
        // (2000 - 1230) / 160 = 4.8, so the search starts at row 4 and moves on to row 5, whose
        // centre is at 1200.
        float rowsAbove = (top - (static_cast<float>(Oak::Screen::Height()) + CellSize.y)) / step;
        firstRow = std::clamp(static_cast<int>(std::floor(rowsAbove)), 0, rows);
    }
    // The estimate may be a row out either way in floating point.
    while (firstRow > 0 && IsRowShown(RowCentreOnScreen(node, firstRow - 1))) {
        --firstRow;
    }
    while (firstRow < rows && !IsRowShown(RowCentreOnScreen(node, firstRow))) {
        ++firstRow;
    }
    int endRow = firstRow;
    while (endRow < rows && IsRowShown(RowCentreOnScreen(node, endRow))) {
        ++endRow;
    }
    // With no row in sight both bounds are 0, an empty range that switches off whatever was on.
    const int first = endRow > firstRow ? firstRow * m_columns : 0;
    const int end = endRow > firstRow ? std::min(count, endRow * m_columns) : 0;
    if (m_firstShown < 0) {
        ShowCells(0, first, false);
        ShowCells(end, count, false);
    } else {
        // Only cells that left the range are switched off: going from 12-30 to 18-36, end
        // excluded, this clears 12 to 17 and the second call has nothing to do.
        ShowCells(m_firstShown, std::min(m_endShown, first), false);
        ShowCells(std::max(m_firstShown, end), m_endShown, false);
    }
    ShowCells(first, end, true);
    m_firstShown = first;
    m_endShown = end;
}
