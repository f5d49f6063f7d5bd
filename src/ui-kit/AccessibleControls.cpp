#include "ui-kit/AccessibleControls.h"

#include "ui-kit/AccessibleReadOnlyText.h"
#include "ui-kit/ClampedTextLabel.h"
#include "ui-kit/FileChooser.h"
#include "ui-kit/SymbolTable.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace quorvel {
namespace {

constexpr const char* roleProperty = "quorvel.accessibleRole";
constexpr const char* ownChildrenProperty = "quorvel.readsOwnChildren";
constexpr const char* disclosureProperty = "quorvel.readsAsDisclosure";
constexpr const char* captionProperty = "quorvel.readsWithItsValue";
constexpr const char* valueProperty = "quorvel.readsAfterItsCaption";

// A button's title as read: "&&" is an ampersand, a single "&" only marks the shortcut letter.
QString withoutShortcutMarks(const QString& text)
{
    QString read;
    read.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                read += text[++i];
            continue;
        }
        read += text[i];
    }
    return read;
}

bool hasMenu(const QAbstractButton* button)
{
    if (const auto* tool = qobject_cast<const QToolButton*>(button))
        return tool->menu() != nullptr;
    if (const auto* push = qobject_cast<const QPushButton*>(button))
        return push->menu() != nullptr;
    return false;
}

// Whether the button's menu is open.
bool menuShown(const QAbstractButton* button)
{
    const QMenu* menu = nullptr;
    if (const auto* tool = qobject_cast<const QToolButton*>(button))
        menu = tool->menu();
    else if (const auto* push = qobject_cast<const QPushButton*>(button))
        menu = push->menu();
    return menu && menu->isVisible();
}

// A button whose click opens its menu, rather than one with a click of its own beside it.
bool clickOpensMenu(const QAbstractButton* button)
{
    if (const auto* tool = qobject_cast<const QToolButton*>(button))
        return tool->menu() && tool->popupMode() == QToolButton::InstantPopup;
    return hasMenu(button);
}

// Opens the button's menu once the caller has its answer: the menu runs a loop of its own until it
// closes, and a screen reader waits for the action's answer.
void showMenuLater(QAbstractButton* button)
{
    QMetaObject::invokeMethod(
        button,
        [button = QPointer<QAbstractButton>(button)] {
            if (!button || !button->isEnabled() || !button->isVisible())
                return;
            if (auto* tool = qobject_cast<QToolButton*>(button.data()))
                tool->showMenu();
            else if (auto* push = qobject_cast<QPushButton*>(button.data()))
                push->showMenu();
        },
        Qt::QueuedConnection);
}

// Whether nothing of the widget shows: cut away by the edge or the mask of what holds it (a
// toolbar's column shows only the band of tiles it has scrolled to).
bool cutAway(const QWidget* widget)
{
    QRect shown = widget->rect();
    for (const QWidget* at = widget;; at = at->parentWidget()) {
        if (!at->mask().isEmpty() && !at->mask().intersects(shown))
            return true;
        if (at->isWindow() || !at->parentWidget())
            return false;
        shown = shown.translated(at->pos()) & at->parentWidget()->rect();
        if (shown.isEmpty())
            return true;
    }
}

class ButtonInterface : public QAccessibleWidget {
public:
    explicit ButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) { }

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(object()); }

    QAccessible::Role role() const override
    {
        const QAbstractButton* b = button();
        if (const QVariant chosen = b->property(roleProperty); chosen.isValid())
            return QAccessible::Role(chosen.toInt());
        if (qobject_cast<const QRadioButton*>(b))
            return QAccessible::RadioButton;
        if (qobject_cast<const QCheckBox*>(b))
            return QAccessible::CheckBox;
        if (hasMenu(b))
            return clickOpensMenu(b) ? QAccessible::ButtonMenu : QAccessible::ButtonDropDown;
        if (!b->isCheckable() || isDisclosure())
            return QAccessible::Button;
        if (b->autoExclusive() || (b->group() && b->group()->exclusive()))
            return QAccessible::RadioButton;
        // A toggle (a push or tool button that stays pressed) or a switch. Qt's AT-SPI bridge has no
        // toggle button and leaves out the "checkable" state: read as a button, an unchecked one
        // tells a screen reader nothing of its state. A check box is the role Qt gives its own
        // checkable buttons, and one whose off state a screen reader reads.
        return QAccessible::CheckBox;
    }

    bool isDisclosure() const { return button()->property(disclosureProperty).toBool(); }

    QString text(QAccessible::Text kind) const override
    {
        QString read;
        switch (kind) {
        case QAccessible::Name:
            read = button()->accessibleName();
            if (read.isEmpty() && role() != QAccessible::Graphic)
                read = withoutShortcutMarks(button()->text());
            break;
        case QAccessible::Accelerator:
            read = button()->shortcut().toString(QKeySequence::NativeText);
            break;
        default:
            break;
        }
        return read.isEmpty() ? QAccessibleWidget::text(kind) : read;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const QAbstractButton* b = button();
        if (b->isCheckable() && isDisclosure()) {
            // What it shows is folded out or in, not checked.
            state.expandable = true;
            state.expanded = b->isChecked();
            state.collapsed = !b->isChecked();
        } else if (b->isCheckable()) {
            state.checkable = true;
            state.checked = b->isChecked();
            if (const auto* box = qobject_cast<const QCheckBox*>(b); box && box->checkState() == Qt::PartiallyChecked)
                state.checkStateMixed = true;
        }
        state.pressed = b->isDown();
        if (b->isVisible() && cutAway(b))
            state.offscreen = true;
        if (const auto* push = qobject_cast<const QPushButton*>(b); push && push->isDefault())
            state.defaultButton = true;
        if (hasMenu(b)) {
            // Its menu is a window apart, out of the tree: its state says whether it is open.
            state.hasPopup = true;
            state.expandable = true;
            state.expanded = menuShown(b);
            state.collapsed = !state.expanded;
        }
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        // A symbol shown as a button does nothing when pressed.
        if (button()->isEnabled() && role() != QAccessible::Graphic) {
            names << pressAction();
            if (hasMenu(button()))
                names << showMenuAction();
            else if (button()->isCheckable())
                names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name != pressAction() && name != toggleAction() && name != showMenuAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (!actionNames().contains(name))
            return;
        if (name == showMenuAction() || (name == pressAction() && clickOpensMenu(button())))
            showMenuLater(button());
        else
            // A click, shown pressed for a moment, after the caller has its answer: a click that
            // opens a modal dialog must not keep the screen reader waiting.
            button()->animateClick();
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == pressAction() && !button()->shortcut().isEmpty())
            return {button()->shortcut().toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

bool isPrivateUse(QChar c)
{
    return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF;
}

// A text, or an image: a symbol of the icon font, made by the symbol table or set in its font by
// hand, is an image named only by what it is given, never its glyph read as text. Decided whenever
// it is read, since a label may take its glyph and its font after a screen reader first met it.
class LabelInterface : public QAccessibleWidget, public AccessibleReadOnlyText {
public:
    explicit LabelInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) { }

    // A value read after its caption hands what it shows over as its text too.
    bool readsAfterCaption() const { return label()->property(valueProperty).toBool(); }
    QString readOnlyText() const override { return shownText(); }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface && readsAfterCaption() ? static_cast<QAccessibleTextInterface*>(this)
                                                                         : QAccessibleWidget::interface_cast(type);
    }

    QLabel* label() const { return static_cast<QLabel*>(object()); }

    bool showsSymbol() const
    {
        const QLabel* l = label();
        if (l->property("symbolName").isValid() || l->font().family() == SymbolTable::fontFamily())
            return true;
        const QString text = l->text();
        return !text.isEmpty()
            && std::all_of(text.begin(), text.end(), [](QChar c) { return isPrivateUse(c) || c.isSpace(); });
    }

    QAccessible::Role role() const override
    {
        if (showsSymbol())
            return QAccessible::Graphic;
        return label()->text().isEmpty() && !label()->pixmap().isNull() ? QAccessible::Graphic
                                                                        : QAccessible::StaticText;
    }

    QString shownText() const
    {
        QString shown = label()->text();
        if (label()->textFormat() == Qt::RichText
            || (label()->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
            QTextDocument rich;
            rich.setHtml(shown);
            shown = rich.toPlainText();
        }
        return label()->buddy() ? withoutShortcutMarks(shown) : shown;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Description)
            return description();
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        const QString name = label()->accessibleName();
        if (!name.isEmpty() || showsSymbol())
            return name;
        return shownText();
    }

    // A label named by what it shows (a statistic by its caption) reads what it shows after its
    // name; one whose name already says it (the whole of a shortened text) reads nothing more.
    QString description() const
    {
        const QString own = QAccessibleWidget::text(QAccessible::Description);
        const QString name = label()->accessibleName();
        if (name.isEmpty() || showsSymbol())
            return own;
        const QString shown = shownText().simplified();
        const QStringList pieces = shown.split(QChar(0x2026), Qt::SkipEmptyParts);
        const bool named = std::all_of(pieces.begin(), pieces.end(),
                                       [&](const QString& piece) { return name.contains(piece.trimmed()); });
        if (shown.isEmpty() || named || own.contains(shown))
            return own;
        return own.isEmpty() ? shown : shown + QStringLiteral(", ") + own;
    }

    // A caption read with its value is left out: the value reads its name.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (label()->property(captionProperty).toBool() && label()->buddy())
            state.invisible = true;
        return state;
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        if (match & QAccessible::Labelled)
            if (QAccessibleInterface* buddy = QAccessible::queryAccessibleInterface(label()->buddy()))
                related.append({buddy, QAccessible::Labelled});
        return related;
    }
};

// A combo box named after what it sets, its shown entry read after its name: Qt's own reading
// names it after its shown entry on Linux, so that every picker on "Unset" is read as "Unset". Qt's
// AT-SPI bridge hands over no value of a combo box, so the entry is its description and its text.
class ComboBoxInterface : public QAccessibleWidget, public AccessibleReadOnlyText {
public:
    explicit ComboBoxInterface(QComboBox* combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
        // A screen reader keeps what it read: it is told when the entry changes.
        m_entryChanged = QObject::connect(combo, &QComboBox::currentTextChanged, combo, [combo] {
            QAccessibleEvent event(combo, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        });
    }
    ~ComboBoxInterface() override { QObject::disconnect(m_entryChanged); }
    ComboBoxInterface(const ComboBoxInterface&) = delete;
    ComboBoxInterface& operator=(const ComboBoxInterface&) = delete;

    QComboBox* combo() const { return static_cast<QComboBox*>(object()); }

    QString shownEntry() const
    {
        return combo()->isEditable() && combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText();
    }
    QString readOnlyText() const override { return shownEntry(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: {
            if (!combo()->accessibleName().isEmpty())
                return combo()->accessibleName();
            // A label beside it that names it.
            for (const QLabel* label : combo()->window()->findChildren<QLabel*>())
                if (label->buddy() == combo())
                    return withoutShortcutMarks(label->text());
            return {};
        }
        case QAccessible::Value:
            return shownEntry();
        case QAccessible::Description: {
            const QString own = QAccessibleWidget::text(kind);
            const QString entry = shownEntry();
            if (own.isEmpty() || own == entry)
                return entry;
            return entry.isEmpty() ? own : entry + QStringLiteral(", ") + own;
        }
        default:
            return QAccessibleWidget::text(kind);
        }
    }

    // The list it opens, and the field of an editable one.
    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        return combo()->isEditable() && child->object() == combo()->lineEdit() ? 1 : -1;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = combo()->view()->isVisible();
        state.collapsed = !state.expanded;
        state.editable = combo()->isEditable();
        state.hasPopup = true;
        return state;
    }

    QStringList actionNames() const override
    {
        return combo()->isEnabled() ? QStringList{pressAction(), showMenuAction()} : QStringList();
    }
    void doAction(const QString& name) override
    {
        if (!actionNames().contains(name))
            return;
        if (combo()->view()->isVisible())
            combo()->hidePopup();
        else
            combo()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QMetaObject::Connection m_entryChanged;
};

// A combo box's list, while it is open, is named after the combo box: Qt leaves it unnamed, and a
// screen reader meets it as a window of its own. Named each time it opens, as the combo box's name
// may have changed since; its entry is told once the list has the keyboard.
class ComboListNamer : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* popup = static_cast<QWidget*>(watched);
        auto* combo = popup->isWindow() ? qobject_cast<QComboBox*>(popup->parentWidget()) : nullptr;
        if (!combo || !popup->isAncestorOf(combo->view()))
            return false;
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(combo);
        const QString name = read ? read->text(QAccessible::Name) : QString();
        for (QWidget* list : {popup, static_cast<QWidget*>(combo->view())})
            if (list->accessibleName() != name)
                list->setAccessibleName(name);
        announceCurrentEntry(combo->view());
        return false;
    }
};

// A menu takes the keyboard without taking it from the control that opened it, which keeps the
// focus throughout: once the menu closes (Escape, or an entry chosen) Qt gives that control its
// focus back without telling assistive technology, which is left on the menu. The control is told
// as focused again. (A pop-up with a focused part of its own, a combo box's list, moves the focus
// and back, and Qt tells of that itself.)
class FocusAfterPopup : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::FocusOut && type != QEvent::FocusIn) || !watched->isWidgetType()
            || static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            return false;
        auto* control = static_cast<QWidget*>(watched);
        // Told so only while the control keeps the focus: a pop-up that takes the focus moves it.
        if (control != QApplication::focusWidget()) {
            m_keptUnder = nullptr;
            return false;
        }
        if (type == QEvent::FocusOut) {
            m_keptUnder = control;
        } else if (std::exchange(m_keptUnder, nullptr) == control) {
            QAccessibleEvent focus(control, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
        return false;
    }

private:
    QPointer<QWidget> m_keptUnder;
};

// Qt's own file chooser, whoever made it, read with its pickers named once it shows.
class FileChooserReader : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* chooser = qobject_cast<QFileDialog*>(watched))
                FileChooser::readDialogParts(*chooser);
        return false;
    }
};

// A scroll bar named after what it scrolls, or, when that has no name, the window it scrolls in.
class ScrollBarInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrollBarInterface(QScrollBar* bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) { }

    QScrollBar* bar() const { return static_cast<QScrollBar*>(object()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return QString::number(bar()->value());
        if (kind != QAccessible::Name)
            return QAccessibleWidget::text(kind);
        if (!bar()->accessibleName().isEmpty())
            return bar()->accessibleName();
        QString scrolled;
        for (QWidget* above = bar()->parentWidget(); above && scrolled.isEmpty(); above = above->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea*>(above))
                scrolled = above->accessibleName();
            if (above->isWindow())
                if (QAccessibleInterface* window = QAccessible::queryAccessibleInterface(above))
                    scrolled = window->text(QAccessible::Name);
        }
        if (scrolled.isEmpty() || bar()->orientation() == Qt::Vertical)
            return scrolled;
        return scrolled + QStringLiteral(", across");
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override { return bar()->value(); }
    void setCurrentValue(const QVariant& value) override { bar()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }
};

class OwnChildrenScrollAreaInterface : public QAccessibleWidget {
public:
    explicit OwnChildrenScrollAreaInterface(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client)
    { }
};

// A widget that hands the keyboard to another (a button box to its button, a text field's viewport
// to the field): Qt reads it as focused while the other has the keyboard, and a screen reader would
// hear two focused objects. Only the one that has the keyboard reads as focused.
class KeyboardProxyInterface : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (QApplication::focusWidget() != widget())
            state.focused = false;
        return state;
    }
};

// The first of Qt's own classes the object is made of: ours live in a namespace, Qt's do not.
QLatin1StringView qtBaseClassName(const QObject* object)
{
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QLatin1StringView name(meta->className());
        if (!name.contains(QLatin1StringView("::")))
            return name;
    }
    return {};
}

QAccessibleInterface* controlsFactory(const QString& className, QObject* object)
{
    // Asked once per class up the object's hierarchy: answered for the most derived one only.
    if (!object || !object->isWidgetType() || className != QLatin1StringView(object->metaObject()->className()))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return new ButtonInterface(button);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return new LabelInterface(label);
    if (auto* bar = qobject_cast<QScrollBar*>(widget))
        return new ScrollBarInterface(bar);
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return new ComboBoxInterface(combo);
    if (auto* clamped = qobject_cast<ClampedTextLabel*>(widget))
        return new QAccessibleWidget(clamped, QAccessible::StaticText);
    // A line between sections: Qt reads a frame as a border, which goes over AT-SPI as a frame, a
    // window to a screen reader.
    if (auto* line = qobject_cast<QFrame*>(widget); line && qtBaseClassName(line) == QLatin1StringView("QFrame")
        && (line->frameShape() == QFrame::HLine || line->frameShape() == QFrame::VLine))
        return new QAccessibleWidget(line, QAccessible::Separator);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget); area && area->property(ownChildrenProperty).toBool())
        return new OwnChildrenScrollAreaInterface(area);
    if (auto* box = qobject_cast<QDialogButtonBox*>(widget))
        return new KeyboardProxyInterface(box, QAccessible::Grouping);
    if (widget->focusProxy() && !widget->isWindow() && qtBaseClassName(widget) == QLatin1StringView("QWidget"))
        return new KeyboardProxyInterface(widget, QAccessible::Client);
    // A plain widget as a window: a panel, the toolbar, a gallery.
    if (widget->isWindow() && qtBaseClassName(widget) == QLatin1StringView("QWidget"))
        return new QAccessibleWidget(widget,
                                     widget->windowType() == Qt::ToolTip ? QAccessible::ToolTip : QAccessible::Window);
    return nullptr;
}

// An interface made before the widget was marked (a name given while assistive technology
// listens makes one) is dropped, so that the next look makes it anew.
template <typename Ours>
void remake(QObject* object)
{
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object);
    if (made && !dynamic_cast<Ours*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void installAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlsFactory);
        return true;
    }();
    Q_UNUSED(installed);
    static QPointer<ComboListNamer> namer;
    if (!namer && qApp) {
        namer = new ComboListNamer(qApp);
        qApp->installEventFilter(namer);
    }
    static QPointer<FocusAfterPopup> afterPopups;
    if (!afterPopups && qApp) {
        afterPopups = new FocusAfterPopup(qApp);
        qApp->installEventFilter(afterPopups);
    }
    static QPointer<FileChooserReader> choosers;
    if (!choosers && qApp) {
        choosers = new FileChooserReader(qApp);
        qApp->installEventFilter(choosers);
    }
}

void announceCurrentEntry(QAbstractItemView* list)
{
    QMetaObject::invokeMethod(
        list,
        [list = QPointer<QAbstractItemView>(list)] {
            if (list && list->isVisible() && list->hasFocus())
                tellCurrentEntry(list);
        },
        Qt::QueuedConnection);
}

void tellCurrentEntry(QAbstractItemView* list)
{
    if (!QAccessible::isActive())
        return;
    const QModelIndex current = list->currentIndex();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(list);
    if (!current.isValid() || !read)
        return;
    // The entry's place as the list's reading numbers it, which its own focus events follow.
    QAccessibleInterface* entry = read->focusChild();
    const int place = entry && entry != read ? read->indexOfChild(entry) : current.row();
    if (place < 0)
        return;
    QAccessibleEvent event(list, QAccessible::Focus);
    event.setChild(place);
    QAccessible::updateAccessibility(&event);
}

void setAccessibleRole(QAbstractButton* button, QAccessible::Role role)
{
    installAccessibleControls();
    button->setProperty(roleProperty, int(role));
    remake<ButtonInterface>(button);
}

void readAsDisclosure(QAbstractButton* button)
{
    installAccessibleControls();
    button->setProperty(disclosureProperty, true);
    remake<ButtonInterface>(button);
}

void readAsCaptionOf(QLabel* caption, QLabel* value)
{
    installAccessibleControls();
    caption->setBuddy(value);
    caption->setProperty(captionProperty, true);
    value->setAccessibleName(caption->text());
    value->setProperty(valueProperty, true);
    remake<LabelInterface>(caption);
    remake<LabelInterface>(value);
}

void readWithOwnChildren(QAbstractScrollArea* area)
{
    installAccessibleControls();
    area->setProperty(ownChildrenProperty, true);
    remake<OwnChildrenScrollAreaInterface>(area);
}

} // namespace quorvel
