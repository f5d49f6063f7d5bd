#pragma once

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace quorvel {

// A tool panel's page: one column of sections that scrolls vertically, its bar shown only when the
// column is taller than the panel, in the column's right margin, so that the width never jumps;
// no Tab stop itself. The caller fills the column and hands `content` to the area.
struct ToolPanelColumn {
    QWidget* content;
    QVBoxLayout* column;

    static ToolPanelColumn make(QScrollArea& area);
};

} // namespace quorvel
