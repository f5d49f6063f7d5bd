/*
 * Shows a small dialog for adding or editing a favourite and stores the result. The constructor
 * fills the fields from the target, and save() then validates the URL, writes through the model's
 * favourite store and reloads the model's list from that store. A refused step leaves the dialog
 * open with an inline message; accept() is reached only after the writes. The model is held by
 * reference and must outlive the sheet.
 */
#include "tools/deep-links/FavoriteEditSheet.h"

#include "ui-kit/PanelPieces.h"

#include "tools/deep-links/CanonicalText.h"
#include "tools/deep-links/DeepLinkLauncherViewModel.h"
#include "tools/deep-links/DeepLinkPieces.h"

#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

QLineEdit* makeField(const QString& title, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    // The field's title shows inside it while it is empty, as the desktop's rounded fields do.
    field->setPlaceholderText(title);
    // A placeholder vanishes once there is text, so the title is also given as the accessible
    // name.
    field->setAccessibleName(title);
    return field;
}

} // namespace

FavoriteEditSheet::FavoriteEditSheet(FavoriteSheetTarget target, DeepLinkLauncherViewModel& model, QWidget* parent)
    : QDialog(parent), m_target(std::move(target)), m_model(model)
{
    const bool editing = m_target.is<FavoriteSheetTarget::Edit>();
    const QString title = editing ? QStringLiteral("Edit Favorite") : QStringLiteral("Add Favorite");
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(Theme::roomForText(300));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    m_title = PanelPieces::text(title, Theme::font(TextStyle::headline), palette().color(QPalette::WindowText), false,
                                this, PanelPieces::OneLine::natural);
    column->addWidget(m_title);
    m_label = makeField(QStringLiteral("Label (optional)"), this);
    column->addWidget(m_label);
    m_url = makeField(QStringLiteral("URL"), this);
    column->addWidget(m_url);
    m_error = PanelPieces::text(QString(), Theme::font(TextStyle::caption), Theme::color(NamedColor::red, palette()),
                                true, this, PanelPieces::OneLine::natural);
    // Hidden until setInlineError() has a message, so the empty label takes no room in the column.
    m_error->hide();
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_save = new QuorvelActionButton(
        QStringLiteral("Save"), std::nullopt, QuorvelActionRole::primary, [this] { save(); }, this);
    // Return in a field saves, as the sheet's default; every check happens when Save is pressed.
    for (QPushButton* button : {m_cancel, m_save})
        button->setAutoDefault(false);
    // With autoDefault off on both buttons, focus on Cancel does not make it the default, and
    // Return keeps going to Save.
    m_save->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // The target is one of two cases, so when as<Add>() gives null, the Edit case below can be
    // dereferenced unchecked.
    if (const auto* add = m_target.as<FavoriteSheetTarget::Add>()) {
        m_url->setText(add->urlString);
    } else {
        const DeepLinkFavorite& favorite = m_target.as<FavoriteSheetTarget::Edit>()->favorite;
        m_url->setText(favorite.urlString);
        m_label->setText(favorite.label.value_or(QString()));
    }
}

// Keeps the stored message and the label in step; nothing as the message clears the text and hides
// the label.
void FavoriteEditSheet::setInlineError(std::optional<QString> message)
{
    m_inlineError = std::move(message);
    m_error->setText(m_inlineError.value_or(QString()));
    m_error->setVisible(m_inlineError.has_value());
}

// Reloads the whole list from the store, so the model shows what was stored and not what the sheet
// assumes.
void FavoriteEditSheet::refreshFavorites()
{
    m_model.setFavorites(m_model.favoriteStore().load());
}

void FavoriteEditSheet::save()
{
    const auto link = DeepLinkLauncherService::validate(m_url->text());
    // An invalid URL stops here before anything is written, so in an edit the label is not stored
    // either.
    if (!link) {
        setInlineError(link.error().message());
        return;
    }
    const QString label = m_label->text();
    // An empty field means no label; a label of spaces is not empty and is handed on as typed.
    const std::optional<QString> labelHandedOn = label.isEmpty() ? std::nullopt : std::optional<QString>(label);
    const DeepLinkFavoriteStore& store = m_model.favoriteStore();

    if (m_target.is<FavoriteSheetTarget::Add>()) {
        // The store's refusal to add is reported as a duplicate, and the typed text stays in the
        // fields.
        if (!store.add(link->urlString, labelHandedOn)) {
            setInlineError(duplicateMessage());
            return;
        }
        refreshFavorites();
        accept();
        return;
    }

    // This is the favourite as it was when the sheet opened; its id picks the stored entry to
    // change.
    const DeepLinkFavorite& favorite = m_target.as<FavoriteSheetTarget::Edit>()->favorite;
    // The label is stored whatever happens to the URL.
    store.updateLabel(favorite.id, labelHandedOn);
    // Refreshed before the URL is tried, because the steps below may return early. If the new URL
    // is then refused, the label change is already stored and visible, and Cancel does not undo
    // it.
    refreshFavorites();
    // An unchanged URL needs no write, so the sheet can close at once.
    if (canonicallyEqual(link->urlString, favorite.urlString)) {
        accept();
        return;
    }
    if (!store.updateURL(favorite.id, link->urlString)) {
        setInlineError(duplicateMessage());
        return;
    }
    refreshFavorites();
    accept();
}

} // namespace quorvel

#include "moc_FavoriteEditSheet.cpp"
