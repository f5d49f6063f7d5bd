#pragma once

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace quorvel {

// A tool panel's page: one column of sections that scrolls vertically, its bar shown only when the
// column is taller than the panel, in the column's right margin, so that the width never jumps;
// no Tab stop itself. The caller fills the column and hands `content` to the area.
struct ToolPanelColumn {
    // How the column stands in its panel: each part at its own height, scrolling where the panel is
    // shorter than that; or, with parts that give way (a list that scrolls itself), as short as
    // its least height before it scrolls.
    enum class Fit { preferredHeight, leastHeight };

    QWidget* content;
    QVBoxLayout* column;

    static ToolPanelColumn make(QScrollArea& area, Fit fit = Fit::preferredHeight);
};

} // namespace quorvel
