// Every tool panel walked by keyboard alone, the controls taken from the panel itself rather than
// from a list. In each state the keyboard tests bring the tool's panel to, Tab goes round the panel
// and every enabled control it reaches is pressed, by Space once and by Return once (a field takes
// Return only: Space there is typing). A menu, confirmation, sheet or file chooser that a press
// opens is answered by keyboard: dismissed after the first press, accepted after the second; a
// sheet with a default button is accepted by Return in its first field. A window of ours that a
// press opens is closed by Escape. Once the work has ended the keyboard must be on the control, on
// what took its place, or on the neighbour row: never on Close, a destructive control, another
// row's button, nothing, or another window. Tab into a segmented control lands on its chosen
// segment. The same walk again with the mouse: each control Tab reaches is clicked, in reading order,
// with the keyboard left wherever the last action put it, and what the click opens is answered by
// clicks (a menu's item, a picker's row, a dialog's button). Once the work has ended the keyboard is
// on the control, its replacement or the neighbour row, or still where it was before the click;
// never on Close, a destructive control, another row's button, nothing or another window.
// Either way, after each press the control with the keyboard lies in view in every scroll area that
// holds it, and so does a line of text the press made appear (a result, an error, progress). The
// panels stand as tall as on a small screen at twice the scale, where their content scrolls.
#include "KeyboardDemo.h"

#include "panels/ToolPanelController.h"
#include "ui-kit/AppBundleChooser.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelStyle.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/StatusBanner.h"
#include "ui-kit/TabPlace.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>

#include <algorithm>
#include <set>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test::keyboard {
namespace {

QString labelOf(const QWidget* widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text();
    return widget->objectName();
}

// What a control is, across the panel's parts being made anew: its kind and its name.
QString signatureOf(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u'|' + labelOf(widget);
}

std::string described(const QWidget* widget)
{
    return '"' + labelOf(widget).toStdString() + '"';
}

// Deletes or discards what it acts on: the keyboard must never land there by itself.
bool harmful(const QWidget* widget)
{
    if (PanelStyle::isDestructive(widget) || widget->property("quorvelDestructive").toBool())
        return true;
    if (const auto* button = qobject_cast<const QuorvelActionButton*>(widget))
        if (button->role() == QuorvelActionRole::destructive)
            return true;
    if (const auto* button = qobject_cast<const SecondaryIconButton*>(widget))
        if (button->role() == QuorvelActionRole::destructive)
            return true;
    // Named by what it does: an icon button by its accessible name, another by its words.
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    const QString name = qobject_cast<const SecondaryIconButton*>(widget) ? widget->accessibleName()
        : button                                                          ? button->text()
                                                                          : QString();
    for (const char* verb : {"Remove", "Delete", "Clear", "Uninstall", "Erase", "Discard"})
        if (name.startsWith(QLatin1String(verb)))
            return true;
    return false;
}

bool isClose(const QWidget* widget)
{
    return labelOf(widget) == QLatin1String("Close");
}

bool isField(const QWidget* widget)
{
    return takesTyping(widget) || (qobject_cast<const QComboBox*>(widget) && static_cast<const QComboBox*>(widget)->isEditable());
}

// MARK: rows

// A row of a list: a part marked as one, or one of several parts side by side of the same kind and
// name (the part of a name before a colon, which tells the rows apart), each with controls in it.
struct RowPlace {
    QPointer<QWidget> row;
    QString list;
    int index = -1;

    bool operator==(const RowPlace& other) const { return !list.isEmpty() && list == other.list && index == other.index; }
};

QString kindOf(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName().section(u':', 0, 0);
}

bool plainContainer(const QWidget* widget)
{
    const QString kind = QString::fromLatin1(widget->metaObject()->className());
    return widget->objectName().isEmpty() && widget->accessibleName().isEmpty()
        && (kind == QLatin1String("QWidget") || kind == QLatin1String("QFrame"));
}

bool hasTabStop(const QWidget* widget)
{
    const auto children = widget->findChildren<QWidget*>();
    return std::ranges::any_of(children, [](const QWidget* child) {
        return child->isVisible() && (child->focusPolicy() & Qt::TabFocus);
    });
}

// The row `up` is, or none. `up` has a parent.
RowPlace rowAt(QWidget* up)
{
    QWidget* list = up->parentWidget();
    const bool marked = up->property("quorvelFocusRowKey").isValid();
    if (!marked && plainContainer(up))
        return {};
    const QString kind = kindOf(up);
    QList<QWidget*> rows;
    for (QWidget* sibling : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!sibling->isHidden() && kindOf(sibling) == kind && hasTabStop(sibling))
            rows << sibling;
    if (!marked && rows.size() < 2)
        return {};
    std::ranges::stable_sort(rows, {}, [](const QWidget* row) { return row->y(); });
    return {up, kindOf(list) + u'/' + kind, int(rows.indexOf(up))};
}

// The row of a list the widget lies in, or none. `known` keeps what each ancestor is, for a caller
// that asks of many widgets that share ancestors while nothing changes.
RowPlace rowOf(const QWidget* widget, const QWidget* panel, QHash<const QWidget*, RowPlace>* known = nullptr)
{
    for (QWidget* up = widget->parentWidget(); up && up != panel && up->parentWidget(); up = up->parentWidget()) {
        RowPlace place;
        if (known && known->contains(up)) {
            place = known->value(up);
        } else {
            place = rowAt(up);
            if (known)
                known->insert(up, place);
        }
        if (place.row)
            return place;
    }
    return {};
}

// The row's first control that does no harm, where the keyboard may come to the row.
QWidget* firstHarmlessOf(const QWidget* row, QWidget* panel)
{
    for (QWidget* stop : TabPlace::stopsInReadingOrder(panel))
        if ((stop == row || row->isAncestorOf(stop)) && !harmful(stop))
            return stop;
    return nullptr;
}

// MARK: what lies in view

// A line of text the panel shows outside the rows of a list: a banner as a whole, else a label.
struct TextLine {
    QPointer<QWidget> widget;
    QString text;
};

QList<TextLine> textLinesOf(QWidget* panel)
{
    QList<TextLine> lines;
    QHash<const QWidget*, RowPlace> rows;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty() || label->width() < 2 || label->height() < 2)
            continue;
        TextLine line{label, label->text()};
        for (QWidget* up = label->parentWidget(); up && up != panel; up = up->parentWidget())
            if (auto* banner = qobject_cast<StatusBanner*>(up))
                line = {banner, banner->message()};
        if (rowOf(line.widget, panel, &rows).row
            || std::ranges::any_of(lines, [&](const TextLine& seen) { return seen.widget == line.widget; }))
            continue;
        lines << line;
    }
    return lines;
}

std::string shortened(const QString& text)
{
    const QString flat = text.simplified();
    return '"' + (flat.size() > 60 ? flat.left(57) + QStringLiteral("...") : flat).toStdString() + '"';
}

// MARK: answering what a press opens

enum class Way { dismiss, accept };

// How the walk presses a control and answers what it opens.
enum class Input { keyboard, mouse };

void clickOn(QWidget* widget, QPoint at)
{
    if (QWindow* handle = widget->window()->windowHandle())
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, widget->mapTo(widget->window(), at));
    else
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

// Answers the menus, dialogs and file choosers that open while it is armed, from within their own
// event loops too: by Escape, or by their accepting button, item or Return.
class Answerer : public QObject {
public:
    Answerer(QString fixtures, QString output) : m_fixtures(std::move(fixtures)), m_output(std::move(output))
    {
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, &Answerer::tick);
    }

    void arm(Way way, Input input)
    {
        m_way = way;
        m_input = input;
        m_opened.clear();
        m_looks.clear();
        m_leftOpen = nullptr;
        m_timer.start();
    }
    void disarm() { m_timer.stop(); }

    // A sheet that opens while this is set is left open, unanswered, for the walk to go through.
    void leaveSheetsOpen(bool leave) { m_leaveSheets = leave; }
    // The window the walk goes through is not one to answer.
    void walkingThrough(QWidget* window) { m_walking = window; }
    QWidget* takeLeftOpen() { return std::exchange(m_leftOpen, nullptr); }

    bool answering() const
    {
        QWidget* modal = QApplication::activeModalWidget();
        return QApplication::activePopupWidget() || (modal && modal != m_leftOpen && modal != m_walking);
    }

    QString fixtures() const { return m_fixtures; }
    QString output() const { return m_output; }
    // What opened since arm(), and what the answers found wrong.
    QStringList opened() const { return m_opened; }
    QStringList takeFindings() { return std::exchange(m_findings, {}); }

private:
    // Answers from a turn of its own: an answer can open the next window in a loop of its own,
    // where the timer must tick again.
    void tick()
    {
        QWidget* popup = QApplication::activePopupWidget();
        QWidget* modal = popup ? nullptr : QApplication::activeModalWidget();
        QWidget* window = popup ? popup : modal;
        if (!window || !window->isVisible() || window == m_leftOpen || window == m_walking)
            return;
        // A person reads what opened before answering: by then the program has placed the keyboard
        // behind it as it would.
        if (FocusReturn::settling() || !firstLook(window))
            return;
        if (walksThrough(window)) {
            m_leftOpen = window;
            return;
        }
        QTimer::singleShot(0, this, [this, answered = QPointer<QWidget>(window), isPopup = popup != nullptr] {
            if (!answered || !answered->isVisible())
                return;
            if (isPopup)
                answerPopup(answered);
            else
                answerModal(answered);
        });
    }

    // Answers a window once, then closes it when the answer did not.
    bool firstLook(QWidget* window)
    {
        m_looks.removeIf([](const auto& look) { return look.first.isNull(); });
        for (auto& [seen, count] : m_looks) {
            if (seen != window)
                continue;
            if (++count == 500) { // still open long after its answer: shut it
                m_findings << QStringLiteral("\"%1\" stays open after it was answered").arg(window->windowTitle());
                window->close();
            }
            return false;
        }
        m_looks.append({window, 0});
        m_opened << (window->windowTitle().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                     : window->windowTitle());
        return true;
    }

    // A sheet of ours, not a confirmation or a file chooser: the walk goes through it as a person
    // does, before it is answered.
    bool walksThrough(QWidget* window) const
    {
        return m_leaveSheets && m_way == Way::dismiss && m_input == Input::keyboard && !m_leftOpen
            && qobject_cast<QDialog*>(window) && !qobject_cast<QMessageBox*>(window)
            && !qobject_cast<QFileDialog*>(window);
    }

    void key(QWidget* window, Qt::Key key)
    {
        if (window->windowHandle())
            QTest::keyClick(window->windowHandle(), key);
        else
            QTest::keyClick(window, key);
    }

    void answerPopup(QWidget* popup)
    {
        if (m_way == Way::dismiss) {
            key(popup, Qt::Key_Escape);
            return;
        }
        if (auto* menu = qobject_cast<QMenu*>(popup); menu && !menu->findChild<QAbstractItemView*>()) {
            const QList<QAction*> actions = menu->actions();
            const auto item = std::ranges::find_if(actions, [](const QAction* action) {
                return action->isEnabled() && action->isVisible() && !action->isSeparator() && !action->menu()
                    && !PanelStyle::isDestructive(action);
            });
            if (item == actions.end()) {
                key(popup, Qt::Key_Escape);
                return;
            }
            if (m_input == Input::mouse) {
                clickOn(menu, menu->actionGeometry(*item).center());
                return;
            }
            menu->setActiveAction(*item);
            key(popup, Qt::Key_Return);
            return;
        }
        // A list of choices (a combo box's, a picker's): the next item.
        if (auto* list = popup->findChild<QAbstractItemView*>(); list && m_input == Input::mouse && list->model()
            && list->model()->rowCount(list->rootIndex()) > 0) {
            const int rows = list->model()->rowCount(list->rootIndex());
            const QModelIndex next =
                list->model()->index((list->currentIndex().row() + 1) % rows, 0, list->rootIndex());
            list->scrollTo(next);
            clickOn(list->viewport(), list->visualRect(next).center());
            return;
        }
        key(popup, Qt::Key_Down);
        key(popup, Qt::Key_Return);

    }

    void answerModal(QWidget* modal)
    {
        if (m_way == Way::dismiss) {
            key(modal, Qt::Key_Escape);
            return;
        }
        if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
            answerChooser(chooser);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            for (QAbstractButton* button : box->buttons()) {
                const QMessageBox::ButtonRole role = box->buttonRole(button);
                if (role == QMessageBox::AcceptRole || role == QMessageBox::DestructiveRole
                    || role == QMessageBox::YesRole) {
                    if (m_input == Input::mouse) {
                        clickOn(button, button->rect().center());
                        return;
                    }
                    answerAlertByReturn(box, button);
                    return;
                }
            }
            key(box, Qt::Key_Return);
            return;
        }
        answerSheet(modal);
    }

    // Tab, as a person does, until the button has the keyboard, then Return: it presses that button,
    // not the default.
    void answerAlertByReturn(QMessageBox* box, QAbstractButton* button)
    {
        const QString title = box->windowTitle();
        const QString name = labelOf(button);
        for (int tabs = 0; tabs < 8 && box->focusWidget() != button; ++tabs)
            key(box, Qt::Key_Tab);
        if (box->focusWidget() != button) {
            m_findings << QStringLiteral("Tab in \"%1\" never reaches \"%2\"").arg(title, name);
            button->setFocus(Qt::TabFocusReason);
        }
        QString pressed;
        const QMetaObject::Connection watch = connect(box, &QMessageBox::buttonClicked, this,
                                                      [&pressed](QAbstractButton* clicked) { pressed = labelOf(clicked); });
        const QPointer<QMessageBox> watched(box);
        key(box, Qt::Key_Return);
        if (watched)
            disconnect(watch);
        if (pressed != name)
            m_findings << QStringLiteral("Return on the focused \"%1\" in \"%2\" presses %3")
                              .arg(name, title, pressed.isEmpty() ? QStringLiteral("nothing") : u'"' + pressed + u'"');
        if (watched && watched->isVisible() && pressed.isEmpty()) {
            button->setFocus(Qt::TabFocusReason);
            key(box, Qt::Key_Space);
        }
    }

    // The sheet's default button: the one marked so, else its prominent one.
    static QAbstractButton* defaultOf(QWidget* sheet)
    {
        QAbstractButton* prominent = nullptr;
        for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
            if (!button->isVisible() || !button->isEnabled())
                continue;
            if (button->isDefault())
                return button;
            if (auto* action = qobject_cast<QuorvelActionButton*>(button);
                action && action->role() == QuorvelActionRole::primary)
                prominent = button;
        }
        return prominent;
    }

    void answerSheet(QWidget* sheet)
    {
        QAbstractButton* accept = defaultOf(sheet);
        if (!accept) {
            key(sheet, Qt::Key_Escape);
            return;
        }
        if (m_input == Input::mouse) {
            clickOn(accept, accept->rect().center());
            return;
        }
        // Return where no button has the keyboard presses the default.
        QWidget* field = nullptr;
        for (QWidget* stop : TabPlace::stopsInReadingOrder(sheet))
            if (takesTyping(stop)) {
                field = stop;
                break;
            }
        if (!field) {
            accept->setFocus(Qt::TabFocusReason);
            key(sheet, Qt::Key_Space);
            return;
        }
        bool pressed = false;
        const QMetaObject::Connection watch =
            connect(accept, &QAbstractButton::clicked, this, [&pressed] { pressed = true; });
        const QPointer<QAbstractButton> watched(accept);
        const QSet<QString> shown = shownTexts(sheet);
        const QPointer<QWidget> answered(sheet);
        field->setFocus(Qt::TabFocusReason);
        key(sheet, Qt::Key_Return);
        if (watched)
            disconnect(watch);
        if (!pressed)
            m_findings << QStringLiteral("Return in %1 of \"%2\" does not press its default button \"%3\"")
                              .arg(QString::fromStdString(described(field)), sheet->windowTitle(), labelOf(accept));
        // A sheet that refuses what it holds (a favourite already kept) stays open and says why: a
        // person reads it and cancels.
        if (pressed && answered && answered->isVisible() && !(shownTexts(answered) - shown).isEmpty())
            key(answered, Qt::Key_Escape);
    }

    static QSet<QString> shownTexts(const QWidget* window)
    {
        QSet<QString> texts;
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().trimmed().isEmpty())
                texts << label->text();
        return texts;
    }

    void answerChooser(QFileDialog* chooser)
    {
        QString path;
        if (qobject_cast<AppBundleChooser*>(chooser))
            path = m_fixtures + QStringLiteral("/Demo.app");
        else if (chooser->fileMode() == QFileDialog::Directory)
            path = m_output;
        else if (chooser->acceptMode() == QFileDialog::AcceptSave)
            path = m_output + QStringLiteral("/saved-%1").arg(++m_saved);
        else
            path = fixtureFor(chooser->nameFilters().join(u' '));
        // Typed into its name field and answered by Return, as a person does.
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            chooser->selectFile(path);
            QMetaObject::invokeMethod(chooser, "accept");
            return;
        }
        name->setFocus(Qt::TabFocusReason);
        name->setText(path);
        key(chooser, Qt::Key_Return);
    }

    QString fixtureFor(const QString& filters) const
    {
        for (const QString& file : QDir(m_fixtures).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            if (filters.contains(u'.' + file.section(u'.', -1)))
                return m_fixtures + u'/' + file;
        return m_fixtures + QStringLiteral("/notes.txt");
    }

    QTimer m_timer;
    Way m_way = Way::dismiss;
    Input m_input = Input::keyboard;
    QString m_fixtures;
    QString m_output;
    int m_saved = 0;
    QList<std::pair<QPointer<QWidget>, int>> m_looks;
    QStringList m_opened;
    QStringList m_findings;
    bool m_leaveSheets = false;
    QPointer<QWidget> m_leftOpen;
    QPointer<QWidget> m_walking;
};

// MARK: the walk

// Where things stood when a control was pressed.
struct Before {
    QPointer<QWidget> control;
    QPointer<QWidget> had; // what had the keyboard before the press
    QString signature;
    RowPlace row;
    QString rowKey; // the key of a marked row, which stays as the row moves
    QList<QPointer<QWidget>> stops; // in reading order
    QSet<QString> stopNames; // their names
    qsizetype at = -1; // the control's place among them
    bool button = false;
    bool hadOutOfView = false; // what had the keyboard lay out of view (scrolled away to click)
    QSet<QString> lines; // the texts shown
    QList<QPointer<QWidget>> lineWidgets; // the lines that showed them
    std::optional<QString> simulator, app; // the target
    // A list pressed: its rows, and where its current row was.
    QStringList rows;
    QList<int> current;
    // A switch (a box that holds a setting) given Return: whether it was on, and the default button
    // of the form or sheet it lies in, which Return presses instead.
    std::optional<bool> wasOn;
    QPointer<QAbstractButton> formDefault;
    bool formDefaultPressed = false;
    // The rows of the window's lists, each as its list and what it is.
    QSet<QString> rowsShown;
};

// A row as its list and what it is, the same when the row is made anew: its key, else its name.
QString rowIdentity(const RowPlace& place)
{
    const QWidget* row = place.row;
    if (!row)
        return {};
    QString what = row->property("quorvelFocusRowKey").toString();
    if (what.isEmpty())
        what = row->accessibleName().isEmpty() ? QString::number(place.index) : row->accessibleName();
    return place.list + u'|' + what;
}

// The row a control lies in, or that it is (a row that takes the keyboard itself).
RowPlace rowHolding(QWidget* widget, const QWidget* window)
{
    if (widget->property("quorvelFocusRowKey").isValid() && widget->parentWidget())
        return rowAt(widget);
    return rowOf(widget, window);
}

// The rows of a list as their texts, the top level only.
QStringList rowTexts(const QAbstractItemView& list)
{
    QStringList texts;
    const QAbstractItemModel* model = list.model();
    if (!model)
        return texts;
    for (int row = 0; row < model->rowCount(list.rootIndex()) && row < 200; ++row)
        texts << model->index(row, 0, list.rootIndex()).data().toString();
    return texts;
}

// Where an index lies in its list: its row at each level from the top.
QList<int> placeOf(QModelIndex index)
{
    QList<int> place;
    for (; index.isValid(); index = index.parent())
        place.prepend(index.row());
    return place;
}

// A box that holds a setting, which Return leaves to the form's default button: a check box, a
// radio button or a switch (not a push or tool button, whose press is an action).
bool holdsASetting(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button && button->isCheckable() && !qobject_cast<const QPushButton*>(button)
        && !qobject_cast<const QToolButton*>(button);
}

// The default button of the nearest part around `widget` that has one, within its window.
QAbstractButton* formDefaultOf(const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        for (QPushButton* button : up->findChildren<QPushButton*>())
            if (button->isDefault() && button->isVisible() && button->isEnabled())
                return button;
    return nullptr;
}

class Walk {
public:
    Walk(PanelActions& world, EdgeTool tool, std::string state, Input input, Answerer& answerer, QStringList& findings)
        : m_world(world), m_tool(tool), m_state(std::move(state)), m_input(input), m_answerer(answerer),
          m_findings(findings)
    {
        if (QWidget* opener = world.editorOpener ? world.editorOpener.data() : world.lastFocused.data())
            rememberOpener(opener);
    }

    // The walk through a window of ours that a press in the panel opened (a sheet, the gallery).
    Walk(const Walk& outer, QWidget* window, Answerer& answerer)
        : m_world(outer.m_world), m_tool(outer.m_tool),
          m_state(outer.m_state + " in \"" + window->windowTitle().toStdString() + '"'), m_input(Input::keyboard),
          m_answerer(answerer), m_findings(outer.m_findings), m_window(window), m_depth(outer.m_depth + 1)
    {
    }

    void run()
    {
        if (m_input == Input::mouse) {
            runByMouse();
            return;
        }
        // From where the state left the keyboard (a chosen file's row), as a person goes on from
        // there, round to the controls before it.
        if (QWidget* prepared = m_world.lastFocused; !inAWindow() && prepared && prepared->isVisible()
            && prepared->isEnabled() && prepared->window() == walked())
            prepared->setFocus(Qt::TabFocusReason);
        else
            placeOnFirstStop();
        int tabsSincePress = 0;
        for (int steps = 0; steps < 400 && m_presses < 120; ++steps) {
            if (!reopened())
                return;
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus->window() != walked() || focus == walked()) {
                placeOnFirstStop();
                focus = QApplication::focusWidget();
                if (!focus || focus->window() != walked())
                    return;
            }
            if (qEnvironmentVariableIsSet("WALK_TRACE"))
                qInfo() << "walk at" << signatureOf(focus);
            const QList<QWidget*> stops = TabPlace::stopsInReadingOrder(walked());
            if (const std::optional<Qt::Key> key = nextKeyFor(focus, stops)) {
                pressAndCheck(focus, *key);
                tabsSincePress = 0;
                continue;
            }
            if (++tabsSincePress > stops.size() + 2)
                return; // round the panel with nothing left to press
            tabAndCheck();
        }
    }

private:
    InteractivePanel* panel() const { return m_world.panel(); }
    // The window walked: the tool's panel, or a window of ours that a press in it opened.
    QWidget* walked() const { return m_window ? m_window.data() : static_cast<QWidget*>(panel()); }
    bool inAWindow() const { return m_depth > 0; }
    // The window walked was closed (a sheet deletes itself once answered): its walk is over, and
    // the panel behind it is the outer walk's to look at.
    bool windowGone() const { return inAWindow() && (!m_window || !m_window->isVisible()); }

    // Clicks each control in reading order, as a person with the mouse does: the keyboard stays
    // wherever the last action left it.
    void runByMouse()
    {
        placeOnFirstStop();
        for (int steps = 0; steps < 400 && m_presses < 120; ++steps) {
            if (!reopened())
                return;
            QWidget* next = nullptr;
            std::optional<Qt::Key> key;
            const QList<QWidget*> stops = TabPlace::stopsInReadingOrder(walked());
            for (QWidget* stop : stops)
                if ((key = nextKeyFor(stop, stops))) {
                    next = stop;
                    break;
                }
            if (!next)
                return;
            // Scrolled into view, as a person scrolls to what they click.
            for (QWidget* up = next->parentWidget(); up && up != walked(); up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(next))
                    area->ensureWidgetVisible(next);
            if (qEnvironmentVariableIsSet("WALK_TRACE"))
                qInfo() << "walk clicks" << signatureOf(next);
            pressAndCheck(next, *key);
        }
    }

    void find(const QString& what)
    {
        m_findings << QString::fromStdString(rawValue(m_tool).toStdString() + " (" + m_state + "): ") + what;
    }

    // The panel open on the tool, as a person would open it again after a press closed it.
    bool reopened()
    {
        if (inAWindow())
            return m_window && m_window->isVisible(); // closed: its walk ends
        if (walked()->isVisible() && m_world.environment().expandedTool() == m_tool)
            return true;
        m_world.environment().showTool(m_tool);
        if (!quietAnd([&] { return walked()->isVisible() && walked()->isActiveWindow(); }, "the panel to open again"))
            return false;
        placeOnFirstStop();
        return true;
    }

    void placeOnFirstStop()
    {
        for (QWidget* stop : TabPlace::stopsInReadingOrder(walked()))
            if (!isClose(stop)) {
                stop->setFocus(Qt::TabFocusReason);
                return;
            }
    }

    // What counts as one control to press: the controls in the same place of each row of a list are
    // one (Space on one row's, Return on the next's). `stops`: the panel's, in reading order.
    QString pressKeyOf(QWidget* control, const QList<QWidget*>& stops) const
    {
        const RowPlace row = rowOf(control, walked());
        if (!row.row) {
            // A control that counts in its name ("Add step 3: …") stays the one control it was.
            const QString name = uncounted(signatureOf(control));
            for (const Counted& counted : m_counted)
                if (counted.widget == control && counted.uncounted == name)
                    return counted.key;
            return signatureOf(control);
        }
        QList<QWidget*> inRow;
        for (QWidget* stop : stops)
            if (row.row->isAncestorOf(stop))
                inRow << stop;
        return QString::fromLatin1(control->metaObject()->className()) + u'|' + row.list + u'|'
            + QString::number(inRow.indexOf(control));
    }

    // Space, then Return; a field takes Return only, and a closed list of choices opens by Space
    // only, so it takes Space twice. None once the control has had both. With the mouse, two
    // clicks (a field is not clicked: a click there only places the caret).
    std::optional<Qt::Key> nextKeyFor(QWidget* control, const QList<QWidget*>& stops)
    {
        if (!control->isEnabled() || isClose(control))
            return std::nullopt;
        if (m_input == Input::mouse && isField(control))
            return std::nullopt;
        const int done = m_pressed.value(pressKeyOf(control, stops));
        std::vector<Qt::Key> keys{Qt::Key_Space, Qt::Key_Return};
        if (isField(control))
            keys = {Qt::Key_Return};
        else if (qobject_cast<QComboBox*>(control))
            keys = {Qt::Key_Space, Qt::Key_Space};
        if (done >= int(keys.size()))
            return std::nullopt;
        return keys[done];
    }

    void tabAndCheck()
    {
        QWidget* before = QApplication::focusWidget();
        tab();
        QWidget* now = QApplication::focusWidget();
        // Into a segmented control: on its chosen segment.
        auto* segment = qobject_cast<QAbstractButton*>(now);
        QButtonGroup* group = segment ? segment->group() : nullptr;
        if (!group || !group->exclusive() || !group->checkedButton() || segment->isChecked())
            return;
        const QList<QAbstractButton*> members = group->buttons();
        if (!members.contains(qobject_cast<QAbstractButton*>(before)))
            find(QStringLiteral("Tab into the segments beside %1 lands on %2, not on the chosen %3")
                     .arg(QString::fromStdString(described(before)), QString::fromStdString(described(now)),
                          QString::fromStdString(described(group->checkedButton()))));
    }

    void pressAndCheck(QWidget* control, Qt::Key key)
    {
        const QString signature = signatureOf(control);
        Before before;
        const QList<QWidget*> stops = TabPlace::stopsInReadingOrder(walked());
        for (QWidget* stop : stops) {
            before.stops << stop;
            before.stopNames << labelOf(stop);
        }
        const QString pressKey = pressKeyOf(control, stops);
        const int done = m_pressed[pressKey]++;
        ++m_presses;
        if (done == 0 && !rowOf(control, walked()).row)
            m_counted.push_back({control, uncounted(signature), pressKey});
        before.control = control;
        before.had = QApplication::focusWidget();
        before.signature = signature;
        before.row = rowOf(control, walked());
        if (before.row.row)
            before.rowKey = before.row.row->property("quorvelFocusRowKey").toString();
        before.at = before.stops.indexOf(control);
        before.button = qobject_cast<QAbstractButton*>(control) != nullptr;
        before.hadOutOfView = before.had && areaHiding(before.had);
        for (const TextLine& line : textLinesOf(walked())) {
            before.lines << line.text;
            before.lineWidgets << line.widget;
        }
        before.simulator = m_world.environment().selection().selectedSimulatorUDID();
        before.app = m_world.environment().selection().selectedBundleIdentifier();
        QHash<const QWidget*, RowPlace> known;
        for (QWidget* stop : stops)
            if (const RowPlace place = rowOf(stop, walked(), &known); place.row)
                before.rowsShown << rowIdentity(place);
        if (const auto* list = qobject_cast<const QAbstractItemView*>(control)) {
            before.rows = rowTexts(*list);
            before.current = placeOf(list->currentIndex());
        }
        QMetaObject::Connection defaultWatch;
        if (m_input == Input::keyboard && key == Qt::Key_Return && holdsASetting(control)) {
            before.wasOn = static_cast<QAbstractButton*>(control)->isChecked();
            before.formDefault = formDefaultOf(control);
            if (before.formDefault)
                defaultWatch = QObject::connect(before.formDefault, &QAbstractButton::clicked,
                                                [pressed = &before.formDefaultPressed] { *pressed = true; });
        }

        const std::string what = (m_input == Input::mouse ? "A click on " : key == Qt::Key_Space ? "Space on " : "Return on ")
            + described(control);
        m_answerer.arm(done == 0 ? Way::dismiss : Way::accept, m_input);
        // The windows a press opens are walked through once, from the panel.
        m_answerer.leaveSheetsOpen(!inAWindow());
        // The simulator answers late: the work the press starts is still in flight when the walk
        // looks where the keyboard is.
        m_world.m_gate.holdEvery();
        if (m_input == Input::mouse)
            clickOn(control, control->rect().center());
        else
            press(key);
        bool settled = quietAnd([&] { return !m_answerer.answering(); }, "what the press opened");
        // Where the press closed the window walked, the walk of the panel around it looks.
        if (settled && m_world.m_gate.held() > 0 && !windowGone() && walked()->isVisible()) {
            if (const std::optional<std::string> wrong = verdictInFlight(before))
                find(QString::fromStdString(what) + ": while its work runs the keyboard is on "
                     + QString::fromStdString(*wrong));
            m_world.m_gate.letGo();
            settled = quietAnd([&] { return !m_answerer.answering(); }, "the work the press started");
        }
        m_world.m_gate.letGo();
        if (before.formDefault)
            QObject::disconnect(defaultWatch);
        checkReturnOnASetting(before, what);
        QPointer<QWidget> sheet = m_answerer.takeLeftOpen();
        closeOtherWindows(what);
        m_answerer.disarm();
        m_answerer.leaveSheetsOpen(false);
        for (const QString& finding : m_answerer.takeFindings())
            find(QString::fromStdString(what) + ": " + finding);
        if (!settled) {
            find(QString::fromStdString(what) + ": it never settled");
            return;
        }
        if (sheet && sheet->isVisible())
            walkThrough(sheet, what);
        if (windowGone())
            return; // the press closed the window
        if (!inAWindow() && (!walked()->isVisible() || m_world.environment().expandedTool() != m_tool)) {
            // The press opened another tool (a workspace) or closed the panel: the keyboard is in the
            // panel that shows, if one does.
            QWidget* focus = QApplication::focusWidget();
            if (walked()->isVisible() && (!focus || focus->window() != walked() || focus == walked()))
                find(QString::fromStdString(what) + " opened another tool, and the keyboard is on "
                     + QString::fromStdString(focus ? described(focus) : "nothing"));
            return;
        }
        // The keyboard that waits in the panel for the control comes back once the work has ended.
        eventually(
            [&] {
                const QWidget* focus = QApplication::focusWidget();
                return !walked()->isVisible() || (!FocusReturn::waitingFor(walked()) && focus != walked());
            },
            "the keyboard to come back");
        checkInView(before, what);
        if (m_input == Input::keyboard)
            checkListPlace(before, what);
        if (const std::optional<std::string> wrong = verdict(before)) {
            QString opened = m_answerer.opened().join(QStringLiteral(", "));
            find(QString::fromStdString(what) + (opened.isEmpty() ? QString() : " (answering " + opened + ')')
                 + ": the keyboard is on " + QString::fromStdString(*wrong));
            // Where a person would pick it up again.
            if (before.control && before.control->isVisible() && before.control->isEnabled())
                before.control->setFocus(Qt::TabFocusReason);
            else
                placeOnFirstStop();
        }
    }

    // The control with the keyboard lies in view, and so does a line the press made appear: a banner,
    // or a text beside the control that stays (not one of a part made anew in its place, nor a
    // count that changed where it showed).
    void checkInView(const Before& before, const std::string& what)
    {
        QWidget* focus = QApplication::focusWidget();
        const bool leftWhereItWas = m_input == Input::mouse && focus == before.had && before.hadOutOfView;
        if (focus && focus->window() == walked() && focus != walked() && !leftWhereItWas)
            if (const QScrollArea* area = areaHiding(focus))
                find(QString::fromStdString(what + ": the keyboard is on " + described(focus) + ", out of view in "
                                            + area->metaObject()->className()));
        // A press that chose another target (a picker's choice) shows the panel anew for it: none of
        // its lines is one the press made appear.
        const SharedTargetSelection& selection = m_world.environment().selection();
        const bool retargeted =
            selection.selectedSimulatorUDID() != before.simulator || selection.selectedBundleIdentifier() != before.app;
        const bool controlStays =
            !retargeted && std::ranges::any_of(walked()->findChildren<QWidget*>(), [&](const QWidget* widget) {
                return widget->isVisible() && signatureOf(widget) == before.signature;
            });
        for (const TextLine& line : textLinesOf(walked())) {
            if (before.lines.contains(line.text) || before.lineWidgets.contains(line.widget)
                || (!controlStays && !qobject_cast<StatusBanner*>(line.widget)))
                continue;
            if (const QScrollArea* area = areaHiding(line.widget))
                find(QString::fromStdString(what + ": the line " + shortened(line.text)
                                            + " it showed is out of view in " + area->metaObject()->className()));
        }
    }

    // Return on a box that holds a setting leaves it as it was, and presses the default button of the
    // form or sheet around it where there is one.
    void checkReturnOnASetting(const Before& before, const std::string& what)
    {
        if (!before.wasOn)
            return;
        const auto* box = qobject_cast<const QAbstractButton*>(before.control.data());
        if (box && box->isChecked() != *before.wasOn && !before.formDefaultPressed)
            find(QString::fromStdString(what) + ": Return flips it");
        if (before.formDefault && !before.formDefaultPressed)
            find(QString::fromStdString(what) + ": Return does not press the default "
                 + QString::fromStdString(described(before.formDefault)));
    }

    // The keyboard on a list is on one of its rows, in view: the row it was on when the press did not
    // change the rows.
    void checkListPlace(const Before& before, const std::string& what)
    {
        auto* list = qobject_cast<QAbstractItemView*>(QApplication::focusWidget());
        if (!list || list->window() != walked() || !list->model() || list->model()->rowCount(list->rootIndex()) == 0)
            return;
        const QModelIndex current = list->currentIndex();
        const std::string on = ": the keyboard is on " + described(list);
        if (!current.isValid()) {
            find(QString::fromStdString(what + on + " with no current row, which shows no mark"));
            return;
        }
        const QRect row = list->visualRect(current);
        const QRect seen = list->viewport()->rect();
        if (!seen.intersects(row) || (row & seen).height() < std::min(row.height(), seen.height())) {
            find(QString::fromStdString(what + on + ", its current row out of view in the list"));
        } else if (const QScrollArea* area =
                       areaHiding(list, QRect(list->viewport()->mapTo(list, row.topLeft()), row.size()))) {
            find(QString::fromStdString(what + on + ", its current row out of view in " + area->metaObject()->className()));
        }
        if (list == before.control && rowTexts(*list) == before.rows && !before.current.isEmpty()
            && placeOf(current) != before.current)
            find(QString::fromStdString(what + on + ", moved from its row " + shortened(rowName(*list, before.current))
                                        + " to " + shortened(current.data().toString())));
    }

    static QString rowName(const QAbstractItemView& list, const QList<int>& place)
    {
        QModelIndex index;
        for (const int row : place)
            index = list.model()->index(row, 0, index);
        return index.data().toString();
    }

    // A window of ours that the press opened and that has the keyboard is closed by Escape, once the
    // walk has gone through it.
    void closeOtherWindows(const std::string& what)
    {
        for (int attempt = 0; attempt < 3 && !windowGone(); ++attempt) {
            QWidget* active = QApplication::activeWindow();
            if (!active || active == walked() || !active->isVisible() || active->windowTitle() == QLatin1String("Holder")
                || active == QApplication::activeModalWidget())
                return;
            m_answerer.disarm();
            if (attempt == 0 && !inAWindow() && m_input == Input::keyboard && !m_walkedWindows.contains(active->windowTitle())) {
                walkThrough(active, what);
                continue;
            }
            if (attempt < 2)
                press(Qt::Key_Escape);
            else
                active->close();
            quietAnd([] { return true; }, "the window to close");
        }
    }

    // Goes through a window the press opened as through the panel, then closes it by Escape.
    void walkThrough(QWidget* window, const std::string& what)
    {
        const QString title = window->windowTitle();
        const bool walkedBefore = m_walkedWindows.contains(title);
        m_walkedWindows << title;
        const QPointer<QWidget> opened(window);
        if (!quietAnd([&] { return !opened || opened->isActiveWindow(); }, "the window to take the keyboard")
            || !opened) {
            find(QString::fromStdString(what) + ": the window \"" + title + "\" it opened never took the keyboard");
            return;
        }
        if (!walkedBefore) {
            Answerer answerer(m_answerer.fixtures(), m_answerer.output());
            answerer.walkingThrough(window);
            Walk(*this, window, answerer).run();
        }
        for (int attempt = 0; opened && opened->isVisible() && attempt < 2; ++attempt) {
            if (QApplication::activeWindow() == opened)
                press(Qt::Key_Escape);
            quietAnd([] { return true; }, "the window to close");
        }
        if (opened && opened->isVisible()) {
            find(QString::fromStdString(what) + ": Escape does not close \"" + title + '"');
            opened->close();
            quietAnd([] { return true; }, "the window to close");
        }
    }

    // A row keeps its name when it is made anew: the name of the row a control sits in, or nothing.
    static QString rowNameOf(const QWidget* widget)
    {
        for (const QWidget* at = widget; at; at = at->parentWidget())
            if (at->objectName().contains(u':'))
                return at->objectName();
        return {};
    }

    void rememberOpener(const QWidget* control)
    {
        m_openerSignature = signatureOf(control);
        m_openerRow = rowNameOf(control);
    }

    void rememberOpener(const Before& before)
    {
        if (before.control)
            rememberOpener(before.control.data());
    }

    // While the work runs the keyboard waits on a control that takes keys: the one that started the
    // work, or its Cancel. A disabled one answers no key, and a screen reader calls it unavailable.
    // While work runs the keyboard waits on its Cancel where the window shows one, else on the
    // control that started it, which the work leaves disabled.
    std::optional<std::string> verdictInFlight(const Before& before)
    {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != walked() || focus == walked() || focus->isEnabled())
            return verdict(before);
        if (focus != before.control && signatureOf(focus) != before.signature)
            return "the disabled " + described(focus);
        const QList<QWidget*> widgets = walked()->findChildren<QWidget*>();
        // Its Cancel as the program marks it, or as a person reads it.
        const auto cancel = std::ranges::find_if(widgets, [](const QWidget* widget) {
            const auto* button = qobject_cast<const QAbstractButton*>(widget);
            return (FocusReturn::cancelsWorkOf(widget) || (button && button->text() == QStringLiteral("Cancel")))
                && widget->isVisible() && widget->isEnabled();
        });
        if (cancel != widgets.end())
            return "the disabled " + described(focus) + ", not " + described(*cancel);
        return std::nullopt;
    }

    // What is wrong with where the keyboard is once the work has ended; nothing when it is right.
    std::optional<std::string> verdict(const Before& before)
    {
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return "nothing";
        if (focus->window() != walked())
            return "another window, \"" + focus->window()->windowTitle().toStdString() + '"';
        if (focus == walked())
            return "nothing (the panel itself)";
        if (focus == before.control)
            return std::nullopt;
        if (isClose(focus))
            return "Close";
        // A click leaves the keyboard where it was, where that does no harm.
        if (m_input == Input::mouse && focus == before.had && !harmful(focus))
            return std::nullopt;
        const RowPlace row = rowHolding(focus, walked());
        if (signatureOf(focus) == before.signature && (row == before.row || (!row.row && !before.row.row)))
            return std::nullopt; // the control made anew
        // A row moved by its own control (Move down): the keyboard goes with the row, on that
        // control, as a second press moves it on.
        if (signatureOf(focus) == before.signature && row.row && row.list == before.row.list
            && !before.rowKey.isEmpty() && row.row->property("quorvelFocusRowKey").toString() == before.rowKey)
            return std::nullopt;
        // A button that closed an editor gives the keyboard back to what opened it (its row made anew).
        if (before.button && (!before.control || !before.control->isVisible()) && !m_openerSignature.isEmpty()
            && signatureOf(focus) == m_openerSignature && rowNameOf(focus) == m_openerRow && !harmful(focus))
            return std::nullopt;
        if (harmful(focus))
            return "the destructive " + described(focus);
        if (row.row && !(row == before.row)) {
            // Only the neighbour row of the control's own list, or a row new since the press (one it
            // added), takes the keyboard, on the row itself or its first control that does no harm.
            const bool neighbour = !before.row.list.isEmpty() && row.list == before.row.list
                && std::abs(row.index - before.row.index) <= 1;
            const bool added = !before.rowsShown.contains(rowIdentity(row));
            if ((!neighbour && !added) || (focus != row.row && firstHarmlessOf(row.row, walked()) != focus))
                return "another row's " + described(focus);
        }
        // A control that goes up a level and can go no further (Back at the root) hands the keyboard to
        // the list of the level it went to, on the row of the place it left, which the path named:
        // where a person goes on from.
        if (const auto* list = qobject_cast<const QAbstractItemView*>(focus); list && before.control
            && before.control->isVisible() && !before.control->isEnabled() && before.stops.contains(focus)
            && list->currentIndex().isValid() && before.stopNames.contains(list->currentIndex().data().toString()))
            return std::nullopt;
        const bool fresh = !before.stops.contains(focus);
        const bool usable = before.control && before.control->isVisible() && before.control->isEnabled()
            && before.control->window() == walked();
        if (usable) {
            // It opened something (an editor), or put the keyboard where typing goes.
            if (fresh || isField(focus)) {
                if (fresh)
                    rememberOpener(before);
                return std::nullopt;
            }
            return described(focus) + ", away from the control";
        }
        if (fresh) {
            rememberOpener(before);
            return std::nullopt; // what took its place
        }
        if (row.row && before.row.row.isNull() == false && row.list == before.row.list
            && std::abs(row.index - before.row.index) <= 1)
            return std::nullopt; // the neighbour row
        // The harmless stop that now stands next to its place, on either side.
        // Not in another list's rows.
        const auto nearest = [&](qsizetype from, int direction) -> QWidget* {
            for (qsizetype i = from; i >= 0 && i < before.stops.size(); i += direction) {
                QWidget* stop = before.stops[i];
                if (stop && stop->isVisible() && stop->isEnabled() && stop->window() == walked() && !harmful(stop)
                    && !isClose(stop)) {
                    const RowPlace near = rowOf(stop, walked());
                    if (near.row && near.list != before.row.list)
                        continue;
                    return stop;
                }
            }
            return nullptr;
        };
        if (before.at >= 0) {
            for (QWidget* beside : {nearest(before.at + 1, 1), nearest(before.at - 1, -1)}) {
                if (!beside)
                    continue;
                if (focus == beside)
                    return std::nullopt;
                // The row that stands next to its place, on its first control that does no harm.
                if (const RowPlace near = rowOf(beside, walked()); near.row && near == row
                    && firstHarmlessOf(near.row, walked()) == focus)
                    return std::nullopt;
            }
        }
        return described(focus) + ", far from where the control was";
    }

    PanelActions& m_world;
    EdgeTool m_tool;
    std::string m_state;
    Input m_input;
    Answerer& m_answerer;
    QStringList& m_findings;
    // The window walked, when not the panel, and how many windows deep it lies.
    QPointer<QWidget> m_window;
    int m_depth = 0;
    QSet<QString> m_walkedWindows;
    // The control whose press opened what is shown now (an editor), and its row.
    QString m_openerSignature;
    QString m_openerRow;
    QHash<QString, int> m_pressed;
    int m_presses = 0;
    // The controls pressed outside rows, each with its name with the numbers left out.
    struct Counted {
        QPointer<QWidget> widget;
        QString uncounted;
        QString key;
    };
    std::vector<Counted> m_counted;
    static QString uncounted(QString signature)
    {
        static const QRegularExpression number(QStringLiteral("[0-9]+"));
        return signature.replace(number, QStringLiteral("#"));
    }
};

// MARK: the states

struct WalkState {
    std::string name;
    std::function<void(PanelActions&)> prepare;
};

// The panel as it opens, and each state the keyboard tests of actions bring it to.
std::vector<WalkState> statesOf(EdgeTool tool)
{
    std::vector<WalkState> states{{"opened", {}}};
    std::vector<void (*)(PanelActions&)> seen;
    for (const ActionCase& c : actionCases()) {
        if (c.tool != tool || !c.prepare)
            continue;
        if (const auto* function = c.prepare.target<void (*)(PanelActions&)>()) {
            if (std::ranges::find(seen, *function) != seen.end())
                continue;
            seen.push_back(*function);
        }
        states.push_back({c.name, c.prepare});
    }
    return states;
}

// Findings that belong to work elsewhere, each with why it is left here.
const std::vector<std::pair<QString, QString>> expectedFindings = {
    // The result shows below the recovery section, farther from Relaunch than the panel is tall:
    // the result is shown; placing it near the button is a change of the view's design.
    {QStringLiteral("appData (appDataRetryInstall): Space on \"Relaunch\u2026\": the keyboard is on"),
     QStringLiteral("the result line and Relaunch do not fit in the panel together")},
    {QStringLiteral("appData (appDataRetryInstall): Return on \"Relaunch\u2026\": the keyboard is on"),
     QStringLiteral("the result line and Relaunch do not fit in the panel together")},
    // Return saves from any field of the editor; the failure shows below its buttons, farther from
    // the name than the panel is tall.
    {QStringLiteral("quickInput (quickInputSaveRefused): Return on \"Profile name\": the keyboard is on"),
     QStringLiteral("the failure line and the name field do not fit in the panel together")},
    // The tools' list opens below its title, its top in view; its note follows all the tools.
    {QStringLiteral("settings (opened): Space on \"Tools"), QStringLiteral("the note at the foot of a long list")},
    {QStringLiteral("settings (opened): A click on \"Tools"), QStringLiteral("the note at the foot of a long list")},
    // The same list, with the Quick Actions the states change above it.
    {QStringLiteral("settings (settingsAddTheSixthQuickAction): Space on \"Tools"),
     QStringLiteral("the note at the foot of a long list")},
    {QStringLiteral("settings (settingsAddTheSixthQuickAction): A click on \"Tools"),
     QStringLiteral("the note at the foot of a long list")},
    {QStringLiteral("settings (settingsRemoveAQuickAction): Space on \"Tools"),
     QStringLiteral("the note at the foot of a long list")},
    {QStringLiteral("settings (settingsRemoveAQuickAction): A click on \"Tools"),
     QStringLiteral("the note at the foot of a long list")},
};

// One tool in one of its states: a case of its own, so that a tool with many states (an editor
// whose every press adds a row) is walked in parts that run side by side.
struct WalkCase {
    EdgeTool tool;
    WalkState state;
};

void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << rawValue(c.tool).toStdString() << " (" << c.state.name << ')';
}

std::vector<WalkCase> walkCases()
{
    std::vector<WalkCase> cases;
    for (EdgeTool tool : allEdgeTools)
        for (WalkState& state : statesOf(tool))
            cases.push_back({tool, std::move(state)});
    return cases;
}

class FocusWalkTest : public PanelActions, public ::testing::WithParamInterface<WalkCase> {
protected:
    FocusWalkTest() { onASmallScreen(); }

    void SetUp() override
    {
        PanelActions::SetUp();
        for (const char* scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_sink, "open");
        QDir().mkpath(m_dir.filePath(QStringLiteral("fixtures")));
        writeFile(QStringLiteral("fixtures/route.gpx"), walk);
        writeFile(QStringLiteral("fixtures/notes.txt"), "a note\n");
        QDir().mkpath(m_dir.filePath(QStringLiteral("fixtures/Demo.app")));
        writeFile(QStringLiteral("fixtures/Demo.app/Info.plist"), "<plist/>\n");
        QDir().mkpath(m_dir.filePath(QStringLiteral("output")));
    }
    void TearDown() override
    {
        for (const char* scheme : {"file", "http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        PanelActions::TearDown();
    }

    // Walks the tool's panel in the case's state, pressing with `input`; the findings, each a line.
    QStringList walkTheState(Input input)
    {
        const WalkCase& c = GetParam();
        Answerer answerer(m_dir.filePath(QStringLiteral("fixtures")), m_dir.filePath(QStringLiteral("output")));
        QStringList findings;
        if (!open(c.tool)) {
            ADD_FAILURE() << "the panel did not open";
            return findings;
        }
        lastFocused = nullptr;
        editorOpener = nullptr;
        if (c.state.prepare) {
            c.state.prepare(*this);
            if (HasFatalFailure())
                return findings;
            EXPECT_TRUE(quiet());
        }
        Walk(*this, c.tool, c.state.name, input, answerer, findings).run();
        QStringList unexpected;
        for (const QString& finding : std::as_const(findings)) {
            const bool known = std::ranges::any_of(expectedFindings,
                                       [&](const auto& expected) { return finding.contains(expected.first); });
            if (!known)
                unexpected << finding;
        }
        return unexpected;
    }

    URLHandlerSink m_sink;
};

TEST_P(FocusWalkTest, everyControlPressedByKeyboardLeavesTheKeyboardInPlace)
{
    const QStringList unexpected = walkTheState(Input::keyboard);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'\n').toStdString();
}

TEST_P(FocusWalkTest, everyControlClickedLeavesTheKeyboardInPlace)
{
    const QStringList unexpected = walkTheState(Input::mouse);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryTool, FocusWalkTest, ::testing::ValuesIn(walkCases()),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             return rawValue(info.param.tool).toStdString() + '_' + info.param.state.name;
                         });

// MARK: as a panel opens

// What is wrong with where a panel stands as it opens, each a line: the keyboard out of view, or a
// part scrolled down further than the keyboard needs, its top out of view for nothing.
QStringList openedOutOfPlace(QWidget& panel)
{
    QStringList faults;
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != &panel || focus == &panel)
        return {QStringLiteral("as it opens, no control of it has the keyboard")};
    const auto named = [](const QScrollArea* area) {
        return QString::fromLatin1(area->metaObject()->className()) + QStringLiteral(" \"")
            + area->objectName() + u'"';
    };
    if (const QScrollArea* area = areaHiding(focus))
        faults << QStringLiteral("as it opens, \"%1\" has the keyboard out of view in %2")
                      .arg(labelOf(focus), named(area));
    for (const QScrollArea* area : panel.findChildren<QScrollArea*>()) {
        const int scrolled = area->verticalScrollBar()->value();
        if (!area->isVisible() || !area->widget() || scrolled == 0)
            continue;
        // As far as shows the keyboard's control whole (from its top where it is taller than the
        // area), with a margin below it: further takes away the top for nothing.
        int needed = 0;
        if (area->widget()->isAncestorOf(focus)) {
            const QRect at(focus->mapTo(area->widget(), QPoint()), focus->size());
            const int room = area->viewport()->height();
            needed = at.height() > room ? at.top() : std::max(0, at.bottom() + 1 - room);
        }
        if (scrolled > needed + 8)
            faults << QStringLiteral("as it opens, %1 is scrolled %2 px down, its top out of view, where the "
                                     "keyboard on \"%3\" needs %4")
                          .arg(named(area))
                          .arg(scrolled)
                          .arg(labelOf(focus))
                          .arg(needed);
    }
    return faults;
}

// Every tool's panel opened afresh by its tile on a small screen, and on one so short that a
// panel's first field and the top above it no longer fit together: it shows its top, unless the
// keyboard is placed lower, and the control with the keyboard.
struct OpeningCase {
    EdgeTool tool;
    std::string screen;
    Rect frame;
    Rect simulatorWindow;
};

void PrintTo(const OpeningCase& c, std::ostream* out)
{
    *out << rawValue(c.tool).toStdString() << " on a " << c.screen << " screen";
}

std::vector<OpeningCase> openingCases()
{
    std::vector<OpeningCase> cases;
    for (EdgeTool tool : allEdgeTools) {
        // 1,440 × 900 and 800 × 600 at twice the scale.
        cases.push_back({tool, "small", Rect(0, 0, 1440, 450), Rect(400, 25, 500, 400)});
        cases.push_back({tool, "short", Rect(0, 0, 1440, 300), Rect(400, 0, 500, 300)});
    }
    return cases;
}

class OpenedPanelTest : public PanelActions, public ::testing::WithParamInterface<OpeningCase> {
protected:
    OpenedPanelTest()
    {
        m_screen = GetParam().frame;
        m_simulatorWindow = GetParam().simulatorWindow;
    }
};

TEST_P(OpenedPanelTest, showsItsTopAndTheKeyboard)
{
    ASSERT_TRUE(open(GetParam().tool));
    EXPECT_EQ(openedOutOfPlace(*panel()).join(u'\n'), QString());
}

INSTANTIATE_TEST_SUITE_P(EveryTool, OpenedPanelTest, ::testing::ValuesIn(openingCases()),
                         [](const ::testing::TestParamInfo<OpeningCase>& info) {
                             return rawValue(info.param.tool).toStdString() + "_" + info.param.screen;
                         });

} // namespace
} // namespace quorvel::test::keyboard

#endif
