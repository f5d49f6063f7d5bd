/*
 * Draws the rows of the apps list without creating a widget for each. A throwaway box layout of
 * placeholder items works out where icon, name, identifier and version go; paintRow() then draws
 * the model's data into those rectangles. sizeHint() measures the same layout, so the height asked
 * for and the space painted agree. The gap between rows is part of each item's height and is taken
 * off again before painting.
 */
#include "tools/apps/AppsListRowDelegate.h"

#include "tools/apps/AppIconView.h"
#include "tools/apps/AppsListModel.h"

#include "platform/ShownName.h"
#include "ui-kit/FocusRing.h"
#include "ui-kit/MonospacedFont.h"
#include "ui-kit/RowFocusMark.h"
#include "ui-kit/Theme.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>

namespace quorvel {
namespace {

// Used both for the icon's slot and for painting it, so the two cannot drift apart.
constexpr int rowIconSize = 32;

// The three font helpers serve measuring and drawing alike; a different font in one place would
// make text miss its slot.
QFont rowNameFont()
{
    return Theme::systemFont(12, FontWeight::semibold);
}

QFont rowIdentifierFont()
{
    return monospacedFont(10);
}

QFont rowVersionFont()
{
    return Theme::font(TextStyle::caption2);
}

// A one-line label's size, as a label measures its plain text.
QSize rowTextSize(const QFont& font, const QString& text, const QWidget* widget)
{
    // Taking the widget makes the metrics fit the device the text is drawn on.
    const QFontMetrics metrics(font, widget);
    // The 2000 by 2000 box is just generous room; the size returned is that of the text.
    return metrics.boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
}

// One part of the row in a box layout, sized and placed as the widget it stands for would be: a
// fixed-size icon, a label as wide as the layout gives it, or a label of its own width.
class RowSlot : public QLayoutItem {
public:
    // How a slot treats its width: fixed keeps the hint, ignored takes whatever the layout gives
    // it, and preferred asks for the hint as its minimum but may grow.
    enum class Width { fixed, ignored, preferred };

    RowSlot(QSize hint, Width width, Qt::Alignment alignment) : QLayoutItem(alignment), m_hint(hint), m_width(width)
    {
    }

    // An ignored slot reports width 0, so a long name cannot widen the row; its height still
    // counts.
    QSize sizeHint() const override { return {m_width == Width::ignored ? 0 : m_hint.width(), m_hint.height()}; }
    QSize minimumSize() const override
    {
        return {m_width == Width::fixed || m_width == Width::preferred ? m_hint.width() : 0, m_hint.height()};
    }
    QSize maximumSize() const override
    {
        // An alignment lifts the limit on its axis: the layout may then hand over the whole cell,
        // and setGeometry() places the item inside it. The vertically centred icon thus stays 32
        // wide but accepts any height.
        const Qt::Alignment aligned = alignment();
        const bool growsSideways = m_width != Width::fixed || (aligned & Qt::AlignHorizontal_Mask);
        const bool growsDown = m_width == Width::preferred || (aligned & Qt::AlignVertical_Mask);
        return {growsSideways ? QLAYOUTSIZE_MAX : m_hint.width(), growsDown ? QLAYOUTSIZE_MAX : m_hint.height()};
    }
    // No slot asks for extra room itself; the stretch given to the text lines decides who gets it.
    Qt::Orientations expandingDirections() const override { return {}; }
    bool isEmpty() const override { return false; }
    QRect geometry() const override { return m_geometry; }

    // As a widget in a layout takes the rectangle it is given.
    void setGeometry(const QRect& rect) override
    {
        // Cuts the cell to the allowed maximum, then shrinks each aligned axis to the hint and
        // shifts the result. For a 32 by 40 cell the centred icon becomes 32 by 32 and moves down
        // (40 - 32) / 2 = 4.
        QSize size = rect.size().boundedTo(maximumSize());
        const Qt::Alignment aligned = alignment();
        if (aligned & Qt::AlignHorizontal_Mask)
            size.setWidth(std::min(size.width(), sizeHint().width()));
        if (aligned & Qt::AlignVertical_Mask)
            size.setHeight(std::min(size.height(), m_hint.height()));
        int x = rect.x();
        int y = rect.y();
        // With neither side named the item is centred, which also covers a cell larger than the
        // maximum when no alignment is set.
        if (aligned & Qt::AlignRight)
            x += rect.width() - size.width();
        else if (!(aligned & Qt::AlignLeft))
            x += (rect.width() - size.width()) / 2;
        if (aligned & Qt::AlignBottom)
            y += rect.height() - size.height();
        else if (!(aligned & Qt::AlignTop))
            y += (rect.height() - size.height()) / 2;
        m_geometry = QRect(QPoint(x, y), size);
    }

private:
    QSize m_hint;
    Width m_width;
    QRect m_geometry;
};

// The row as a layout of its parts: inset 6 and 4, spacing 8; the two text lines spacing 1.
struct RowLayout {
    // Owns the slots and the nested text layout, and deletes them with itself. The pointers below
    // are only for reading geometry and are valid no longer than this object.
    QHBoxLayout row;
    RowSlot* icon;
    RowSlot* name;
    RowSlot* bundleIdentifier;
    RowSlot* version = nullptr;

    RowLayout(const QString& versionText, const QWidget* widget)
    {
        row.setContentsMargins(6, 4, 6, 4);
        row.setSpacing(8);
        icon = new RowSlot(QSize(rowIconSize, rowIconSize), RowSlot::Width::fixed, Qt::AlignVCenter);
        row.addItem(icon);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        // A single letter is enough: the width is ignored and only the line height matters, so the
        // real text need not be known here.
        name = new RowSlot(rowTextSize(rowNameFont(), QStringLiteral("X"), widget), RowSlot::Width::ignored, {});
        bundleIdentifier =
            new RowSlot(rowTextSize(rowIdentifierFont(), QStringLiteral("x"), widget), RowSlot::Width::ignored, {});
        lines->addItem(name);
        lines->addItem(bundleIdentifier);
        // The stretch of 1 gives the text lines all the spare width. In a row 300 wide without a
        // version they get 300 - 12 - 32 - 8 = 248; a version 30 wide leaves them 248 - 8 - 30 =
        // 210.
        row.addLayout(lines, 1);
        // Without a version there is no slot at all, so its spacing goes to the text as well and
        // the pointer stays null.
        if (!versionText.isEmpty()) {
            version = new RowSlot(rowTextSize(rowVersionFont(), versionText, widget), RowSlot::Width::preferred,
                                  Qt::AlignVCenter);
            row.addItem(version);
        }
    }
};

} // namespace

AppsListRowDelegate::Parts AppsListRowDelegate::layOut(const QRect& row, const QString& versionText,
                                                       const QWidget* widget)
{
    RowLayout layout(versionText, widget);
    // Setting the geometry makes the layout call setGeometry() on every slot, so the rectangles
    // can be read only after this.
    layout.row.setGeometry(row);
    return {layout.icon->geometry(), layout.name->geometry(), layout.bundleIdentifier->geometry(),
            layout.version ? layout.version->geometry() : QRect()};
}

QRect AppsListRowDelegate::rowRect(const QRect& itemRect)
{
    // The gap lies below the row, so the selection and focus marks do not cover it.
    return itemRect.adjusted(0, 0, 0, -rowSpacing);
}

QSize AppsListRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Every row is as high: one line of each font beside the icon.
    const RowLayout layout(index.data(AppsListModel::VersionRole).toString(), option.widget);
    // Adds back the gap that rowRect() removes. If the text lines and version need less than the
    // icon's 32, the row is 32 + 4 + 4 = 40 high, plus the gap.
    return {0, layout.row.sizeHint().height() + rowSpacing};
}

void AppsListRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    const QRect row = rowRect(option.rect);
    const QPalette& palette = option.palette;
    const QString version = index.data(AppsListModel::VersionRole).toString();
    const Parts parts = layOut(row, version, option.widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = index.data(AppsListModel::SelectedRole).toBool();
    constexpr qreal selectedOpacity = 0.22;
    // Also needed by the focus mark below, which gets this colour on a selected row and an invalid
    // one otherwise. The selection is painted first so that it does not cover the focus mark.
    const QColor fill = RowSelectionMark::fill(palette, selectedOpacity);
    if (selected)
        RowSelectionMark::paint(*painter, QRectF(row), 6, palette, selectedOpacity);
    // The keyboard's row; the list passes the state only while it has the focus.
    if (option.state & QStyle::State_HasFocus)
        RowFocusMark::paint(*painter, QRectF(row), 6, palette, selected ? fill : QColor());

    // Reading this role may start the icon's load. Until the answer comes the value can be
    // invalid, and the placeholder for the app's kind is drawn; the model's dataChanged then
    // brings the row back here.
    const QVariant icon = index.data(AppsListModel::IconRole);
    // The icon is painted at the origin, so the painter is moved to the slot. This inner save and
    // restore keeps the shift away from the text.
    painter->save();
    painter->translate(parts.icon.topLeft());
    AppIconView::paint(*painter, rowIconSize, icon.isValid() ? std::optional(icon.value<QImage>()) : std::nullopt,
                       SimulatorAppKind(index.data(AppsListModel::KindRole).toInt()), palette);
    painter->restore();

    // Shortens the text to its slot, which the name and identifier need because their slots ignore
    // the text's own width.
    const auto drawLine = [&](const QRect& rect, const QFont& font, const QColor& color, const QString& text,
                              Qt::TextElideMode mode) {
        painter->setFont(font);
        painter->setPen(color);
        const QFontMetrics metrics(font, option.widget);
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(text, mode, rect.width()));
    };
    drawLine(parts.name, rowNameFont(), palette.color(QPalette::WindowText), index.data(Qt::DisplayRole).toString(),
             Qt::ElideRight);
    // Cutting the middle keeps both the start and the end of a long identifier readable.
    drawLine(parts.bundleIdentifier, rowIdentifierFont(), Theme::color(HierarchicalStyle::secondary, palette),
             shownName(index.data(AppsListModel::BundleIdentifierRole).toString()), Qt::ElideMiddle);
    // Drawn without shortening, since its slot was measured from this same text and font.
    if (!version.isEmpty()) {
        painter->setFont(rowVersionFont());
        painter->setPen(Theme::color(HierarchicalStyle::tertiary, palette));
        painter->drawText(parts.version, Qt::AlignLeft | Qt::AlignVCenter, version);
    }
    painter->restore();
}

} // namespace quorvel

#include "moc_AppsListRowDelegate.cpp"
