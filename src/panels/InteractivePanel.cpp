#include "InteractivePanel.h"

#include "panels/TranslucentWindowMask.h"
#include "platform/X11WindowHints.h"
#include "toolbar/QuorvelPanelTheme.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/TabPlace.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

// The widget is `ancestor` or lies in it, across windows (a dialog's pop-up lies in the dialog).
bool isWithin(const QWidget* widget, const QWidget* ancestor)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget == ancestor)
            return true;
    }
    return false;
}

bool takesTyping(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

bool reachableByTab(const QWidget* widget, const QWidget* root)
{
    return widget->isVisibleTo(root) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// The nearest control at or above widget that the keyboard can reach, inside the window.
QWidget* focusableAncestor(QWidget* widget)
{
    for (; widget && !widget->isWindow(); widget = widget->parentWidget()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            return widget;
    }
    return nullptr;
}

} // namespace

QWidget* firstKeyboardField(QWidget* root, bool fieldsOnly)
{
    if (!root)
        return nullptr;
    QWidget* firstList = nullptr;
    QWidget* firstControl = nullptr;
    // In the order Tab takes: reading order, whatever order the parts were made in.
    for (QWidget* widget : TabPlace::stopsInReadingOrder(root->window())) {
        if (!root->isAncestorOf(widget) || !reachableByTab(widget, root))
            continue;
        if (takesTyping(widget))
            return widget;
        if (!firstList && qobject_cast<QAbstractItemView*>(widget))
            firstList = widget;
        if (!firstControl)
            firstControl = widget;
    }
    if (firstList || fieldsOnly)
        return firstList;
    return firstControl;
}

InteractivePanel::InteractivePanel(Focus focus, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_focus(focus)
{
    // A click on the panel's background takes the keyboard from a field; Tab passes over the panel,
    // which shows no ring, to its controls.
    setFocusPolicy(focus == Focus::never ? Qt::NoFocus : Qt::ClickFocus);
    FocusReturn::keepKeyboardIn(this);
    if (focus == Focus::whenClicked) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &InteractivePanel::focusWindowChanged);
        // Sees the dialogs and menus the panel's views open, wherever they live.
        qApp->installEventFilter(this);
    }
}

InteractivePanel::~InteractivePanel()
{
    if (m_focus == Focus::whenClicked && qApp)
        qApp->removeEventFilter(this);
}

void InteractivePanel::focusWindowChanged(QWindow* now)
{
    // Destroyed or hidden: the window went away, rather than another application taking the keyboard.
    const bool previousWentAway = m_hadFocusWindow && (!m_lastFocusWindow || !m_lastFocusWindow->isVisible());
    const bool previousWasThis = m_lastFocusWindow && m_lastFocusWindow == windowHandle();
    m_lastFocusWindow = now;
    m_hadFocusWindow = now != nullptr;
    if (now || !previousWentAway || previousWasThis || !isVisible() || !windowHandle())
        return;
    activate();
}

bool InteractivePanel::acceptsFocusNow() const
{
    const QWindow* window = windowHandle();
    const Qt::WindowFlags flags = window ? window->flags() : windowFlags();
    return !flags.testFlag(Qt::WindowDoesNotAcceptFocus);
}

void InteractivePanel::setAcceptsFocus(bool accepts)
{
    // On the native window only: changing the widget's flags would hide and remap the panel.
    if (QWindow* window = windowHandle(); window && window->flags().testFlag(Qt::WindowDoesNotAcceptFocus) == accepts)
        window->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void InteractivePanel::activate()
{
    setAcceptsFocus(true);
    // A dialog of the panel that blocks it keeps the keyboard: it is what the user answers, and the
    // panel made active behind it would take the keyboard from it in Qt, though not on the server.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this
        && (modal->windowModality() == Qt::ApplicationModal
            || (modal->parentWidget() && modal->parentWidget()->window() == this))) {
        modal->activateWindow();
        return;
    }
    activateWindow();
    // Qt may still count the panel as the focus window from before it hid, when the window server's
    // focus-out had not arrived: the window server's focus-in then changes nothing for the widgets.
    if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this)
        QApplication::setActiveWindow(this);
}

bool InteractivePanel::holdsKeyboard() const
{
    return windowHandle() && QGuiApplication::focusWindow() == windowHandle();
}

void InteractivePanel::takeKeyboard(QWidget* view)
{
    if (m_focus != Focus::whenClicked || !isVisible() || !windowHandle())
        return;
    QWidget* holder = QApplication::focusWidget();
    m_keyboardReturn = holder && holder->window() != this ? holder : nullptr;
    m_awaitedView = view && isAncestorOf(view) ? view : nullptr;
    // Set before the window is active: activating it puts the focus there.
    focusFirstField();
    m_frontmostAtOpening = m_frontmostApp ? m_frontmostApp() : std::nullopt;
    setAcceptsFocus(true);
    // Not on screen yet, it asks once it is; Qt would ask the moment it sees the window mapped, however
    // late that is and whatever the user did meanwhile. On screen already, it asks now and again once
    // it shows, as the window manager may refuse the first request, made with the time of the last
    // event we had seen, older than its last change of focus.
    if (windowHandle()->isExposed())
        activate();
    m_activationPending = true;
}

void InteractivePanel::keepKeyboardIn(QWidget* view)
{
    if (!holdsKeyboard() || !view || !isAncestorOf(view))
        return;
    m_awaitedView = view;
    focusFirstField();
}

bool InteractivePanel::frontmostChangedSinceOpening() const
{
    if (!m_frontmostApp || !m_frontmostAtOpening)
        return false;
    const std::optional<FrontmostApp> now = m_frontmostApp();
    return now && *now != *m_frontmostAtOpening;
}

void InteractivePanel::focusFirstField()
{
    m_firstFieldCheckQueued = false;
    if (!m_awaitedView)
        return;
    // A view placed the keyboard itself meanwhile (a run's Cancel, where the control it stood on is
    // now busy): it stays there.
    const QPointer<QWidget> meanwhile = std::exchange(m_meanwhileControl, nullptr);
    if (QWidget* now = focusWidget(); meanwhile && now && now != meanwhile && now != this && isAncestorOf(now)) {
        m_awaitedView = nullptr;
        return;
    }
    // Each comes into view, the panel scrolled from the top it opens on no further than it needs.
    if (QWidget* field = firstKeyboardField(m_awaitedView, true)) {
        m_awaitedView = nullptr;
        // A control of the opening view that was made anew meanwhile is no longer awaited.
        FocusReturn::forget(this);
        field->setFocus(Qt::ActiveWindowFocusReason);
        followPlacedKeyboard(field);
    } else if (QWidget* control = firstKeyboardField(m_awaitedView)) {
        // Meanwhile the first control, as a dialog without fields has it.
        FocusReturn::forget(this);
        control->setFocus(Qt::ActiveWindowFocusReason);
        followPlacedKeyboard(control);
        m_meanwhileControl = control;
    }
}

bool InteractivePanel::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // The native window can be made anew (a change of flags): watch the one there is now.
        if (m_focus == Focus::whenClicked && windowHandle())
            windowHandle()->installEventFilter(this);
        break;
    case QEvent::Hide:
        // Back where the keyboard was when the user opened the panel, if that is a window of ours.
        if (holdsKeyboard() && m_keyboardReturn && m_keyboardReturn->isVisible()) {
            m_keyboardReturn->activateWindow();
            m_keyboardReturn->setFocus(Qt::OtherFocusReason);
        }
        m_keyboardReturn = nullptr;
        m_awaitedView = nullptr;
        m_meanwhileControl = nullptr;
        m_activationPending = false;
        setAcceptsFocus(false);
        break;
    case QEvent::WindowDeactivate:
        // Not for a dialog or menu of its own: the window manager hands the keyboard back to the
        // window a dialog is for only while that window takes it, and would give it to the device
        // window instead when the dialog closes.
        if (!std::any_of(m_opened.cbegin(), m_opened.cend(),
                         [](const QPointer<QWidget>& window) { return window && window->isVisible(); }))
            setAcceptsFocus(false);
        break;
    case QEvent::WindowActivate:
        m_activationPending = false;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool InteractivePanel::focusNextPrevChild(bool next)
{
    // Not from a control that is busy or went away: the keyboard waits for it in the panel.
    if (FocusReturn::keepInWindow(this))
        return true;
    // Tab follows what the reader sees, also through parts made anew since the panel was built.
    return TabPlace::moveInReadingOrder(this, next) || QWidget::focusNextPrevChild(next);
}

void InteractivePanel::keyPressEvent(QKeyEvent* event)
{
    // Reaches the panel only when no editor, list or popup inside took it.
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & held) && m_onCancel) {
        event->accept();
        m_onCancel();
        return;
    }
    if (QApplication::focusWidget() == this && pressKeyOfView(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool InteractivePanel::pressKeyOfView(const QKeyEvent* event)
{
    // The panel holds the keyboard itself (a click on its background or a caption put it there):
    // a Control key of the view it shows acts as from inside the view (Ctrl+Return sends). Not a
    // key two views answer, as in a dashboard, nor a key without Control, which a control may own.
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    QShortcut* answers = nullptr;
    for (QShortcut* shortcut : findChildren<QShortcut*>()) {
        const auto* owner = qobject_cast<const QWidget*>(shortcut->parent());
        if (!shortcut->isEnabled() || !owner || !owner->isVisible() || shortcut->context() != Qt::WidgetWithChildrenShortcut
            || !shortcut->keys().contains(pressed))
            continue;
        if (answers)
            return false;
        answers = shortcut;
    }
    if (!answers)
        return false;
    emit answers->activated();
    return true;
}

bool InteractivePanel::opensFromPanel(const QWidget* window) const
{
    return isWithin(window->parentWidget(), this);
}

void InteractivePanel::noteOpened(QWidget* window)
{
    m_opened.removeAll(nullptr);
    if (m_opened.contains(window))
        return;
    if (m_opened.isEmpty()) {
        // The control clicked to open it, else the one that had the keyboard; while the keyboard
        // waits in the panel for a busy control, that control (the panel itself is no place for it).
        QWidget* focused = QApplication::focusWidget();
        if (focused == this)
            focused = FocusReturn::waitingFor(this);
        m_opener = m_lastPressed ? m_lastPressed.data() : focused && focused->window() == this ? focused : nullptr;
        m_focusAtOpening = focusWidget();
    }
    m_opened << window;
}

void InteractivePanel::returnToOpener()
{
    m_opened.removeAll(nullptr);
    // A dialog opened over another of the panel's (the inspector's value editor) gives the keyboard
    // back to that one, the latest still shown, unless another window took it meanwhile.
    for (qsizetype i = m_opened.size() - 1; i >= 0; --i) {
        QWidget* window = m_opened[i];
        if (!window->isVisible())
            continue;
        if (QWindow* now = QGuiApplication::focusWindow(); (!now || !now->isVisible()) && window->windowHandle())
            window->activateWindow();
        return;
    }
    m_opened.clear();
    const QPointer<QWidget> opener = std::exchange(m_opener, nullptr);
    const QPointer<QWidget> focusAtOpening = std::exchange(m_focusAtOpening, nullptr);
    if (!isVisible() || !windowHandle())
        return;
    // What the window asked for placed the keyboard in the panel meanwhile (the palette's run of a
    // scenario, whose Cancel has it): it stays there.
    const QWidget* placed = focusWidget();
    const bool movedMeanwhile = placed && placed != this && placed != focusAtOpening && placed != opener;
    // Another window of ours took the keyboard meanwhile (a second dialog): it keeps it. Not a
    // pop-up left over from the closed dialog.
    if (QWindow* now = QGuiApplication::focusWindow();
        now && now != windowHandle() && now->isVisible() && now->type() != Qt::Popup)
        return;
    if (opener && opener != this && opener->isVisible() && opener->isEnabled() && opener->window() == this
        && !movedMeanwhile)
        opener->setFocus(Qt::OtherFocusReason);
    activate();
    // The closed dialog (or a pop-up of it, or none) still has the keyboard as far as we know: we
    // pass it on ourselves, as the window manager may already have chosen the device window and
    // refuse our request.
    if (QWindow* now = QGuiApplication::focusWindow(); !now || (now != windowHandle() && !now->isVisible()))
        passX11InputFocus(windowHandle());
}

bool InteractivePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle()) {
        if (event->type() == QEvent::Expose && m_activationPending && windowHandle()->isExposed()) {
            m_activationPending = false;
            // Whatever Qt counts as active: it may still count the panel from before it hid, while
            // the window server gave the keyboard elsewhere.
            if (!frontmostChangedSinceOpening())
                activate();
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            // The user acted: the focus stays where they put it.
            m_awaitedView = nullptr;
        if (event->type() == QEvent::MouseButtonPress) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            m_lastPressed = focusableAncestor(childAt(at));
            // Every click into the panel passes its native window first, whichever child it is for.
            if (!acceptsFocusNow()) {
                activate();
            }
            // A control that Tab reaches takes the keyboard when it is clicked too. Qt would give it
            // to the nearest ancestor that takes a click's focus, the panel itself, where no key acts
            // and the next Tab goes to Close.
            if (m_lastPressed && m_lastPressed->isEnabled() && !(m_lastPressed->focusPolicy() & Qt::ClickFocus)
                && !m_lastPressed->hasFocus())
                m_lastPressed->setFocus(Qt::MouseFocusReason);
        } else if (event->type() == QEvent::KeyPress) {
            // Opened by the keyboard: the focused control is the opener.
            m_lastPressed = nullptr;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
        return QWidget::eventFilter(watched, event);
    auto* window = qobject_cast<QWidget*>(watched);
    // A part of the awaited view showed: its field may be there now.
    if (m_awaitedView && !m_firstFieldCheckQueued && event->type() == QEvent::Show && window
        && m_awaitedView->isAncestorOf(window)) {
        m_firstFieldCheckQueued = true;
        QTimer::singleShot(0, this, &InteractivePanel::focusFirstField);
    }
    if (!window || !window->isWindow() || window == this)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Show) {
        const bool dialogOrMenu = qobject_cast<QDialog*>(window) || window->windowType() == Qt::Popup;
        // A window of its own (the screenshot session's gallery, the About box, the Quick Look
        // preview that takes the keyboard) shown while the panel has the keyboard came from the
        // panel too. Not another panel.
        const bool takesKeyboard = window->windowType() != Qt::Tool
            || (!qobject_cast<InteractivePanel*>(window) && !window->testAttribute(Qt::WA_ShowWithoutActivating)
                && !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        const bool ownWindow = (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog
                                || window->windowType() == Qt::Tool)
            && takesKeyboard && holdsKeyboard();
        if ((dialogOrMenu && opensFromPanel(window)) || ownWindow)
            noteOpened(window);
    } else if (m_opened.contains(window)) {
        // Only a dialog that still had the keyboard hands it back: not after the user went elsewhere.
        // A pop-up may have it still: a file chooser's completer, a window without a parent, closed
        // by the same Return that answered the chooser.
        const QWindow* focus = QGuiApplication::focusWindow();
        const QWidget* focused = focus ? QWidget::find(focus->winId()) : nullptr;
        const bool hadKeyboard =
            focused && (focused == this || isWithin(focused, window) || focused->windowType() == Qt::Popup);
        if (hadKeyboard)
            QTimer::singleShot(0, this, &InteractivePanel::returnToOpener);
        else
            m_opened.removeAll(window);
    }
    return QWidget::eventFilter(watched, event);
}

std::unique_ptr<InteractivePanel> makeToolbarPanel(double columnHeight, PanelPresentation presentation)
{
    auto panel = std::make_unique<InteractivePanel>(InteractivePanel::Focus::never);
    applyPanelSettings(panel.get(), PanelSettings::toolbarPanel(columnHeight), presentation);
    return panel;
}

std::unique_ptr<InteractivePanel> makeToolPanel(PanelPresentation presentation)
{
    auto panel = std::make_unique<InteractivePanel>(InteractivePanel::Focus::whenClicked);
    applyPanelSettings(panel.get(), PanelSettings::toolPanel(), presentation);
    // One card: what its tools draw into the corners (a scroll bar) is cut off with them.
    if (TranslucentWindowMask* mask = TranslucentWindowMask::of(panel.get()))
        mask->setCornerRadius(QuorvelPanelTheme::toolPanel().cornerRadius);
    return panel;
}

} // namespace quorvel

#include "moc_InteractivePanel.cpp"
