/*
 * Builds the settings section where the user chooses and orders the edge toolbar's tools and pins
 * Quick Actions. The widgets hold no layout of their own: a checkbox, arrow or menu entry changes
 * the shared EdgeToolbarState, and the state's change signals call renderTools or
 * renderQuickActions, which rebuild the rows from it. Because a rebuild can be started by a
 * control inside a row being replaced, old rows are hidden at once but deleted later, and the
 * keyboard focus is carried over to the new row of the same tool. The rows carry the tool's raw
 * value as a property, by which the lookups find them.
 */
#include "toolbar/ToolbarCustomizationSettings.h"

#include "toolbar/EdgeToolbarState.h"
#include "toolbar/QuickActionTools.h"
#include "toolbar/ToolbarEnvironment.h"
#include "toolbar/ToolbarLayoutStore.h"
#include "toolbar/ToolbarSymbol.h"

#include "platform/UserDefaults.h"
#include "ui-kit/AccessibleControls.h"
#include "ui-kit/FocusRing.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/SectionHeader.h"
#include "ui-kit/ShortcutText.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/FocusReturn.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// A title as a menu or button label: a single "&" would mark a shortcut letter.
QString labelText(const QString& title)
{
    // A title such as "A & B" becomes "A && B", which Qt shows as "A & B" again. Tooltips and
    // accessible names take the plain title, since they do not go through this mnemonic handling.
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The small up and down arrows of a visible tool's row, dimmed when they can do nothing. Tab
// reaches them, as it does the Quick Actions' arrows.
class ArrowButton : public QAbstractButton {
public:
    ArrowButton(const QString& symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol)
    {
        setFixedSize(16, 16);
        // Tab focus only, so a click on an arrow does not pull the keyboard away from where it
        // was.
        setFocusPolicy(Qt::TabFocus);
        // The symbol doubles as the object name: moveUpButton, moveDownButton and focusToolRow
        // find the arrows by "chevron.up" and "chevron.down", so a changed symbol has to be
        // changed there as well.
        setObjectName(symbol);
    }
    double drawnOpacity() const { return isEnabled() ? 1 : SymbolTable::disabledOpacity; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hasFocus())
            FocusRing::paint(painter, QRectF(rect()), 4, palette());
        painter.setOpacity(drawnOpacity());
        ToolbarSymbol::draw(painter, QRectF(rect()), m_symbol, 9,
                            Theme::color(HierarchicalStyle::secondary, palette()));
    }

private:
    QString m_symbol;
};

// A borderless button that opens its menu, its title followed by a chevron. The style's own menu
// arrow would be drawn over the title's last letter.
class MenuTitleButton : public QToolButton {
public:
    explicit MenuTitleButton(QWidget* parent) : QToolButton(parent)
    {
        setPopupMode(QToolButton::InstantPopup);
        setAutoRaise(true);
    }

    // Must add up the same parts that paintEvent lays out. For a title 100 pixels wide the width
    // is 4 + 100 + 3 + 10 + 4 = 121, and with a font 14 pixels high the height is 14 + 2 * 3 = 20.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(padding + metrics.horizontalAdvance(text()) + gap + chevron + padding,
                     std::max(metrics.height(), chevron) + 2 * verticalPadding);
    }
    // Equal to the size hint, so that a narrow layout does not squeeze the title into the chevron.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // With the menu flag, text and icon taken out, the style paints just the button's own
        // background and hover or pressed look; the title and chevron are drawn by hand below.
        option.features &= ~QStyleOptionToolButton::HasMenu;
        option.text.clear();
        option.icon = QIcon();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);

        const QColor color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
        const QRect content = rect().adjusted(padding, 0, -padding, 0);
        painter.setPen(color);
        painter.drawText(content.adjusted(0, 0, -(gap + chevron), 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        // QRect::right() is one less than the true right edge, hence the + 1. In a button 121
        // pixels wide the content spans 4 to 117, so right() is 116 and the chevron starts at 116
        // + 1 - 10 = 107, three pixels after the 100 pixel title that ends at 104.
        ToolbarSymbol::draw(painter, QRectF(content.right() + 1 - chevron, 0, chevron, height()),
                            QStringLiteral("chevron.down"), 9, color);
    }

private:
    static constexpr int padding = 4;
    static constexpr int verticalPadding = 3;
    static constexpr int gap = 3;
    static constexpr int chevron = 10;
};

// The colour is worked out from the parent's palette at the time of the call and stored in the
// label's own palette. Without a parent, the label's own palette serves instead.
QLabel* makeLabel(const QString& text, TextStyle style, HierarchicalStyle level, QWidget* parent,
                  FontWeight weight = FontWeight::regular)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(style, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::color(level, parent ? parent->palette() : label->palette()));
    label->setPalette(palette);
    return label;
}

// The tool's symbol and title, side by side.
QWidget* makeToolLabel(EdgeTool tool, HierarchicalStyle level, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Reads the parent's palette directly, so unlike makeLabel this needs a parent that is not
    // null.
    const QColor color = Theme::color(level, parent->palette());
    row->addWidget(SymbolTable::makeLabel(symbolName(tool), ToolbarSymbol::pixelSize(11), color, box));
    row->addWidget(makeLabel(title(tool), TextStyle::caption, level, box));
    return box;
}

// Takes the widgets off the screen and empties the list. Entries whose widget has already been
// destroyed have become null and are skipped.
void discard(QList<QPointer<QWidget>>& widgets)
{
    // Later, so that a row whose own control started the change is not deleted under it.
    for (const auto& widget : widgets) {
        if (widget) {
            // Layouts give no room to hidden widgets, so the old rows stop taking up space before
            // they are deleted.
            widget->hide();
            widget->deleteLater();
        }
    }
    widgets.clear();
}

} // namespace

ToolbarCustomizationSettings::ToolbarCustomizationSettings(ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment)
{
    setObjectName(QStringLiteral("toolbarCustomizationSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    column->addWidget(makeLabel(QStringLiteral("Edge Toolbar"), TextStyle::subheadline, HierarchicalStyle::primary,
                                this, FontWeight::semibold));

    // The tool list, folded at first.
    m_disclosure = new QToolButton(this);
    m_disclosure->setObjectName(QStringLiteral("toolsDisclosure"));
    m_disclosure->setCheckable(true);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setFont(Theme::font(TextStyle::caption));
    readAsDisclosure(m_disclosure);
    connect(m_disclosure, &QToolButton::toggled, this, &ToolbarCustomizationSettings::setShowsTools);
    column->addWidget(m_disclosure);

    m_toolList = new QWidget(this);
    m_toolList->setObjectName(QStringLiteral("toolList"));
    auto* list = new QVBoxLayout(m_toolList);
    list->setContentsMargins(0, 4, 0, 0);
    list->setSpacing(2);
    // A layout of its own for the rows: renderTools can append to its end while the restore button
    // and the note stay beneath it.
    m_toolRows = new QVBoxLayout;
    m_toolRows->setContentsMargins(0, 0, 0, 0);
    m_toolRows->setSpacing(2);
    list->addLayout(m_toolRows);
    auto* restoreRow = new QHBoxLayout;
    restoreRow->setContentsMargins(0, 6, 0, 0);
    m_restore = new QPushButton(QStringLiteral("Restore Defaults"), m_toolList);
    m_restore->setFont(Theme::font(TextStyle::caption));
    connect(m_restore, &QPushButton::clicked, this, &ToolbarCustomizationSettings::restoreDefaults);
    restoreRow->addWidget(m_restore);
    restoreRow->addStretch();
    list->addLayout(restoreRow);
    auto* note = makeLabel(QStringLiteral("Hidden tools stay available in ") + shortcutText(commandPaletteShortcut)
                               + QStringLiteral(", as Quick Actions and in Workspaces."),
                           TextStyle::caption2, HierarchicalStyle::tertiary, m_toolList);
    note->setWordWrap(true);
    list->addWidget(note);
    // Hidden explicitly, so that showing the settings does not show the list along with them. This
    // matches the disclosure button, which starts unchecked.
    m_toolList->hide();
    column->addWidget(m_toolList);

    // Quick Actions.
    auto* quickActions = new QVBoxLayout;
    quickActions->setSpacing(4);
    // Left empty here; renderQuickActions fills in the text whenever the pinned tools change.
    m_count = makeLabel(QString(), TextStyle::caption2, HierarchicalStyle::tertiary, this);
    m_count->setObjectName(QStringLiteral("quickActionsCount"));
    quickActions->addWidget(new SectionHeader(QStringLiteral("Quick Actions"), std::nullopt, m_count, this));
    m_noneYet = makeLabel(QStringLiteral("None yet."), TextStyle::caption2, HierarchicalStyle::secondary, this);
    quickActions->addWidget(m_noneYet);
    m_quickActionRows = new QVBoxLayout;
    m_quickActionRows->setContentsMargins(0, 0, 0, 0);
    m_quickActionRows->setSpacing(0);
    quickActions->addLayout(m_quickActionRows);
    m_addButton = new MenuTitleButton(this);
    m_addButton->setObjectName(QStringLiteral("addQuickAction"));
    m_addButton->setText(QStringLiteral("Add Quick Action"));
    m_addButton->setAccessibleName(QStringLiteral("Add Quick Action"));
    m_addButton->setFont(Theme::font(TextStyle::caption));
    quickActions->addWidget(m_addButton, 0, Qt::AlignLeft);
    m_maximum = makeLabel(maximumSentence(), TextStyle::caption2, HierarchicalStyle::secondary, this);
    m_maximum->setWordWrap(true);
    quickActions->addWidget(m_maximum);
    auto* dragNote =
        makeLabel(QStringLiteral("You can also drag a toolbar tool onto the Quick Actions island. If there "
                                 "isn't room beside Device Hub for all of them, the last cell lists the rest."),
                  TextStyle::caption2, HierarchicalStyle::tertiary, this);
    dragNote->setWordWrap(true);
    quickActions->addWidget(dragNote);
    column->addLayout(quickActions);

    // Connected and rendered last, because both render methods write to widgets made above, such
    // as the disclosure, the restore button and the add button. The first render is called by hand
    // as the signals only report later changes.
    EdgeToolbarState& state = environment.toolbarState();
    connect(&state, &EdgeToolbarState::visibleToolsChanged, this, [this] { renderTools(); });
    connect(&state, &EdgeToolbarState::quickActionsChanged, this, [this] { renderQuickActions(); });
    renderTools();
    renderQuickActions();
}

// With 12 tools in all, a count of 5 gives "Tools — 5 of 12 shown".
QString ToolbarCustomizationSettings::toolsLabel(int visibleCount)
{
    return QStringLiteral("Tools \u2014 ") + QString::number(visibleCount) + QStringLiteral(" of ")
        + QString::number(int(allEdgeTools.size())) + QStringLiteral(" shown");
}

QString ToolbarCustomizationSettings::countText(int pinned)
{
    QString text = QString::number(pinned) + QStringLiteral(" of ") + QString::number(quickActionToolsLimit);
    // If the limit were 6, five pinned tools would read "5 of 6" and six "6 of 6 (maximum)". A
    // list longer than the limit gets the suffix as well.
    if (pinned >= quickActionToolsLimit)
        text += QStringLiteral(" (maximum)");
    return text;
}

QString ToolbarCustomizationSettings::maximumSentence()
{
    return QStringLiteral("Maximum of ") + QString::number(quickActionToolsLimit)
        + QStringLiteral(" Quick Actions \u2014 remove one to add another.");
}

// Serves both a click on the disclosure and a call from code, and keeps the button, its arrow and
// the list in step.
void ToolbarCustomizationSettings::setShowsTools(bool shows)
{
    m_showsTools = shows;
    {
        // The button's toggled signal is connected to this method, so without the blocker a call
        // from code would run it a second time from inside setChecked. After a click the button
        // already has the right state and setChecked changes nothing.
        const QSignalBlocker blocker(m_disclosure);
        m_disclosure->setChecked(shows);
    }
    m_disclosure->setArrowType(shows ? Qt::DownArrow : Qt::RightArrow);
    m_toolList->setVisible(shows);
}

QCheckBox* ToolbarCustomizationSettings::checkbox(EdgeTool tool) const
{
    return m_toolList->findChild<QCheckBox*>(QStringLiteral("show:") + rawValue(tool));
}

// Returns null for a hidden tool, whose row is made without arrows, and for a tool that has no
// row. The search goes through the current rows, not the children of the list, because replaced
// rows remain children until they are deleted.
QAbstractButton* ToolbarCustomizationSettings::moveUpButton(EdgeTool tool) const
{
    for (const auto& row : m_toolRowWidgets) {
        if (row && row->property("tool").toString() == rawValue(tool))
            return row->findChild<QAbstractButton*>(QStringLiteral("chevron.up"));
    }
    return nullptr;
}

QAbstractButton* ToolbarCustomizationSettings::moveDownButton(EdgeTool tool) const
{
    for (const auto& row : m_toolRowWidgets) {
        if (row && row->property("tool").toString() == rawValue(tool))
            return row->findChild<QAbstractButton*>(QStringLiteral("chevron.down"));
    }
    return nullptr;
}

// Gives the tools in the order of their rows: the visible ones first, then those under the Hidden
// caption.
QList<EdgeTool> ToolbarCustomizationSettings::listedTools() const
{
    QList<EdgeTool> tools;
    for (const auto& row : m_toolRowWidgets) {
        // isHidden looks at the row's own state and not at its ancestors, so folding the list does
        // not by itself leave its tools out.
        if (!row || row->isHidden())
            continue;
        if (const auto tool = edgeToolFromRawValue(row->property("tool").toString()))
            tools << *tool;
    }
    return tools;
}

QList<QWidget*> ToolbarCustomizationSettings::quickActionRows() const
{
    QList<QWidget*> rows;
    for (const auto& row : m_quickActionRowWidgets) {
        if (row && !row->isHidden())
            rows << row.data();
    }
    return rows;
}

// The three buttons of a row are told apart by their symbol: "chevron.up", "chevron.down" or
// "minus.circle". Null means that the tool is not pinned or that its row has no button with that
// symbol.
SecondaryIconButton* ToolbarCustomizationSettings::quickActionButton(EdgeTool tool, const QString& symbol) const
{
    for (QWidget* row : quickActionRows()) {
        if (row->property("tool").toString() != rawValue(tool))
            continue;
        for (auto* button : row->findChildren<SecondaryIconButton*>()) {
            if (button->systemImage() == symbol)
                return button;
        }
    }
    return nullptr;
}

// first and last say where the tool stands among the visible ones. They affect only the arrows, so
// they have no effect when visible is false.
QWidget* ToolbarCustomizationSettings::makeToolRow(EdgeTool tool, bool visible, bool first, bool last)
{
    auto* row = new QWidget(m_toolList);
    row->setProperty("tool", rawValue(tool));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const HierarchicalStyle level = visible ? HierarchicalStyle::primary : HierarchicalStyle::secondary;

    auto* box = new QCheckBox(labelText(title(tool)), row);
    box->setAccessibleName(title(tool));
    box->setObjectName(QStringLiteral("show:") + rawValue(tool));
    box->setIcon(SymbolTable::icon(symbolName(tool), 14, Theme::color(level, palette())));
    box->setFont(Theme::font(TextStyle::caption));
    QPalette boxPalette = box->palette();
    boxPalette.setColor(QPalette::WindowText, Theme::color(level, palette()));
    box->setPalette(boxPalette);
    // Set before the toggled signal is connected below. The other way round, building a row for a
    // visible tool would itself call setTool on the state.
    box->setChecked(visible);
    if (tool == EdgeTool::settings) {
        box->setEnabled(false);
        box->setToolTip(QStringLiteral("Always shown \u2014 Settings is where the toolbar is customized"));
    } else if (visible) {
        box->setToolTip(QStringLiteral("Hide ") + title(tool) + QStringLiteral(" from the toolbar"));
    } else {
        box->setToolTip(QStringLiteral("Show ") + title(tool) + QStringLiteral(" in the toolbar"));
    }
    // Only the state is changed here. The row is not updated in place; it is replaced when the
    // state reports visibleToolsChanged.
    connect(box, &QCheckBox::toggled, this,
            [this, tool](bool checked) { m_environment.toolbarState().setTool(tool, checked); });
    layout->addWidget(box);
    layout->addStretch();
    layout->addSpacing(4);

    if (visible) {
        auto* up = new ArrowButton(QStringLiteral("chevron.up"), row);
        auto* down = new ArrowButton(QStringLiteral("chevron.down"), row);
        // The offset counts in rows: -1 moves the tool up and 1 moves it down.
        for (auto [button, offset, direction] :
             {std::tuple{up, -1, QStringLiteral(" up")}, std::tuple{down, 1, QStringLiteral(" down")}}) {
            const QString text = QStringLiteral("Move ") + title(tool) + direction;
            button->setToolTip(text);
            button->setAccessibleName(text);
            connect(button, &QAbstractButton::clicked, this,
                    [this, tool, offset] { m_environment.toolbarState().moveTool(tool, offset); });
            layout->addWidget(button);
        }
        up->setEnabled(!first);
        down->setEnabled(!last);
    }
    return row;
}

// Rebuilds the whole list in a fixed order: note which control has the keyboard, make the new
// rows, hand the keyboard over, and only then discard the old rows. Both a tool's visibility and
// its neighbours decide how its row looks, so no row is kept.
void ToolbarCustomizationSettings::renderTools()
{
    const EdgeToolbarState& state = m_environment.toolbarState();
    const QList<EdgeTool>& visible = state.visibleTools();
    const QList<EdgeTool> hidden = state.hiddenTools();
    m_disclosure->setText(toolsLabel(int(visible.size())));
    m_disclosure->setAccessibleName(m_disclosure->text());

    // The control of a row with the keyboard: the same control of the tool's new row takes it, so
    // that a tool moves on by the same key, or toggles back.
    QString keptTool;
    QString keptControl;
    // The focus widget belongs to the whole application, so it counts only when it sits inside
    // this list.
    if (QWidget* focus = QApplication::focusWidget(); focus && m_toolList->isAncestorOf(focus)) {
        for (const auto& row : std::as_const(m_toolRowWidgets)) {
            if (row && row->isAncestorOf(focus)) {
                keptTool = row->property("tool").toString();
                // Object names are the same from one rebuild to the next, which lets the new row's
                // control be found by the old one's name.
                keptControl = focus->objectName();
            }
        }
    }
    // Empties the member before new rows are added, so that focusToolRow meets only new rows while
    // the old ones stay alive in oldRows.
    const QList<QPointer<QWidget>> oldRows = std::exchange(m_toolRowWidgets, {});
    if (m_hiddenCaption) {
        m_hiddenCaption->hide();
        m_hiddenCaption->deleteLater();
    }
    for (qsizetype i = 0; i < visible.size(); ++i) {
        // With three visible tools, index 0 gets its up arrow disabled and index 2 its down arrow.
        // A single visible tool is both first and last and has both disabled.
        QWidget* row = makeToolRow(visible[i], true, i == 0, i == visible.size() - 1);
        m_toolRows->addWidget(row);
        m_toolRowWidgets << row;
    }
    if (!hidden.isEmpty()) {
        m_hiddenCaption =
            makeLabel(QStringLiteral("Hidden"), TextStyle::caption2, HierarchicalStyle::secondary, m_toolList);
        m_hiddenCaption->setContentsMargins(0, 6, 0, 0);
        m_toolRows->addWidget(m_hiddenCaption);
        for (EdgeTool tool : hidden) {
            QWidget* row = makeToolRow(tool, false, false, false);
            m_toolRows->addWidget(row);
            m_toolRowWidgets << row;
        }
    }
    // Empty when the keyboard was outside the rows, for example on the restore button; it then
    // stays where it is.
    if (!keptTool.isEmpty())
        focusToolRow(keptTool, keptControl);
    // Only now: hidden with the keyboard on it, an old row would hand it on to a neighbour first.
    QList<QPointer<QWidget>> gone = oldRows;
    discard(gone);
    // The comparison covers order as well as content, so moving one tool is enough to enable the
    // button even when nothing is hidden.
    m_restore->setEnabled(visible != allEdgeToolsList());
}

// Gives the keyboard to the control of that name in the tool's current row, or to the next best
// one. Nothing happens if the tool has no row.
void ToolbarCustomizationSettings::focusToolRow(const QString& tool, const QString& control)
{
    QWidget* row = nullptr;
    for (const auto& candidate : std::as_const(m_toolRowWidgets))
        if (candidate && candidate->property("tool").toString() == tool)
            row = candidate;
    if (!row)
        return;
    const QString box = QStringLiteral("show:") + tool;
    const QString up = QStringLiteral("chevron.up");
    const QString down = QStringLiteral("chevron.down");
    // An arrow that can go no further hands over to the other one, then to the row's box.
    const QStringList order = control == up ? QStringList{up, down, box}
        : control == down                   ? QStringList{down, up, box}
                                            : QStringList{box, up, down};
    // Made after the list was shown, the row would show only at the next turn of the event loop.
    if (m_toolList->isVisible())
        row->show();
    // A tool moved to the top with its up arrow has that arrow disabled now, so the down arrow
    // takes the keyboard; if it is the only visible tool, the box does. A tool just hidden has no
    // arrows in its new row and gets its box. When no control qualifies, the focus is left alone.
    for (const QString& name : order) {
        auto* candidate = row->findChild<QWidget*>(name);
        if (candidate && candidate->isEnabled() && candidate->isVisible()) {
            candidate->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// position is the number shown to the user and counts from 1.
QWidget* ToolbarCustomizationSettings::makeQuickActionRow(EdgeTool tool, int position, bool first, bool last)
{
    auto* row = new QWidget(this);
    row->setProperty("tool", rawValue(tool));
    row->setAccessibleName(QStringLiteral("Quick Action ") + QString::number(position) + QStringLiteral(": ")
                           + title(tool));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(6);

    auto* number = makeLabel(QString::number(position), TextStyle::caption2, HierarchicalStyle::secondary, row);
    QFont digits = number->font();
    // Digits of equal width, right-aligned in a fixed column, keep the tool symbols of all rows on
    // one vertical line.
    digits.setStyleHint(QFont::Monospace);
    digits.setFamilies({QStringLiteral("monospace")});
    number->setFont(digits);
    number->setFixedWidth(12);
    number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    number->setAccessibleName(QString());
    layout->addWidget(number);
    layout->addWidget(makeToolLabel(tool, HierarchicalStyle::primary, row));
    layout->addStretch();
    layout->addSpacing(4);

    EdgeToolbarState& state = m_environment.toolbarState();
    // The lambdas refer to the state object itself and not to this method's local name for it, so
    // they work after the method returns, for as long as the state lives.
    auto* up = new SecondaryIconButton(
        QStringLiteral("chevron.up"), QStringLiteral("Move ") + title(tool) + QStringLiteral(" up"),
        QuorvelActionRole::secondary, [&state, tool] { state.moveQuickAction(tool, -1); }, row);
    auto* down = new SecondaryIconButton(
        QStringLiteral("chevron.down"), QStringLiteral("Move ") + title(tool) + QStringLiteral(" down"),
        QuorvelActionRole::secondary, [&state, tool] { state.moveQuickAction(tool, 1); }, row);
    auto* remove = new SecondaryIconButton(
        QStringLiteral("minus.circle"), QStringLiteral("Remove ") + title(tool) + QStringLiteral(" Quick Access"),
        QuorvelActionRole::secondary, [&state, tool] { state.removeQuickAction(tool); }, row);
    // The toolbar's list above has its own arrows for the same tool: these name what they move.
    up->setAccessibleName(QStringLiteral("Move ") + title(tool) + QStringLiteral(" Quick Access up"));
    down->setAccessibleName(QStringLiteral("Move ") + title(tool) + QStringLiteral(" Quick Access down"));
    up->setEnabled(!first);
    down->setEnabled(!last);
    FocusReturn::markDestructive(remove);
    layout->addWidget(up);
    layout->addWidget(down);
    layout->addWidget(remove);
    // Made anew on every change: the keyboard follows its tool's row.
    FocusReturn::markRow(row, rawValue(tool));
    // Alone in the list its moves are disabled: the keyboard of a row that goes lands on the row.
    FocusReturn::letRowTakeKeyboard(row);
    return row;
}

// Rebuilds the pinned rows, the count and the add menu together. Unlike renderTools it does not
// carry the keyboard over itself; the FocusReturn marks set on each new row are there for that.
void ToolbarCustomizationSettings::renderQuickActions()
{
    EdgeToolbarState& state = m_environment.toolbarState();
    const QList<EdgeTool>& pinned = state.quickActions();
    // The same as size >= limit, the test in countText, so the disabled button, the maximum note
    // and the count's suffix appear together.
    const bool full = pinned.size() > quickActionToolsLimit - 1;
    m_count->setText(countText(int(pinned.size())));
    m_noneYet->setVisible(pinned.isEmpty());

    // Has to come before the loop, since it also clears the member list that the new rows are
    // added to.
    discard(m_quickActionRowWidgets);
    for (qsizetype i = 0; i < pinned.size(); ++i) {
        QWidget* row = makeQuickActionRow(pinned[i], int(i + 1), i == 0, i == pinned.size() - 1);
        m_quickActionRows->addWidget(row);
        m_quickActionRowWidgets << row;
    }

    // A new menu each time: the entry that added a tool is still running in the old one, which
    // goes once control is back in the event loop.
    if (QMenu* old = m_addButton->menu())
        old->deleteLater();
    // setMenu does not take ownership, so the button is also made the parent. That frees the last
    // menu with the button, while each earlier one is deleted by the next render.
    auto* menu = new QMenu(m_addButton);
    m_addButton->setMenu(menu);
    for (EdgeTool tool : state.addableQuickActionTools()) {
        menu->addAction(SymbolTable::icon(symbolName(tool), 16, palette().color(QPalette::Text)),
                        labelText(title(tool)), this,
                        [this, tool] {
                            // The check that follows relies on quickActionsChanged having already
                            // run renderQuickActions within this call: the add button and the rows
                            // it looks at are then those of the new list.
                            m_environment.toolbarState().addQuickAction(tool);
                            // The list is full: Add is disabled for good, and the keyboard goes to the
                            // row it added rather than past the list.
                            if (!m_addButton->isEnabled())
                                for (const QPointer<QWidget>& row : std::as_const(m_quickActionRowWidgets))
                                    if (row && row->property("tool").toString() == rawValue(tool))
                                        FocusReturn::handTo(row);
                        });
    }
    m_addButton->setEnabled(!full);
    m_addButton->setToolTip(full ? maximumSentence() : QStringLiteral("Add a tool to the Quick Actions island"));
    m_maximum->setVisible(full);
}

void ToolbarCustomizationSettings::restoreDefaults()
{
    // The stored layout goes away and stays away until the next change: the state is set without
    // reporting the change to its saver.
    m_environment.toolbarLayoutStore().removeStored();
    // Nothing here redraws the rows. After construction renderTools runs only on
    // visibleToolsChanged, so the list follows through that signal.
    m_environment.toolbarState().assignVisibleTools(ToolbarLayoutStore::normalized(allEdgeToolsList()));
}

} // namespace quorvel

#include "moc_ToolbarCustomizationSettings.cpp"
