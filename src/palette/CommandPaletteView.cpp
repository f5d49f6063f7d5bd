/*
 * Draws the palette's search field and result list and passes the user's actions to the view
 * model. Typing, arrow keys, Return and row clicks change or run something in the model; its
 * signals come back to render, which shows a failure, an empty-state text or the rows. Rows are
 * reused while the same command ids show in the same order, and rebuilt otherwise. Running a
 * command starts a coroutine that calls the dismiss callback once the result allows it.
 */
#include "palette/CommandPaletteView.h"

#include "palette/CommandPaletteLayout.h"
#include "palette/CommandPaletteViewModel.h"
#include "tools/CommandEnvironmentProviding.h"
#include "ui-kit/AccessibleRows.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/FocusRing.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {
namespace {

void setTextColor(QLabel* label, const QColor& color)
{
    // Works on a copy of the label's palette, so roles other than WindowText keep their colours.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// One command: symbol, title, one second line, category. Drawn selected with the accent colour.
// Kept across presentations while the same commands show, so setAction rewrites every text. Read
// as one item by its label, pressed as a click.
class CommandRow : public AccessibleListRow {
public:
    // Builds the labels without texts and leaves the filling to setAction at the end, so a new row
    // and a reused one get their contents the same way.
    CommandRow(const CommandAction& action, CommandPaletteView* view, QWidget* parent)
        : AccessibleListRow(parent), m_view(view)
    {
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 7, 10, 7);
        layout->setSpacing(10);

        m_symbol = SymbolTable::makeLabel(action.symbolName, 16, palette().color(QPalette::WindowText), this);
        // A fixed width makes the titles of different rows start at the same x, whatever the
        // symbol's own width.
        m_symbol->setFixedWidth(Theme::roomForText(20));
        m_symbol->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_symbol);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // Titles and second lines name apps and devices: shortened to the row, never widening it,
        // so the category column keeps its place.
        m_title = new ElidedLabel(QString(), Qt::ElideRight, this);
        m_title->setFont(Theme::font(TextStyle::body));
        texts->addWidget(m_title);
        m_secondLine = new ElidedLabel(QString(), Qt::ElideRight, this);
        m_secondLine->setFont(Theme::font(TextStyle::caption));
        setTextColor(m_secondLine, Theme::color(HierarchicalStyle::secondary, palette()));
        texts->addWidget(m_secondLine);
        layout->addLayout(texts, 1);

        m_category = new QLabel(this);
        m_category->setFont(Theme::font(TextStyle::caption2));
        setTextColor(m_category, Theme::color(HierarchicalStyle::tertiary, palette()));
        layout->addWidget(m_category);
        setAction(action);
    }

    void setAction(const CommandAction& action)
    {
        // The id is replaced together with the texts, so a click on a reused row selects the
        // command it now shows.
        m_id = action.id;
        setObjectName(QStringLiteral("commandRow:") + action.id.raw);
        setAccessibleName(CommandPaletteView::accessibilityLabel(action));

        m_symbol->setObjectName(QStringLiteral("symbol:") + action.symbolName);
        m_symbol->setProperty("symbolName", action.symbolName);
        m_symbol->setText(SymbolTable::text(action.symbolName));
        // A destructive command keeps its red symbol while unavailable; just the title is dimmed
        // then.
        SymbolTable::setLabelColor(m_symbol,
                                   action.isDestructive ? Theme::color(NamedColor::red, palette())
                                                        : Theme::color(HierarchicalStyle::primary, palette()));

        const bool available = action.availability.isAvailable();
        m_title->setText(action.title);
        setTextColor(m_title,
                     Theme::color(available ? HierarchicalStyle::primary : HierarchicalStyle::secondary, palette()));
        // The reason takes the subtitle's place when the command is unavailable: with subtitle "A"
        // and reason "B" the row shows "B", and "A" again once it is available.
        const std::optional<QString> second = available ? action.subtitle : action.availability.reason();
        m_secondLine->setText(second.value_or(QString()));
        // A hidden label takes no room in the layout, so a row without a second line is lower.
        m_secondLine->setVisible(second.has_value());
        m_category->setText(rawValue(action.category));
    }

    void setSelected(bool selected)
    {
        // render calls this on each row at every refresh. Rows whose state did not change stop
        // here, which spares a repaint and keeps assistive tools from hearing about a selection
        // that did not move.
        if (std::exchange(m_selected, selected) == selected)
            return;
        update();
        // The state in the event marks which flag changed, not its new value; selected is
        // therefore set to true for a deselection as well.
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    bool isSelected() const { return m_selected; }

    std::optional<bool> rowSelection() const override { return m_selected; }
    QList<AccessibleRowAction> rowActions() const override
    {
        return {{QAccessibleActionInterface::pressAction(), QString()}};
    }
    // The action name can be ignored because rowActions offers a single action.
    void triggerRowAction(const QString&) override
    {
        if (m_view)
            m_view->rowClicked(m_id);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // An unselected row paints no background, so the card drawn by the view shows through.
        if (!m_selected)
            return;
        QPainter painter(this);
        RowSelectionMark::paint(painter, QRectF(rect()), 6, palette(), 0.18);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing outside the row cancels the click.
        if (rect().contains(event->position().toPoint()) && m_view)
            m_view->rowClicked(m_id);
    }

private:
    CommandActionID m_id;
    // Becomes null when the view is destroyed, so a late click or press does nothing.
    QPointer<CommandPaletteView> m_view;
    QLabel* m_symbol = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_secondLine = nullptr;
    QLabel* m_category = nullptr;
    bool m_selected = false;
};

// Runs the selected command and closes the palette unless it was refused as unavailable or
// failed: a failure's reason then shows in place of the rows. Nobody holds the task: it ends by
// itself on the main thread.
QCoro::Task<void> runAndDismiss(CommandPaletteViewModel* viewModel, CommandEnvironmentProviding* environment,
                                std::function<void()> onDismiss)
{
    // The view model and the environment are borrowed and must outlive the run. The callback was
    // taken by value and lives in the coroutine's frame, so after the wait nothing here depends on
    // the view still existing.
    auto running = viewModel->runSelected(*environment);
    const std::optional<CommandExecutionResult> result = co_await running;
    // OpenedTool, RequiresConfirmation and Completed dismiss the palette. An absent result keeps
    // it open, as do Unavailable and Failed.
    if (result && !result->is<CommandExecutionResult::Unavailable>() && !result->is<CommandExecutionResult::Failed>()
        && onDismiss)
        onDismiss();
}

} // namespace

// Keeps references to the environment and the view model, so both must outlive the view. The
// widgets are created before the signals are connected, and render comes last because it touches
// nearly all of them.
CommandPaletteView::CommandPaletteView(CommandEnvironmentProviding& environment, CommandPaletteViewModel& viewModel,
                                       std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_environment(environment), m_viewModel(viewModel), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("commandPaletteView"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(14, 14, 14, 14);
    searchRow->setSpacing(8);
    searchRow->addWidget(SymbolTable::makeLabel(QStringLiteral("magnifyingglass"), 18,
                                                Theme::color(HierarchicalStyle::secondary, palette()), this));
    m_searchField = new QLineEdit(this);
    m_searchField->setFrame(false);
    m_searchField->setPlaceholderText(QStringLiteral("Type a command…"));
    m_searchField->setAccessibleName(QStringLiteral("Command search"));
    m_searchField->setFont(Theme::systemFont(20));
    m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    // Lets eventFilter take the Up and Down keys before the field handles them.
    m_searchField->installEventFilter(this);
    searchRow->addWidget(m_searchField, 1);
    layout->addLayout(searchRow);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 80);"));
    layout->addWidget(divider);

    // Page 0 is the empty state and page 1 the scroll area. render switches by these numbers, so
    // the order of the two addWidget calls matters.
    m_results = new QStackedWidget(this);
    auto* empty = new QWidget(m_results);
    empty->setObjectName(QStringLiteral("commandPaletteEmptyState"));
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(28, 28, 28, 28);
    emptyLayout->setSpacing(6);
    emptyLayout->addStretch(1);
    // A failure's reason may be long and name a device: it wraps, and breaks a name wider than a
    // line, rather than widening the palette.
    m_emptyTitle = new WrappingLabel(QString(), empty);
    m_emptyTitle->setFont(Theme::font(TextStyle::body));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    setTextColor(m_emptyTitle, Theme::color(HierarchicalStyle::secondary, palette()));
    m_emptyMessage = new WrappingLabel(QString(), empty);
    m_emptyMessage->setFont(Theme::font(TextStyle::caption));
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    setTextColor(m_emptyMessage, Theme::color(HierarchicalStyle::tertiary, palette()));
    emptyLayout->addWidget(m_emptyTitle);
    emptyLayout->addWidget(m_emptyMessage);
    emptyLayout->addStretch(1);
    m_results->addWidget(empty);

    m_scroll = new QScrollArea(m_results);
    // The rows are chosen from the search field: the area is no Tab stop of its own.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area gives the list its own width, and with the horizontal bar off long titles
    // are elided instead of scrolled sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new AccessibleRowList;
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(6, 6, 6, 6);
    m_listLayout->setSpacing(2);
    // The stretch pushes a short list to the top. It must stay the last item, since showRows
    // inserts new rows just before it.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    m_results->addWidget(m_scroll);
    layout->addWidget(m_results, 1);

    // textEdited reports the user's typing but not setText, so the text render writes into the
    // field does not come back as a new query.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) { m_viewModel.setQuery(text); });
    connect(m_searchField, &QLineEdit::returnPressed, this, &CommandPaletteView::runSelected);
    for (auto signal : {&CommandPaletteViewModel::queryChanged, &CommandPaletteViewModel::latestAllEntriesChanged,
                        &CommandPaletteViewModel::latestContextChanged, &CommandPaletteViewModel::failureChanged})
        connect(&m_viewModel, signal, this, &CommandPaletteView::render);
    // Scrolling is tied to a change of the selection; the signals above refresh the contents and
    // leave the scroll position alone. render goes first so that the rows exist and match the
    // selected index.
    connect(&m_viewModel, &CommandPaletteViewModel::selectedIDChanged, this, [this] {
        render();
        scrollToSelection();
    });
    // The connections report later changes only, so the model's present state has to be drawn once
    // here.
    render();
}

// Joins the parts in a fixed order. A destructive command with title "A", category "B" and reason
// "C" reads "A, B, Unavailable: C, Destructive". Unlike the drawn row, the label gives the
// subtitle and the reason together when both are there.
QString CommandPaletteView::accessibilityLabel(const CommandAction& action)
{
    QStringList parts{action.title, rawValue(action.category)};
    if (action.subtitle)
        parts << *action.subtitle;
    if (const auto reason = action.availability.reason())
        parts << QStringLiteral("Unavailable: ") + *reason;
    if (action.isDestructive)
        parts << QStringLiteral("Destructive");
    return parts.join(QStringLiteral(", "));
}

void CommandPaletteView::render()
{
    // Writing the text moves the cursor to the end, so it is done only when the model's query
    // differs; otherwise each keystroke in the middle of the text would throw the cursor off.
    if (m_searchField->text() != m_viewModel.query())
        m_searchField->setText(m_viewModel.query());
    // A failure comes before any list. The rows are left as they are behind page 0, so they can be
    // reused if the same commands show again once the failure is gone.
    if (const auto& failure = m_viewModel.failure()) {
        m_emptyTitle->setText(failure->reason);
        m_emptyMessage->setText(failure->title);
        m_emptyMessage->setVisible(true);
        m_results->setCurrentIndex(0);
        return;
    }
    const QList<CommandEntry> visible = m_viewModel.visibleEntries();
    if (visible.isEmpty()) {
        // Tells a search without matches from a palette that has nothing to list yet; the second
        // gets no message line.
        const bool noMatches = m_viewModel.showsNoMatches();
        m_emptyTitle->setText(noMatches ? QStringLiteral("No commands found")
                                        : QStringLiteral("Type to search commands"));
        m_emptyMessage->setText(noMatches ? QStringLiteral("Try a different search term.") : QString());
        m_emptyMessage->setVisible(noMatches);
        m_results->setCurrentIndex(0);
        // Drops the old rows, so that scrollToSelection finds none to scroll to.
        showRows({});
        return;
    }
    showRows(visible);
    m_results->setCurrentIndex(1);
    // The index counts positions in the visible entries, which showRows has just brought into line
    // with m_rows. An index outside the list leaves each row unselected.
    const int selected = m_viewModel.selectedIndex();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i])
            static_cast<CommandRow*>(m_rows[i].data())->setSelected(i == selected);
}

void CommandPaletteView::showRows(const QList<CommandEntry>& entries)
{
    // The order counts in the comparison: going from ids A, B to B, A rebuilds the rows.
    QList<CommandActionID> ids;
    for (const CommandEntry& entry : entries)
        ids << entry.action.id;
    // The same commands keep their rows but take the latest texts: a presentation brings a new
    // context with the same ids.
    if (ids == m_rowIDs && std::ranges::all_of(m_rows, [](const QPointer<QWidget>& row) { return !row.isNull(); })) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            static_cast<CommandRow*>(m_rows[i].data())->setAction(entries[i].action);
        return;
    }
    // A click runs its command from inside the row's own event handler, so old rows go later.
    for (const QPointer<QWidget>& row : std::exchange(m_rows, {})) {
        // A row destroyed elsewhere has left a null pointer.
        if (!row)
            continue;
        // Deletion waits for the event loop, so the row leaves the layout and the screen now;
        // otherwise old and new rows would show together for a moment.
        m_listLayout->removeWidget(row);
        row->hide();
        // The new list may hold the same command, and a lookup by object name must not find the
        // dying row.
        row->setObjectName(QString());
        row->deleteLater();
    }
    for (const CommandEntry& entry : entries) {
        auto* row = new CommandRow(entry.action, this, m_list);
        // count() - 1 is the index of the trailing stretch. With the old rows removed, the count
        // is 1 and the first row goes to 0; then it is 2 and the next goes to 1.
        m_listLayout->insertWidget(m_listLayout->count() - 1, row);
        m_rows << row;
    }
    // Recorded together with m_rows, since the reuse test above relies on the two describing the
    // same list.
    m_rowIDs = ids;
}

void CommandPaletteView::scrollToSelection()
{
    if (!m_viewModel.selectedID() || m_rows.isEmpty())
        return;
    const int index = m_viewModel.selectedIndex();
    // While a failure shows, render returns before showRows, so the rows can lag behind the
    // model's index.
    if (index < 0 || index >= m_rows.size() || !m_rows[index])
        return;
    QWidget* row = m_rows[index];
    // Places the rows without resizing the list: its width is the scroll area's to set, and a list
    // resized while the palette is hidden keeps that width when shown again.
    m_listLayout->activate();
    // Puts the middle of the row at the middle of the viewport. A row at y 300 with height 44 in a
    // viewport 320 high gives 300 + 22 - 160 = 162. Near the top the result is negative, as 6 + 22
    // - 160 = -132, and the scroll bar clamps it to its minimum; it does the same at the lower
    // end.
    const int centre = row->y() + row->height() / 2 - m_scroll->viewport()->height() / 2;
    m_scroll->verticalScrollBar()->setValue(centre);
}

void CommandPaletteView::rowClicked(const CommandActionID& id)
{
    // Must come first: runSelected takes no id and runs whatever the model has selected.
    m_viewModel.select(id);
    runSelected();
}

void CommandPaletteView::runSelected()
{
    // A second Return or click while a command is running is ignored.
    if (m_viewModel.isExecuting())
        return;
    // The task starts at once, so a command that does not suspend may have dismissed the palette
    // before this returns. Dropping the handle does not stop a task still waiting.
    [[maybe_unused]] auto running = runAndDismiss(&m_viewModel, &m_environment, m_onDismiss);
}

bool CommandPaletteView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // The keyboard focus stays in the search field while the selection moves, so typing
            // can go on. The model decides what happens at the ends of the list.
            m_viewModel.moveSelection(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPaletteView::paintEvent(QPaintEvent*)
{
    // A translucent card with rounded corners over whatever lies behind the panel.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The outline is 1 wide and centred on the path, so the path is inset by half of that. At a
    // width of 640 it runs from 0.5 to 639.5 and the stroke covers 0 to 640 without being cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CommandPaletteLayout::cornerRadius,
                        CommandPaletteLayout::cornerRadius);
    painter.fillPath(path, Theme::withOpacity(palette().color(QPalette::Window), 0.97));
    painter.setPen(QPen(Theme::withOpacity(palette().color(QPalette::WindowText), 0.15), 1));
    painter.drawPath(path);
}

void CommandPaletteView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The panel is hidden and shown again rather than rebuilt, so the focus is given on each
    // showing, not once in the constructor.
    m_searchField->setFocus(Qt::OtherFocusReason);
}

} // namespace quorvel

#include "moc_CommandPaletteView.cpp"
