#include "tools/user-defaults/UserDefaultsKindBadge.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quorvel {
namespace {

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
    updateGeometry();
    update();
}

void UserDefaultsKindBadge::describe()
{
    setAccessibleName(text(m_kind) + (isReadOnly() ? QStringLiteral(", read-only") : QString()));
    setToolTip(isReadOnly() ? QStringLiteral("Read-only in Quorvel \u2014 click the row to see its contents")
                            : QStringLiteral("Editable"));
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
    const QFontMetrics metrics(font());
    int width = sideInset * 2 + metrics.horizontalAdvance(text(m_kind));
    if (isReadOnly())
        width += lockSize + gap;
    return QSize(width, metrics.height() + 2);
}

void UserDefaultsKindBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(area, area.height() / 2.0, area.height() / 2.0);
    painter.fillPath(capsule, Theme::color(HierarchicalStyle::quaternary, palette()));
    const QColor foreground = Theme::color(HierarchicalStyle::secondary, palette());
    qreal x = sideInset;
    if (isReadOnly()) {
        const QPixmap lock = SymbolTable::pixmap(QStringLiteral("lock.fill"), lockSize, foreground, devicePixelRatioF());
        painter.drawPixmap(QPointF(x, (area.height() - lockSize) / 2.0), lock);
        x += lockSize + gap;
    }
    painter.setPen(foreground);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, area.width() - x, area.height()), Qt::AlignVCenter | Qt::AlignLeft, text(m_kind));
}

} // namespace quorvel
