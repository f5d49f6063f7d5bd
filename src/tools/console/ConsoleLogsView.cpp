/*
 * Lays out a panel of controls over a view model and keeps both in step. Clicks and typing call
 * the model, and the model's change signals run the render functions, which read the model again
 * and set the widgets from it. The log rows go from the model's visible entries through a list
 * model to a list view that measures on-screen rows exactly. Failed copies, failed exports and a
 * failed stream share one alert. The constructor builds the widgets before it connects the model's
 * signals, because the render functions use those widgets without checking them, and then renders
 * once by hand.
 */
#include "tools/console/ConsoleLogsView.h"
#include "platform/ShownName.h"

#include "tools/console/ConsoleExportService.h"
#include "tools/console/ConsoleLogListModel.h"
#include "tools/console/ConsoleLogRow.h"

#include "selection/SimulatorPicker.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/AccessibleRows.h"
#include "ui-kit/FileChooser.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/FocusRing.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/SearchField.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvel {

namespace {

const QString exportFileName = QStringLiteral("Quorvel-Console.txt");

// Works on a copy of the label's palette, so the other colour roles stay as they were; the label
// changes when the copy is set back.
void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The accessible name is fixed here from the title. A button whose text changes later needs the
// name set again, as render does for Pause.
QPushButton* makeButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(Theme::font(TextStyle::caption));
    button->setAccessibleName(title);
    return button;
}

// Gives the chooser used when the options bring none. A cancelled dialog comes back as an empty
// list and is turned into an empty optional, on which presentExportPanel does nothing.
ConsoleLogsView::ChooseSaveFile plainTextSavePanel()
{
    return [](QWidget* parent, const QString& name) -> std::optional<QString> {
        // In the home folder or the folder last chosen from, never the program's working folder.
        const auto dialog = FileChooser::make(parent, QStringLiteral("Export Logs"), FileChooser::Purpose::save,
                                              QStringLiteral("Plain text (*.txt)"), name);
        // A name typed without an ending gets this one, so "logs" is saved as "logs.txt".
        dialog->setDefaultSuffix(QStringLiteral("txt"));
        const QStringList chosen = FileChooser::run(*dialog);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.first();
    };
}

// The symbol is a name that renderChip turns into label text through SymbolTable; the colour goes
// to both the symbol and the text.
struct Chip {
    QString text;
    QString symbol;
    QColor color;
};

// The colours are worked out from the palette at each call. An empty result makes renderChip hide
// the chip altogether.
std::optional<Chip> chipFor(const ConsoleStreamState& state, const QPalette& palette)
{
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette);
    if (state.is<ConsoleStreamState::Starting>())
        return Chip{QStringLiteral("STARTING"), QStringLiteral("hourglass"), secondary};
    if (state.is<ConsoleStreamState::Streaming>())
        return Chip{QStringLiteral("LIVE"), QStringLiteral("dot.radiowaves.left.and.right"),
                    Theme::color(NamedColor::green, palette)};
    if (state.is<ConsoleStreamState::Paused>())
        return Chip{QStringLiteral("PAUSED"), QStringLiteral("pause.fill"), Theme::color(NamedColor::orange, palette)};
    if (state.is<ConsoleStreamState::Stopping>())
        return Chip{QStringLiteral("STOPPING"), QStringLiteral("hourglass"), secondary};
    if (state.is<ConsoleStreamState::Stopped>())
        return Chip{QStringLiteral("STOPPED"), QStringLiteral("stop.fill"), secondary};
    if (state.is<ConsoleStreamState::Failed>())
        return Chip{QStringLiteral("ERROR"), QStringLiteral("exclamationmark.triangle.fill"),
                    Theme::color(NamedColor::red, palette)};
    return std::nullopt; // idle
}

// The log list. Rows are laid out from the delegate's cheap measures; the messages on screen whose
// height was only estimated are then laid out exactly before they are drawn, so that a burst of
// thousands of rows costs a count of characters each, not a text layout each.
// The list's own faint fill, as its style sheet gives it.
const QColor listFill(128, 128, 128, 13);

// Rows get exact heights at two moments: inside a layout, and after a scroll has brought new rows
// into view. Both go through measureRowsOnScreen, and m_layingOut keeps the second from running
// inside the first.
class ConsoleLogListView : public RowReadList<QListView> {
public:
    explicit ConsoleLogListView(QWidget* parent) : RowReadList(parent)
    {
        // Read by its rows: Qt's own reading keeps a row focused once the keyboard has left the list.
        installAccessibleRows(this);
    }

    // The answer is true or false, not an empty optional: a list without a selection model reports
    // the row as not selected.
    std::optional<bool> accessibleRowSelection(const QModelIndex& row) const override
    {
        return selectionModel() && selectionModel()->isSelected(row);
    }
    QList<AccessibleRowAction> accessibleRowActions(const QModelIndex&) const override
    {
        return {{selectAction(), QStringLiteral("Selects the line, as a click does")}};
    }
    // The action's name is ignored because accessibleRowActions offers a single one. A second
    // action would need the name checked here.
    void triggerAccessibleRowAction(const QModelIndex& row, const QString&) override
    {
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    }
    static QString selectAction() { return QStringLiteral("Select"); }

    void doItemsLayout() override
    {
        // A layout can itself scroll the contents. The flag stops scrollContentsBy from measuring
        // and scheduling another layout while this one is under way.
        m_layingOut = true;
        // This first layout uses the cheap heights, and the loop below then corrects them. If the
        // first two passes change a height and the third does not, the list is laid out three
        // times in all. Four passes are the limit, so heights that keep changing can't hold up the
        // window.
        QListView::doItemsLayout();
        // Measured rows can bring others on screen; a few passes settle it.
        for (int pass = 0; pass < 4 && measureRowsOnScreen(); ++pass)
            QListView::doItemsLayout();
        m_layingOut = false;
    }

protected:
    // The base class moves the contents first, so the measuring sees the rows now in view. The new
    // layout is left to the event loop instead of being run in the middle of a scroll.
    void scrollContentsBy(int dx, int dy) override
    {
        QListView::scrollContentsBy(dx, dy);
        if (!m_layingOut && measureRowsOnScreen())
            scheduleDelayedItemsLayout();
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QListView::focusInEvent(event);
        viewport()->update();
        // The keyboard comes to a row, the first one in view, so its mark shows where the arrows
        // start; Qt picks one only the first time. A click picks its own.
        if (event->reason() == Qt::MouseFocusReason || currentIndex().isValid() || !model() || model()->rowCount() == 0)
            return;
        // The point hits no row when nothing lies at the viewport's top left corner. The first row
        // is taken then, and it exists because an empty model has already returned above.
        QModelIndex row = indexAt(QPoint(0, 0));
        if (!row.isValid())
            row = model()->index(0, 0);
        // NoUpdate moves the current row without selecting it, so reaching the list by keyboard
        // leaves the selection, and what Copy would take, unchanged.
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QListView::focusOutEvent(event);
        // The ring drawn in paintEvent depends on focus, so the viewport has to be painted again
        // when focus goes as well as when it comes.
        viewport()->update();
    }

    void paintEvent(QPaintEvent* event) override
    {
        // The rows and background are painted first; the ring drawn before them would be covered.
        QListView::paintEvent(event);
        // No row to mark (none has come yet): the list itself shows that it has the keyboard.
        if (!hasFocus() || currentIndex().isValid())
            return;
        QPainter painter(viewport());
        // The panel's colours: the style sheet gives the list's own palette its faint fill as its window.
        const QPalette& panel = parentWidget() ? parentWidget()->palette() : palette();
        FocusRing::paint(painter, QRectF(viewport()->rect()), 4, panel, listFill);
    }

private:
    // Tells whether an exact height differed from the one in use, in which case the caller must
    // lay the rows out again. With another kind of delegate, or no model, nothing is measured and
    // the answer is false.
    bool measureRowsOnScreen()
    {
        const auto* row = qobject_cast<const ConsoleLogRow*>(itemDelegate());
        if (!row || !model())
            return false;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const int bottom = viewport()->height();
        bool changed = false;
        // Walks down from the top row to the first one that starts at or below the viewport's
        // bottom. With a viewport 300 pixels high, a row starting at 290 is measured and one
        // starting at 300 is not. Past the last row the index turns invalid, which also ends the
        // walk. The |= matters: a short-circuiting || would skip the remaining rows after the
        // first change.
        for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid() && visualRect(index).top() < bottom;
             index = index.siblingAtRow(index.row() + 1))
            changed |= row->measureExactly(option, index);
        return changed;
    }

    // True while doItemsLayout runs, including its measuring passes.
    bool m_layingOut = false;
};

// Freed text goes back to the system: the allocator keeps freed blocks for reuse, and a cleared
// list of huge lines would otherwise stay in the program's memory.
void returnFreedMemory()
{
#ifdef __GLIBC__
    // Zero asks for no spare room to be kept at the top of the heap. With a C library other than
    // glibc this function does nothing.
    malloc_trim(0);
#endif
}

} // namespace

// The model is held by reference, so it must outlive the panel. Widgets are added to the column
// from top to bottom, so the order of the blocks below is the order on screen.
ConsoleLogsView::ConsoleLogsView(ConsoleLogsViewModel& model, Options options, QWidget* parent)
    : QWidget(parent), m_model(model), m_options(std::move(options))
{
    // Both options are filled in before any button is connected, so the copy and export functions
    // can use them without checking for absence.
    if (!m_options.pasteboard)
        m_options.pasteboard = std::make_shared<GeneralMacPasteboard>();
    if (!m_options.chooseSaveFile)
        m_options.chooseSaveFile = plainTextSavePanel();
    setAccessibleName(QStringLiteral("Console"));
    // The log list takes whatever height the tool panel has.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    m_picker = new SimulatorPicker(m_model.selection(), this);
    layout->addWidget(m_picker);

    // The app filter: a borderless menu button, always usable.
    m_appFilter = new QToolButton(this);
    m_appFilter->setAutoRaise(true);
    m_appFilter->setPopupMode(QToolButton::InstantPopup);
    // Qt's own menu arrow is hidden because the row laid inside the button ends with its own
    // chevron.
    m_appFilter->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_appFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* filterRow = new QHBoxLayout(m_appFilter);
    filterRow->setContentsMargins(2, 2, 2, 2);
    filterRow->setSpacing(4);
    m_appFilterLabel =
        PanelPieces::text({}, Theme::font(TextStyle::caption), Theme::color(HierarchicalStyle::primary, palette()),
                          false, m_appFilter, PanelPieces::OneLine::natural);
    // Without this the label would take the clicks that land on it and the menu would not open
    // there. The chevron needs the same.
    m_appFilterLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    filterRow->addWidget(m_appFilterLabel);
    filterRow->addStretch();
    QLabel* chevron = SymbolTable::makeLabel(QStringLiteral("chevron.up.chevron.down"), 9, secondary, m_appFilter);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    filterRow->addWidget(chevron);
    // The button has no text or icon of its own to size it, so its height comes from the label: a
    // label 14 pixels high gives at least 20, room for the row's margins of 2 above and below and
    // a little more.
    m_appFilter->setMinimumHeight(m_appFilterLabel->sizeHint().height() + 6);
    m_appFilterMenu = new QMenu(m_appFilter);
    // The button doesn't take ownership through setMenu; the menu lives as long as the button
    // because it is its child. renderAppFilter refills this same menu.
    m_appFilter->setMenu(m_appFilterMenu);
    layout->addWidget(m_appFilter);

    // Start, Stop and Pause.
    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    m_start = makeButton(QStringLiteral("Start"), this);
    m_stop = makeButton(QStringLiteral("Stop"), this);
    m_pause = makeButton(QStringLiteral("Pause"), this);
    controls->addWidget(m_start);
    controls->addWidget(m_stop);
    controls->addStretch();
    controls->addWidget(m_pause);
    layout->addLayout(controls);
    // Each stands in for the other while it waits: Space starts, Space stops.
    FocusReturn::sharePlace({m_start, m_stop});
    connect(m_start, &QPushButton::clicked, this, [this] { m_model.start(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { m_model.stopStream(); });
    // Pausing and resuming just switch the model's state. In any other state a click does nothing,
    // which matches render enabling the button in these two states alone. The new title arrives
    // through stateChanged.
    connect(m_pause, &QPushButton::clicked, this, [this] {
        if (m_model.state().is<ConsoleStreamState::Paused>())
            m_model.setState(ConsoleStreamState::Streaming{});
        else if (m_model.state().is<ConsoleStreamState::Streaming>())
            m_model.setState(ConsoleStreamState::Paused{});
    });

    // A long device name is shortened in its middle, keeping the runtime; the whole line waits in the tool tip.
    m_streaming = new ElidedLabel(QString(), Qt::ElideMiddle, this);
    m_streaming->setFont(Theme::font(TextStyle::caption2));
    PanelPieces::setTextColor(m_streaming, secondary);
    layout->addWidget(m_streaming);

    m_search = makeSearchField(QStringLiteral("Search logs\u2026"), QStringLiteral("Search logs"), this);
    layout->addWidget(m_search);
    // textEdited comes from the person's typing and not from setText, so render can put the
    // model's text in the field without sending it back to the model.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setSearchText(text); });

    auto* levels = new QHBoxLayout;
    levels->setSpacing(4);
    levels->addStretch();
    for (const SimulatorLogLevel level : allSimulatorLogLevels) {
        auto* button = makeButton(title(level), this);
        button->setFont(Theme::systemFont(9));
        // A toggle: its check state says whether the level's lines are shown.
        button->setCheckable(true);
        levels->addWidget(button);
        m_levelButtons[level] = button;
        // The level is captured by value, as the loop variable is gone when the click comes.
        // setChecked doesn't emit clicked, so render can set the check state without toggling the
        // level again.
        connect(button, &QPushButton::clicked, this, [this, level] { m_model.toggleLevel(level); });
    }
    levels->addStretch();
    layout->addLayout(levels);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    layout->addWidget(divider);

    // The log list: rows are measured one by one and only as they come.
    m_listModel = new ConsoleLogListModel(this);
    m_list = new ConsoleLogListView(this);
    m_list->setModel(m_listModel);
    // measureRowsOnScreen looks for this delegate type; with another one the rows keep their
    // estimated heights. The view doesn't own its delegate, so the list is made its parent.
    m_list->setItemDelegate(new ConsoleLogRow(m_list));
    // Rows differ in height with their messages. Uniform sizes would let Qt reuse one row's size
    // for the others.
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    // Scrolling by pixel lets a message taller than the list be read through; scrolling by item
    // would jump from one row's top to the next.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAccessibleName(QStringLiteral("Log entries"));
    // The ARGB form keeps the fill's alpha: 13 of 255 gives "#0d808080". The focus ring is given
    // the same colour, so the two have to stay alike.
    m_list->setStyleSheet(QStringLiteral("QListView { background-color: %1; }").arg(listFill.name(QColor::HexArgb)));
    auto* copyRows = new QAction(m_list);
    copyRows->setShortcut(QKeySequence::Copy);
    // Limits the shortcut to when the list or a child of it has the keyboard, so the copy keys in
    // the search field still copy the field's text.
    copyRows->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_list->addAction(copyRows);
    connect(copyRows, &QAction::triggered, this, &ConsoleLogsView::copySelectedRows);
    layout->addWidget(m_list, 1);
    // Rows are measured after the scroll: the bottom moves once they are, and the list follows it
    // until the person scrolls.
    QScrollBar* bar = m_list->verticalScrollBar();
    // Exact measuring can make the rows taller after renderList has scrolled, which raises the
    // maximum. Moving to the new maximum keeps the last row in view.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (m_followsBottom && m_model.autoScroll())
            bar->setValue(maximum);
    });
    // setValue doesn't emit actionTriggered, so the panel's own scrolling leaves the flag set,
    // while dragging the bar or turning the wheel over it clears it.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { m_followsBottom = false; });

    // The footer: the count with the state chip, then the actions.
    auto* status = new QHBoxLayout;
    m_count =
        PanelPieces::text({}, Theme::font(TextStyle::caption2), secondary, false, this, PanelPieces::OneLine::natural);
    status->addWidget(m_count);
    status->addStretch();
    // Symbol and text share one widget so that renderChip can hide both with one call.
    m_chip = new QWidget(this);
    auto* chipLayout = new QHBoxLayout(m_chip);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(3);
    m_chipSymbol = SymbolTable::makeLabel(QStringLiteral("stop.fill"), 10, secondary, m_chip);
    m_chipText = PanelPieces::text({}, Theme::font(TextStyle::caption2), secondary, false, m_chip,
                                   PanelPieces::OneLine::natural);
    chipLayout->addWidget(m_chipSymbol);
    chipLayout->addWidget(m_chipText);
    status->addWidget(m_chip);
    layout->addLayout(status);

    // A plain box layout, since its direction has to change in resizeEvent. The three buttons sit
    // in a nested row that stays horizontal either way.
    m_footer = new QBoxLayout(QBoxLayout::LeftToRight);
    m_footer->setSpacing(6);
    m_footerButtons = new QHBoxLayout;
    m_footerButtons->setSpacing(6);
    m_clear = makeButton(QStringLiteral("Clear"), this);
    m_copy = makeButton(QStringLiteral("Copy Visible"), this);
    m_export = makeButton(QStringLiteral("Export\u2026"), this);
    m_autoScroll = new QCheckBox(QStringLiteral("Auto-scroll"), this);
    m_autoScroll->setFont(Theme::font(TextStyle::caption));
    m_footerButtons->addWidget(m_clear);
    m_footerButtons->addWidget(m_copy);
    m_footerButtons->addWidget(m_export);
    m_footerButtons->addStretch();
    m_footer->addLayout(m_footerButtons);
    m_footer->addWidget(m_autoScroll);
    layout->addLayout(m_footer);
    connect(m_clear, &QPushButton::clicked, this, &ConsoleLogsView::clear);
    connect(m_copy, &QPushButton::clicked, this, &ConsoleLogsView::copyVisible);
    connect(m_export, &QPushButton::clicked, this, &ConsoleLogsView::presentExportPanel);
    connect(m_autoScroll, &QCheckBox::toggled, this, [this](bool on) { m_model.setAutoScroll(on); });

    // What the panel follows.
    SharedTargetSelection& selection = m_model.selection();
    SimulatorDiscoveryService& discovery = selection.simulatorDiscovery();
    // Taken before devicesChanged is connected, so that a first signal with the same booted
    // devices counts as no change.
    m_lastBooted = discovery.bootedDevices();
    connect(&m_model, &ConsoleLogsViewModel::stateChanged, this, &ConsoleLogsView::render);
    connect(&m_model, &ConsoleLogsViewModel::streamedDeviceChanged, this, &ConsoleLogsView::render);
    connect(&m_model, &ConsoleLogsViewModel::searchTextChanged, this, &ConsoleLogsView::render);
    connect(&m_model, &ConsoleLogsViewModel::enabledLevelsChanged, this, &ConsoleLogsView::render);
    connect(&m_model, &ConsoleLogsViewModel::autoScrollChanged, this, &ConsoleLogsView::render);
    connect(&m_model, &ConsoleLogsViewModel::operationErrorChanged, this, &ConsoleLogsView::renderAlert);
    connect(&m_model, &ConsoleLogsViewModel::selectedAppFilterBundleIDChanged, this,
            &ConsoleLogsView::renderAppFilter);
    // The list in braces needs signals of one and the same type, so one with different parameters
    // must be connected separately. The search text, level and app filter signals are connected
    // above too: they change a control as well as the rows.
    for (auto signal : {&ConsoleLogsViewModel::entriesChanged, &ConsoleLogsViewModel::retainedAppEntriesChanged,
                        &ConsoleLogsViewModel::searchTextChanged, &ConsoleLogsViewModel::enabledLevelsChanged,
                        &ConsoleLogsViewModel::selectedAppFilterBundleIDChanged})
        connect(&m_model, signal, this, &ConsoleLogsView::renderList);
    // The selected simulator bears on the Start button, the app filter and the rows, so all three
    // are rendered again.
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, [this] {
        render();
        renderAppFilter();
        renderList();
    });
    for (auto signal : {&SimulatorAppDiscoveryService::appsChanged, &SimulatorAppDiscoveryService::loadedForUDIDChanged})
        connect(&m_model.appDiscovery(), signal, this, [this] {
            renderAppFilter();
            renderList();
        });
    connect(&discovery, &SimulatorDiscoveryService::devicesChanged, this, &ConsoleLogsView::bootedDevicesChanged);

    // Signals report later changes only, so the model's present state is shown by hand. render
    // ends in renderAlert, so an error already in the model opens its alert here.
    renderAppFilter();
    renderList();
    render();
}

void ConsoleLogsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the panel never starts the stream.
    m_model.selection().restoreSimulatorSelectionIfNeeded();
}

void ConsoleLogsView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.selection().simulatorDiscovery().bootedDevices();
    // The signal can come without a change to the booted devices. Restoring the selection and
    // stopping the stream are then skipped, and just the controls are refreshed.
    if (booted == m_lastBooted) {
        render();
        return;
    }
    // Stored before the calls below, so a further signal raised while they run is compared with
    // the new list.
    m_lastBooted = booted;
    m_model.selection().restoreSimulatorSelectionIfNeeded();
    // The streamed simulator has gone: its stream ends as a stop, not as a failure.
    if (m_model.isStreamedDeviceGone(booted) && m_model.streamService().hasProcess())
        m_model.stopStream();
    render();
}

// MARK: rendering

void ConsoleLogsView::render()
{
    // Sets the controls from the model and must not write back to it: the model's signals lead
    // here, and a write could go round in a circle. The controls set below either signal just the
    // person's own actions or have their signals blocked.
    const ConsoleStreamState& state = m_model.state();
    // The simulator can't be changed while a stream is active; it has to be stopped first.
    m_picker->setEnabled(!state.isActive());
    m_start->setEnabled(m_model.isStreamInactive() && m_model.selectedBootedDevice().has_value());
    m_stop->setEnabled(m_model.isStreamRunning());
    const bool paused = state.is<ConsoleStreamState::Paused>();
    m_pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    m_pause->setAccessibleName(m_pause->text());
    m_pause->setEnabled(paused || state.is<ConsoleStreamState::Streaming>());

    const std::optional<SimulatorDevice>& device = m_model.streamedDevice();
    // An active state without a known device hides the line, so the text below can use the device
    // without another check.
    const bool streaming = state.isActive() && device;
    m_streaming->setVisible(streaming);
    if (streaming)
        m_streaming->setText(QStringLiteral("Streaming from ")
                             + device->shownDisambiguatedName(m_model.selection().simulatorDiscovery().bootedDevices())
                             + QStringLiteral(" \u00B7 ") + shownName(device->runtimeDisplayName));

    // Setting the text moves the cursor to the end, which would disturb typing in the middle of a
    // word. While the person types, the model already holds the same text and the field is left
    // alone.
    if (m_search->text() != m_model.searchText())
        m_search->setText(m_model.searchText());
    // The accent's text form: the highlight itself is a fill, too dark to read as text.
    const QColor accent = palette().color(QPalette::Link);
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette());
    for (const auto& [level, button] : m_levelButtons) {
        const bool enabled = m_model.enabledLevels().contains(level);
        const QColor tint = enabled ? accent : secondary;
        // The chip's room around its title grows with the text, as a button's does.
        const int line = button->fontMetrics().height();
        // The two colour names fill the first two places, then each number fills the lowest one
        // left. A line height of 21 gives a radius of 5 and padding of 3 and 10; a height of 12
        // gives the minimums 4, 1 and 6.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: %3px;"
                                             " padding: %4px %5px; }")
                                  .arg(tint.name(QColor::HexArgb), Theme::withOpacity(tint, 0.6).name(QColor::HexArgb))
                                  .arg(std::max(4, line / 4))
                                  .arg(std::max(1, line / 7))
                                  .arg(std::max(6, line / 2)));
        // A click has already flipped the check state by itself; this brings it back to what the
        // model says.
        button->setChecked(enabled);
    }
    {
        // setChecked emits toggled, which is connected to setAutoScroll; blocked, the change
        // doesn't go back to the model.
        const QSignalBlocker blocker(m_autoScroll);
        m_autoScroll->setChecked(m_model.autoScroll());
    }
    renderChip();
    renderAlert();
}

void ConsoleLogsView::renderChip()
{
    const std::optional<Chip> chip = chipFor(m_model.state(), palette());
    m_chip->setVisible(chip.has_value());
    if (!chip)
        return;
    m_chipText->setText(chip->text);
    setTextColor(m_chipText, chip->color);
    m_chipSymbol->setText(SymbolTable::text(chip->symbol));
    SymbolTable::setLabelColor(m_chipSymbol, chip->color);
    m_chip->setAccessibleName(chip->text);
}

void ConsoleLogsView::renderAppFilter()
{
    const std::optional<SimulatorApp> app = m_model.selectedFilterApp();
    const QString filterTitle = app ? shownName(app->label()) : QStringLiteral("All Simulator Logs");
    m_appFilterLabel->setText(QStringLiteral("App: ") + filterTitle);
    m_appFilter->setAccessibleName(QStringLiteral("App: ") + filterTitle);

    // The menu is rebuilt from nothing each time. Clearing it deletes the actions it owns, and
    // their connections go with them, so old entries can't fire.
    m_appFilterMenu->clear();
    QAction* all = m_appFilterMenu->addAction(QStringLiteral("All Simulator Logs"));
    if (!app)
        PanelPieces::markChosenEntry(all);
    connect(all, &QAction::triggered, this, [this] { m_model.setSelectedAppFilterBundleID(std::nullopt); });
    const QList<SimulatorApp> apps = m_model.appDiscovery().visibleApps();
    if (apps.isEmpty())
        return;
    m_appFilterMenu->addSeparator();
    for (const SimulatorApp& candidate : apps) {
        QAction* item = PanelPieces::addNameEntry(m_appFilterMenu, shownName(candidate.label()));
        // With no filter set nothing matches here, because an empty optional equals no identifier;
        // the first entry carries the mark then.
        if (candidate.bundleIdentifier == m_model.selectedAppFilterBundleID())
            PanelPieces::markChosenEntry(item);
        // The identifier is copied into the handler because the list of apps is local and gone by
        // the time an entry is chosen.
        connect(item, &QAction::triggered, this,
                [this, bundle = candidate.bundleIdentifier] { m_model.setSelectedAppFilterBundleID(bundle); });
    }
}

void ConsoleLogsView::renderList()
{
    const QList<SimulatorLogEntry> visible = m_model.visibleEntries();
    // Read before setEntries replaces the rows; afterwards the old count is lost.
    const int before = m_listModel->rowCount();
    m_listModel->setEntries(visible);
    m_count->setText(QString::number(visible.size()) + QStringLiteral(" entries"));
    // A change of count either way scrolls, from 120 rows to 125 or, after a search, from 120 to
    // 8. The same count leaves the list where it is.
    if (visible.size() != before && m_model.autoScroll()) {
        // Set before the scroll, so a range change that the scroll itself brings about is already
        // followed.
        m_followsBottom = true;
        m_list->scrollToBottom();
    }
}

void ConsoleLogsView::renderAlert()
{
    // A failed copy or export comes before a failed stream. Which of the two it is gets noted
    // before the fallback fills in the error, because closing the alert has a different effect for
    // each.
    std::optional<ConsoleError> error = m_model.operationError();
    const bool operation = error.has_value();
    if (!error)
        if (const auto* failed = m_model.state().as<ConsoleStreamState::Failed>())
            error = failed->error;
    if (m_alert && (!error || m_alertShowsOperationError != operation)) {
        // Closed without its OK: what it showed has gone or been replaced.
        QMessageBox* stale = m_alert;
        // done emits finished at once. With the pointer already empty, the handler below sees that
        // this box is no longer the current one and just deletes it, leaving the model's error or
        // state alone.
        m_alert = nullptr;
        stale->done(0);
    }
    if (!error)
        return;
    const QString message = error->message().isEmpty() ? QStringLiteral("Something went wrong.") : error->message();
    // An alert of the same kind is already open, so it takes the new message and no second box is
    // stacked on it.
    if (m_alert) {
        m_alert->setInformativeText(message);
        return;
    }
    auto* alert = new QMessageBox(this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Console Error"));
    alert->setText(QStringLiteral("Console Error"));
    alert->setInformativeText(message);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    m_alertShowsOperationError = operation;
    connect(alert, &QMessageBox::finished, this, [this, alert, operation] {
        // Deleted later, because the box is still in the middle of emitting its own signal.
        alert->deleteLater();
        if (m_alert != alert)
            return;
        // Emptied before the model is changed, since those changes lead back to renderAlert. If an
        // export failed while the stream was also in its failed state, clearing the export error
        // there opens a new alert for the stream.
        m_alert = nullptr;
        // OK, or the alert dismissed: a copy or export failure is cleared; a failed stream is over.
        if (operation)
            m_model.setOperationError(std::nullopt);
        else if (m_model.state().is<ConsoleStreamState::Failed>())
            m_model.setState(ConsoleStreamState::Stopped{});
    });
    m_alert = alert;
    // open returns at once, so log lines and state changes go on being handled while the alert is
    // up.
    alert->open();
}

// MARK: actions

void ConsoleLogsView::clear()
{
    // The stream and its state go on.
    m_model.setEntries({});
    m_model.setRetainedAppEntries({});
    m_model.setRetainedAppFolder(std::nullopt);
    // Comes last, after the model has been told to drop its entries; before that there would be
    // little freed memory to give back.
    returnFreedMemory();
}

void ConsoleLogsView::copyVisible()
{
    // Takes the same entries renderList shows, including rows scrolled out of view. A failed write
    // becomes an operation error, which opens the alert and leaves the stream's state untouched.
    if (!m_options.pasteboard->writeString(ConsoleExportService::text(m_model.visibleEntries())))
        m_model.setOperationError(ConsoleError(ConsoleError::ClipboardFailed{}));
}

void ConsoleLogsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Where a small screen leaves the panel narrow, Auto-scroll takes a line of its own rather than
    // cutting the buttons' titles.
    const QMargins margins = layout()->contentsMargins();
    const int room = width() - margins.left() - margins.right();
    // The width wanted on one line doesn't depend on the present direction, so the footer can't
    // flip back and forth at one size. If the buttons need 230 and the box 95, the sum with
    // spacing is 331: a panel 360 wide has room for 336 and keeps one line, one 350 wide has 326
    // and uses two.
    const int wanted = m_footerButtons->sizeHint().width() + m_footer->spacing() + m_autoScroll->sizeHint().width();
    const auto direction = wanted <= room ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_footer->direction() != direction)
        m_footer->setDirection(direction);
}

void ConsoleLogsView::copySelectedRows()
{
    QModelIndexList rows = m_list->selectionModel()->selectedRows();
    // With nothing selected the clipboard keeps what it had.
    if (rows.isEmpty())
        return;
    // Selected rows can come in the order they were picked. Sorted, a selection made as 7, 2, 5 is
    // copied as 2, 5, 7, the order in the list.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<SimulatorLogEntry> entries;
    for (const QModelIndex& row : rows)
        entries << m_listModel->entry(row.row());
    if (!m_options.pasteboard->writeString(ConsoleExportService::text(entries)))
        m_model.setOperationError(ConsoleError(ConsoleError::ClipboardFailed{}));
}

void ConsoleLogsView::presentExportPanel()
{
    const std::optional<QString> path = m_options.chooseSaveFile(this, exportFileName);
    // A cancelled dialog and an empty path both end here without an error, so no alert appears.
    if (!path || path->isEmpty())
        return;
    if (auto exported = m_model.exportTo(*path); !exported)
        m_model.setOperationError(exported.error());
}

} // namespace quorvel

#include "moc_ConsoleLogsView.cpp"
