/*
 * Builds the widgets of one draft row from a field and its place, and sends what the user does to
 * the owner of the state: typed text to the panel, flags, moves and removal to the model,
 * revealing to the panel again. Nothing here changes the row's own look in response. A changed
 * flag, order or revealed state makes the profile editor build a new row, while changed texts
 * arrive through showTexts().
 */
#include "tools/quick-input/QuickInputRowEditor.h"

#include "ui-kit/PanelPieces.h"

#include "tools/quick-input/QuickInputPieces.h"
#include "tools/quick-input/QuickInputView.h"
#include "tools/quick-input/QuickInputViewModel.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace quorvel {

namespace P = QuickInputPieces;

// The field is read during construction and not kept. The handlers hold model and panel by
// reference, so both must outlive the row.
QuickInputRowEditor::QuickInputRowEditor(const QuickInputField& field, const Place& place, QuickInputViewModel& model,
                                         QuickInputView& panel, QWidget* parent)
    : QWidget(parent), m_fieldID(field.id())
{
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette());
    // The handlers keep this copy of the id, not the field: the draft that holds the field is
    // replaced with each edit, and the row may have moved or gone by the time of a click.
    const QUuid id = field.id();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    QLabel* symbol = SymbolTable::makeLabel(symbolName(field.kind()), 13, secondary, this);
    symbol->setFixedWidth(Theme::roomForText(16));
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setProperty("symbolName", symbolName(field.kind()));
    header->addWidget(symbol, 0, Qt::AlignVCenter);
    m_label = new QLineEdit(field.label(), this);
    // A label longer than the row shows its start, as the rows do wherever they are not typed in.
    m_label->setCursorPosition(0);
    m_label->setFrame(false); // plain: no border and no field colour behind the text
    // The change is made to a copy of the palette, since palette() gives read-only access.
    QPalette plain = m_label->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    m_label->setPalette(plain);
    m_label->setPlaceholderText(QStringLiteral("Label"));
    // Every row has one: its place tells them apart.
    m_label->setAccessibleName(QStringLiteral("Label of field ") + QString::number(place.number));
    m_label->setFont(Theme::font(TextStyle::caption));
    connect(m_label, &QLineEdit::textEdited, this,
            [&panel, id](const QString& text) { panel.setRowText(id, QuickInputView::RowText::label, text); });
    header->addWidget(m_label, 1, Qt::AlignVCenter);

    m_menu = new QMenu(this);
    m_secret = m_menu->addAction(QStringLiteral("Secret (Keyring)"));
    m_secret->setCheckable(true);
    // Set before toggled is connected, so showing the current state does not write to the model.
    m_secret->setChecked(field.isSecret());
    m_secret->setEnabled(field.kind() != QuickInputFieldKind::password); // always secret
    // setDraftField() takes both flags, so each toggle sends its own new state with the other as
    // it was at construction. For a secret field that is not saved, turning Save Value on sends
    // (true, true). The captured values stay right because a change of either flag leads to a new
    // row.
    const bool savesValue = field.savesValue();
    const bool isSecret = field.isSecret();
    connect(m_secret, &QAction::toggled, this,
            [&model, id, savesValue](bool on) { model.setDraftField(id, on, savesValue); });
    m_saveValue = m_menu->addAction(QStringLiteral("Save Value"));
    m_saveValue->setCheckable(true);
    m_saveValue->setChecked(savesValue);
    connect(m_saveValue, &QAction::toggled, this,
            [&model, id, isSecret](bool on) { model.setDraftField(id, isSecret, on); });
    m_menu->addSeparator();
    m_moveUp = m_menu->addAction(QStringLiteral("Move Up"));
    m_moveUp->setEnabled(!place.isFirst);
    // The step is -1 towards the start and 1 towards the end; the first and last rows have the
    // matching action disabled, so a step stays inside the list.
    connect(m_moveUp, &QAction::triggered, this, [&model, id] { model.moveDraftRow(id, -1); });
    m_moveDown = m_menu->addAction(QStringLiteral("Move Down"));
    m_moveDown->setEnabled(!place.isLast);
    connect(m_moveDown, &QAction::triggered, this, [&model, id] { model.moveDraftRow(id, 1); });
    m_menu->addSeparator();
    m_remove = m_menu->addAction(QStringLiteral("Remove Field"));
    m_remove->setProperty("destructive", true);
    connect(m_remove, &QAction::triggered, this, [&model, id] { model.removeDraftRow(id); });
    m_options = PanelPieces::symbolButton(QStringLiteral("ellipsis.circle"), 14, secondary,
                                          field.label() + QStringLiteral(" options"), this);
    m_options->setPopupMode(QToolButton::InstantPopup);
    // The arrow Qt draws for a menu button would crowd the symbol.
    m_options->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // The menu belongs to the row, its parent; the button only opens it.
    m_options->setMenu(m_menu);
    header->addWidget(m_options, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(6);
    // Starts empty, as the constructor is not given the value. The editor's render() fills it
    // through showTexts().
    m_value = new QLineEdit(this);
    m_value->setPlaceholderText(field.label());
    m_value->setAccessibleName(field.label() + QStringLiteral(" value"));
    m_value->setFont(P::valueFont());
    // A secret is masked until revealed: secret and not revealed gives Password with "Show",
    // secret and revealed gives Normal with "Hide". A field that is not secret is readable
    // whatever isRevealed says.
    const bool masked = field.isSecret() && !place.isRevealed;
    m_value->setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    connect(m_value, &QLineEdit::textEdited, this,
            [&panel, id](const QString& text) { panel.setRowText(id, QuickInputView::RowText::value, text); });
    valueRow->addWidget(m_value, 1, Qt::AlignVCenter);
    // m_reveal stays null for other fields, so callers of revealButton() must expect that.
    if (field.isSecret()) {
        const QString verb = masked ? QStringLiteral("Show") : QStringLiteral("Hide");
        m_reveal = PanelPieces::symbolButton(masked ? QStringLiteral("eye") : QStringLiteral("eye.slash"), 14,
                                             secondary, verb + QStringLiteral(" ") + field.label(), this, verb);
        // The click changes the panel's set of revealed ids and not the echo mode here; the new
        // row built in answer has the other mode and symbol.
        connect(m_reveal, &QToolButton::clicked, this, [&panel, id] { panel.toggleRevealed(id); });
        valueRow->addWidget(m_reveal, 0, Qt::AlignVCenter);
    }
    layout->addLayout(valueRow);

    // m_sessionNote stays null when the value is saved.
    if (!field.savesValue()) {
        m_sessionNote = PanelPieces::text(
            QStringLiteral("Kept for this session only"), Theme::font(TextStyle::caption2),
            Theme::color(HierarchicalStyle::tertiary, palette()), false, this, PanelPieces::OneLine::natural);
        layout->addWidget(m_sessionNote);
    }
}

void QuickInputRowEditor::showTexts(const QString& label, const QString& value)
{
    // Only a change from elsewhere is written back, so typing keeps its cursor; a field not being
    // typed in shows the start of its text.
    for (auto [field, text] : {std::pair{m_label, label}, std::pair{m_value, value}}) {
        // After typing, the draft already holds this text and the field is left alone. setText()
        // does not emit textEdited, so a text written here is not sent back to the draft.
        if (field->text() == text)
            continue;
        field->setText(text);
        if (!field->hasFocus())
            field->setCursorPosition(0);
    }
}

} // namespace quorvel

#include "moc_QuickInputRowEditor.cpp"
