#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace quorvel {

class StatusBanner;
class UserDefaults;

// A panel's line for settings that could not be saved: while the last save of the settings failed,
// it says why and offers to save again; hidden otherwise. The changed values stay in use, so what
// the panel shows is only claimed as kept once the line goes.
class UnsavedSettingsNotice : public QWidget {
    Q_OBJECT
public:
    explicit UnsavedSettingsNotice(UserDefaults& defaults, QWidget* parent = nullptr);

    // The message shown; empty while hidden.
    QString message() const;
    QPushButton* retryButton() const { return m_retry; }

private:
    void render();

    UserDefaults& m_defaults;
    QPointer<StatusBanner> m_banner;
    QPushButton* m_retry = nullptr;
};

} // namespace quorvel
