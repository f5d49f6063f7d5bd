/*
 * Shows the files of one app's sandbox container as a page with a target picker, path bar,
 * toolbar, listing and details, and runs the actions on a file. Clicks, keys and drops call the
 * view model; its signals then call the render methods, which redraw their part from the model's
 * present state. A session starts when the page is shown and again when the chosen simulator or
 * app changes. File choosers, modal alerts, copying and revealing go through m_options, where a
 * caller can put its own functions. Sheets and most alerts open without blocking and finish in a
 * handler.
 */
#include "tools/sandbox/SandboxBrowserView.h"

#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/sandbox/SandboxListingView.h"
#include "ui-kit/SandboxMetadataView.h"
#include "ui-kit/FileChooser.h"

#include "ui-kit/PanelPieces.h"
#include "platform/FileManagerReveal.h"
#include "platform/MacPasteboardAccessing.h"
#include "platform/ShownName.h"

#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/StatusBanner.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WordWrapLabel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

constexpr int symbolSize = 14;

// The button shows no text, so the label has to serve as its tool tip and its accessible name. The
// icon is drawn once, in the colour the parent's palette has at this moment.
QToolButton* makeIconButton(const QString& symbol, const QString& label, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int shown = Theme::roomForText(symbolSize);
    button->setIconSize(QSize(shown, shown));
    button->setIcon(SymbolTable::icon(symbol, shown, parent->palette().color(QPalette::WindowText)));
    button->setFont(Theme::systemFont(12));
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setProperty("symbolName", symbol);
    return button;
}

// An alert or placeholder with no words would tell the user nothing, so an empty message gets a
// general one.
QString messageOf(const SandboxError& error)
{
    const QString message = error.message();
    return message.isEmpty() ? QStringLiteral("Something went wrong.") : message;
}

// An empty list means that nothing was chosen; importFromMac then starts no import.
QStringList chooseImportFilesOnDesktop(QWidget* parent)
{
    const auto chooser =
        FileChooser::make(parent, QStringLiteral("Import from Computer"), FileChooser::Purpose::openMany);
    return FileChooser::run(*chooser);
}

// Turns the chooser's list into at most one path: an empty list becomes nullopt, otherwise the
// first entry counts.
std::optional<QString> chooseReplacementOnDesktop(QWidget* parent)
{
    const auto chooser = FileChooser::make(parent, QStringLiteral("Replace"), FileChooser::Purpose::openOne);
    const QStringList chosen = FileChooser::run(*chooser);
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.front());
}

std::optional<QString> chooseExportDestinationOnDesktop(QWidget* parent, const QString& suggestedName)
{
    const auto chooser =
        FileChooser::make(parent, QStringLiteral("Export"), FileChooser::Purpose::save, QString(), suggestedName);
    const QStringList chosen = FileChooser::run(*chooser);
    return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.front());
}

// The returned button belongs to the alert, so a caller must compare it while the alert still
// exists, as confirmReplace does.
QAbstractButton* runAlertModally(QMessageBox& alert)
{
    alert.exec();
    return alert.clickedButton();
}

} // namespace

// The parts go into the column from top to bottom, then the signals are connected, and the first
// rendering comes last because it touches nearly all the widgets made before. The details view is
// not made here: renderDetails appends it, so the divider must stay the last thing added to the
// column.
SandboxBrowserView::SandboxBrowserView(SandboxBrowserViewModel& model, Options options, QWidget* parent)
    : QWidget(parent), m_model(model), m_options(std::move(options))
{
    // From here on these functions can be called without a check. makeInspector gets no default:
    // without it the page offers no inspection, and each place that uses it tests for it.
    if (!m_options.reveal)
        m_options.reveal = &revealInFileManager;
    if (!m_options.copyText)
        m_options.copyText = [](const QString& text) { GeneralMacPasteboard().writeString(text); };
    if (!m_options.chooseImportFiles)
        m_options.chooseImportFiles = &chooseImportFilesOnDesktop;
    if (!m_options.chooseReplacement)
        m_options.chooseReplacement = &chooseReplacementOnDesktop;
    if (!m_options.chooseExportDestination)
        m_options.chooseExportDestination = &chooseExportDestinationOnDesktop;
    if (!m_options.runModalAlert)
        m_options.runModalAlert = &runAlertModally;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The file manager answers long after the menu: only a reveal asked for here is told here.
    connect(&RevealProblems::shared(), &RevealProblems::failed, this,
            [this](const QString& path, const QString& message) {
                // RevealProblems is shared, so failures of reveals asked for elsewhere arrive here
                // too; only the path this page asked for last counts.
                if (path.isEmpty() || path != m_revealedPath)
                    return;
                // Forgotten before the alert, so that a second report for the same reveal is not
                // shown.
                m_revealedPath.clear();
                showRevealProblem(message);
            });

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(8);

    // 1. The target.
    m_targetContext = new TargetContext(m_model.fileBridge(), true, m_options.makeAppPicker, this);
    m_column->addWidget(m_targetContext);

    // 2. The path bar, while a container is browsed.
    m_pathBar = new QWidget(this);
    auto* pathRow = new QHBoxLayout(m_pathBar);
    pathRow->setContentsMargins(0, 0, 0, 0);
    pathRow->setSpacing(4);
    m_backButton = makeIconButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), m_pathBar);
    connect(m_backButton, &QToolButton::clicked, this, [this] {
        goUp();
        // Back is disabled for good at the root: the listing takes its keyboard, on the folder left.
        if (!m_backButton->isEnabled() && m_backButton->hasFocus())
            FocusReturn::handTo(m_listingView);
    });
    pathRow->addWidget(m_backButton, 0, Qt::AlignVCenter);
    m_pathScroll = new QScrollArea(m_pathBar);
    m_pathScroll->setFrameShape(QFrame::NoFrame);
    m_pathScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pathScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the path's buttons; the strip as a stop of its own would show nothing.
    m_pathScroll->setFocusPolicy(Qt::NoFocus);
    m_pathScroll->setWidgetResizable(true);
    m_pathScroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget(m_pathScroll);
    strip->setAutoFillBackground(false);
    m_pathStrip = new QHBoxLayout(strip);
    m_pathStrip->setContentsMargins(0, 0, 0, 0);
    m_pathStrip->setSpacing(3);
    m_pathScroll->setWidget(strip);
    // eventFilter shortens the level names anew whenever the visible width changes.
    m_pathScroll->viewport()->installEventFilter(this);
    // The strip scrolls sideways by design; the deepest level, last, stays in view.
    m_pathScroll->setProperty("scrollsSideways", true);
    // The range grows only once the layout has measured new buttons, so the move to the far end
    // hangs on this signal.
    connect(m_pathScroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { m_pathScroll->horizontalScrollBar()->setValue(maximum); });
    pathRow->addWidget(m_pathScroll, 1);
    m_column->addWidget(m_pathBar);

    // 3. The toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    m_refreshButton = makeIconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), this);
    // The returned object is let go at once, here and at the like calls below; what the refresh
    // finds comes back through the model's signals.
    connect(m_refreshButton, &QToolButton::clicked, this,
            [this] { [[maybe_unused]] auto refreshing = m_model.refresh(); });
    toolbar->addWidget(m_refreshButton);
    m_hiddenToggle = makeIconButton(QStringLiteral("eye"), QStringLiteral("Show Hidden Files"), this);
    m_hiddenToggle->setCheckable(true);
    connect(m_hiddenToggle, &QToolButton::toggled, this, [this](bool on) { m_model.setShowHiddenFiles(on); });
    toolbar->addWidget(m_hiddenToggle);
    toolbar->addStretch(1);
    m_importButton = makeIconButton(QStringLiteral("square.and.arrow.down"), QStringLiteral("Import from Computer…"), this);
    connect(m_importButton, &QToolButton::clicked, this, &SandboxBrowserView::importFromMac);
    toolbar->addWidget(m_importButton);
    m_quickLookButton = makeIconButton(QStringLiteral("eye.circle"), QStringLiteral("Quick Look"), this);
    connect(m_quickLookButton, &QToolButton::clicked, this, &SandboxBrowserView::toggleQuickLook);
    toolbar->addWidget(m_quickLookButton);
    // Without an inspector the button is never made and m_inspectButton stays null, which
    // renderToolbar checks.
    if (m_options.makeInspector) {
        m_inspectButton = new SecondaryIconButton(
            QStringLiteral("tablecells"), QStringLiteral("Inspect Data…"), QuorvelActionRole::secondary,
            [this] {
                // Looked up at the click, since the selection may have changed many times since
                // the button was made.
                if (const auto& selected = m_model.selectedItem())
                    inspect(*selected);
            },
            this);
        toolbar->addWidget(m_inspectButton);
    }
    m_column->addLayout(toolbar);

    // 4. A divider, 5. the listing area.
    m_column->addWidget(PanelPieces::divider(this));
    m_listingArea = new QWidget(this);
    m_listingLayout = new QVBoxLayout(m_listingArea);
    m_listingLayout->setContentsMargins(0, 0, 0, 0);
    m_listingLayout->setSpacing(0);
    m_listingModel = new SandboxListingModel(m_model, this);
    m_listingView = new SandboxListingView(*m_listingModel, m_listingArea);
    m_listingLayout->addWidget(m_listingView, 1);
    // While the list shows, its stretch factor of 1 leaves this spacer nothing; with the list
    // hidden it can take the height that a placeholder doesn't use.
    m_listingLayout->addStretch(0);
    m_column->addWidget(m_listingArea, 1);
    connect(m_listingView, &SandboxListingView::itemClicked, this, &SandboxBrowserView::selectItem);
    connect(m_listingView, &SandboxListingView::itemDoubleClicked, this, &SandboxBrowserView::openItem);
    connect(m_listingView, &SandboxListingView::itemContextMenuRequested, this,
            [this](const SandboxItem& item, const QPoint& position) {
                // popup returns at once, so the menu has to outlive this handler; it deletes
                // itself when it closes.
                QMenu* menu = makeContextMenu(item, this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(position);
            });
    connect(m_listingView, &SandboxListingView::filesDropped, this, &SandboxBrowserView::handleDrop);

    // 6. The details of the selection.
    m_detailsDivider = PanelPieces::divider(this);
    m_column->addWidget(m_detailsDivider);

    // The invisible parts: the preview's host and the keys of the page.
    m_quickLookHost = new SandboxQuickLookHost(
        std::nullopt, [this](SandboxQuickLookController* controller) { m_quickLookController = controller; }, this);
    // The keys act only while the keyboard is on this page or a widget inside it, so Delete or
    // Backspace pressed in another part of the window does nothing here.
    const auto shortcut = [this](QKeySequence keys, auto action) {
        auto* key = new QShortcut(keys, this);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, this, action);
        return key;
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { [[maybe_unused]] auto refreshing = m_model.refresh(); });
    // Up a level, as in a file manager; a field of the page keeps Backspace for its text.
    shortcut(QKeySequence(Qt::Key_Backspace), [this] { goUp(); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Up), [this] { goUp(); });
    // Only while the list has the keyboard and a file is selected: elsewhere Space presses the
    // focused button, as everywhere else.
    auto* quickLookKey = new QShortcut(QKeySequence(Qt::Key_Space), m_listingView);
    quickLookKey->setContext(Qt::WidgetShortcut);
    connect(quickLookKey, &QShortcut::activated, this, [this] { toggleQuickLook(); });
    const auto followSelection = [this, quickLookKey] {
        const auto& selected = m_model.selectedItem();
        // Off without a selection and on a folder. A disabled shortcut doesn't take the key, so
        // Space then reaches the list itself.
        quickLookKey->setEnabled(selected && selected->kind != SandboxItemKind::directory);
    };
    connect(&m_model, &SandboxBrowserViewModel::selectedItemChanged, quickLookKey, followSelection);
    // The signal reports changes only; this sets the state for the selection there is now.
    followSelection();
    shortcut(QKeySequence(Qt::Key_Delete), [this] { requestDeleteOfSelection(); });

    connect(&m_model, &SandboxBrowserViewModel::sessionChanged, this, [this] {
        // The same items may now lie in another container.
        m_listingModel->setItems(m_listingModel->items());
        renderPathBar();
        renderQuickLook();
    });
    // The toolbar follows the path too: importing and dropping files are possible only inside an
    // opened folder.
    connect(&m_model, &SandboxBrowserViewModel::pathStackChanged, this, [this] {
        renderPathBar();
        renderToolbar();
    });
    connect(&m_model, &SandboxBrowserViewModel::currentListingChanged, this, &SandboxBrowserView::renderListing);
    connect(&m_model, &SandboxBrowserViewModel::selectedItemChanged, this, [this] {
        m_listingModel->selectionDidChange();
        m_listingView->followSelection();
        renderToolbar();
        renderDetails();
        renderQuickLook();
    });
    connect(&m_model, &SandboxBrowserViewModel::operationErrorChanged, this, &SandboxBrowserView::renderErrorAlert);
    connect(&m_model, &SandboxBrowserViewModel::showHiddenFilesChanged, this, &SandboxBrowserView::renderToolbar);
    SharedTargetSelection& selection = m_model.fileBridge();
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &SandboxBrowserView::selectionKeyMightHaveChanged);
    connect(&selection, &SharedTargetSelection::selectedBundleIdentifierChanged, this,
            &SandboxBrowserView::selectionKeyMightHaveChanged);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &SandboxBrowserView::bootedDevicesChanged);
    connect(&selection, &SharedTargetSelection::targetStatusChanged, this, &SandboxBrowserView::targetStatusChanged);

    // Both are remembered as they stand now, so that a later signal which changes neither starts
    // no new session and redraws nothing.
    m_selectionKey = selectionKey();
    m_bootedDevices = selection.simulatorDiscovery().bootedDevices();
    // The signals connected above tell only of later changes, so the present state is drawn by
    // hand once.
    renderPathBar();
    renderToolbar();
    renderListing();
    renderDetails();
    renderErrorAlert();
    setAccessibleName(QStringLiteral("Sandbox"));
}

SandboxBrowserView::~SandboxBrowserView() = default;

// MARK: session

QString SandboxBrowserView::selectionKey() const
{
    const SharedTargetSelection& selection = m_model.fileBridge();
    return selection.selectedSimulatorUDID().value_or(QString()) + QLatin1Char('|')
        + selection.selectedBundleIdentifier().value_or(QString());
}

// The selection is reconciled first because the session opens for whatever target is selected
// then. If that changes the selection, selectionKeyMightHaveChanged can start a session of its own
// in between.
void SandboxBrowserView::startSession()
{
    m_model.fileBridge().reconcileSimulatorSelection();
    // Runs on by itself; the model drops whatever a later start overtakes.
    [[maybe_unused]] auto opening = m_model.openSession();
}

void SandboxBrowserView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimized window
    // returns, and keeps the session. A show by the program, such as coming back to this page,
    // opens it again.
    if (!event->spontaneous())
        startSession();
}

// Simulator and app signal separately, and a signal may come without a real change. Both are
// joined into one key, "<udid>|<bundle identifier>", or just "|" when nothing is chosen, and only
// a new key starts a session.
void SandboxBrowserView::selectionKeyMightHaveChanged()
{
    const QString key = selectionKey();
    if (key == m_selectionKey)
        return;
    // Stored before the session starts: the reconciling in there can lead back here, and that call
    // must find the new key or it would start the same session again.
    m_selectionKey = key;
    startSession();
}

// A target with a problem, or a listing that failed on the unknown state, gets a new session. An
// idle page is only redrawn, since its placeholder quotes the problem. A loaded folder whose
// target has no problem is left alone, so the user keeps their place.
void SandboxBrowserView::targetStatusChanged()
{
    // A failure that was only the simulator's unknown state is looked at again once it is known,
    // and one that becomes unknown is shown as such.
    const auto* failure = m_model.currentListing().as<SandboxLoadState::Failure>();
    if (m_model.fileBridge().targetProblem() || (failure && failure->error.is<SandboxError::SimulatorStateUnknown>()))
        startSession();
    else if (m_model.currentListing().is<SandboxLoadState::Idle>())
        renderListing();
}

void SandboxBrowserView::bootedDevicesChanged()
{
    // The signal covers the whole device list; only a change among the booted ones matters here.
    const QList<SimulatorDevice> booted = m_model.fileBridge().simulatorDiscovery().bootedDevices();
    if (booted == m_bootedDevices)
        return;
    m_bootedDevices = booted;
    // The idle text depends on whether anything is booted: "No booted simulator" or the request to
    // select an app.
    if (m_model.currentListing().is<SandboxLoadState::Idle>())
        renderListing();
    // Comes last because it can change the selection and so start a session through
    // selectionKeyMightHaveChanged.
    m_model.fileBridge().reconcileSimulatorSelection();
}

// Back and the keys go up alike: the listing of the level above goes on from the folder left.
void SandboxBrowserView::goUp()
{
    // Read before navigateUp, which takes the level off the stack. Going up from "Documents/Inbox"
    // keeps that path, and renderListing looks for it among the items of "Documents". At the root
    // it is empty and nothing gets marked.
    m_folderLeft = m_model.pathStack().isEmpty() ? QString() : m_model.pathStack().last();
    m_model.navigateUp();
}

// MARK: rendering

void SandboxBrowserView::renderPathBar()
{
    // The strip is built anew each time: the bundle identifier, then a slash and a button for each
    // level of the path stack. Without a session the bar is hidden and the strip stays empty.
    const auto& session = m_model.session();
    m_pathBar->setVisible(session.has_value());
    m_backButton->setEnabled(!m_model.pathStack().isEmpty());

    // Deleting a layout item leaves its widget alive, so the widget is discarded separately; the
    // stretch at the end has none. A level button's own click can lead here through navigate, so a
    // plain delete of the widget would be wrong.
    while (QLayoutItem* item = m_pathStrip->takeAt(0)) {
        if (QWidget* widget = item->widget())
            PanelPieces::discard(widget);
        delete item;
    }
    // These point at widgets just discarded. They are cleared before the early return, so that a
    // resize without a session finds no buttons to fit.
    m_levelButtons.clear();
    m_bundleLabel = nullptr;
    if (!session)
        return;
    QWidget* strip = m_pathScroll->widget();
    const QColor tertiary = Theme::color(HierarchicalStyle::tertiary, palette());
    // The strip scrolls: its texts keep their whole width.
    const auto text = [&](const QString& content) {
        QLabel* label = PanelPieces::text(content, Theme::font(TextStyle::caption2), tertiary, false, strip);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        return label;
    };
    m_bundleLabel = text(shownName(session->bundleIdentifier));
    m_pathStrip->addWidget(m_bundleLabel, 0, Qt::AlignVCenter);
    const QStringList& stack = m_model.pathStack();
    for (int level = 0; level < stack.size(); ++level) {
        m_pathStrip->addWidget(text(QStringLiteral("/")), 0, Qt::AlignVCenter);
        // A level holds its whole relative path, but the button shows only the last piece:
        // "Documents/Inbox" gives "Inbox". A path with no pieces is shown as it is.
        const QStringList pieces = stack[level].split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString title = shownName(pieces.isEmpty() ? stack[level] : pieces.last());
        const bool last = level + 1 == stack.size();
        auto* button = new PlainTextButton(
            title, TextStyle::caption, palette().color(QPalette::WindowText),
            [this, level] { m_model.navigate(level); }, strip);
        button->setFont(Theme::font(TextStyle::caption, last ? FontWeight::semibold : FontWeight::regular));
        button->setAccessibleName(title);
        // The button's text may later be shortened and have its "&" doubled, so fitPathLevels
        // always starts again from this property.
        button->setProperty("wholeTitle", title);
        m_pathStrip->addWidget(button, 0, Qt::AlignVCenter);
        m_levelButtons.append(button);
    }
    m_pathStrip->addStretch(1);
    // Comes after the fonts are set, because it measures each name in its button's own font and
    // the last one is semibold.
    fitPathLevels();
    // Widgets just added are shown only later, so the strip's own hint leaves them out.
    int height = m_bundleLabel->sizeHint().height();
    for (QAbstractButton* button : m_levelButtons)
        height = std::max(height, button->sizeHint().height());
    // With both scroll bars off, a row taller than the area would be cut with no way to reach the
    // rest, so the height follows the tallest text.
    m_pathScroll->setFixedHeight(height);
    // The deepest level in view.
    if (!m_levelButtons.isEmpty()) {
        QWidget* deepest = m_levelButtons.last();
        // Queued because the new buttons get their places only when the layout runs. Another
        // rendering may discard the button before that, hence the QPointer.
        QMetaObject::invokeMethod(
            this,
            [this, target = QPointer<QWidget>(deepest)] {
                if (target)
                    m_pathScroll->ensureWidgetVisible(target, 0, 0);
            },
            Qt::QueuedConnection);
    }
}

// A level's name longer than the strip is shown is shortened in its middle, the whole name in its
// tool tip: scrolled into view, the deepest level then shows both its ends.
void SandboxBrowserView::fitPathLevels()
{
    const int room = m_pathScroll->viewport()->width();
    for (QAbstractButton* button : std::as_const(m_levelButtons)) {
        const QString whole = button->property("wholeTitle").toString();
        const QFontMetrics metrics = button->fontMetrics();
        QString shown = whole;
        // A name exactly as wide as the strip stays whole. Starting from the whole name each time
        // lets a shortened one grow back when the strip widens.
        if (metrics.horizontalAdvance(whole) > room)
            shown = metrics.elidedText(whole, Qt::ElideMiddle, room);
        // "&" would mark a shortcut letter.
        button->setText(QString(shown).replace(u'&', QStringLiteral("&&")));
        // Compared before "&" is doubled, so a name such as "A&B" that fits gets no tool tip.
        button->setToolTip(shown == whole ? QString() : whole);
    }
}

bool SandboxBrowserView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only watched, not consumed: the scroll area still gets its resize.
    if (watched == m_pathScroll->viewport() && event->type() == QEvent::Resize)
        fitPathLevels();
    return QWidget::eventFilter(watched, event);
}

void SandboxBrowserView::renderToolbar()
{
    const auto& selected = m_model.selectedItem();
    {
        // Otherwise setChecked would emit toggled and send the model's own value back to it as if
        // the user had clicked.
        const QSignalBlocker quiet(m_hiddenToggle);
        m_hiddenToggle->setChecked(m_model.showHiddenFiles());
    }
    m_importButton->setEnabled(!m_model.pathStack().isEmpty());
    // Both buttons appear with any selection and are greyed on a folder. Inspecting is also off
    // for a symbolic link, the same rule as in makeContextMenu.
    m_quickLookButton->setVisible(selected.has_value());
    m_quickLookButton->setEnabled(selected && selected->kind != SandboxItemKind::directory);
    if (m_inspectButton) {
        m_inspectButton->setVisible(selected.has_value());
        m_inspectButton->setEnabled(selected && selected->kind != SandboxItemKind::directory
                                    && !selected->isSymbolicLink);
    }
    // The same condition as for the import button, and handleDrop checks it once more.
    m_listingView->setAcceptsFileDrops(!m_model.pathStack().isEmpty());
}

// Exactly one of two things results: the list filled with the loaded items, or a placeholder made
// for the state. The old placeholder is kept until the new content shows and is discarded at the
// very end.
void SandboxBrowserView::renderListing()
{
    // Gone once what takes its place shows: the keyboard on it goes there, not on by the chain.
    const QPointer<QWidget> previous = std::exchange(m_placeholder, nullptr);
    const SandboxLoadState& state = m_model.currentListing();
    // Each state other than Loaded has to set this in its branch, because the last else inserts
    // and uses it without a null check.
    QWidget* placeholder = nullptr;
    if (state.is<SandboxLoadState::Idle>()) {
        // A problem with the target comes first; only without one does the text depend on whether
        // a simulator is booted.
        const bool anyBooted = !m_model.fileBridge().simulatorDiscovery().bootedDevices().isEmpty();
        placeholder = new EmptyStateView(EmptyStateKind::unavailable,
                                         m_model.fileBridge().targetProblem().value_or(
                                             anyBooted ? QStringLiteral("Select an app to browse its sandbox.")
                                                       : QStringLiteral("No booted simulator")),
                                         std::nullopt, QStringLiteral("shippingbox"), std::nullopt, m_listingArea);
    } else if (state.is<SandboxLoadState::Loading>()) {
        auto* banner = new StatusBanner(StatusBannerKind::progress, QStringLiteral("Loading Sandbox…"), std::nullopt,
                                        nullptr, m_listingArea);
        banner->setMinimumHeight(80);
        // A fixed height keeps the banner a strip at the top, while the list, still shown during
        // loading, takes the rest.
        banner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        placeholder = banner;
    } else if (state.is<SandboxLoadState::Empty>()) {
        auto* empty = new EmptyStateView(EmptyStateKind::empty, QStringLiteral("This folder is empty."), std::nullopt,
                                         QStringLiteral("folder"), std::nullopt, m_listingArea);
        // The list's keys (Backspace, Alt+Up) still act in an empty folder.
        empty->takeKeyboardInPlaceOfList();
        placeholder = empty;
    } else if (const auto* failure = state.as<SandboxLoadState::Failure>()) {
        placeholder =
            new EmptyStateView(failure->error.isUnavailability() ? EmptyStateKind::unavailable : EmptyStateKind::error,
                               messageOf(failure->error), std::nullopt, std::nullopt,
                               EmptyStateAction{QStringLiteral("Refresh"),
                                                [this] {
                                                    // The failure may lie in opening the container
                                                    // itself, where listing a folder again wouldn't
                                                    // help.
                                                    [[maybe_unused]] auto opening = m_model.openSession();
                                                }},
                               m_listingArea);
        // Beside the toolbar's Refresh, which lists the folder again, this one opens the sandbox again.
        if (QAbstractButton* retry = static_cast<EmptyStateView*>(placeholder)->actionButton())
            retry->setAccessibleName(QStringLiteral("Refresh sandbox"));
    }

    if (const auto* loaded = state.as<SandboxLoadState::Loaded>()) {
        m_listingModel->setItems(loaded->items);
        m_listingView->followSelection();
        // Taken out only in the Loaded state, so the folder left survives a Loading rendering in
        // between and is used once. If it isn't among the items, for instance because it is
        // filtered out, no row is marked here.
        if (const QString left = std::exchange(m_folderLeft, {}); !left.isEmpty())
            for (qsizetype i = 0; i < loaded->items.size(); ++i)
                if (loaded->items[i].relativePath == left) {
                    const QModelIndex row = m_listingModel->index(int(i));
                    // NoUpdate moves the keyboard's mark without selecting the row, so going up
                    // changes neither the details nor the preview.
                    m_listingView->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
                    m_listingView->scrollTo(row);
                }
        // The list kept the keyboard while the folder loaded: its mark goes on the first row, as
        // when the keyboard comes to a list.
        if (window()->focusWidget() == m_listingView && !m_listingView->currentIndex().isValid()
            && m_listingModel->rowCount() > 0)
            m_listingView->selectionModel()->setCurrentIndex(m_listingModel->index(0),
                                                             QItemSelectionModel::NoUpdate);
        m_listingView->show();
    } else {
        // The rows of the previous folder must not stay, as the list remains visible and has the
        // keyboard while the next one loads.
        m_listingModel->setItems({});
        m_placeholder = placeholder;
        m_listingLayout->insertWidget(0, placeholder);
        // The keyboard of the list goes to what stands in its place, and back once the list returns.
        if (auto* state = qobject_cast<EmptyStateView*>(placeholder)) {
            // The keyboard goes to the placeholder itself if it accepts Tab, as the empty folder's
            // may, otherwise to its button. With neither there is nothing to share. The loading
            // banner is no EmptyStateView and skips this block.
            QWidget* standIn = state->focusPolicy() & Qt::TabFocus ? static_cast<QWidget*>(state) : state->actionButton();
            if (standIn)
                FocusReturn::sharePlace({m_listingView, standIn});
        }
        // A folder that loads keeps its list, empty below the banner: the keyboard stays on it
        // rather than passing on to the next control and back. Else what stands in the list's place
        // shows before the list goes, so that the keyboard goes straight to it.
        if (state.is<SandboxLoadState::Loading>()) {
            m_listingView->show();
        } else {
            placeholder->show();
            m_listingView->hide();
        }
    }
    PanelPieces::discard(previous);
}

void SandboxBrowserView::renderDetails()
{
    // The metadata view is made for one item and isn't updated, so each change of selection
    // replaces it. Appended to the column, the new one lands below the divider.
    PanelPieces::discard(m_metadataView);
    m_metadataView = nullptr;
    const auto& selected = m_model.selectedItem();
    m_detailsDivider->setVisible(selected.has_value());
    if (!selected)
        return;
    m_metadataView = new SandboxMetadataView(*selected, this);
    m_column->addWidget(m_metadataView);
}

// Gives nothing without a session or when the model can't resolve the item's path, so a caller
// must be ready to preview nothing.
std::optional<SandboxPreviewItem> SandboxBrowserView::previewItem(const SandboxItem& item) const
{
    const auto& session = m_model.session();
    const std::optional<QString> url = m_model.resolvedURL(item);
    if (!session || !url)
        return std::nullopt;
    return SandboxPreviewItem{.containerURL = session->containerURL,
                              .container = session->container,
                              .relativePath = item.relativePath,
                              .url = *url};
}

// Also runs when the session changes, since the preview item carries the container's path: the
// same selection in another container needs another preview. A folder or no selection clears it.
void SandboxBrowserView::renderQuickLook()
{
    const auto& selected = m_model.selectedItem();
    m_quickLookHost->setPreviewURL(selected && selected->kind != SandboxItemKind::directory ? previewItem(*selected)
                                                                                            : std::nullopt);
}

// Keeps one alert in step with the model's operation error: it opens with an error, takes over the
// text of a newer one, and closes when the model clears it.
void SandboxBrowserView::renderErrorAlert()
{
    const auto& error = m_model.operationError();
    if (!error) {
        // done() emits finished, so the handler below runs at once and resets m_errorAlert.
        if (m_errorAlert)
            m_errorAlert->done(0);
        return;
    }
    if (m_errorAlert) {
        m_errorAlert->setInformativeText(messageOf(*error));
        return;
    }
    auto* alert = new QMessageBox(this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(QStringLiteral("Error"));
    alert->setInformativeText(messageOf(*error));
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        // The pointer is reset before the model's error is cleared. Clearing it can signal back
        // into renderErrorAlert, which must then find no alert to close.
        if (m_errorAlert == alert)
            m_errorAlert = nullptr;
        // Deferred, because the alert is still in the middle of emitting its signal.
        alert->deleteLater();
        m_model.setOperationError(std::nullopt);
    });
    m_errorAlert = alert;
    alert->open();
}

// MARK: item actions

QMenu* SandboxBrowserView::makeContextMenu(const SandboxItem& item, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool folder = item.kind == SandboxItemKind::directory;
    // Each entry holds its own copy of the item: the menu stays open after this method returns,
    // and a reload may meanwhile replace the listing that the reference came from.
    const auto add = [&](const QString& title, bool enabled, auto action) {
        QAction* entry = menu->addAction(title);
        entry->setEnabled(enabled);
        connect(entry, &QAction::triggered, this, [this, item, action] { (this->*action)(item); });
        return entry;
    };
    add(QStringLiteral("Quick Look"), !folder, &SandboxBrowserView::quickLook);
    if (m_options.makeInspector)
        add(QStringLiteral("Inspect Data…"), !folder && !item.isSymbolicLink, &SandboxBrowserView::inspect);
    add(QStringLiteral("Reveal in File Manager"), true, &SandboxBrowserView::revealInFinder);
    add(QStringLiteral("Copy Relative Path"), true, &SandboxBrowserView::copyRelativePath);
    add(QStringLiteral("Copy Full Path"), true, &SandboxBrowserView::copyFullPath);
    menu->addSeparator();
    add(QStringLiteral("Export…"), !folder, &SandboxBrowserView::chooseExportDestination);
    add(QStringLiteral("Rename…"), true, &SandboxBrowserView::beginRename);
    add(QStringLiteral("Replace…"), !folder && !item.isSymbolicLink, &SandboxBrowserView::chooseReplacement);
    menu->addSeparator();
    // A top-level folder of the container can't be deleted; requestDeleteOfSelection applies the
    // same test to the Delete key.
    QAction* remove = add(QStringLiteral("Delete"), !SandboxFileSystemService::isTopLevelFolder(item.relativePath),
                          &SandboxBrowserView::beginDelete);
    remove->setProperty("destructive", true);
    return menu;
}

// Tells only the model. The list's mark, the toolbar, the details and the preview follow through
// selectedItemChanged.
void SandboxBrowserView::selectItem(const SandboxItem& item)
{
    m_model.setSelectedItem(item);
}

void SandboxBrowserView::openItem(const SandboxItem& item)
{
    m_model.setSelectedItem(item);
    // A symbolic link is not entered even if its kind is directory; it goes on to the preview like
    // a file.
    if (item.kind == SandboxItemKind::directory && !item.isSymbolicLink) {
        m_model.openFolder(item);
        return;
    }
    // The controller is handed over by the preview host through a callback, so it can be null, and
    // each use checks for it.
    if (!m_quickLookController)
        return;
    // Set before the panel is toggled, so that it has this item when it opens.
    m_quickLookController->setPreviewItems(SandboxQuickLookHost::previewList(previewItem(item)));
    m_quickLookController->togglePreviewPanel();
}

// Like the last part of openItem, but without the test for folders, which the context menu makes
// by greying its entry.
void SandboxBrowserView::quickLook(const SandboxItem& item)
{
    m_model.setSelectedItem(item);
    if (!m_quickLookController)
        return;
    m_quickLookController->setPreviewItems(SandboxQuickLookHost::previewList(previewItem(item)));
    m_quickLookController->togglePreviewPanel();
}

// Sets no preview items itself and relies on renderQuickLook having given the host the current
// selection.
void SandboxBrowserView::toggleQuickLook()
{
    if (m_quickLookController)
        m_quickLookController->togglePreviewPanel();
}

void SandboxBrowserView::inspect(const SandboxItem& item)
{
    if (!m_options.makeInspector)
        return;
    SharedTargetSelection& selection = m_model.fileBridge();
    // Copied once: the sheet stays with the target it was opened for, whatever is chosen on the
    // page later.
    const std::optional<QString> udid = selection.selectedSimulatorUDID();
    const std::optional<QString> bundleIdentifier = selection.selectedBundleIdentifier();
    if (!udid || !bundleIdentifier)
        return;
    // There is one inspector at a time, so an open one closes before the next is made.
    if (m_inspectorSheet)
        m_inspectorSheet->close();

    auto* sheet = new QDialog(this);
    sheet->setWindowModality(Qt::WindowModal);
    // Room for a table's columns beside the table list; never smaller than the inspector's own size.
    sheet->setMinimumSize(Theme::roomForText(480), Theme::roomForText(420));
    sheet->resize(Theme::roomForText(720), Theme::roomForText(480));
    sheet->setWindowTitle(shownName(item.name));
    // The inspection's functions may be called after the selection or the sheet is gone. The
    // guarded pointers then make the questions answer false and closing do nothing.
    const QPointer<SharedTargetSelection> target(&selection);
    const QPointer<QDialog> closing(sheet);
    SandboxInspection inspection{
        .simulatorUDID = *udid,
        .bundleIdentifier = *bundleIdentifier,
        .relativePath = item.relativePath,
        .fileName = item.name,
        .containerPath = m_model.session() ? m_model.session()->containerURL : QString(),
        // Asked at each call, so a simulator shut down meanwhile is noticed.
        .isSimulatorBooted =
            [target, udid = *udid] {
                if (!target)
                    return false;
                const QList<SimulatorDevice> booted = target->simulatorDiscovery().bootedDevices();
                return std::any_of(booted.begin(), booted.end(),
                                   [&](const SimulatorDevice& device) { return device.udid == udid; });
            },
        .isAppInstalled =
            [target, udid = *udid, bundleIdentifier = *bundleIdentifier] {
                // The app list may by now belong to another simulator. It says nothing about this
                // one then, and the answer is false.
                if (!target || target->appDiscovery().loadedForUDID() != udid)
                    return false;
                const QList<SimulatorApp>& apps = target->appDiscovery().apps();
                return std::any_of(apps.begin(), apps.end(),
                                   [&](const SimulatorApp& app) { return app.bundleIdentifier == bundleIdentifier; });
            },
        .onClose =
            [closing] {
                if (closing)
                    closing->close();
            },
    };
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* inspector = m_options.makeInspector(inspection, sheet))
        layout->addWidget(inspector);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_inspectorSheet = sheet;
    // open returns at once; the sheet blocks only its own window and deletes itself when closed.
    sheet->open();
}

void SandboxBrowserView::revealInFinder(const SandboxItem& item)
{
    if (const auto url = m_model.resolvedURL(item)) {
        // Stored before the call because a failure may be reported at any time after it, and the
        // handler in the constructor compares paths. A newer reveal takes its place, so a late
        // failure of the older one stays untold.
        m_revealedPath = *url;
        m_options.reveal(*url);
    }
}

void SandboxBrowserView::showRevealProblem(const QString& message)
{
    // A folder name too long for the alert's width is shortened in the middle, the whole message in
    // the tool tip: the box never grows past the screen, where it would be cut.
    const auto tell = [message](QMessageBox* alert) {
        // The limit is about 60 average characters in the alert's own font, so it grows with the
        // font.
        const QString shown = WordWrapLabel::shortenedToWidth(message, alert->fontMetrics(),
                                                              alert->fontMetrics().averageCharWidth() * 60);
        alert->setText(shown);
        // "qt_msgbox_label" is the name QMessageBox gives its text label. If no label of that name
        // is found, only the tool tip is lost.
        if (auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setToolTip(shown == message ? QString() : message);
    };
    // A further problem while the alert is open replaces its text instead of stacking a second
    // box.
    if (m_revealAlert) {
        tell(m_revealAlert);
        return;
    }
    // Not run modally: it arrives on its own, perhaps while another alert runs.
    auto* alert = new QMessageBox(this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Information);
    tell(alert);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_revealAlert = alert;
    alert->open();
}

void SandboxBrowserView::copyRelativePath(const SandboxItem& item)
{
    m_options.copyText(item.relativePath);
}

void SandboxBrowserView::copyFullPath(const SandboxItem& item)
{
    // A path that can't be resolved leaves the clipboard as it was.
    if (const auto url = m_model.resolvedURL(item))
        m_options.copyText(*url);
}

void SandboxBrowserView::chooseExportDestination(const SandboxItem& item)
{
    const std::optional<QString> destination = m_options.chooseExportDestination(this, item.name);
    if (!destination)
        return;
    // The view may be closed before the export ends; the guarded pointer then drops the failure
    // message.
    const QPointer<SandboxBrowserView> self(this);
    // Everything is passed as a parameter and nothing captured: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the end of the
    // statement, before the export finishes.
    [[maybe_unused]] auto exporting = [](QPointer<SandboxBrowserView> view, SandboxBrowserViewModel* model,
                                         SandboxItem item, QString destination) -> QCoro::Task<void> {
        auto running = model->exportItem(item, destination);
        const auto result = co_await running;
        if (!result && view)
            view->showExportFailure(messageOf(result.error()));
    }(self, &m_model, item, *destination);
}

void SandboxBrowserView::showExportFailure(const QString& message)
{
    QMessageBox alert(this);
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QStringLiteral("Export Failed"));
    alert.setInformativeText(message);
    alert.addButton(QMessageBox::Ok);
    // Returns only when the alert is answered, which is why the alert can live on the stack.
    m_options.runModalAlert(alert);
}

void SandboxBrowserView::beginRename(const SandboxItem& item)
{
    m_renameText = item.name;
    m_renamingItem = item;
    if (m_renameAlert)
        m_renameAlert->close();

    auto* alert = new QDialog(this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setWindowTitle(QStringLiteral("Rename"));
    auto* column = new QVBoxLayout(alert);
    auto* title = new QLabel(QStringLiteral("Rename"), alert);
    title->setFont(Theme::font(TextStyle::headline));
    column->addWidget(title);
    auto* message = new QLabel(QStringLiteral("Rename \"%1\".").arg(shownName(item.name)), alert);
    // A file name may contain markup: "<b>a</b>" has to appear as typed, not as a bold a.
    message->setTextFormat(Qt::PlainText);
    message->setObjectName(QStringLiteral("message"));
    column->addWidget(message);
    auto* field = new QLineEdit(m_renameText, alert);
    field->setPlaceholderText(QStringLiteral("Name"));
    field->setAccessibleName(QStringLiteral("Name"));
    field->selectAll();
    // The finished handler reads the name from m_renameText rather than from the field, so each
    // edit is copied there. An empty or unchanged name goes to the model as it is.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { m_renameText = text; });
    column->addWidget(field);
    auto* buttons = new QDialogButtonBox(alert);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* rename = buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    rename->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, alert, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, alert, &QDialog::reject);
    column->addWidget(buttons);
    connect(alert, &QDialog::finished, this, [this, alert](int result) {
        // Taken out whichever way the dialog ends. Cancel, Escape and closing the window all give
        // Rejected, and then nothing is renamed.
        const std::optional<SandboxItem> item = std::exchange(m_renamingItem, std::nullopt);
        if (m_renameAlert == alert)
            m_renameAlert = nullptr;
        // Deferred, because the dialog is still emitting finished.
        alert->deleteLater();
        if (result == QDialog::Accepted && item) [[maybe_unused]]
            auto renaming = m_model.rename(*item, m_renameText);
    });
    m_renameAlert = alert;
    alert->open();
}

// The new file is picked first, so that the confirmation can name both files; without a choice no
// question is asked.
void SandboxBrowserView::chooseReplacement(const SandboxItem& item)
{
    const std::optional<QString> replacement = m_options.chooseReplacement(this);
    if (replacement)
        confirmReplace(item, *replacement);
}

void SandboxBrowserView::confirmReplace(const SandboxItem& item, const QString& replacement)
{
    QMessageBox alert(this);
    alert.setText(QStringLiteral("Replace \"%1\"?").arg(shownName(item.name)));
    // Names the new file without its folders: "/tmp/new.plist" is shown as "new.plist".
    alert.setInformativeText(QStringLiteral("The existing file will be overwritten with \"%1\". This can't be undone.")
                                 .arg(shownName(QFileInfo(replacement).fileName())));
    QPushButton* confirm = alert.addButton(QStringLiteral("Replace"), QMessageBox::AcceptRole);
    QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return must not overwrite a file by accident, so Cancel is the default.
    alert.setDefaultButton(cancel);
    // Only the Replace button itself starts the replacement; any other way out, null included,
    // leaves the file alone.
    if (m_options.runModalAlert(alert) == confirm) [[maybe_unused]]
        auto replacing = m_model.replace(item, replacement);
}

void SandboxBrowserView::beginDelete(const SandboxItem& item)
{
    m_deletingItem = item;
    if (m_deleteConfirmation)
        m_deleteConfirmation->done(0);

    auto* confirmation = new QMessageBox(this);
    confirmation->setWindowModality(Qt::WindowModal);
    // A folder takes its contents with it, which the question has to say.
    confirmation->setText(item.kind == SandboxItemKind::directory
                              ? QStringLiteral("Delete \"%1\" and everything inside it?").arg(shownName(item.name))
                              : QStringLiteral("Delete \"%1\"?").arg(shownName(item.name)));
    QPushButton* remove = confirmation->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = confirmation->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // As in confirmReplace, Return falls on the harmless button.
    confirmation->setDefaultButton(cancel);
    connect(confirmation, &QMessageBox::finished, this, [this, confirmation, remove] {
        const std::optional<SandboxItem> item = std::exchange(m_deletingItem, std::nullopt);
        if (m_deleteConfirmation == confirmation)
            m_deleteConfirmation = nullptr;
        confirmation->deleteLater();
        // The clicked button decides, not the result number, which has no fixed meaning for
        // buttons added with a text of their own.
        if (confirmation->clickedButton() == remove && item) [[maybe_unused]]
            auto deleting = m_model.deleteItem(*item);
    });
    m_deleteConfirmation = confirmation;
    confirmation->open();
}

// The Delete key has no menu entry to grey out, so the test for top-level folders is made here.
// The key leads to the confirmation, not straight to deleting.
void SandboxBrowserView::requestDeleteOfSelection()
{
    const auto& selected = m_model.selectedItem();
    if (selected && !SandboxFileSystemService::isTopLevelFolder(selected->relativePath))
        beginDelete(*selected);
}

void SandboxBrowserView::importFromMac()
{
    const QStringList chosen = m_options.chooseImportFiles(this);
    if (!chosen.isEmpty()) [[maybe_unused]]
        auto importing = m_model.importItems(chosen);
}

// At the root there is no folder to import into, so the drop is refused even if it gets past the
// list. True means that the import has started, not that it succeeded.
bool SandboxBrowserView::handleDrop(const QStringList& paths)
{
    if (m_model.pathStack().isEmpty())
        return false;
    [[maybe_unused]] auto importing = m_model.importItems(paths);
    return true;
}

} // namespace quorvel

#include "moc_SandboxBrowserView.cpp"
