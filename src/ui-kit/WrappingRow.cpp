/*
 * Arranges layout items in lines, starting a new one when the next item does not fit. arrange()
 * does the work for both heightForWidth(), which only measures, and setGeometry(), which also
 * moves the items, so the height promised and the height used come from the same breaks. The
 * entries keep the order in which they were added, each with a mark for trailing items.
 */
#include "ui-kit/WrappingRow.h"

#include <QStyle>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

namespace quorvel {

WrappingRow::WrappingRow(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// A layout owns its items, so they are deleted here; a QWidgetItem does not own its widget, which
// stays with its parent.
WrappingRow::~WrappingRow()
{
    for (const Entry& entry : m_entries)
        delete entry.item;
}

void WrappingRow::addTrailingWidget(QWidget* widget)
{
    // The item is made here rather than through addWidget(), so the widget has to be given its
    // parent here too.
    addChildWidget(widget);
    m_entries.append({new QWidgetItem(widget), true});
    invalidate();
}

void WrappingRow::addItem(QLayoutItem* item)
{
    m_entries.append({item, false});
}

int WrappingRow::count() const
{
    return int(m_entries.size());
}

QLayoutItem* WrappingRow::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].item : nullptr;
}

// The item passes to the caller, who must delete it; the destructor no longer sees it.
QLayoutItem* WrappingRow::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    return m_entries.takeAt(index).item;
}

Qt::Orientations WrappingRow::expandingDirections() const
{
    return {};
}

int WrappingRow::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingRow::minimumSize() const
{
    // The widest control: everything else can go to a line of its own.
    QSize size;
    for (const Entry& entry : m_entries)
        if (!entry.item->isEmpty())
            size = size.expandedTo(entry.item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize WrappingRow::sizeHint() const
{
    // All on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const Entry& entry : m_entries) {
        if (entry.item->isEmpty())
            continue;
        const QSize hint = entry.item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // Spacing stands only between items that show: three of them have two gaps, and none gives 0
    // rather than a negative width.
    width += std::max(0, shown - 1) * m_spacing;
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void WrappingRow::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrappingRow::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        bool trailing;
        QSize size;
    };
    QList<QList<Placed>> lines(1);
    int used = 0;
    for (const Entry& entry : m_entries) {
        if (entry.item->isEmpty())
            continue;
        // The hint gives way to the line's width but not below the item's minimum. In an area 120
        // wide, a hint of 200 becomes 120, or 150 when the minimum is 150.
        const QSize size = entry.item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX))
                               .expandedTo(entry.item->minimumSize());
        const int needed = (lines.last().isEmpty() ? 0 : used + m_spacing) + size.width();
        // In an area 100 wide with a spacing of 6, items of 40, 40 and 30 need 40, 86 and 122, so
        // the third starts a new line. The first item of a line stays there even when it is too
        // wide, or it would leave an empty line behind.
        if (!lines.last().isEmpty() && needed > area.width()) {
            lines.append(QList<Placed>{});
            used = 0;
        }
        used = (lines.last().isEmpty() ? 0 : used + m_spacing) + size.width();
        lines.last().append(Placed{entry.item, entry.trailing, size});
    }
    int top = area.top();
    for (const QList<Placed>& line : lines) {
        if (line.isEmpty())
            continue;
        int height = 0;
        for (const Placed& placed : line)
            height = std::max(height, placed.size.height());
        if (apply) {
            const Qt::LayoutDirection direction =
                parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
            const auto place = [&](const Placed& placed, int left) {
                // Places are worked out left to right; visualRect() mirrors them within the rect
                // for a right-to-left parent.
                placed.item->setGeometry(QStyle::visualRect(
                    direction, rect,
                    QRect(left, top + (height - placed.size.height()) / 2, placed.size.width(), placed.size.height())));
            };
            // The trailing items at the line's end go to its far end; the others from the near end.
            qsizetype trailingFrom = line.size();
            // A trailing item with an ordinary one after it on the same line is placed among the
            // ordinary ones.
            while (trailingFrom > 0 && line[trailingFrom - 1].trailing)
                --trailingFrom;
            int left = area.left();
            for (qsizetype i = 0; i < trailingFrom; ++i) {
                place(line[i], left);
                left += line[i].size.width() + m_spacing;
            }
            // QRect::right() is the last pixel inside, so the edge is one further. Going backwards
            // from it keeps the trailing items in the order they were added.
            int right = area.right() + 1;
            for (qsizetype i = line.size() - 1; i >= trailingFrom; --i) {
                right -= line[i].size.width();
                place(line[i], right);
                right -= m_spacing;
            }
        }
        top += height + m_spacing;
    }
    const QMargins margins = contentsMargins();
    return std::max(0, top - m_spacing - area.top()) + margins.top() + margins.bottom();
}

} // namespace quorvel
