/*
 * Builds a frameless window that is hidden rather than destroyed, and watches events through a
 * filter on the whole application. Input method events keep m_composingWidget up to date, and the
 * Escape handling consults it before calling the cancel callback.
 */
#include "palette/CommandPalettePanel.h"

#include "palette/CommandPaletteLayout.h"
#include "panels/TranslucentWindowMask.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace quorvel {

CommandPalettePanel::CommandPalettePanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("commandPalettePanel"));
    setWindowTitle(QStringLiteral("Command Palette"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Kept for the whole life of the controller: closing only hides it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(int(CommandPaletteLayout::width), int(CommandPaletteLayout::height));
    setMinimumSize(int(CommandPaletteLayout::minimumWidth), int(CommandPaletteLayout::minimumHeight));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Its corners show the desktop, not black, where no compositor draws them.
    if (TranslucentWindowMask* mask = maskWhileNotComposited(this))
        mask->setCornerRadius(CommandPaletteLayout::cornerRadius);
    // Sees the panel's key events before its views do.
    qApp->installEventFilter(this);
}

CommandPalettePanel::~CommandPalettePanel()
{
    // The application object may already be gone when the panel is destroyed at exit.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool CommandPalettePanel::isComposing() const
{
    // The pointer clears itself if the field is destroyed; the second test covers a field that now
    // belongs to another window.
    return m_composingWidget && isInPanel(m_composingWidget);
}

bool CommandPalettePanel::isInPanel(QObject* object) const
{
    // The application filter also sees objects that are no widgets, for which the cast gives null.
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && widget->window() == this;
}

bool CommandPalettePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::InputMethod && isInPanel(watched)) {
        const auto* input = static_cast<QInputMethodEvent*>(event);
        // Preedit text is what the input method has not committed yet; an empty one means
        // composition ended, by commit or cancel. Only the field that was composing may clear the
        // mark.
        if (!input->preeditString().isEmpty())
            m_composingWidget = static_cast<QWidget*>(watched);
        else if (m_composingWidget == watched)
            m_composingWidget = nullptr;
        return false;
    }
    if (event->type() == QEvent::KeyPress && isInPanel(watched))
        return handleKeyPress(static_cast<QKeyEvent*>(event));
    return false;
}

bool CommandPalettePanel::handleKeyPress(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return false;
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Other modifier bits, such as the keypad's, do not count.
    if (event->modifiers() & held)
        return false;
    if (isComposing() || !m_onCancel)
        return false;
    m_onCancel();
    // True stops the event here, so the focused field does not get this Escape.
    return true;
}

} // namespace quorvel

#include "moc_CommandPalettePanel.cpp"
