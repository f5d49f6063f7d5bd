/*
 * Supplies the small widgets and menu marks that panels are assembled from, mostly as free
 * functions that create a widget under the given parent, configure it and return it without
 * placing it in a layout. Colours come either from the caller or from a widget's palette through
 * secondary, tertiary and accent. Some are read again at each paint, while others are written into
 * a palette, icon or style sheet once and stay as they were. Menu entries work differently:
 * markChosenEntry stores its state on the entry and its menu as dynamic properties, which a
 * handler reads each time the menu is about to show.
 */
#include "ui-kit/PanelPieces.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/FocusRing.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/WrappingLabel.h"

#include <QActionGroup>
#include <QFrame>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

RoundedPanel::RoundedPanel(qreal fillOpacity, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), m_fillOpacity(fillOpacity), m_cornerRadius(cornerRadius)
{ }

void RoundedPanel::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    // The colour is looked up at each paint, so a changed palette shows at the next repaint
    // without rebuilding the panel.
    painter.fillPath(shape, Theme::withOpacity(PanelPieces::secondary(this), m_fillOpacity));
}

PlainTextButton::PlainTextButton(const QString& title, TextStyle style, const QColor& color,
                                 std::function<void()> action, QWidget* parent)
    : QPushButton(title, parent), m_color(color), m_action(std::move(action))
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::font(style));
    setAccessibleName(title);
    // HexArgb keeps the alpha of a translucent colour, which the plain #RRGGBB form would drop.
    // Both colours are fixed here, so a later palette change does not reach them.
    setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px; text-align: left; color: %1; }"
                                 "QPushButton:disabled { color: %2; }")
                      .arg(color.name(QColor::HexArgb), Theme::withOpacity(color, 0.4).name(QColor::HexArgb)));
    // An empty action is allowed: the click then does nothing here, though other receivers of
    // clicked still hear it.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

namespace {

// Plain: no frame, not even once it is open; the style sheet that says so leaves out the ring.
class DisclosureButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        // Drawn after the base class has painted, so the ring lies over the button's own content.
        FocusRing::paint(painter, QRectF(rect()), 4, palette());
    }
};

} // namespace

namespace PanelPieces {

QLabel* text(const QString& text, const QFont& font, const QColor& color, bool wraps, QWidget* parent, OneLine oneLine)
{
    // A word wider than the line (a name, a path, an identifier) breaks rather than widening the row.
    QLabel* label = wraps ? new WrappingLabel(text, parent) : new QLabel(text, parent);
    // Markup characters in a name or path show as typed instead of being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Only a label that does not wrap looks at oneLine. Ignored makes the layout disregard the
    // text's width, while a minimum width of 1 keeps that width as the preferred one but lets the
    // row squeeze it. With natural neither applies, and QLabel's own sizes hold.
    if (!wraps && oneLine == OneLine::cutAtEdge)
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    else if (!wraps && oneLine == OneLine::shrinks)
        label->setMinimumWidth(1);
    setTextColor(label, color);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    // Labels draw with WindowText and text fields with Text, so setting both serves either kind of
    // widget.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

namespace {

QFrame* sectionLine(QWidget* parent, HierarchicalStyle level)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    // A plain frame line is drawn in WindowText, so recolouring that role recolours the line.
    palette.setColor(QPalette::WindowText, Theme::color(level, palette));
    line->setPalette(palette);
    return line;
}

} // namespace

QFrame* divider(QWidget* parent)
{
    return sectionLine(parent, HierarchicalStyle::tertiary);
}

QFrame* hairline(QWidget* parent)
{
    QFrame* hairline = sectionLine(parent, HierarchicalStyle::quaternary);
    hairline->setFixedHeight(1);
    return hairline;
}

QFrame* rowDivider(QWidget* parent)
{
    QFrame* line = sectionLine(parent, HierarchicalStyle::tertiary);
    line->setObjectName(QStringLiteral("rowDivider"));
    QPalette palette = line->palette();
    // Starts from the tertiary colour that sectionLine has just stored in the palette, and makes
    // it fainter.
    palette.setColor(QPalette::WindowText, Theme::withOpacity(palette.color(QPalette::WindowText), 0.4));
    line->setPalette(palette);
    return line;
}

QColor secondary(const QWidget* widget)
{
    return Theme::color(HierarchicalStyle::secondary, widget ? widget->palette() : QPalette());
}

QColor tertiary(const QWidget* widget)
{
    return Theme::color(HierarchicalStyle::tertiary, widget ? widget->palette() : QPalette());
}

QColor accent(const QWidget* widget)
{
    // Read from the Active group, so the accent does not change when the window loses activation.
    return (widget ? widget->palette() : QPalette()).color(QPalette::Active, QPalette::Link);
}

void discard(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    // Detached at once, the widget leaves its old parent's children and layout, and deleteLater
    // becomes what frees it. Hiding comes first because a widget without a parent is a window.
    widget->setParent(nullptr);
    widget->deleteLater();
}

QToolButton* symbolButton(const QString& symbolName, int size, const QColor& color, const QString& label,
                          QWidget* parent, const QString& help)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true); // plain
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // As large as the application's font makes the text beside it, never smaller than at the default.
    const int shown = Theme::roomForText(size);
    button->setIconSize(QSize(shown, shown));
    // The icon is requested at the same size as the button's icon size, in a colour fixed at
    // creation.
    button->setIcon(SymbolTable::icon(symbolName, shown, color));
    button->setProperty("symbolName", symbolName);
    button->setToolTip(help.isEmpty() ? label : help);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QAction* addNameEntry(QMenu* menu, const QString& name)
{
    // About thirty characters of the menu's font.
    const QFontMetrics metrics(menu->font());
    const int room = 30 * metrics.averageCharWidth();
    // Shortened before the ampersands are doubled: the other way round, the doubled ones would
    // count towards the width and the cut could split a pair. "R&D" is measured as it stands and
    // then added as "R&&D".
    const QString shown = metrics.elidedText(name, Qt::ElideMiddle, room);
    // An ampersand in a name is a letter, never a shortcut mark.
    QAction* entry = menu->addAction(QString(shown).replace(u'&', QStringLiteral("&&")));
    // Compared with the unescaped text, so an ampersand alone does not earn the entry a tool tip.
    // Menus keep tool tips off unless told otherwise.
    if (shown != name) {
        entry->setToolTip(name);
        menu->setToolTipsVisible(true);
    }
    return entry;
}

void markChosenEntry(QAction* entry, bool chosen)
{
    static const char* const checkmarkColours = "quorvel.checkmarkColours";
    // An invalid QVariant removes the property, so the aboutToShow handler below passes over an
    // entry that is no longer chosen.
    entry->setProperty("symbolName", chosen ? QVariant(QStringLiteral("checkmark")) : QVariant());
    if (!chosen) {
        entry->setActionGroup(nullptr);
        entry->setCheckable(false);
        entry->setIcon(QIcon());
        return;
    }
    // Alone in an exclusive group: a plain checkable entry would uncheck itself when chosen again.
    auto* group = entry->findChild<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly);
    // The group is a child of its entry: marking the entry again finds the same group, even after
    // it was unmarked in between, and the group is deleted with the entry.
    if (!group)
        group = new QActionGroup(entry);
    entry->setCheckable(true);
    entry->setActionGroup(group);
    entry->setChecked(true);
    // An action can also sit in widgets that are not menus, which are skipped. In no menu at all,
    // the entry is checked but gets no icon.
    for (QObject* each : entry->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(each);
        if (!menu)
            continue;
        entry->setIcon(SymbolTable::menuCheckmark(menu->palette()));
        // The menu's colours are known once it shows.
        if (!menu->property(checkmarkColours).toBool()) {
            // This flag keeps it to one connection per menu, however often entries are marked. The
            // handler walks all the menu's actions as it opens, so entries marked later are
            // covered too.
            menu->setProperty(checkmarkColours, true);
            QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
                for (QAction* action : menu->actions())
                    if (action->isChecked() && action->property("symbolName").toString() == QLatin1String("checkmark"))
                        action->setIcon(SymbolTable::menuCheckmark(menu->palette()));
            });
        }
    }
}

QToolButton* disclosure(const QString& title, const QFont& font, QWidget* parent)
{
    auto* button = new DisclosureButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setCheckable(true);
    readAsDisclosure(button);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setArrowType(Qt::RightArrow);
    button->setFont(font);
    // Room for the ring around the arrow and the title.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 1px 3px; }"));
    QPalette palette = button->palette();
    // Taken from the parent's palette, not the button's own; a null parent falls back to a default
    // palette.
    palette.setColor(QPalette::ButtonText, secondary(parent));
    button->setPalette(palette);
    // Follows toggled, not clicked, so the arrow also turns when code calls setChecked. Only the
    // arrow changes here: showing or hiding the note is up to the caller.
    QObject::connect(button, &QToolButton::toggled, button,
                     [button](bool open) { button->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
    return button;
}

} // namespace PanelPieces
} // namespace quorvel

#include "moc_PanelPieces.cpp"
