/*
 * Builds the form for adding or editing a preset and passes its raw texts to the model. The
 * constructor lays out three text fields, a hidden error line and two buttons, and showEvent fills
 * the fields from the target, so the constructor leaves them blank. Save calls the model: success
 * closes the dialog as accepted, while a failure keeps it open with the typed texts intact and the
 * message under them.
 */
#include "tools/location/LocationPresetEditor.h"

#include "ui-kit/PanelPieces.h"

#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/location/LocationViewPieces.h"
#include "ui-kit/TextRoom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorvel {

LocationPresetEditor::LocationPresetEditor(LocationPresetEditorTarget target, LocationSimulatorViewModel& model,
                                           QWidget* parent)
    : QDialog(parent), m_target(std::move(target)), m_model(model)
{
    setWindowModality(Qt::WindowModal);
    // A target with a preset means editing and one without means adding. save() and showEvent()
    // make the same choice from the same optional.
    const QString title = m_target.preset ? QStringLiteral("Edit Preset") : QStringLiteral("Add Preset");
    setWindowTitle(title);
    setAccessibleName(title);
    setFixedWidth(Theme::roomForText(300));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    m_title = PanelPieces::text(title, Theme::font(TextStyle::headline), palette().color(QPalette::WindowText), false,
                                this, PanelPieces::OneLine::shrinks);
    column->addWidget(m_title);
    // Each field has its name above it too: filled in, a field no longer shows its placeholder.
    const auto field = [this, column](const QString& placeholder, const QString& accessibleName) {
        // The label goes into the column as a pair with its edit, and the lambda returns only the
        // edit, which is what the class keeps.
        auto* label = PanelPieces::text(placeholder, Theme::font(TextStyle::caption), PanelPieces::secondary(this),
                                        false, this, PanelPieces::OneLine::shrinks);
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(accessibleName);
        label->setBuddy(edit);
        auto* pair = new QVBoxLayout;
        pair->setSpacing(3);
        pair->addWidget(label);
        pair->addWidget(edit);
        column->addLayout(pair);
        return edit;
    };
    m_name = field(QStringLiteral("Name"), QStringLiteral("Preset name"));
    m_latitude = field(QStringLiteral("Latitude"), QStringLiteral("Preset latitude"));
    m_longitude = field(QStringLiteral("Longitude"), QStringLiteral("Preset longitude"));
    m_error = PanelPieces::text(QString(), Theme::font(TextStyle::caption), LocationViewPieces::orange(this), true,
                                this, PanelPieces::OneLine::shrinks);
    m_error->setObjectName(QStringLiteral("error"));
    // A hidden widget takes no room in a Qt layout, so the sheet has no gap here until save()
    // shows the error.
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = LocationViewPieces::button(
        QStringLiteral("Cancel"), ControlSize::regular, [this] { reject(); }, this);
    m_save = LocationViewPieces::button(
        QStringLiteral("Save"), ControlSize::regular, [this] { save(); }, this);
    // Return in a field neither saves nor closes the sheet: no button is the default one.
    for (QPushButton* button : {m_cancel, m_save}) {
        // QPushButton is auto-default inside a QDialog, so clearing the default flag alone would
        // still let Return press a button.
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
}

void LocationPresetEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Without this check, restoring a minimized window would overwrite what the user has typed
    // since the sheet opened.
    if (event->spontaneous()) // the window coming back, not a new showing
        return;
    // Each showing starts from the target's texts; a shown error stays.
    m_name->setText(m_target.preset ? m_target.preset->label : QString());
    m_latitude->setText(m_target.latitude);
    m_longitude->setText(m_target.longitude);
}

void LocationPresetEditor::save()
{
    // The id comes from the preset, not from the target, whose own id identifies the opening. An
    // empty id makes the model add a preset instead of changing one.
    const std::optional<QUuid> id = m_target.preset ? std::optional<QUuid>(m_target.preset->id) : std::nullopt;
    const auto saved = m_model.savePreset(id, m_name->text(), m_latitude->text(), m_longitude->text());
    if (saved) {
        accept();
        return;
    }
    m_error->setText(saved.error().message());
    m_error->show();
    // The sheet grows to hold all the lines of the error: its minimum height does not count them.
    layout()->activate();
    // The width is fixed, so only the height changes here. The layout has to be activated first,
    // or the height would be worked out from sizes that predate the new text.
    resize(width(), heightForWidth(width()));
}

} // namespace quorvel

#include "moc_LocationPresetEditor.cpp"
