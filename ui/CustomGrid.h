#pragma once

#include "engine/Component.h"
#include "engine/Vector2.h"

// Lays the children of its panel out as a grid of equal cells that fills the width of
// the panel's parent, sizes the panel to fit, and switches off the cells that are off the
// screen, so that a list of a thousand entries costs only the cells in sight. The layout
// is worked out again only when the number of children changes.
class CustomGrid : public Oak::Component {
public:
    Oak::Vector2 CellSize{150.0f, 150.0f};
    // Margin inside the panel, horizontal and vertical.
    Oak::Vector2 Border{10.0f, 10.0f};
    // Least gap between columns; gap between rows.
    Oak::Vector2 MinSpacing{10.0f, 10.0f};

    void Refresh();
    int ChildCountAtLastLayout() const { return m_childCount; }

protected:
    void Awake() override { Refresh(); }
    void LateUpdate() override;

private:
    void UpdateVisibility();

    int m_childCount = 0;
};
