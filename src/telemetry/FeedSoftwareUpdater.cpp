#include "telemetry/FeedSoftwareUpdater.h"

#include "platform/UserDefaults.h"
#include "telemetry/SoftwareUpdateWindow.h"
#include "telemetry/TelemetryLog.h"
#include "ui-kit/WindowPlacement.h"

#include <QDialog>

namespace quorvel {

FeedSoftwareUpdater::FeedSoftwareUpdater(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_model(m_options.model)
{
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTimeUtc(); };
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FeedSoftwareUpdater::timerFired);
    schedule();
}

FeedSoftwareUpdater::~FeedSoftwareUpdater()
{
    delete m_window.data();
}

void FeedSoftwareUpdater::schedule()
{
    const QDateTime now = m_options.now();
    std::optional<QDateTime> last;
    if (m_options.defaults) {
        if (const auto stored = m_options.defaults->date(lastCheckKey); stored && *stored)
            last = **stored;
    }
    // Counted from the last check, or from this launch when none was stored; never right away.
    QDateTime due = (last ? *last : now).addSecs(std::chrono::seconds(checkInterval).count());
    const QDateTime earliest = now.addSecs(std::chrono::seconds(launchGrace).count());
    if (due < earliest && !m_nextCheck.isValid())
        due = earliest;
    if (due < now)
        due = now;
    m_nextCheck = due;
    // A day is well inside a timer's range; the wall clock is looked at again when it fires.
    m_timer.start(std::chrono::milliseconds(std::max<qint64>(now.msecsTo(due), 0)));
}

void FeedSoftwareUpdater::timerFired()
{
    if (m_options.now() < m_nextCheck) {
        m_timer.start(std::chrono::milliseconds(m_options.now().msecsTo(m_nextCheck)));
        return;
    }
    runScheduledCheck();
}

void FeedSoftwareUpdater::storeCheckTime()
{
    if (!m_options.defaults)
        return;
    if (const auto written = m_options.defaults->setDate(lastCheckKey, m_options.now()); !written)
        qCWarning(telemetryLog).noquote() << written.error().message();
}

QCoro::Task<void> FeedSoftwareUpdater::runScheduledCheck()
{
    const QPointer<FeedSoftwareUpdater> self(this);
    if (m_model.isBusy() || (m_window && m_window->isVisible())) {
        storeCheckTime();
        schedule();
        co_return;
    }
    storeCheckTime();
    auto checking = m_model.check();
    co_await checking;
    if (!self)
        co_return;
    // The update is announced quietly: a dot on the status item, no window.
    if (std::holds_alternative<SoftwareUpdateModel::Available>(m_model.state()))
        setHasUpdateReminder(true);
    schedule();
}

void FeedSoftwareUpdater::checkForUpdates()
{
    setHasUpdateReminder(false);
    const bool created = !m_window;
    if (created) {
        m_window = m_options.makeWindow ? m_options.makeWindow(m_model) : new SoftwareUpdateWindow(m_model);
        if (auto* dialog = qobject_cast<QDialog*>(m_window.data())) {
            // Closing the window ends the update session: the reminder goes.
            connect(dialog, &QDialog::finished, this, [this] { setHasUpdateReminder(false); });
        }
    }
    if (m_options.activate)
        m_options.activate();
    m_window->show();
    // Where the toolbar does not cover it, the first time; later where the user left it.
    if (created)
        WindowPlacement::place(m_window);
    m_window->raise();
    m_window->activateWindow();
    if (m_model.isBusy())
        return;
    storeCheckTime();
    schedule();
    m_model.check();
}

void FeedSoftwareUpdater::setHasUpdateReminder(bool value)
{
    if (m_hasUpdateReminder == value)
        return;
    m_hasUpdateReminder = value;
    if (m_onUpdateReminderChange)
        m_onUpdateReminderChange();
}

} // namespace quorvel

#include "moc_FeedSoftwareUpdater.cpp"
