/*
 * Measures and draws the capsule that names a value's kind, both as a widget and through static
 * functions that take the font, palette and pixel ratio as arguments, so that a list can paint
 * badges without making widgets. The word from text and the lock decided by isReadOnly feed both
 * size and paint, which must add up the same insets in the same way, or the word no longer fits
 * its capsule. The widget itself holds only the kind and hands it to those functions from sizeHint
 * and paintEvent.
 */
#include "tools/user-defaults/UserDefaultsKindBadge.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvel {
namespace {

// In logical pixels and fixed, whatever the font; size and paint must both use these three.
constexpr int lockSize = 7;
constexpr int sideInset = 5;
constexpr int gap = 2;

} // namespace

UserDefaultsKindBadge::UserDefaultsKindBadge(StructuredValue::Kind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind)
{
    setFont(Theme::font(TextStyle::caption2));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    describe();
}

void UserDefaultsKindBadge::setKind(StructuredValue::Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    describe();
    // The word and the lock set the width and the size policy is Fixed, so the layout has to ask
    // for the new hint; a repaint alone would draw "Dictionary" in the room of "Int".
    updateGeometry();
    update();
}

void UserDefaultsKindBadge::describe()
{
    setAccessibleName(accessibleNameFor(m_kind));
    setToolTip(toolTipFor(m_kind));
}

QString UserDefaultsKindBadge::accessibleNameFor(StructuredValue::Kind kind)
{
    return text(kind) + (isReadOnly(kind) ? QStringLiteral(", read-only") : QString());
}

QString UserDefaultsKindBadge::toolTipFor(StructuredValue::Kind kind)
{
    return isReadOnly(kind) ? QStringLiteral("Read-only in Quorvel \u2014 click the row to see its contents")
                            : QStringLiteral("Editable");
}

QString UserDefaultsKindBadge::text(StructuredValue::Kind kind)
{
    switch (kind) {
    case StructuredValue::Kind::string:
        return QStringLiteral("String");
    case StructuredValue::Kind::integer:
        return QStringLiteral("Int");
    case StructuredValue::Kind::real:
        return QStringLiteral("Double");
    case StructuredValue::Kind::boolean:
        return QStringLiteral("Bool");
    case StructuredValue::Kind::date:
        return QStringLiteral("Date");
    case StructuredValue::Kind::data:
        return QStringLiteral("Data");
    case StructuredValue::Kind::array:
        return QStringLiteral("Array");
    case StructuredValue::Kind::dictionary:
        return QStringLiteral("Dictionary");
    case StructuredValue::Kind::null:
        return QStringLiteral("Null");
    }
    // Reached only by a value that is none of the enumerators. Without a default label, a compiler
    // that checks enum switches can report a kind that has no word.
    return {};
}

bool UserDefaultsKindBadge::isReadOnly(StructuredValue::Kind kind)
{
    switch (kind) {
    case StructuredValue::Kind::data:
    case StructuredValue::Kind::array:
    case StructuredValue::Kind::dictionary:
    case StructuredValue::Kind::null:
        return true;
    // A kind added to the enumeration counts as editable until it is listed above.
    default:
        return false;
    }
}

bool UserDefaultsKindBadge::isReadOnly() const
{
    return isReadOnly(m_kind);
}

QSize UserDefaultsKindBadge::sizeHint() const
{
    return size(m_kind, font());
}

QSize UserDefaultsKindBadge::size(StructuredValue::Kind kind, const QFont& font)
{
    const QFontMetrics metrics(font);
    // A word 30 pixels wide gives 5 * 2 + 30 = 40; a read-only kind adds 7 + 2 for the lock and
    // its gap, making 49.
    int width = sideInset * 2 + metrics.horizontalAdvance(text(kind));
    if (isReadOnly(kind))
        width += lockSize + gap;
    return QSize(width, metrics.height() + 2);
}

void UserDefaultsKindBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_kind, font(), palette(), devicePixelRatioF());
}

void UserDefaultsKindBadge::paint(QPainter& painter, const QRectF& area, StructuredValue::Kind kind,
                                  const QFont& font, const QPalette& palette, qreal devicePixelRatio)
{
    // The painter can be a caller's, in use for more than this badge, so its hint, pen and font
    // are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(area, area.height() / 2.0, area.height() / 2.0);
    painter.fillPath(capsule, Theme::color(HierarchicalStyle::quaternary, palette));
    const QColor foreground = Theme::color(HierarchicalStyle::secondary, palette);
    qreal x = area.left() + sideInset;
    if (isReadOnly(kind)) {
        const QPixmap lock = SymbolTable::pixmap(QStringLiteral("lock.fill"), lockSize, foreground, devicePixelRatio);
        // Centres the lock in the height: in an area 15 high it starts (15 - 7) / 2 = 4 below the
        // top.
        painter.drawPixmap(QPointF(x, area.top() + (area.height() - lockSize) / 2.0), lock);
        // Moves the word by the same 9 pixels that size added for the lock.
        x += lockSize + gap;
    }
    painter.setPen(foreground);
    painter.setFont(font);
    painter.drawText(QRectF(x, area.top(), area.right() - x, area.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text(kind));
    painter.restore();
}

} // namespace quorvel

#include "moc_UserDefaultsKindBadge.cpp"
