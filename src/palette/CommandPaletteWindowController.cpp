/*
 * Opens, places and hides the one palette panel. A key filter on the application passes key
 * presses to handleKeyDown, which calls present for a hidden panel; present resets the view model,
 * rebuilds its entries, places the panel, then shows and focuses it. presentFromOutside does the
 * same and then waits for the window to be exposed before taking the keyboard. The panel and its
 * view are kept between presentations: dismiss only hides them, and start and tearDown add and
 * remove the key filter.
 */
#include "palette/CommandPaletteWindowController.h"

#include "attachment/AttachmentTracking.h"
#include "attachment/CocoaFrame.h"
#include "attachment/ScreenArea.h"
#include "palette/CommandCatalog.h"
#include "palette/CommandContext.h"
#include "palette/CommandPalettePanel.h"
#include "palette/CommandPaletteView.h"
#include "palette/CommandPaletteViewModel.h"
#include "platform/X11WindowHints.h"
#include "tools/CommandEnvironmentProviding.h"
#include "ui-kit/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace quorvel {
namespace {

// X11's Lock bit in the native modifier state: Qt's modifiers do not carry Caps Lock.
constexpr quint32 x11LockMask = 1u << 1;

// The application-wide key filter; it holds the controller weakly and passes everything on once
// the controller is gone.
class KeyMonitor : public QObject {
public:
    KeyMonitor(CommandPaletteWindowController* controller) : QObject(qApp), m_controller(controller) { }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !m_controller)
            return false;
        // True stops the event here, so the focused widget does not receive the shortcut as well.
        return m_controller->handleKeyDown(static_cast<QKeyEvent*>(event));
    }

private:
    QPointer<CommandPaletteWindowController> m_controller;
};

std::vector<CommandPaletteLayout::Screen> liveScreens()
{
    std::vector<CommandPaletteLayout::Screen> screens;
    // Read afresh on each call, so a screen added or moved since the last presentation counts.
    for (const ScreenArea& area : ScreenArea::current())
        screens.push_back({area.frame, area.visibleFrame});
    return screens;
}

std::optional<Rect> liveMainVisibleFrame()
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return cocoaFrame(QRectF(screen->availableGeometry()));
    return std::nullopt;
}

Point liveMouseLocation()
{
    const QPoint position = QCursor::pos();
    // A rectangle's origin is its top left corner in Qt and its bottom left in the Mac's space.
    // With zero height the two coincide, so the origin is the pointer itself.
    return cocoaFrame(QRectF(position.x(), position.y(), 0, 0)).origin;
}

} // namespace

CommandPaletteWindowController::CommandPaletteWindowController(CommandEnvironmentProviding& environment,
                                                               CommandPaletteViewModel& viewModel, Options options,
                                                               QObject* parent)
    : QObject(parent), m_environment(environment), m_viewModel(viewModel), m_options(std::move(options)),
      m_panel(std::make_unique<CommandPalettePanel>())
{
    // Each source falls back on its own, so a caller may supply just some of them.
    if (!m_options.screens)
        m_options.screens = &liveScreens;
    if (!m_options.mainVisibleFrame)
        m_options.mainVisibleFrame = &liveMainVisibleFrame;
    if (!m_options.mouseLocation)
        m_options.mouseLocation = &liveMouseLocation;
    const QPointer<CommandPaletteWindowController> self(this);
    m_panel->setOnCancel([self] {
        if (self)
            self->dismiss();
    });
}

CommandPaletteWindowController::~CommandPaletteWindowController()
{
    // The pointer is null if the application has already deleted the filter, and deleting null
    // does nothing. Qt drops a deleted filter from the application's list.
    delete m_keyMonitor;
}

CommandPaletteView* CommandPaletteWindowController::view() const
{
    return m_view;
}

void CommandPaletteWindowController::start()
{
    // A repeated call keeps the filter in place. tearDown clears the pointer, so a later start
    // installs a new one.
    if (m_keyMonitor)
        return;
    m_keyMonitor = new KeyMonitor(this);
    qApp->installEventFilter(m_keyMonitor);
}

bool CommandPaletteWindowController::handleKeyDown(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::GroupSwitchModifier;
    // An exact comparison, so Ctrl+Shift+K passes through. Ctrl alone has the native state 0x4,
    // and 0x4 & 0x2 is 0; with Caps Lock it is 0x6, and 0x6 & 0x2 is 2, so the key is passed on.
    if (modifiers != Qt::ControlModifier || (event->nativeModifiers() & x11LockMask))
        return false;
    // The key as the layout gives it without modifiers: a non-Latin layout's letter is not K.
    if (event->key() != Qt::Key_K)
        return false;
    if (m_panel->isVisible()) {
        m_panel->raise();
        m_panel->activateWindow();
        focusSearchField();
    } else {
        present();
    }
    return true;
}

void CommandPaletteWindowController::present()
{
    if (!m_view) {
        const QPointer<CommandPaletteWindowController> self(this);
        // The panel is the view's parent and deletes it; the callback holds the controller weakly.
        m_view = new CommandPaletteView(
            m_environment, m_viewModel,
            [self] {
                if (self)
                    self->dismiss();
            },
            m_panel.get());
        m_panel->layout()->addWidget(m_view);
    }
    // The order matters. setQuery normalises against the previous entries and may select one of
    // them, so the selection is cleared next, and refreshEntries then picks the first of the new
    // rows. Without the clearing, an old selection that is still listed would survive.
    m_viewModel.setQuery(QString());
    m_viewModel.select(std::nullopt);
    refreshEntries();
    layoutPanel();
    // Read before the panel is activated. When the palette itself is already active, the earlier
    // origin is kept rather than replaced by the palette.
    if (QApplication::activeWindow() != m_panel.get())
        m_keyboardOrigin = QApplication::activeWindow();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    focusSearchField();
}

void CommandPaletteWindowController::presentFromOutside()
{
    present();
    // No event of ours comes with the request, so a window manager guarding the window in front
    // may refuse the palette the keyboard. The user asked for the palette: it takes the keyboard
    // itself, once the window server shows it.
    m_takesKeyboardWhenShown = true;
    // Called at once as well, since a panel that was already on screen may get no further expose
    // event.
    takeKeyboardOnceShown();
}

void CommandPaletteWindowController::takeKeyboardOnceShown()
{
    QWindow* window = m_panel->windowHandle();
    // An expose event that arrives after dismiss finds the flag cleared and stops here.
    if (!m_takesKeyboardWhenShown || !window || !m_panel->isVisible())
        return;
    if (!window->isExposed()) {
        // Removed first, so repeated calls leave a single filter on the window.
        window->removeEventFilter(this);
        window->installEventFilter(this);
        return;
    }
    // Cleared before the keyboard is taken, so one request takes it at most once.
    m_takesKeyboardWhenShown = false;
    window->removeEventFilter(this);
    if (QGuiApplication::focusWindow() != window)
        passX11InputFocus(window);
}

bool CommandPaletteWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // A filter runs before the window handles the event, so the work waits for the next turn of
    // the event loop. If the window is still not exposed then, takeKeyboardOnceShown goes on
    // waiting.
    if (event->type() == QEvent::Expose && watched == m_panel->windowHandle())
        QTimer::singleShot(0, this, &CommandPaletteWindowController::takeKeyboardOnceShown);
    return QObject::eventFilter(watched, event);
}

void CommandPaletteWindowController::refreshEntries()
{
    // The catalogue is built from the context just stored, so the context goes first. The
    // selection is normalised last, against the new entries.
    m_viewModel.setLatestContext(CommandContext::make(m_environment, m_environment.expandedTool()));
    m_viewModel.setLatestAllEntries(CommandCatalog::entries(m_viewModel.latestContext()));
    m_viewModel.normalizeSelection();
}

void CommandPaletteWindowController::layoutPanel()
{
    const std::vector<CommandPaletteLayout::Screen> screens = m_options.screens();
    // The attached window's live frame is preferred, then the frame held in the attachment state,
    // then the mouse pointer.
    std::optional<Rect> reference;
    if (m_options.attachmentTracker) {
        const AttachmentState state = m_options.attachmentTracker->state();
        if (const auto* attached = state.as<AttachmentState::Attached>())
            reference = m_options.attachmentTracker->liveTargetFrame().value_or(attached->target.frame);
    }
    if (!reference)
        reference = Rect(m_options.mouseLocation(), Size{1, 1});
    std::optional<Rect> visible = CommandPaletteLayout::visibleFrame(*reference, screens);
    if (!visible)
        visible = m_options.mainVisibleFrame();
    // With no screen to place it on, the panel keeps its geometry.
    if (!visible)
        return;
    // The one conversion from the Mac's space to Qt's.
    const QRect wanted = qtGlobalRect(CommandPaletteLayout::frame(*visible)).toRect();
    // The toolbar stays above every window: the palette stands beside it, narrower where it must.
    const QRect frame = WindowPlacement::clearOfToolbar(wanted, qtGlobalRect(*visible).toRect());
    // Qt does not size a widget below its minimum, so the minimum is lowered first. If it were 400
    // wide and the frame 300, the panel would otherwise come out 400 wide and overrun the space
    // left beside the toolbar.
    m_panel->setMinimumSize(QSize(int(CommandPaletteLayout::minimumWidth), int(CommandPaletteLayout::minimumHeight))
                                .boundedTo(frame.size()));
    m_panel->setGeometry(frame);
}

void CommandPaletteWindowController::focusSearchField()
{
    QLineEdit* field = nullptr;
    for (QLineEdit* candidate : m_panel->findChildren<QLineEdit*>()) {
        if (!candidate->isReadOnly() && candidate->isEnabled()) {
            field = candidate;
            break;
        }
    }
    if (field && QApplication::focusWidget() != field)
        field->setFocus(Qt::OtherFocusReason);
}

QWidget* CommandPaletteWindowController::keyboardOrigin() const
{
    // Answers only while the palette has the keyboard, and gives null if the remembered window has
    // since been destroyed.
    return m_panel->isActiveWindow() ? m_keyboardOrigin.data() : nullptr;
}

void CommandPaletteWindowController::dismiss()
{
    // Drops a pending request, so the hidden palette does not take the keyboard later.
    m_takesKeyboardWhenShown = false;
    // A window remembers its focus child while hidden; clearing it lets the next presentation set
    // the focus anew.
    if (QWidget* focus = m_panel->focusWidget())
        focus->clearFocus();
    m_panel->hide();
}

void CommandPaletteWindowController::tearDown()
{
    if (m_keyMonitor) {
        qApp->removeEventFilter(m_keyMonitor);
        delete m_keyMonitor;
        m_keyMonitor = nullptr;
    }
    if (QWidget* focus = m_panel->focusWidget())
        focus->clearFocus();
    m_panel->hide();
    m_panel->close();
}

} // namespace quorvel

#include "moc_CommandPaletteWindowController.cpp"
