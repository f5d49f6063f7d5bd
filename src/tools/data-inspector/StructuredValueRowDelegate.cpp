/*
 * Lays out, paints and handles the mouse for one row of the value tree. All geometry comes from
 * rowParts, which works it out afresh from the row's rectangle, the model's roles and the three
 * fonts; painting, clicks and tooltips all go through it, so they agree on where each part is as
 * long as they get the same rectangle. The delegate keeps nothing per row. A left click released
 * on the pencil leaves as editRequested, and the delegate changes no value itself.
 */
#include "tools/data-inspector/StructuredValueRowDelegate.h"

#include "ui-kit/MonospacedFont.h"

#include "tools/data-inspector/StructuredValueTreeModel.h"

#include "ui-kit/RowFocusMark.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace quorvel {

namespace {

// Line breaks and tabs are drawn as spaces; past 2,000 characters nothing more can show.
QString valueOnOneLine(const QString& text)
{
    // Cutting first bounds the work for a huge string. Each character is replaced by one space, so
    // "a\r\nb" gets two spaces and keeps its length.
    QString line = text.left(2000);
    for (QChar& c : line)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    return line;
}


// Where the parts of one row go.
struct RowParts {
    QRect key;
    QRect type;
    QRect value;
    // Stays a null rectangle when the row offers no edit, so isEmpty() is true and contains() is
    // false for every point.
    QRect pencil;
};

// Takes room from the right for the pencil, then shares the rest. For a row from x 0, 200 wide,
// with a pencil, a type name of 30, a value of 100 and a key of 120: the pencil starts at 188 and
// `right` becomes 182; valueRoom is min(100, 181 / 3) = 60 and keyRoom 181 - 6 - 30 - 4 - 60 = 81.
// The key is cut to 81, the type starts at 88, and the value gets 122 to 182.
RowParts rowParts(const QRect& rowRect, const QModelIndex& index, const QFont& keyFont, const QFont& typeFont,
                  const QFont& valueFont)
{
    RowParts parts;
    // The gap between rows is the bottom of each row's rectangle; sizeHint adds the same amount.
    const int height = rowRect.height() - StructuredValueRowDelegate::rowSpacing;
    // QRect::right() is the last pixel inside, so the edge that widths are subtracted from is one
    // further.
    int right = rowRect.right() + 1;
    if (index.data(StructuredValueTreeModel::offersEditRole).toBool()) {
        const int width = StructuredValueRowDelegate::pencilSize + 2;
        parts.pencil = QRect(right - width, rowRect.top(), width, height);
        right = parts.pencil.left() - StructuredValueRowDelegate::spacing;
    }
    const int start = rowRect.left() + 1;
    const int typeWidth =
        QFontMetrics(typeFont).horizontalAdvance(index.data(StructuredValueTreeModel::typeNameRole).toString());
    // Measured on the same one-line text that shownValueText draws. The 2 extra points also keep
    // the upper bound of the clamp below from falling under its lower bound of 0 for an empty
    // text.
    const int natural = QFontMetrics(valueFont).horizontalAdvance(
                            valueOnOneLine(index.data(StructuredValueTreeModel::valueTextRole).toString()))
        + 2;
    // At least 4 points between the type name and the value text, which keeps to the trailing edge. A
    // key wider than its room (a name in one word) is cut before the type and up to a third of the
    // row for the value, which it would otherwise push out of the row.
    constexpr int gap = 4;
    const int valueRoom = std::min(natural, std::max(0, right - start) / 3);
    // The type name is not shortened: in a very narrow row the key's room falls to 0 first.
    const int keyRoom = std::max(0, right - start - StructuredValueRowDelegate::spacing - typeWidth - gap - valueRoom);
    const int keyWidth =
        std::min(QFontMetrics(keyFont).horizontalAdvance(index.data(Qt::DisplayRole).toString()), keyRoom);
    int x = start;
    parts.key = QRect(x, rowRect.top(), keyWidth, height);
    x += keyWidth + StructuredValueRowDelegate::spacing;
    parts.type = QRect(x, rowRect.top(), typeWidth, height);
    x += typeWidth;
    const int left = x + gap;
    // A short key leaves the value more than the third reserved above, up to its natural width;
    // with no room left the width is 0 and paint skips the value.
    const int width = std::clamp(right - left, 0, natural);
    parts.value = QRect(right - width, rowRect.top(), width, height);
    return parts;
}

} // namespace

StructuredValueRowDelegate::StructuredValueRowDelegate(QObject* parent)
    : QAbstractItemDelegate(parent), m_keyFont(Theme::systemFont(11, FontWeight::medium)),
      m_typeFont(Theme::font(TextStyle::caption2)), m_valueFont(monospacedFont(11))
{ }

int StructuredValueRowDelegate::rowHeight() const
{
    // The tallest part decides, so a small font still leaves room for the pencil.
    return std::max({QFontMetrics(m_keyFont).height(), QFontMetrics(m_typeFont).height(),
                     QFontMetrics(m_valueFont).height(), pencilSize});
}

QSize StructuredValueRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The height does not depend on the index, so rows are equally high whatever they hold. The
    // width of 0 asks for no particular width.
    return {0, rowHeight() + rowSpacing};
}

// `rowRect` must be the rectangle the row is painted in, spacing included, or the result will not
// match what is on screen.
QRect StructuredValueRowDelegate::pencilRect(const QRect& rowRect, const QModelIndex& index) const
{
    return rowParts(rowRect, index, m_keyFont, m_typeFont, m_valueFont).pencil;
}

QRect StructuredValueRowDelegate::valueTextRect(const QRect& rowRect, const QModelIndex& index) const
{
    return rowParts(rowRect, index, m_keyFont, m_typeFont, m_valueFont).value;
}

QRect StructuredValueRowDelegate::keyTextRect(const QRect& rowRect, const QModelIndex& index) const
{
    return rowParts(rowRect, index, m_keyFont, m_typeFont, m_valueFont).key;
}

QString StructuredValueRowDelegate::shownKeyText(const QModelIndex& index, int width) const
{
    // Whole where its room is its own width: elidedText measures finer than horizontalAdvance.
    const QString key = index.data(Qt::DisplayRole).toString();
    // These must be the metrics of the font rowParts measured the key with, as the comparison
    // below is between two such widths.
    const QFontMetrics metrics(m_keyFont);
    return metrics.horizontalAdvance(key) <= width ? key : metrics.elidedText(key, Qt::ElideRight, std::max(0, width));
}

QString StructuredValueRowDelegate::shownValueText(const QModelIndex& index, int width) const
{
    // The width is held at 0 or more, so a caller may pass the result of a subtraction.
    return QFontMetrics(m_valueFont)
        .elidedText(valueOnOneLine(index.data(StructuredValueTreeModel::valueTextRole).toString()), Qt::ElideRight,
                    std::max(0, width));
}

void StructuredValueRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const RowParts parts = rowParts(option.rect, index, m_keyFont, m_typeFont, m_valueFont);
    const QPalette& palette = option.palette;
    // Clip, font and pen are changed below; the restore at the end undoes them for whatever is
    // painted next.
    painter->save();
    painter->setClipRect(option.rect);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->setFont(m_keyFont);
    painter->setPen(Theme::color(HierarchicalStyle::primary, palette));
    painter->drawText(parts.key, flags, shownKeyText(index, parts.key.width()));
    painter->setFont(m_typeFont);
    painter->setPen(Theme::color(HierarchicalStyle::tertiary, palette));
    painter->drawText(parts.type, flags, index.data(StructuredValueTreeModel::typeNameRole).toString());
    if (parts.value.width() > 0) {
        painter->setFont(m_valueFont);
        painter->setPen(Theme::color(HierarchicalStyle::secondary, palette));
        painter->drawText(parts.value, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          shownValueText(index, parts.value.width()));
    }
    if (!parts.pencil.isEmpty()) {
        // Rendered for the device's pixel ratio, so the symbol stays sharp on high-density
        // screens.
        const QPixmap pencil = SymbolTable::pixmap(QStringLiteral("pencil"), pencilSize,
                                                   Theme::color(HierarchicalStyle::secondary, palette),
                                                   painter->device()->devicePixelRatioF());
        const QRect square(0, 0, pencilSize, pencilSize);
        // The pencil's area is 2 points wider than the symbol and as high as the row's content, so
        // the symbol is centred in it while the whole area takes clicks.
        painter->drawPixmap(square.translated(parts.pencil.center() - square.center()), pencil);
    }
    // The keyboard's row; the tree passes the state only while it has the focus.
    if (option.state & QStyle::State_HasFocus)
        RowFocusMark::paint(*painter, QRectF(option.rect.adjusted(0, 0, 0, -rowSpacing)), 4, palette);
    painter->restore();
}

bool StructuredValueRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                             const QModelIndex& index)
{
    const bool isClick = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
        || event->type() == QEvent::MouseButtonDblClick;
    // Only past this check is the cast to QMouseEvent below valid.
    if (!isClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !pencilRect(option.rect, index).contains(mouse->position().toPoint()))
        return false;
    // Like a button: it acts when the press ends on it.
    if (event->type() == QEvent::MouseButtonRelease)
        emit editRequested(index);
    // Presses and double clicks on the pencil count as handled too, although only the release
    // emits the signal.
    return true;
}

bool StructuredValueRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                           const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    // Laid out again from the hovered row's rectangle, so a tip follows the parts as they are
    // drawn at the current width.
    const RowParts parts = rowParts(option.rect, index, m_keyFont, m_typeFont, m_valueFont);
    QString tip;
    QRect area;
    // The value's tip goes by length, not by whether the text was cut: 41 characters get one even
    // if they fit, 40 do not. The key's tip goes by whether the drawn text differs from the whole
    // key.
    const QString valueText = index.data(StructuredValueTreeModel::valueTextRole).toString();
    if (parts.pencil.contains(event->pos())) {
        tip = QStringLiteral("Edit Value");
        area = parts.pencil;
    } else if (parts.value.contains(event->pos()) && valueText.size() > longValueText) {
        tip = valueText.left(2000);
        area = parts.value;
    } else if (parts.key.contains(event->pos()) && shownKeyText(index, parts.key.width()) != index.data().toString()) {
        tip = index.data().toString().left(2000);
        area = parts.key;
    }
    // An empty tip also takes down one left from another part or row. `area` makes Qt hide the tip
    // once the mouse leaves that part.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view->viewport(), area);
    return true;
}

} // namespace quorvel

#include "moc_StructuredValueRowDelegate.cpp"
