#include "AccessibleTree.h"

#include "DrawnText.h"
#include "RunEventsUntil.h"

#include "ui-kit/AccessibleRows.h"
#include "ui-kit/SymbolTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <functional>

namespace quorvel::test::accessible {
namespace {

// Rows read of one list: enough to meet every kind of row a list holds.
constexpr int childrenRead = 200;

QString roleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char* key = roles.valueToKey(int(role));
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

// What a person operates, which a screen reader must be able to name.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::Table:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::ScrollBar:
        return true;
    default:
        return false;
    }
}

// Controls that act on their own, not rows of a list: two of them read alike in one window leave a
// screen reader's user guessing which does what.
bool actsAlone(QAccessible::Role role)
{
    return isControl(role) && role != QAccessible::ListItem && role != QAccessible::TreeItem
        && role != QAccessible::List && role != QAccessible::Tree && role != QAccessible::Table
        && role != QAccessible::ScrollBar;
}

bool readsAsWindow(QAccessible::Role role)
{
    return role == QAccessible::Window || role == QAccessible::Dialog || role == QAccessible::AlertMessage
        || role == QAccessible::PopupMenu || role == QAccessible::ToolTip;
}

// A glyph of the icon font is a private-use character: read aloud it is noise.
bool holdsGlyph(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; });
}

// A button drawn with a check box beside its title: a check box to whoever sees it.
bool showsCheckBox(const QAbstractButton* button)
{
    const QStringList boxes{QStringLiteral("square"), QStringLiteral("checkmark.square"),
                            QStringLiteral("checkmark.square.fill")};
    if (boxes.contains(button->property("symbolName").toString()))
        return true;
    const QList<QLabel*> labels = button->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(),
                       [&](const QLabel* label) { return boxes.contains(label->property("symbolName").toString()); });
}

bool showsSymbol(const QAbstractButton* button, const QStringList& symbols)
{
    if (symbols.contains(button->property("symbolName").toString()))
        return true;
    const QList<QLabel*> labels = button->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
        return symbols.contains(label->property("symbolName").toString())
            || std::any_of(symbols.begin(), symbols.end(),
                           [&](const QString& symbol) { return label->text() == SymbolTable::text(symbol); });
    });
}

// A button drawn with a radio mark beside its title: one choice of a set to whoever sees it.
bool showsRadioMark(const QAbstractButton* button)
{
    return showsSymbol(button, {QStringLiteral("circle"), QStringLiteral("largecircle.fill.circle")});
}

bool isOneChoiceOfASet(const QAbstractButton* button)
{
    return button->autoExclusive() || (button->group() && button->group()->exclusive());
}

// The title of what folds out: a checkable button with an arrow pointing at its title or down.
bool isDisclosure(const QAbstractButton* button)
{
    const auto* tool = qobject_cast<const QToolButton*>(button);
    return tool && tool->isCheckable() && tool->arrowType() != Qt::NoArrow;
}

bool hasMenu(const QAbstractButton* button)
{
    if (const auto* tool = qobject_cast<const QToolButton*>(button))
        return tool->menu() != nullptr;
    const auto* push = qobject_cast<const QPushButton*>(button);
    return push && push->menu() != nullptr;
}

// A description that says whether the control is on: a state only a check state can tell.
bool describesAState(const QString& description)
{
    static const QStringList states{QStringLiteral("on"),      QStringLiteral("off"),      QStringLiteral("shown"),
                                    QStringLiteral("hidden"),  QStringLiteral("selected"), QStringLiteral("checked"),
                                    QStringLiteral("enabled"), QStringLiteral("disabled")};
    return states.contains(description.trimmed().toLower());
}

QString readBesideName(QAccessibleInterface* node);
QString readable(QAccessibleInterface* node);
QString comparable(QString text);
QStringList wordsOf(const QString& text);
bool reads(const QString& read, const QString& piece);

// The entry a picker shows chosen: a combo box's current text, or the checked entry of a button's
// menu (an action, or a row of a list the menu holds); empty for any other control.
QString shownChoice(QWidget* widget)
{
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    QMenu* menu = nullptr;
    if (auto* tool = qobject_cast<QToolButton*>(widget))
        menu = tool->menu();
    else if (auto* push = qobject_cast<QPushButton*>(widget))
        menu = push->menu();
    for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
        // One of a set of choices: an option that is on by itself is read by its own check state.
        if (action->isChecked() && action->actionGroup() && action->actionGroup()->isExclusive())
            return action->text().remove(u'&');
        // Or marked by the checkmark our menus draw beside the entry chosen.
        if (action->property("symbolName").toString() == QLatin1String("checkmark"))
            return action->text().remove(u'&');
        auto* held = qobject_cast<QWidgetAction*>(action);
        auto* list = held ? qobject_cast<QAbstractItemView*>(held->defaultWidget()) : nullptr;
        if (QAbstractItemModel* model = list ? list->model() : nullptr) {
            const QModelIndexList checked =
                model->match(model->index(0, 0), Qt::CheckStateRole, Qt::Checked, 1, Qt::MatchExactly);
            if (!checked.isEmpty())
                return checked.first().data(Qt::DisplayRole).toString();
        }
    }
    return {};
}

void check(QAccessibleInterface* node, QStringList& faults)
{
    const QAccessible::Role role = node->role();
    const QString name = node->text(QAccessible::Name);
    const QAccessible::State state = node->state();
    const QString description = node->text(QAccessible::Description);
    if (holdsGlyph(name) || holdsGlyph(description))
        faults << describe(node) + QStringLiteral(": reads a symbol's glyph as text");
    if (hasDirectionControl(name) || hasDirectionControl(description))
        faults << describe(node) + QStringLiteral(": reads a direction control, a name not made safe to show");
    QObject* object = node->object();
    auto* widget = object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
    // The line edit inside a combo box or spin box is read through its owner, as a screen reader
    // names it. (A combo box's open list is not: a screen reader meets it in a window of its own.)
    const QWidget* above = widget ? widget->parentWidget() : nullptr;
    const bool inner = above && (qobject_cast<const QComboBox*>(above) || qobject_cast<const QAbstractSpinBox*>(above));
    if (isControl(role) && name.trimmed().isEmpty() && !inner)
        faults << describe(node) + QStringLiteral(": has no name");
    if (widget && widget->isWindow()) {
        // Qt's own pop-ups (a combo box's list) are read through what opened them; a menu or a tip
        // needs no name.
        const bool popup = widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip;
        const bool ours = QByteArray(widget->metaObject()->className()).contains("::");
        if (!readsAsWindow(role) && (ours || !popup))
            faults << describe(node) + QStringLiteral(": a window read as ") + roleName(role);
        if (name.isEmpty() && !popup)
            faults << describe(node) + QStringLiteral(": a window without a name");
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->isCheckable() && !isDisclosure(button)) {
            if (!state.checkable)
                faults << describe(node) + QStringLiteral(": checkable, but reports no check state");
            if (bool(state.checked) != button->isChecked())
                faults << describe(node)
                        + (button->isChecked() ? QStringLiteral(": reports unchecked while it shows checked")
                                               : QStringLiteral(": reports checked while it shows unchecked"));
        } else if (showsCheckBox(button)) {
            faults << describe(node) + QStringLiteral(": shows a check box but reports no check state");
        }
        if (role == QAccessible::CheckBox && isOneChoiceOfASet(button))
            faults << describe(node) + QStringLiteral(": one choice of a set, read as a check box");
        if (role == QAccessible::CheckBox && !button->isCheckable())
            faults << describe(node) + QStringLiteral(": reads as a check box, but cannot be checked");
        if (showsRadioMark(button) && role != QAccessible::RadioButton)
            faults << describe(node) + QStringLiteral(": shows a radio mark, but reads as ") + roleName(role);
        if (isDisclosure(button)
            && (role != QAccessible::Button || !state.expandable || bool(state.expanded) != button->isChecked()))
            faults << describe(node)
                    + QStringLiteral(": folds out what it titles, but does not read as expanded or collapsed");
        if (!button->isCheckable() && describesAState(description))
            faults << describe(node) + QStringLiteral(": tells its state (\"") + description
                    + QStringLiteral("\") only in its description, not as a check state");
        QAccessibleActionInterface* actions = node->actionInterface();
        const QStringList names = actions ? actions->actionNames() : QStringList();
        if (button->isEnabled() && role != QAccessible::Graphic) {
            if (!names.contains(QAccessibleActionInterface::pressAction()))
                faults << describe(node) + QStringLiteral(": cannot be pressed (offers ") + names.join(", ") + ")";
            if (hasMenu(button) && !names.contains(QAccessibleActionInterface::showMenuAction()))
                faults << describe(node) + QStringLiteral(": opens a menu, but offers no ShowMenu (offers ")
                        + names.join(", ") + ")";
            if (button->isCheckable() && !hasMenu(button)
                && !names.contains(QAccessibleActionInterface::toggleAction()))
                faults << describe(node) + QStringLiteral(": cannot be toggled (offers ") + names.join(", ") + ")";
        }
    }
    // Qt's AT-SPI bridge leaves out the "checkable" state: a control that can be checked tells so
    // while it is off only by the role of a check box or a radio button, and a row by what it reads.
    // (A menu's chosen entry is checkable only while it is the one chosen: never off.)
    if (state.checkable && !(widget && widget->property("quorvel.accessibleRole").isValid())) {
        if (role == QAccessible::ListItem || role == QAccessible::TreeItem) {
            const QString said = state.checked ? QStringLiteral("On") : QStringLiteral("Off");
            if (!wordsOf(readBesideName(node)).contains(said))
                faults << describe(node) + QStringLiteral(": holds a switch, but does not read it as \"") + said
                        + u'"';
        } else if (role != QAccessible::CheckBox && role != QAccessible::RadioButton
                   && !(role == QAccessible::MenuItem && state.checked)) {
            faults << describe(node) + QStringLiteral(": can be checked, but reads as ") + roleName(role)
                    + QStringLiteral(", which tells a screen reader nothing while it is off");
        }
    }
    // A cell of a table is read with its column's name: a value alone says nothing of what it is.
    if (QAccessibleTableCellInterface* cell = role == QAccessible::Cell ? node->tableCellInterface() : nullptr)
        for (QAccessibleInterface* header : cell->columnHeaderCells()) {
            const QString column = comparable(header->text(QAccessible::Name));
            if (!column.isEmpty() && !header->state().invisible && !reads(comparable(readable(node)), column))
                faults << describe(node) + QStringLiteral(": a cell read without its column's name \"") + column
                        + QStringLiteral("\"");
        }
    // A picker reads what it sets and what it shows chosen, the one apart from the other.
    const QString choice = shownChoice(widget);
    if (!choice.isEmpty()) {
        if (comparable(name) == comparable(choice))
            faults << describe(node) + QStringLiteral(": named after the entry it shows, not what it sets");
        // Read aloud, a letter's case says nothing.
        else if (!reads(comparable(readable(node)).toCaseFolded(), comparable(choice).toCaseFolded()))
            faults << describe(node) + QStringLiteral(": shows \"") + choice
                    + QStringLiteral("\" chosen, but a screen reader hears only \"") + comparable(readable(node))
                    + u'"';
    }
}

// Visits every shown interface below `node` (and it) until `visit` answers true.
bool walk(QAccessibleInterface* node, const std::function<bool(QAccessibleInterface*)>& visit, int depth = 0)
{
    if (!node || !node->isValid() || depth > 64 || node->state().invisible)
        return false;
    if (visit(node))
        return true;
    const int count = std::min(node->childCount(), childrenRead);
    for (int i = 0; i < count; ++i)
        if (walk(node->child(i), visit, depth + 1))
            return true;
    return false;
}

// What a screen reader must reach: what a person operates and the texts a person reads.
bool mustBeRead(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return !label->text().trimmed().isEmpty() && !label->property("symbolName").isValid();
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget)
        || qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

// A caption read by what it names, or inside what reads its parts itself: Qt's item views' cells, a combo box's or spin box's editor, a
// row read as one item, a button whose name says what its label shows. A list read by its rows
// reads only its rows: a widget laid over them (a row's editor) must be reached on its own.
bool readThroughOwner(const QWidget* widget, const QWidget& window)
{
    // A caption is read with what it names, where that reads it.
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
        if (QAccessibleInterface* named = QAccessible::queryAccessibleInterface(label->buddy()))
            if (reads(comparable(readable(named)), comparable(QString(label->text()).remove(u'&'))))
                return true;
    for (const QWidget* above = widget->parentWidget(); above && above != &window; above = above->parentWidget()) {
        const auto* view = qobject_cast<const QAbstractItemView*>(above);
        if ((view && !dynamic_cast<const AccessibleRowSource*>(view)) || qobject_cast<const QComboBox*>(above)
            || qobject_cast<const QAbstractSpinBox*>(above) || qobject_cast<const AccessibleListRow*>(above))
            return true;
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (qobject_cast<const QAbstractButton*>(above) && label) {
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(above));
            return button && button->text(QAccessible::Name).contains(label->text().trimmed());
        }
    }
    return false;
}

// What a screen reader can read of an interface apart from its name, as Qt's AT-SPI bridge hands
// it over: its description, its Text interface's text and its Value interface's number. The text of
// QAccessible::Value never goes over the bus.
QString readBesideName(QAccessibleInterface* node)
{
    QString read = node->text(QAccessible::Description);
    if (QAccessibleTextInterface* text = node->textInterface())
        read += u'\n' + text->text(0, text->characterCount());
    if (QAccessibleValueInterface* value = node->valueInterface())
        read += u'\n' + QString::number(value->currentValue().toDouble());
    return read;
}

QString readable(QAccessibleInterface* node)
{
    return node->text(QAccessible::Name) + u'\n' + readBesideName(node);
}

// A text as compared: without the isolates that set a name apart, its runs of white space as one.
QString comparable(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("[\u2066-\u2069]")));
    return text.simplified();
}

// The pieces of a drawn text a screen reader must read: what is left of it around the "…" that
// shortened it, each with a letter or a digit.
QStringList shownPieces(const QString& drawn)
{
    QStringList pieces;
    for (const QString& piece : comparable(drawn).split(QChar(0x2026), Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isLetterOrNumber(); })
            && !holdsGlyph(trimmed))
            pieces << trimmed;
    }
    return pieces;
}

QStringList wordsOf(const QString& text)
{
    static const QRegularExpression between(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.split(between, Qt::SkipEmptyParts);
}

// Whether what is read says what a drawn piece shows: the piece itself, or each of its words,
// those at its ends perhaps cut short where the "…" took the rest of them (a name drawn between
// quotation marks that its reader names in a longer sentence reads as well).
bool reads(const QString& read, const QString& piece)
{
    if (read.contains(piece))
        return true;
    const QStringList known = wordsOf(read);
    const QStringList shown = wordsOf(piece);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QString& word = shown[i];
        const bool atEnd = i == 0 || i == shown.size() - 1;
        const bool found = std::any_of(known.begin(), known.end(), [&](const QString& each) {
            return each == word || (atEnd && (each.startsWith(word) || each.endsWith(word)));
        });
        if (!found)
            return false;
    }
    return !shown.isEmpty();
}

// The interface that reads what `widget` draws: its own, or that of the nearest reached widget
// around it; for a drawing of parts that are no widgets (a list's rows, a menu's entries), the part
// under where the text is drawn.
QAccessibleInterface* readerOf(QWidget* widget, const QPoint& global,
                               const QHash<const QObject*, QAccessibleInterface*>& reached)
{
    // A scroll area's viewport is drawn for the area: its list's rows, its editor's text.
    QWidget* drawnFor = widget;
    // A caption is read by what it names.
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy() && reached.contains(label->buddy()))
        drawnFor = label->buddy();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()); area && area->viewport() == widget)
        drawnFor = area;
    QAccessibleInterface* reader = nullptr;
    for (QWidget* up = drawnFor; up && !reader; up = up->parentWidget())
        reader = reached.value(up);
    for (int depth = 0; reader && depth < 8; ++depth) {
        QAccessibleInterface* part = reader->childAt(global.x(), global.y());
        if (!part || (part->object() && part->object()->isWidgetType()))
            break;
        reader = part;
    }
    return reader;
}

// Every text a widget draws itself, read by the interface that stands for it.
QStringList unreadText(QWidget& window, const QHash<const QObject*, QAccessibleInterface*>& reached)
{
    QStringList faults;
    QList<QWidget*> drawing{&window};
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (!widget->isWindow() && widget->isVisibleTo(&window))
            drawing << widget;
    for (QWidget* widget : drawing) {
        // A header's sections are read as the table's column headers; a combo box's editor as the box.
        if (qobject_cast<QHeaderView*>(widget)
            || (widget->parentWidget() && qobject_cast<QHeaderView*>(widget->parentWidget())))
            continue;
        for (const DrawnText& drawn : drawnTexts(*widget, false)) {
            const QStringList pieces = shownPieces(drawn.text);
            if (pieces.isEmpty())
                continue;
            // Inside the run's first letters, above its baseline.
            const QPoint at = widget->mapToGlobal(QPoint(int(drawn.at.x()) + 2, int(drawn.at.y()) - 3));
            QAccessibleInterface* reader = readerOf(widget, at, reached);
            const QString read = reader ? comparable(readable(reader)) : QString();
            for (const QString& piece : pieces)
                if (!reads(read, piece)) {
                    faults << QStringLiteral("\"%1\", drawn by %2, is not read: %3 reads \"%4\"")
                                  .arg(piece, QString::fromLatin1(widget->metaObject()->className()), describe(reader),
                                       read.trimmed());
                    break;
                }
        }
    }
    return faults;
}

// Controls that read alike in one window: a row's buttons named without their row, fields named
// after their kind alone.
QStringList alike(const QList<QAccessibleInterface*>& controls)
{
    QStringList faults;
    QHash<QString, QSet<QAccessibleInterface*>> byName;
    for (QAccessibleInterface* control : controls) {
        const QString name = control->text(QAccessible::Name).trimmed();
        const QAccessible::Role role = control->role();
        if (name.isEmpty())
            continue;
        if (actsAlone(role)) {
            byName[roleName(role) + QStringLiteral(" \"") + name + u'"'].insert(control);
        } else if (QAccessibleInterface* list = control->parent();
                   role == QAccessible::ListItem && list && list->role() == QAccessible::List) {
            // Rows of one list: two read alike leave a screen reader's user guessing which is which.
            // (A tree's keys repeat under different parents, and are read under them.)
            byName[roleName(role) + QStringLiteral(" \"") + name + QStringLiteral("\" in ") + describe(list)
                   + QStringLiteral(" #") + QString::number(QAccessible::uniqueId(list))]
                .insert(control);
        }
    }
    // One picker shown again (the target picker in each card of a dashboard): the same kind, showing
    // the same chosen. Any other control's description (a help text every row's button shares) says
    // nothing of what each acts on.
    const auto repeatsOne = [](const QSet<QAccessibleInterface*>& same) {
        QAccessibleInterface* first = *same.begin();
        const QString description = first->text(QAccessible::Description);
        const QAccessible::Role role = first->role();
        const bool picker =
            role == QAccessible::ComboBox || role == QAccessible::ButtonMenu || role == QAccessible::ButtonDropDown;
        return picker && !description.isEmpty()
            && std::all_of(same.begin(), same.end(), [&](QAccessibleInterface* each) {
                   return each->object() && first->object()
                       && each->object()->metaObject() == first->object()->metaObject()
                       && each->text(QAccessible::Description) == description;
               });
    };
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (it.value().size() > 1 && !repeatsOne(it.value()))
            faults << QStringLiteral("%1 controls read as %2: their names do not say which each acts on")
                          .arg(it.value().size())
                          .arg(it.key());
    return faults;
}

// A caption and the value beside it read by one name ("Points" twice): a screen reader meets the
// name twice, once without what it names. One object reads the caption with its value.
QStringList captionsReadApart(const QList<QAccessibleInterface*>& nodes)
{
    QHash<QString, QList<QAccessibleInterface*>> texts;
    for (QAccessibleInterface* node : nodes)
        if (const QString name = comparable(node->text(QAccessible::Name));
            node->role() == QAccessible::StaticText && !name.isEmpty())
            texts[name] << node;
    // A caption shows its name; a value is named apart from what it shows.
    const auto shows = [](QAccessibleInterface* node, const QString& name) {
        const auto* label = qobject_cast<const QLabel*>(node->object());
        return label && comparable(label->text()) == name;
    };
    QStringList faults;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QList<QAccessibleInterface*>& same = it.value();
        const auto caption =
            std::find_if(same.begin(), same.end(), [&](QAccessibleInterface* each) { return shows(each, it.key()); });
        const auto value = std::find_if(same.begin(), same.end(), [&](QAccessibleInterface* each) {
            return each->object() && qobject_cast<const QLabel*>(each->object()) && !shows(each, it.key());
        });
        if (caption != same.end() && value != same.end())
            faults << describe(*caption) + QStringLiteral(" and ") + describe(*value) + QStringLiteral(" (reading \"")
                    + comparable(readBesideName(*value)) + QStringLiteral("\") read by one name: a caption read apart ")
                    + QStringLiteral("from its value");
    }
    return faults;
}

} // namespace

QString describe(QAccessibleInterface* interface)
{
    if (!interface)
        return QStringLiteral("(nothing)");
    QString text = roleName(interface->role()) + QStringLiteral(" \"") + interface->text(QAccessible::Name) + u'"';
    if (QObject* object = interface->object()) {
        text += QStringLiteral(" (") + QString::fromLatin1(object->metaObject()->className());
        if (!object->objectName().isEmpty())
            text += u' ' + object->objectName();
        text += u')';
    }
    return text;
}

QStringList faults(QWidget& window)
{
    QStringList found;
    // Qt's item views tell their reading of a changed model only while assistive technology
    // listens, as it does under a screen reader: told here, so that their rows are read afresh.
    for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>())
        if (QAccessibleInterface* read = QAccessible::queryAccessibleInterface(view); read && read->tableInterface()) {
            QAccessibleTableModelChangeEvent reset(view, QAccessibleTableModelChangeEvent::ModelReset);
            read->tableInterface()->modelChange(&reset);
        }
    QHash<const QObject*, QAccessibleInterface*> reached;
    QList<QAccessibleInterface*> controls;
    walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* node) {
        if (QObject* object = node->object())
            reached.insert(object, node);
        controls << node;
        check(node, found);
        return false;
    });
    found << alike(controls) << captionsReadApart(controls) << unreadText(window, reached);
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&window) || !mustBeRead(widget) || reached.contains(widget)
            || readThroughOwner(widget, window))
            continue;
        QString text = QString::fromLatin1(widget->metaObject()->className());
        if (!widget->objectName().isEmpty())
            text += u' ' + widget->objectName();
        for (const QWidget* above = widget->parentWidget(); above && above != &window; above = above->parentWidget())
            if (!above->objectName().isEmpty() && !above->objectName().startsWith(QLatin1String("qt_"))) {
                text += QStringLiteral(" in ") + QString::fromLatin1(above->metaObject()->className()) + u' '
                    + above->objectName();
                break;
            }
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text += QStringLiteral(" \"") + label->text() + u'"';
        found << text + QStringLiteral(": shown, but a screen reader never reaches it");
    }
    found.removeDuplicates();
    return found;
}

QStringList unsafeNames(QWidget& window)
{
    QStringList found;
    walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* node) {
        for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
            if (hasUnsafeDirectionControl(node->text(kind)))
                found << describe(node) + QStringLiteral(": reads \"") + node->text(kind)
                        + QStringLiteral("\" with a direction control in it");
        return false;
    });
    found.removeDuplicates();
    return found;
}

namespace {

// Whether `act` opens a pop-up (a menu, a combo box's list), which `look` is handed before it is
// closed again at once: looked for from inside the event loop, as a menu runs its own.
bool opensPopup(const std::function<void()>& act, const std::function<void(QWidget&)>& look)
{
    bool opened = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            poll.stop();
            look(*popup);
            popup->close();
        }
    });
    poll.start();
    act();
    runEventsUntil([&] { return opened; });
    poll.stop();
    runEventsUntil([] { return QApplication::activePopupWidget() == nullptr; });
    return opened;
}

// Does the action on the control as a screen reader does, through its interface as it reads now.
bool act(QWidget* control, const QString& action)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(control);
    QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

// A menu reads each entry it shows checked (a choice's checkmark, an option that is on) as checked,
// and opens on the one it shows chosen of its set, so that a screen reader starts on the choice in use.
QStringList chosenEntryFaults(QMenu& menu, const QString& opened)
{
    QStringList found;
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&menu);
    const QList<QAction*> entries = menu.actions();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QAction* entry = entries[i];
        const bool choice = entry->property("symbolName").toString() == QLatin1String("checkmark")
            || (entry->isChecked() && entry->actionGroup() && entry->actionGroup()->isExclusive());
        if (!choice && !entry->isChecked())
            continue;
        QAccessibleInterface* item = read ? read->child(int(i)) : nullptr;
        const QString what = opened + QStringLiteral(" shows \"") + entry->text().remove(u'&') + u'"';
        if (!item || !item->state().checked)
            found << what + QStringLiteral(" checked, but reads it as ") + describe(item)
                    + QStringLiteral(", unchecked");
        if (choice && menu.activeAction() != entry)
            found << what + QStringLiteral(" chosen, but opens on ")
                    + (menu.activeAction() ? u'"' + menu.activeAction()->text().remove(u'&') + u'"'
                                           : QStringLiteral("no entry"));
    }
    return found;
}

} // namespace

QStringList actionFaults(QWidget& window)
{
    QStringList found;
    QList<QPointer<QWidget>> menus;
    QList<QPointer<QAbstractButton>> toggles;
    walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* node) {
        QObject* object = node->object();
        auto* widget = object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
        if (!widget || !widget->isEnabled())
            return false;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if ((button && hasMenu(button)) || qobject_cast<QComboBox*>(widget))
            menus << widget;
        else if (button && button->isCheckable() && !isOneChoiceOfASet(button)
                 && node->role() != QAccessible::RadioButton)
            toggles << button;
        return false;
    });
    const QString press = QAccessibleActionInterface::pressAction();
    const QString showMenu = QAccessibleActionInterface::showMenuAction();
    const QString toggle = QAccessibleActionInterface::toggleAction();
    for (const QPointer<QWidget>& control : menus)
        for (const QString& action : {press, showMenu}) {
            if (!control || !control->isVisible() || !control->isEnabled())
                continue;
            const QString what = describe(QAccessible::queryAccessibleInterface(control));
            bool offered = true;
            // An open list is read as a screen reader meets it, in its own window: named, as are
            // its entries.
            const auto readList = [&](QWidget& popup) {
                if (auto* menu = qobject_cast<QMenu*>(&popup)) {
                    found << chosenEntryFaults(*menu, what + QStringLiteral(": ") + action);
                    return;
                }
                if (action != press || !qobject_cast<QComboBox*>(control.data()))
                    return;
                walk(QAccessible::queryAccessibleInterface(&popup), [&](QAccessibleInterface* node) {
                    if (isControl(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
                        found << what + QStringLiteral(": its open list holds ") + describe(node)
                                + QStringLiteral(", which has no name");
                    return false;
                });
            };
            if (!opensPopup([&] { offered = act(control, action); }, readList))
                found << what + QStringLiteral(": ") + action
                        + (offered ? QStringLiteral(" opens nothing") : QStringLiteral(" is not offered"));
        }
    for (const QPointer<QAbstractButton>& button : toggles)
        for (int round = 0; round < 2; ++round) {
            if (!button || !button->isVisible() || !button->isEnabled())
                break;
            const bool before = button->isChecked();
            const QString what = describe(QAccessible::queryAccessibleInterface(button));
            if (!act(button, toggle)) {
                found << what + QStringLiteral(": Toggle is not offered");
                break;
            }
            if (!runEventsUntil([&] { return !button || button->isChecked() != before; })) {
                found << what + QStringLiteral(": Toggle changes nothing");
                break;
            }
            if (!button)
                break;
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
            const QAccessible::State state = node->state();
            if (bool(state.checked || state.expanded) != button->isChecked())
                found << what + QStringLiteral(": Toggle shows it ") + (button->isChecked() ? "on" : "off")
                        + QStringLiteral(", but it reads otherwise");
        }
    return found;
}

namespace {

// The objects of the program's shown windows that read as focused, each but the one that has the
// keyboard apart from those that hold it (its list, its window): one at most, as a screen reader
// follows a single focus.
QStringList focusedApart()
{
    QList<QAccessibleInterface*> focused;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            walk(QAccessible::queryAccessibleInterface(top), [&](QAccessibleInterface* node) {
                // A combo box's open list is met twice: below the box, and as its own window.
                if (node->state().focused && !focused.contains(node))
                    focused << node;
                return false;
            });
    const auto holds = [](QAccessibleInterface* above, QAccessibleInterface* below) {
        for (QAccessibleInterface* up = below->parent(); up; up = up->parent())
            if (up == above || (up->object() && up->object() == above->object()))
                return true;
        return false;
    };
    QStringList apart;
    for (QAccessibleInterface* each : focused)
        if (std::none_of(focused.begin(), focused.end(),
                         [&](QAccessibleInterface* other) { return other != each && holds(each, other); }))
            apart << describe(each);
    return apart.size() > 1 ? apart : QStringList();
}

} // namespace

QStringList focusFaults(QWidget& window)
{
    QStringList found;
    QList<QPointer<QWidget>> stops;
    for (QWidget* each = window.nextInFocusChain(); each && each != &window; each = each->nextInFocusChain())
        if (each->window() == &window && each->isVisible() && each->isEnabled() && (each->focusPolicy() & Qt::TabFocus))
            stops << each;
    const QPointer<QWidget> before = QApplication::focusWidget();
    QSet<QString> reported;
    for (const QPointer<QWidget>& stop : stops) {
        if (!stop || !stop->isVisible() || !stop->isEnabled())
            continue;
        stop->setFocus(Qt::TabFocusReason);
        // What Qt names in its focus event: the widget that took the keyboard (a focus proxy's
        // target included).
        QWidget* focused = QApplication::focusWidget();
        QAccessibleInterface* read = focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
        QString what = QString::fromLatin1(stop->metaObject()->className());
        if (!stop->objectName().isEmpty())
            what += u' ' + stop->objectName();
        if (!read)
            found << what + QStringLiteral(": takes the keyboard, but a screen reader is told nothing has it");
        else if (read->text(QAccessible::Name).trimmed().isEmpty())
            found << what + QStringLiteral(": takes the keyboard, read as ") + describe(read)
                    + QStringLiteral(", which has no name");
        else if (qobject_cast<QAbstractButton*>(focused) && !isControl(read->role()))
            found << what + QStringLiteral(": a button that takes the keyboard, read as ") + describe(read);
        if (const QStringList apart = focusedApart(); !apart.isEmpty() && !reported.contains(apart.join(u'\n'))) {
            reported.insert(apart.join(u'\n'));
            found << what + QStringLiteral(": takes the keyboard, and these read as focused at once: ")
                    + apart.join(QStringLiteral("; "));
        }
    }
    if (before)
        before->setFocus(Qt::OtherFocusReason);
    return found;
}

QAccessibleInterface* find(QWidget& window, QAccessible::Role role, const QString& name, bool prefix)
{
    QAccessibleInterface* match = nullptr;
    walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface* node) {
        const QString read = node->text(QAccessible::Name);
        if (node->role() == role && (prefix ? read.startsWith(name) : read == name))
            match = node;
        return match != nullptr;
    });
    return match;
}

} // namespace quorvel::test::accessible
