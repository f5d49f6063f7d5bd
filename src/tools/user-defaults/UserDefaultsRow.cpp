/*
 * Shows one entry as a widget: a top line with star, key, preview, badge and switch, and below it
 * either an editor or the listing of the value's contents. State comes in through setState, which
 * renders both parts again; clicks, typed text and saves go out to the view, and the row does not
 * change its own state for them. The editor exists only while the state says it is being edited,
 * and is built anew when editGeneration changes. Its child pointers are valid only as long as
 * m_editor is set, so methods that use them check that first.
 */
#include "tools/user-defaults/UserDefaultsRow.h"

#include "platform/ShownName.h"

#include "ui-kit/MonospacedFont.h"

#include "ui-kit/ClampedTextLabel.h"
#include "tools/user-defaults/SwitchToggle.h"
#include "tools/user-defaults/UserDefaultsKindBadge.h"
#include "tools/user-defaults/UserDefaultsValueText.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"

#include "ui-kit/EditorFocus.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/PanelPieces.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// Sets the editor and the contents in from the left edge by the same amount.
constexpr int contentIndent = 22;


// The string editor: one to six lines, growing with its text. Return saves; Shift- or
// Alt-Return starts a new line.
class GrowingTextEdit : public QPlainTextEdit {
public:
    GrowingTextEdit(std::function<void()> onSubmit, QWidget* parent)
        : QPlainTextEdit(parent), m_onSubmit(std::move(onSubmit))
    {
        // Tab moves on to the buttons instead of typing a tab into the value.
        setTabChangesFocus(true);
        setLineWrapMode(QPlainTextEdit::WidgetWidth);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(this, &QPlainTextEdit::textChanged, this, [this] { fitHeight(); });
        fitHeight();
    }

    // Counts lines as laid out, not paragraphs: one paragraph wrapped onto three lines and an
    // empty one make 4. Nine lines give 6, and the rest is reached by scrolling.
    int shownLines() const
    {
        int lines = 0;
        // A block not laid out yet can report no lines, so each block counts as at least one.
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
        return qBound(1, lines, 6);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The keypad's Enter counts as Return. The key is consumed even when the save is refused,
        // so a plain Return adds no line break to the value.
        if (isReturn && !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
            if (m_onSubmit)
                m_onSubmit();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class goes first because it wraps the text to the new width, and the line count
        // depends on that.
        QPlainTextEdit::resizeEvent(event);
        fitHeight();
    }

private:
    void fitHeight()
    {
        const int lineHeight = fontMetrics().lineSpacing();
        // The frame and the document margin are there at the top and the bottom. With a line
        // spacing of 15, a frame of 1 and a margin of 4, three lines need 3 * 15 + 2 * (1 + 4) =
        // 55.
        const int frame = 2 * (frameWidth() + int(document()->documentMargin()));
        setFixedHeight(shownLines() * lineHeight + frame);
    }

    std::function<void()> m_onSubmit;
};

} // namespace

UserDefaultsRow::UserDefaultsRow(UserDefaultsView& view, UserDefaultsRowState state, QWidget* parent)
    : QWidget(parent), m_view(view), m_state(std::move(state))
{
    // Holds the key as stored, while the label and the accessible name below use the form made for
    // showing.
    setObjectName(QStringLiteral("row:") + m_state.entry.key);
    setAccessibleName(shownKey(m_state.entry.key));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(4);

    m_topLine = new QWidget(this);
    m_topLine->setObjectName(QStringLiteral("topLine"));
    // Presses and releases on the top line reach eventFilter, which turns them into a click on the
    // row.
    m_topLine->installEventFilter(this);
    auto* line = new QHBoxLayout(m_topLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);

    m_star = new QToolButton(m_topLine);
    m_star->setAutoRaise(true);
    m_star->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_star->setIconSize(QSize(Theme::roomForText(12), Theme::roomForText(12)));
    connect(m_star, &QToolButton::clicked, this, [this] { m_view.toggleFavorite(key()); });
    line->addWidget(m_star, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    m_key = new ElidedLabel(shownKey(m_state.entry.key), Qt::ElideMiddle, m_topLine);
    m_key->setObjectName(QStringLiteral("key"));
    m_key->setFont(monospacedFont(12, QFont::Medium));
    // Lets the mouse through to the top line, so that a click on the key counts as a click on the
    // row.
    m_key->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_key);
    m_preview = new ClampedTextLabel(QString(), 2, m_topLine);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFont(monospacedFont(11));
    m_preview->setTextColor(Theme::color(HierarchicalStyle::secondary, palette()));
    texts->addWidget(m_preview);
    // The texts take all spare width, which keeps the badge and the switch at the row's right end.
    line->addLayout(texts, 1);
    line->addSpacing(4);

    m_badge = new UserDefaultsKindBadge(m_state.entry.value.kind(), m_topLine);
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(m_badge, 0, Qt::AlignVCenter);

    m_switch = new SwitchToggle(SwitchToggle::Size::mini, m_topLine);
    // The switch never takes the position it proposes: the model writes the negation of what is
    // stored, and the switch follows the entries.
    connect(m_switch, &QAbstractButton::clicked, this, [this] {
        // A checkable button has already toggled when clicked arrives: with true stored it now
        // stands at false, and this sets it back to true until the entry itself changes.
        if (const bool* stored = m_state.entry.value.asBoolean())
            m_switch->setChecked(*stored);
        m_view.flipSwitch(key());
    });
    line->addWidget(m_switch, 0, Qt::AlignVCenter);
    column->addWidget(m_topLine);

    renderTopLine();
    // No editor exists yet, so there is none to refill; a state that is already being edited still
    // opens one.
    renderBelow(false);
}

QString UserDefaultsRow::shownKey(const QString& key)
{
    // An empty key is possible and would otherwise leave the label blank.
    return key.isEmpty() ? QStringLiteral("(empty key)") : shownName(key);
}

QString UserDefaultsRow::starToolTip(bool isFavorite)
{
    return isFavorite ? QStringLiteral("Remove from favorites") : QStringLiteral("Add to favorites (kept in Quorvel only)");
}

QString UserDefaultsRow::starAccessibleName(const QString& key, bool isFavorite)
{
    return (isFavorite ? QStringLiteral("Unfavorite ") : QStringLiteral("Favorite ")) + key;
}

void UserDefaultsRow::setState(UserDefaultsRowState state)
{
    if (state == m_state)
        return;
    // Has to be compared before m_state is overwritten. While the generation stays, the open field
    // keeps its text and cursor, even if the new state's editText differs; a new generation
    // rebuilds the field from editText.
    const bool refill = state.editGeneration != m_state.editGeneration;
    m_state = std::move(state);
    renderTopLine();
    renderBelow(refill);
}

void UserDefaultsRow::renderTopLine()
{
    const StructuredValue& value = m_state.entry.value;
    const bool favorite = m_state.isFavorite;
    const QColor starColor =
        favorite ? Theme::color(NamedColor::yellow, palette()) : Theme::color(HierarchicalStyle::secondary, palette());
    m_star->setIcon(SymbolTable::icon(favorite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                      Theme::roomForText(12), starColor));
    m_star->setProperty("symbolName", favorite ? QStringLiteral("star.fill") : QStringLiteral("star"));
    m_star->setToolTip(starToolTip(favorite));
    m_star->setAccessibleName(starAccessibleName(m_state.entry.key, favorite));

    // The pointer tells whether the value is a Boolean, and what it points at is the value: a
    // stored false still shows the switch and hides the preview.
    const bool* flag = value.asBoolean();
    m_preview->setVisible(!flag);
    m_preview->setText(flag ? QString() : displayText(value));
    m_badge->setKind(value.kind());
    m_switch->setVisible(flag != nullptr);
    if (flag) {
        // setChecked does not emit clicked, so following the entry here cannot start a write.
        m_switch->setChecked(*flag);
        m_switch->setAccessibleName(m_state.entry.key);
        m_switch->setEnabled(m_state.canChange);
    }

    // Leaves a margin around the contents while editing, so that the tint from paintEvent shows at
    // the sides.
    const int sides = m_state.isEditing ? 4 : 0;
    layout()->setContentsMargins(sides, 3, sides, 3);
    // The tint depends on isEditing and is painted by the row itself, so its children's own
    // repaints would not bring it up to date.
    update();
}

// Brings the part below the top line in step with m_state: the editor, the contents or neither. It
// can run any number of times, as it builds only what is absent and removes only what is there.
void UserDefaultsRow::renderBelow(bool refillEditor)
{
    if (m_state.isEditing) {
        if (!m_editor || refillEditor) {
            closeEditor();
            openEditor();
        }
        // Runs for an editor that stays open too, because canChange may differ while the text does
        // not.
        validateEditor();
    } else {
        closeEditor();
    }

    // Editing wins over expansion: a row with both set shows only the editor, and its contents
    // come back when editing ends.
    const bool expanded = !m_state.isEditing && m_state.isExpanded;
    if (expanded) {
        const QString listing = contentLines(m_state.entry.value, 0, 200).join(u'\n');
        if (!m_expanded) {
            m_expanded = PanelPieces::text(listing, monospacedFont(10), Theme::color(HierarchicalStyle::secondary, palette()),
                                           true, this);
            m_expanded->setObjectName(QStringLiteral("contents"));
            m_expanded->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_expanded->setContentsMargins(contentIndent, 0, 0, 0);
            layout()->addWidget(m_expanded);
        } else if (m_expanded->text() != listing) {
            m_expanded->setText(listing);
        }
    } else if (m_expanded) {
        PanelPieces::discard(m_expanded);
        // Cleared so that the next expansion makes a new label instead of using the discarded one.
        m_expanded = nullptr;
    }
}

// Builds the field that suits the entry's kind, with its message and buttons, and puts the
// keyboard in it. For a value without an editable kind it leaves m_editor null, which
// validateEditor and save take as nothing to do.
void UserDefaultsRow::openEditor()
{
    const std::optional<UserDefaultsEditableKind> kind = this->kind();
    if (!kind)
        return;
    auto* editor = new QWidget(this);
    editor->setObjectName(QStringLiteral("editor"));
    auto* column = new QVBoxLayout(editor);
    column->setContentsMargins(contentIndent, 0, 0, 0);
    column->setSpacing(4);
    const QString accessibleName = m_state.entry.key + QStringLiteral(" value");
    const QString hint = placeholder(*kind).value_or(QString());
    // Just one of these two is set below, and editorText reads whichever it is; m_field points at
    // the same widget for what both kinds share.
    m_lineField = nullptr;
    m_textField = nullptr;
    if (*kind == UserDefaultsEditableKind::string) {
        auto* field = new GrowingTextEdit([this] { save(); }, editor);
        // Filled before textChanged is connected, so that the starting text is not reported to the
        // view as an edit.
        field->setPlainText(m_state.editText);
        field->setPlaceholderText(hint);
        connect(field, &QPlainTextEdit::textChanged, this, [this, field] {
            m_view.setEditText(field->toPlainText());
            validateEditor();
        });
        m_textField = field;
        m_field = field;
    } else {
        auto* field = new QLineEdit(m_state.editText, editor);
        field->setPlaceholderText(hint);
        // textEdited comes only from the user's typing, not from text set by code.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_view.setEditText(text);
            validateEditor();
        });
        // Return arrives here whether or not Save is enabled; save makes that check itself.
        connect(field, &QLineEdit::returnPressed, this, [this] { save(); });
        m_lineField = field;
        m_field = field;
    }
    m_field->setFont(monospacedFont(12));
    m_field->setAccessibleName(accessibleName);
    column->addWidget(m_field);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    m_message = PanelPieces::text(QString(), Theme::font(TextStyle::caption2), Theme::color(NamedColor::orange, palette()),
                                  false, editor);
    m_message->setObjectName(QStringLiteral("message"));
    buttons->addWidget(m_message, 1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), editor);
    m_cancel->setFont(Theme::font(TextStyle::caption));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_view.cancelEditing(); });
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(QStringLiteral("Save"), editor);
    m_save->setFont(Theme::font(TextStyle::caption));
    m_save->setAccessibleName(QStringLiteral("Save"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Escape is Cancel while the keyboard is in the editor, and leaves the panel open.
    EditorFocus::key(editor, QKeySequence(Qt::Key_Escape), [this] { m_view.cancelEditing(); });

    layout()->addWidget(editor);
    m_editor = editor;
    m_editorGeneration = m_state.editGeneration;
    EditorFocus::enter(m_field);
}

// Discards the editor and clears each pointer into it, so that none is left pointing at a widget
// that is going away. Does nothing when no editor is open.
void UserDefaultsRow::closeEditor()
{
    if (!m_editor)
        return;
    PanelPieces::discard(m_editor);
    m_editor = nullptr;
    m_field = nullptr;
    m_lineField = nullptr;
    m_textField = nullptr;
    m_message = nullptr;
    m_cancel = nullptr;
    m_save = nullptr;
}

QString UserDefaultsRow::editorText() const
{
    if (m_textField)
        return m_textField->toPlainText();
    if (m_lineField)
        return m_lineField->text();
    return {};
}

// Parses the field's text again to choose the message and whether Save is enabled. Called after
// each edit and each new state.
void UserDefaultsRow::validateEditor()
{
    if (!m_editor)
        return;
    const std::optional<UserDefaultsEditableKind> kind = this->kind();
    // An entry whose kind has no editor counts as a failed parse, so Save stays off.
    const auto parsed = kind ? parse(*kind, editorText()) : std::unexpected(UserDefaultsError::UnsupportedValue{});
    m_message->setText(parsed ? QString() : parsed.error().message());
    // Text that parses can still not be saved while canChange is false; Save is then disabled with
    // no message beside it.
    m_save->setEnabled(parsed && m_state.canChange);
}

void UserDefaultsRow::save()
{
    // Return in a field calls this without going through the button, so the button's state has to
    // be checked here.
    if (!m_editor || !m_save->isEnabled())
        return;
    const std::optional<UserDefaultsEditableKind> kind = this->kind();
    if (!kind)
        return;
    // validateEditor keeps only the message and the button's state, not the parsed value, so the
    // text is parsed once more.
    const auto parsed = parse(*kind, editorText());
    if (!parsed)
        return;
    m_view.saveEdit(key(), *parsed);
}

void UserDefaultsRow::clickTopLine()
{
    m_view.clickRow(m_state.entry);
}

QMenu* UserDefaultsRow::makeContextMenu(QWidget* parent)
{
    return m_view.makeRowMenu(key(), parent ? parent : this);
}

void UserDefaultsRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    // The view may have no menu for this key; then nothing opens.
    if (!menu)
        return;
    // popup returns at once, so the menu cannot be deleted here and has to delete itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

bool UserDefaultsRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_topLine) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_pressed = true;
                m_pressPosition = mouse->position().toPoint();
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A click needs a left press seen earlier and little movement since. With a drag
            // distance of 10, a move of 3 across and 4 down is 7 and still a click; 6 and 4 make
            // 10 and are not.
            const bool click = m_pressed && mouse->button() == Qt::LeftButton
                && (mouse->position().toPoint() - m_pressPosition).manhattanLength()
                    < QApplication::startDragDistance();
            // Cleared on release of any button, so that an old press cannot pair with a later
            // release.
            m_pressed = false;
            if (click) {
                clickTopLine();
                // Consumes the release that made the click; presses and other releases go on to
                // the top line as usual.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UserDefaultsRow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_state.isEditing)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    // Tints the row being edited with the highlight colour at 8 % opacity; child widgets are
    // painted after their parent and so lie on top of it.
    painter.fillPath(shape, Theme::withOpacity(palette().color(QPalette::Highlight), 0.08));
}

} // namespace quorvel

#include "moc_UserDefaultsRow.cpp"
