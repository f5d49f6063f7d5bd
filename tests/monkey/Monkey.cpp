/*
 * Drives a running Qt Widgets program with random clicks, keys, text, wheel turns and window
 * closings drawn from a seeded generator, and logs each one before carrying it out. A chain of
 * single-shot timers calls step(), which gathers the reachable widgets, picks one by weight, sets
 * the next timer and only then acts, so the chain goes on inside the event loop of a dialog or
 * menu. File dialogs are answered separately with paths from the options. Once the set number of
 * actions is reached, steps close what is still open and call the finishing callback once.
 */
#include "Monkey.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

namespace quorvel::test {
namespace {

// What a person types into a field: ordinary words, identifiers, links, numbers at and past their
// limits, paths that climb, markup, quotes, other scripts, and a long line.
const QStringList typedTexts = {
    QStringLiteral("a"),
    QStringLiteral("Notes"),
    QStringLiteral("com.example.Notes"),
    QStringLiteral("https://example.com/path?q=1&r=%20"),
    QStringLiteral("notes://open/item?id=42"),
    QStringLiteral("../../../etc/passwd"),
    QStringLiteral("/tmp"),
    QStringLiteral("0"),
    QStringLiteral("-1"),
    QStringLiteral("3.14"),
    QStringLiteral("1e309"),
    QStringLiteral("99999999999999999999"),
    QStringLiteral("37.3317,-122.0307"),
    QStringLiteral("{\"aps\":{\"alert\":\"Hi\",\"badge\":3}}"),
    QStringLiteral("{\"aps\":"),
    QStringLiteral("<plist><dict><key>a</key>"),
    QStringLiteral("'; DROP TABLE apps; --"),
    QStringLiteral("%s%n%x"),
    QStringLiteral("  "),
    QStringLiteral("Ünïcödé ßtraße"),
    QStringLiteral("日本語のテキスト"),
    QStringLiteral("😀👍🏽🇩🇪"),
    QStringLiteral("line\none"),
    QString(300, QLatin1Char('x')),
};

// The name is used for the log only.
struct KeyChoice {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};

// No Ctrl+K (it opens the palette, which is not this tool's) and no Ctrl+Q.
const KeyChoice keys[] = {
    {Qt::Key_Return, Qt::NoModifier, "Return"},
    {Qt::Key_Enter, Qt::NoModifier, "Enter"},
    {Qt::Key_Escape, Qt::NoModifier, "Escape"},
    {Qt::Key_Tab, Qt::NoModifier, "Tab"},
    {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
    {Qt::Key_Space, Qt::NoModifier, "Space"},
    {Qt::Key_Up, Qt::NoModifier, "Up"},
    {Qt::Key_Down, Qt::NoModifier, "Down"},
    {Qt::Key_Left, Qt::NoModifier, "Left"},
    {Qt::Key_Right, Qt::NoModifier, "Right"},
    {Qt::Key_PageUp, Qt::NoModifier, "PageUp"},
    {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
    {Qt::Key_Home, Qt::NoModifier, "Home"},
    {Qt::Key_End, Qt::NoModifier, "End"},
    {Qt::Key_Delete, Qt::NoModifier, "Delete"},
    {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
    {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
    {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
    {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
    {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
    {Qt::Key_R, Qt::ControlModifier, "Ctrl+R"},
    {Qt::Key_L, Qt::ControlModifier, "Ctrl+L"},
    {Qt::Key_Return, Qt::ControlModifier, "Ctrl+Return"},
    {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+S"},
};

// Clicks on a list or table land on its viewport, a plain widget whose parent is the view, hence
// the test of the parent. The last two conditions catch custom controls that take focus on a click
// or show the pointing hand.
bool isInteractive(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QTabBar*>(widget) ||
           qobject_cast<const QMenu*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget->parentWidget()) ||
           (widget->focusPolicy() & Qt::ClickFocus) || widget->cursor().shape() == Qt::PointingHandCursor;
}

QString visibleText(const QWidget* widget)
{
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        text = button->text();
    else if (const auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    else if (const auto* field = qobject_cast<const QLineEdit*>(widget))
        text = field->text().isEmpty() ? field->placeholderText() : field->text();
    else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        text = combo->currentText();
    else if (widget->isWindow())
        text = widget->windowTitle();
    // Icon-only buttons have no text, so the tooltip has to name them.
    if (text.isEmpty())
        text = widget->toolTip();
    // Folding line breaks keeps a log entry on one line. A text of 50 characters becomes 39 and an
    // ellipsis, 40 in all.
    text = text.simplified();
    return text.size() > 40 ? text.left(39) + QChar(0x2026) : text;
}

// Gives, for instance, `QPushButton#ok "OK" in SomePanel`; a part that is empty is left out.
QString describe(const QWidget* widget)
{
    QString result = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        result += QLatin1Char('#') + widget->objectName();
    if (const QString text = visibleText(widget); !text.isEmpty())
        result += QStringLiteral(" \"") + text + QLatin1Char('"');
    // The nearest named ancestor places it in the panel.
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        // A class name that does not start with a capital Q is taken for one of the program's own.
        // A name qualified with `quorvel::` passes too, as its q is small. Failing that, the
        // enclosing window is named.
        const QString className = QString::fromLatin1(up->metaObject()->className());
        if (!className.startsWith(QLatin1Char('Q')) || up->isWindow()) {
            result += QStringLiteral(" in ") + className;
            break;
        }
    }
    return result;
}

QString describe(QPoint point)
{
    return QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
}

} // namespace

// The generator and the log read m_options, not the moved-from parameter. Members are initialised
// in the order of their declaration, so m_options must be declared before both.
Monkey::Monkey(Options options, std::function<void()> finished)
    : m_options(std::move(options)), m_finished(std::move(finished)), m_random(m_options.seed),
      m_log(m_options.logPath)
{
    // Unbuffered, so each line reaches the file at once and the last action is still on record if
    // it crashes the program. Truncate discards the log of an earlier run at the same path.
    if (!m_log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered | QIODevice::Text))
        qFatal("the monkey cannot write its log to %s", qPrintable(m_options.logPath));
    log(QStringLiteral("seed %1, %2 actions").arg(m_options.seed).arg(m_options.actions));
}

void Monkey::start()
{
    // The first step runs from the event loop, after start() has returned. With `this` as the
    // context, a pending step is dropped if the monkey is destroyed.
    QTimer::singleShot(0, this, &Monkey::step);
}

void Monkey::log(const QString& line)
{
    m_log.write(line.toUtf8() + '\n');
}

QList<QWidget*> Monkey::candidates() const
{
    // A popup takes input before a modal dialog, and a modal dialog blocks the other windows, so
    // only the foremost of them is offered. The other windows count when neither is open.
    QList<QWidget*> roots;
    if (QWidget* popup = QApplication::activePopupWidget())
        roots = {popup};
    else if (QWidget* modal = QApplication::activeModalWidget())
        roots = {modal};
    else {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !window->isMinimized() && window->windowType() != Qt::ToolTip)
                roots.append(window);
        }
    }
    QList<QWidget*> widgets;
    for (QWidget* root : roots) {
        widgets.append(root);
        // The search goes through all descendants, not just direct children. Hidden, disabled and
        // zero-sized ones are left out, since a person could not use them.
        for (QWidget* child : root->findChildren<QWidget*>()) {
            if (child->isVisible() && child->isEnabled() && child->width() > 0 && child->height() > 0)
                widgets.append(child);
        }
    }
    return widgets;
}

QWidget* Monkey::pick(const QList<QWidget*>& widgets, bool buttonsOnly)
{
    // Controls five times as likely as the plain widgets around them.
    QList<int> weights;
    // With weights 5, 1, 5 the total is 11. A roll of 7 passes the first (7 - 5 = 2) and the
    // second (2 - 1 = 1), and takes the third, as 1 < 5. A weight of 0 can never be taken.
    int total = 0;
    for (QWidget* widget : widgets) {
        const bool button = qobject_cast<QAbstractButton*>(widget) != nullptr;
        const int weight = buttonsOnly ? (button ? 1 : 0) : (isInteractive(widget) ? 5 : 1);
        weights.append(weight);
        total += weight;
    }
    // Happens for an empty list, or when only buttons are wanted and none is showing; the callers
    // must expect null.
    if (total == 0)
        return nullptr;
    int choice = roll(total);
    for (int i = 0; i < widgets.size(); ++i) {
        if (choice < weights[i])
            return widgets[i];
        choice -= weights[i];
    }
    return nullptr;
}

void Monkey::step()
{
    // m_done is set before m_finished() is called, so the callback cannot run a second time
    // through another step.
    if (m_done)
        return;
    if (m_performed >= m_options.actions) {
        if (windDown()) {
            m_done = true;
            log(QStringLiteral("done"));
            m_finished();
        } else {
            // Only one thing is closed per step. Going back to the event loop lets a dialog's own
            // loop end before the next look at what is open.
            QTimer::singleShot(5, this, &Monkey::step);
        }
        return;
    }

    QWidget* modal = QApplication::activePopupWidget() ? nullptr : QApplication::activeModalWidget();
    if (modal && qobject_cast<QFileDialog*>(modal)) {
        // Set before the dialog is answered, because accepting may open a message box with its own
        // loop, which then needs further steps to close it.
        QTimer::singleShot(1, this, &Monkey::step);
        ++m_performed;
        answerFileDialog(modal);
        return;
    }

    // The bounds add up, so each share is the difference to the one before: 36 in 100 for a click,
    // 48 - 36 = 12 for a button click, 4 for a double click. They must keep rising for each action
    // to be reachable.
    const int dice = roll(100);
    Action action = dice < 36   ? Action::click
                    : dice < 48 ? Action::clickButton
                    : dice < 52 ? Action::doubleClick
                    : dice < 56 ? Action::contextMenu
                    : dice < 73 ? Action::key
                    : dice < 87 ? Action::type
                    : dice < 90 ? Action::wheel
                    : dice < 97 ? Action::pause
                                : Action::closeWindow;
    const QList<QWidget*> widgets = candidates();
    QWidget* target = pick(widgets, action == Action::clickButton);
    // With no button in reach the turn becomes an ordinary click on whatever there is.
    if (!target && action == Action::clickButton) {
        action = Action::click;
        target = pick(widgets, false);
    }
    // The pause is the one action that does not touch its widget, so perform() may be given null
    // for it and for nothing else.
    if (!target)
        action = Action::pause;

    // The next step is due before this one acts: a dialog or menu it opens runs its own loop.
    QTimer::singleShot(action == Action::pause ? 20 + roll(200) : roll(3), this, &Monkey::step);
    // Counted before acting, so steps that run inside this action's event loop get later numbers
    // in the log.
    ++m_performed;
    perform(action, target);
}

void Monkey::perform(Action action, QWidget* widget)
{
    const QString prefix = QStringLiteral("%1: ").arg(m_performed);
    // An event may delete the widget that receives it. The QPointer turns null then, which is why
    // it is tested before a release is sent after a press.
    QPointer<QWidget> target(widget);
    const auto randomPoint = [&] {
        // A root is offered without a size check, so its width or height may be 0; roll() then
        // gets 1.
        return QPoint(roll(std::max(1, widget->width())), roll(std::max(1, widget->height())));
    };

    switch (action) {
    case Action::click:
    case Action::clickButton: {
        const QPoint point = randomPoint();
        log(prefix + QStringLiteral("click ") + describe(widget) + QStringLiteral(" at ") + describe(point));
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, point);
        if (target)
            QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, point);
        break;
    }
    case Action::doubleClick: {
        const QPoint point = randomPoint();
        log(prefix + QStringLiteral("double-click ") + describe(widget) + QStringLiteral(" at ") + describe(point));
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, point);
        break;
    }
    case Action::contextMenu: {
        const QPoint point = randomPoint();
        log(prefix + QStringLiteral("context menu on ") + describe(widget) + QStringLiteral(" at ") + describe(point));
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget->mapToGlobal(point));
        // Returns only after the event is handled: a menu opened with its own loop stays open
        // during this call while later steps act in it.
        QApplication::sendEvent(target, &event);
        break;
    }
    case Action::key: {
        const KeyChoice& choice = keys[roll(int(std::size(keys)))];
        QWidget* focus = QApplication::focusWidget();
        // Without focus, or with the focus outside the modal dialog, the key goes to the picked
        // widget, which candidates() took from what is in reach.
        if (!focus || !focus->isVisible() || (QApplication::activeModalWidget() &&
                                              focus->window() != QApplication::activeModalWidget())) {
            focus = widget;
            widget->setFocus(Qt::OtherFocusReason);
        }
        // From here the guard follows the widget that gets the key, not the one that was picked.
        target = focus;
        log(prefix + QStringLiteral("key ") + QLatin1String(choice.name) + QStringLiteral(" to ") + describe(focus));
        QTest::keyPress(target, choice.key, choice.modifiers);
        if (target)
            QTest::keyRelease(target, choice.key, choice.modifiers);
        break;
    }
    case Action::type: {
        const QString& text = typedTexts[roll(int(typedTexts.size()))];
        // Into the widget with the focus, or into the picked one, given the focus first.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !focus->isVisible() ||
            (QApplication::activeModalWidget() && focus->window() != QApplication::activeModalWidget())) {
            focus = widget;
            widget->setFocus(Qt::OtherFocusReason);
        }
        target = focus;
        // A long text is pasted, as a person would; a short one is typed key by key.
        if (text.size() > 40) {
            log(prefix + QStringLiteral("paste %1 characters into ").arg(text.size()) + describe(focus));
            // This replaces the clipboard's contents, so a later Ctrl+V from the key list may
            // paste the same long text.
            QGuiApplication::clipboard()->setText(text);
            QTest::keyPress(target, Qt::Key_V, Qt::ControlModifier);
            if (target)
                QTest::keyRelease(target, Qt::Key_V, Qt::ControlModifier);
            break;
        }
        log(prefix + QStringLiteral("type \"") + QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n")) +
            QStringLiteral("\" into ") + describe(focus));
        for (const QChar character : text) {
            // A character can close the window it is typed into, as Return does in many dialogs;
            // the rest of the text is then dropped.
            if (!target)
                break;
            if (character == QLatin1Char('\n')) {
                QTest::keyClick(target, Qt::Key_Return);
                continue;
            }
            // The event carries its text itself, so scripts without a key code work too. One is
            // sent per UTF-16 unit, so an emoji arrives as two halves.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(target, &press);
            if (target) {
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
                QApplication::sendEvent(target, &release);
            }
        }
        break;
    }
    case Action::wheel: {
        const QPoint point = randomPoint();
        // 120 is one notch of a usual mouse wheel in Qt's unit, an eighth of a degree; a positive
        // value turns it away from the user.
        const int delta = roll(2) ? 120 : -120;
        log(prefix + QStringLiteral("wheel %1 on ").arg(delta) + describe(widget));
        QWheelEvent event(point, widget->mapToGlobal(point), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        break;
    }
    case Action::pause:
        log(prefix + QStringLiteral("pause"));
        break;
    case Action::closeWindow: {
        QWidget* window = widget->window();
        // An open popup or modal dialog gets Escape rather than close(). The host window is left
        // open so that later actions still have something to work on, and the turn is logged as a
        // pause.
        if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) {
            log(prefix + QStringLiteral("key Escape to ") + describe(window));
            QTest::keyClick(window, Qt::Key_Escape);
        } else if (window == m_options.host) {
            log(prefix + QStringLiteral("pause"));
        } else {
            log(prefix + QStringLiteral("close window ") + describe(window));
            window->close();
        }
        break;
    }
    }
}

void Monkey::answerFileDialog(QWidget* modal)
{
    // The cast is unchecked; step() has already tested the type.
    auto* dialog = static_cast<QFileDialog*>(modal);
    const QString prefix = QStringLiteral("%1: ").arg(m_performed);
    if (roll(100) < 35) {
        log(prefix + QStringLiteral("cancel file dialog \"%1\"").arg(dialog->windowTitle()));
        dialog->reject();
        return;
    }
    QString path;
    if (dialog->fileMode() == QFileDialog::Directory) {
        path = m_options.outputFolder;
    } else if (dialog->acceptMode() == QFileDialog::AcceptSave) {
        // The action's number makes the name different for each save in a run, so no file of the
        // same run is overwritten.
        path = m_options.outputFolder + QStringLiteral("/saved-%1").arg(m_performed);
    } else {
        // Sorted by name, so the same roll picks the same file from the same folder. With no files
        // the folder itself is the answer, and roll() is not called with 0.
        const QStringList files = QDir(m_options.fixtureFolder).entryList(QDir::Files, QDir::Name);
        path = files.isEmpty() ? m_options.fixtureFolder
                               : m_options.fixtureFolder + QLatin1Char('/') + files[roll(int(files.size()))];
    }
    log(prefix + QStringLiteral("answer file dialog \"%1\" with %2").arg(dialog->windowTitle(), path));
    // Must come before accept, which works on the current selection. QFileDialog declares accept()
    // protected, so it is called by name.
    dialog->selectFile(path);
    // Its own accept, as the Open or Save button gives it.
    QMetaObject::invokeMethod(dialog, "accept");
    // A dialog that refused the answer stays: cancel it rather than walk the file system.
    if (dialog->isVisible())
        dialog->reject();
}

// Closes at most one popup or dialog per call and returns true only when it finds none, so step()
// keeps calling it until then.
bool Monkey::windDown()
{
    // Menus and dialogs closed as their cancel, then done; a window that will not close is a finding.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        log(QStringLiteral("wind down: Escape to ") + describe(popup));
        QTest::keyClick(popup, Qt::Key_Escape);
    } else if (QWidget* modal = QApplication::activeModalWidget()) {
        log(QStringLiteral("wind down: cancel ") + describe(modal));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    } else {
        return true;
    }
    // The count covers the whole wind-down and is not reset for each window: the 101st attempt
    // ends the program. At 5 ms between steps that is at least about half a second.
    if (++m_windDownSteps > 100)
        qFatal("a menu or dialog would not close");
    return false;
}

} // namespace quorvel::test

#include "moc_Monkey.cpp"
