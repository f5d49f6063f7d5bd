#pragma once

#include "app/StatusMenu.h"
#include "tools/CommandEntry.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace quorvel {

// The status menu's About, Check for Updates and Quit, for a desktop where no tray shows the menu:
// as commands of the palette and as a pane of the Settings panel. Both act through the menu's own
// actions, so they read and do what the menu's items do.
namespace ApplicationCommands {

// The menu's three commands in its order, as the palette lists them; Check for Updates only where
// the menu has it, refused while it is disabled.
QList<CommandEntry> entries(const StatusMenu& menu);

} // namespace ApplicationCommands

class ApplicationSettingsPane : public QWidget {
    Q_OBJECT
public:
    // `refresh` brings the actions up to date; it runs each time the pane shows.
    ApplicationSettingsPane(const StatusMenu& menu, std::function<void()> refresh, QWidget* parent = nullptr);

    // One a command, in the menu's order.
    const QList<QPushButton*>& buttons() const { return m_buttons; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void()> m_refresh;
    QList<QPushButton*> m_buttons;
};

} // namespace quorvel
