#pragma once

#include "engine/Component.h"
#include "engine/LayoutWalk.h"
#include "engine/Vector2.h"

// Lays the children of its panel out as a grid of equal cells that fills the width of
// the panel's parent, sizes the panel to fit, and switches off the cells that are off the
// screen, so that a list of a thousand entries costs only the cells in sight. The layout
// is worked out again only when the number of children or the parent's width changes. Which cells are in sight
// follows from the rows' places, so a frame costs the same for ten cells or ten thousand.
class CustomGrid : public Oak::Component {
public:
    Oak::Vector2 CellSize{150.0f, 150.0f};
    // Margin inside the panel, horizontal and vertical.
    Oak::Vector2 Border{10.0f, 10.0f};
    // Least gap between columns; gap between rows.
    Oak::Vector2 MinSpacing{10.0f, 10.0f};

    void Refresh();
    int ChildCountAtLastLayout() const { return m_childCount; }
    int Columns() const { return m_columns; }

protected:
    void Awake() override { Refresh(); }
    void LateUpdate() override;

private:
    Oak::Rect ParentRect() const;
    void UpdateVisibility();
    // The centre of a row on the screen, vertically.
    float RowCentreOnScreen(const Oak::LayoutNode& panel, int row) const;
    bool IsRowShown(float centreY) const;
    void ShowCells(int first, int end, bool shown);

    int m_childCount = 0;
    int m_columns = 1;
    // The parent's width the layout was worked out for.
    float m_layoutWidth = -1.0f;
    // From one row's top to the next.
    float m_rowPitch = 0.0f;
    // The cells switched on, first and one past the last; -1 before the first pass after
    // a layout, which sets every cell.
    int m_firstShown = -1;
    int m_endShown = -1;
};
