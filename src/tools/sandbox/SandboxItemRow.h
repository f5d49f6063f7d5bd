#pragma once

#include "simulator/SandboxItem.h"

#include <QColor>
#include <QDateTime>
#include <QPalette>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

class QPainter;

namespace quorvel {

// One listed entry as the browser draws it: the kind's icon, the name with a mark for links, a
// line of size and date, and a chevron on folders. A plain value rebuilt whenever it is drawn;
// the listing makes one per visible row.
struct SandboxItemRow {
    SandboxItem item{};
    bool isSelected = false;
    // Where the entry lies inside the browsed container (a link itself); absent without one.
    std::optional<QString> resolvedURL{};

    QString symbolName() const;
    // Folders in the accent colour, everything else in the secondary one.
    bool usesAccentColour() const { return item.kind == SandboxItemKind::directory; }
    bool showsLinkMarker() const { return item.isSymbolicLink; }
    bool showsChevron() const { return item.kind == SandboxItemKind::directory; }
    // Size and date joined by " · ", empty when the entry carries neither.
    QString detailText() const;
    // What a drag out offers: the entry's file URL, only for an entry that resolved and is no link.
    std::optional<QUrl> dragURL() const;
    bool isDraggable() const { return dragURL().has_value(); }
    // The accent colour at 0.18 opacity while selected; nothing otherwise.
    QColor background(const QPalette& palette) const;

    // The same for every row: the name line and the detail line, in the current fonts.
    static QSize sizeHint(int width);
    void paint(QPainter& painter, const QRect& rect, const QPalette& palette) const;

    // The listing's date: short date and short time in the user's locale.
    static QString formattedDate(const QDateTime& date);
};

} // namespace quorvel
