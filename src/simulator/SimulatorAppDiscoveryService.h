#pragma once

#include "process/ProcessRunner.h"
#include "simulator/ListAppsParseResult.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorApp.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel {

// The apps installed on the chosen simulator, from `simctl listapps`. Lives on the main thread.
class SimulatorAppDiscoveryService : public QObject {
    Q_OBJECT
public:
    explicit SimulatorAppDiscoveryService(SimctlRunner run, QObject* parent = nullptr);
    ~SimulatorAppDiscoveryService() override;

    const QList<SimulatorApp>& apps() const { return m_apps; }
    // visibleApps of apps(), worked out once per listing.
    const QList<SimulatorApp>& visibleApps() const { return m_visibleApps; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    // What made the last listing fail, with lastError.
    const std::optional<ProcessRunnerError>& lastFailure() const { return m_lastFailure; }
    const std::optional<QString>& loadedForUDID() const { return m_loadedForUDID; }
    int listingRevision() const { return m_listingRevision; }

    // Lists the simulator's apps and replaces the state; failures land in lastError. The listing
    // is read and put in order on a worker: a simulator may hold thousands of apps.
    QCoro::Task<void> refresh(QString udid);
    void clear();

signals:
    void appsChanged();
    void lastErrorChanged();
    void loadedForUDIDChanged();
    void listingRevisionChanged();

private:
    void setApps(QList<SimulatorApp> apps, QList<SimulatorApp> visible);
    void setLastError(std::optional<QString> error);
    void setLoadedForUDID(std::optional<QString> udid);
    void raiseRevision();

    SimctlClient m_simctl;
    QList<SimulatorApp> m_apps;
    QList<SimulatorApp> m_visibleApps;
    std::optional<QString> m_lastError;
    std::optional<ProcessRunnerError> m_lastFailure;
    std::optional<QString> m_loadedForUDID;
    int m_listingRevision = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::stop_source m_stop;
};

} // namespace quorvel
