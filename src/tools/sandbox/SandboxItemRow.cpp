/*
 * Measures and paints one row of a sandbox listing: the kind's icon, the name with an optional
 * link marker, a line with size and date, and an optional chevron. paint takes the icon's room
 * from the left and the chevron's from the right, and elides the texts to what remains. sizeHint
 * adds up the same fonts, gaps and padding, so a change to either method has to be matched in the
 * other.
 */
#include "tools/sandbox/SandboxItemRow.h"
#include "platform/ShownName.h"

#include "ui-kit/SandboxMetadataView.h"

#include "platform/ByteCountText.h"

#include "ui-kit/FocusRing.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

namespace quorvel {

namespace {

// Used for both measuring and painting. In a row starting at x = 0 the icon column begins at 6 and
// the texts at 6 + 16 + 8 = 30.
constexpr int verticalPadding = 4;
constexpr int horizontalPadding = 6;
constexpr int iconWidth = 16;
constexpr int spacing = 8;
constexpr int lineGap = 1;
constexpr int markerGap = 4;

QFont nameFont()
{
    return Theme::systemFont(12);
}

// Takes the Active group whatever the window's state, so the colour does not change when the
// window loses focus.
QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Active, QPalette::Link);
}

} // namespace

QString SandboxItemRow::symbolName() const
{
    return SandboxMetadataView::symbolName(item.kind);
}

// Converted to local time first, so a date kept in UTC shows in the user's own time zone.
QString SandboxItemRow::formattedDate(const QDateTime& date)
{
    // One locale for every row, read once.
    static const QLocale locale = QLocale::system();
    return locale.toString(date.toLocalTime(), QLocale::ShortFormat);
}

// Either part may be missing, and the separator appears only between two. The test is for
// presence, so a size of 0 is still shown. With neither, the text is empty and paint centres the
// name alone.
QString SandboxItemRow::detailText() const
{
    QStringList parts;
    if (item.size)
        parts << formattedByteCount(*item.size);
    if (item.modificationDate)
        parts << formattedDate(*item.modificationDate);
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Gives nothing for a link, or for an item without a resolved place on disk.
std::optional<QUrl> SandboxItemRow::dragURL() const
{
    if (!resolvedURL || item.isSymbolicLink)
        return std::nullopt;
    return QUrl::fromLocalFile(*resolvedURL);
}

QColor SandboxItemRow::background(const QPalette& palette) const
{
    return isSelected ? Theme::withOpacity(accent(palette), 0.18) : QColor(Qt::transparent);
}

QSize SandboxItemRow::sizeHint(int width)
{
    // Every row as tall as one with a detail line (a link's name is centred in it): a listing of
    // 200,000 entries then takes one row's size instead of asking each row.
    const int height = QFontMetrics(nameFont()).height() + lineGap + QFontMetrics(Theme::font(TextStyle::caption2)).height();
    // With a name line of 15 and a detail line of 13 this is 15 + 1 + 13 + 2 * 4 = 37.
    return {width, height + 2 * verticalPadding};
}

void SandboxItemRow::paint(QPainter& painter, const QRect& rect, const QPalette& palette) const
{
    // Paired with the restore at the end, so that the fonts and pens set here do not leak to the
    // painter's next user; a return in between would break that.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted first and over the whole rect, so it lies beneath the icon and texts and reaches
    // into the padding.
    if (isSelected)
        RowSelectionMark::paint(painter, QRectF(rect), 5, palette, background(palette));
    const QRect content = rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QColor primary = palette.color(QPalette::Active, QPalette::WindowText);
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette);

    // The kind's icon, centred in its column.
    painter.setFont(SymbolTable::font(14));
    painter.setPen(usesAccentColour() ? accent(palette) : secondary);
    painter.drawText(QRect(content.left(), content.top(), iconWidth, content.height()), Qt::AlignCenter,
                     SymbolTable::text(symbolName()));

    int right = content.right();
    if (showsChevron()) {
        const QFont chevronFont = SymbolTable::font(11);
        const int chevronWidth = QFontMetrics(chevronFont).horizontalAdvance(SymbolTable::text("chevron.right"));
        painter.setFont(chevronFont);
        painter.setPen(Theme::color(HierarchicalStyle::tertiary, palette));
        // QRect's right edge is inclusive, hence the + 1: with right at 293 and a width of 8 the
        // chevron covers 286 to 293. The texts then end at 293 - 8 - 8 = 277.
        painter.drawText(QRect(right - chevronWidth + 1, content.top(), chevronWidth, content.height()),
                         Qt::AlignVCenter | Qt::AlignRight, SymbolTable::text("chevron.right"));
        right -= chevronWidth + spacing;
    }

    // The name line and, below it, the detail line; the pair is centred vertically.
    const int textLeft = content.left() + iconWidth + spacing;
    const QFontMetrics nameMetrics(nameFont());
    const QString detail = detailText();
    const QFont detailFont = Theme::font(TextStyle::caption2);
    const QFontMetrics detailMetrics(detailFont);
    const int textHeight = nameMetrics.height() + (detail.isEmpty() ? 0 : lineGap + detailMetrics.height());
    // Without a detail line just the name counts: in a content height of 29, a name line of 15
    // starts 7 below the top.
    int top = content.top() + (content.height() - textHeight) / 2;

    const QFont markerFont = SymbolTable::font(11);
    // Includes the gap and is taken off the name's room before eliding, so a long name cannot push
    // the marker out of the row.
    const int markerWidth = showsLinkMarker()
        ? markerGap + QFontMetrics(markerFont).horizontalAdvance(SymbolTable::text("arrow.turn.up.right"))
        : 0;
    // Kept from going negative in a very narrow row.
    const int nameRoom = std::max(0, right - textLeft - markerWidth);
    const QString name = nameMetrics.elidedText(shownName(item.name), Qt::ElideRight, nameRoom);
    painter.setFont(nameFont());
    painter.setPen(primary);
    painter.drawText(QRect(textLeft, top, nameRoom, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (showsLinkMarker()) {
        painter.setFont(markerFont);
        painter.setPen(secondary);
        // Placed after the text as drawn, so the marker follows a short name directly instead of
        // standing at the far end.
        painter.drawText(QRect(textLeft + nameMetrics.horizontalAdvance(name) + markerGap, top, markerWidth - markerGap,
                               nameMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, SymbolTable::text("arrow.turn.up.right"));
    }
    if (!detail.isEmpty()) {
        top += nameMetrics.height() + lineGap;
        painter.setFont(detailFont);
        painter.setPen(secondary);
        // Uses the full width up to the chevron, since the marker takes room on the name line
        // only.
        painter.drawText(QRect(textLeft, top, std::max(0, right - textLeft), detailMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         detailMetrics.elidedText(detail, Qt::ElideRight, std::max(0, right - textLeft)));
    }
    painter.restore();
}

} // namespace quorvel
