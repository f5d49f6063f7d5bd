/*
 * Offers three of the status menu's actions in two further places, as command entries and as a
 * column of buttons. Both walk the same table and look each action up in the menu, leaving out
 * those it lacks. An entry copies the action's text and enabled state when the list is made, while
 * a button keeps following its action. Running either one triggers the menu's action, so no
 * behaviour is repeated here.
 */
#include "app/ApplicationCommands.h"

#include "ui-kit/FocusReturn.h"
#include "ui-kit/Theme.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace quorvel {
namespace {

struct Command {
    StatusMenuCommand command;
    const char* id;
    const char* symbol;
    QStringList aliases;
};

// The order of this table is the order of both the entries and the buttons. It is built on the
// first call and then shared, so the references handed out stay valid.
const std::array<Command, 3>& commands()
{
    static const std::array<Command, 3> list{{
        {StatusMenuCommand::showAbout, "quorvel.about", "info.circle", {QStringLiteral("version")}},
        {StatusMenuCommand::checkForUpdates, "quorvel.checkForUpdates", "arrow.triangle.2.circlepath", {}},
        {StatusMenuCommand::quit, "quorvel.quit", "power", {QStringLiteral("exit")}},
    }};
    return list;
}

// Takes the guarded pointer by value, so the coroutine's frame holds its own copy. If the action
// has been destroyed since the entry was made, the pointer reads null and the result is
// unavailable.
QCoro::Task<CommandExecutionResult> trigger(QPointer<QAction> action)
{
    if (!action)
        co_return CommandExecutionResult::unavailable(QStringLiteral("Quorvel is quitting."));
    action->trigger();
    co_return CommandExecutionResult::completed();
}

} // namespace

QList<CommandEntry> ApplicationCommands::entries(const StatusMenu& menu)
{
    QList<CommandEntry> list;
    for (const Command& command : commands()) {
        QAction* action = menu.command(command.command);
        if (!action)
            continue;
        // Title and availability are fixed here; a later change of the action shows only in a
        // newly made list.
        CommandEntry entry = makeCommandEntry(
            {.id = {QString::fromLatin1(command.id)},
             .title = action->text(),
             .subtitle = std::nullopt,
             .category = CommandCategory::navigation,
             .symbolName = QString::fromLatin1(command.symbol),
             .aliases = command.aliases,
             .isDestructive = false,
             // Only the update item is ever disabled: while a check runs.
             .availability = action->isEnabled()
                 ? CommandAvailability::available()
                 : CommandAvailability::unavailable(QStringLiteral("Checking for Updates\u2026"))},
            [action = QPointer<QAction>(action)](CommandEnvironmentProviding&) { return trigger(action); });
        // These commands act on the program itself, whichever simulator is selected.
        entry.isAboutSelectedSimulator = false;
        list << std::move(entry);
    }
    return list;
}

// Buttons are made only here, so an action the menu lacks at this point gets none later.
ApplicationSettingsPane::ApplicationSettingsPane(const StatusMenu& menu, std::function<void()> refresh,
                                                 QWidget* parent)
    : QWidget(parent), m_refresh(std::move(refresh))
{
    setObjectName(QStringLiteral("applicationSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Quorvel"), this);
    title->setFont(Theme::font(TextStyle::subheadline, FontWeight::semibold));
    column->addWidget(title);
    for (const Command& command : commands()) {
        QAction* action = menu.command(command.command);
        if (!action)
            continue;
        auto* button = new QPushButton(this);
        button->setFont(Theme::font(TextStyle::caption));
        button->setAutoDefault(false);
        const auto follow = [button, action] {
            button->setText(action->text());
            button->setAccessibleName(action->text());
            button->setEnabled(action->isEnabled());
        };
        // The first call fills the button in, since the changed signal reports only later changes.
        // With the button as the connection's context, the updates end when it is destroyed.
        follow();
        connect(action, &QAction::changed, button, follow);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        // The keyboard never falls to Quit by itself, where the next Space would end the program.
        if (command.command == StatusMenuCommand::quit)
            FocusReturn::markDestructive(button);
        column->addWidget(button, 0, Qt::AlignLeft);
        m_buttons << button;
    }
}

void ApplicationSettingsPane::showEvent(QShowEvent* event)
{
    // The callback may be empty, and calling an empty std::function would throw. Whatever it
    // changes in the actions reaches the buttons through their changed signals.
    if (m_refresh)
        m_refresh();
    QWidget::showEvent(event);
}

} // namespace quorvel

#include "moc_ApplicationCommands.cpp"
