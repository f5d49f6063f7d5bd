#pragma once

#include "tools/deep-links/FavoriteSheetTarget.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class DeepLinkLauncherViewModel;

// The sheet that adds a favourite URL or edits one: a label, a URL, an inline message and
// Cancel / Save. Save checks the URL as opening does, writes through the model's favourite store
// and refreshes the model's favourites; it closes only when everything was stored.
class FavoriteEditSheet : public QDialog {
    Q_OBJECT
public:
    FavoriteEditSheet(FavoriteSheetTarget target, DeepLinkLauncherViewModel& model, QWidget* parent = nullptr);

    const FavoriteSheetTarget& target() const { return m_target; }
    // The message of the last failed Save of this presentation.
    const std::optional<QString>& inlineError() const { return m_inlineError; }

    QLabel* titleLabel() const { return m_title; }
    QLineEdit* labelField() const { return m_label; }
    QLineEdit* urlField() const { return m_url; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

    void save();

    static QString duplicateMessage() { return QStringLiteral("That URL is already a favorite."); }

private:
    void setInlineError(std::optional<QString> message);
    void refreshFavorites();

    FavoriteSheetTarget m_target;
    DeepLinkLauncherViewModel& m_model;
    std::optional<QString> m_inlineError;
    QLabel* m_title = nullptr;
    QLineEdit* m_label = nullptr;
    QLineEdit* m_url = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace quorvel
