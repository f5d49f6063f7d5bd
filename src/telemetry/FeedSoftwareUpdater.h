#pragma once

#include "telemetry/SoftwareUpdateModel.h"
#include "telemetry/TelemetryLinks.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>



namespace quorvel {

class UserDefaults;

// The status menu's updater: a reader of the update feed, never an installer. It checks on its
// own every 24 hours, counted from the last check stored (never at launch), and then only sets
// a quiet reminder; the menu's check shows the update window, which tells the result and offers
// the verified download. The user's check and the window's close clear the reminder.
class FeedSoftwareUpdater : public QObject, public SoftwareUpdateChecking {
    Q_OBJECT
public:
    static inline const QString lastCheckKey = QStringLiteral("Quorvel.SoftwareUpdate.lastCheckDate");
    static constexpr std::chrono::hours checkInterval{24};
    // An overdue check waits this long after launch.
    static constexpr std::chrono::hours launchGrace{1};

    struct Options {
        SoftwareUpdateModel::Options model{};
        UserDefaults* defaults = nullptr; // keeps the last check's time
        std::function<QDateTime()> now{}; // the system clock when empty
        // The update window for the model; SoftwareUpdateWindow when empty.
        std::function<QWidget*(SoftwareUpdateModel& model)> makeWindow{};
        // Brings the program to the front before its window shows.
        std::function<void()> activate{};
    };

    explicit FeedSoftwareUpdater(Options options, QObject* parent = nullptr);
    ~FeedSoftwareUpdater() override;

    // SoftwareUpdateChecking
    bool canCheckForUpdates() const override { return !m_model.isBusy(); }
    bool hasUpdateReminder() const override { return m_hasUpdateReminder; }
    void setOnUpdateReminderChange(std::function<void()> onChange) override
    {
        m_onUpdateReminderChange = std::move(onChange);
    }
    // The user's check: clears the reminder, shows the window and reads the feed now.
    void checkForUpdates() override;

    SoftwareUpdateModel& model() { return m_model; }
    QWidget* window() const override { return m_window; }
    // When the next scheduled check is due.
    QDateTime nextScheduledCheck() const { return m_nextCheck; }
    // The scheduled check: reads the feed quietly and sets the reminder when it finds an update.
    // Skipped while the window is open or a check or download runs.
    QCoro::Task<void> runScheduledCheck();

private:
    void schedule();
    void timerFired();
    void storeCheckTime();
    void setHasUpdateReminder(bool value);

    Options m_options;
    SoftwareUpdateModel m_model;
    QPointer<QWidget> m_window;
    QTimer m_timer;
    QDateTime m_nextCheck;
    bool m_hasUpdateReminder = false;
    std::function<void()> m_onUpdateReminderChange;
};

} // namespace quorvel
