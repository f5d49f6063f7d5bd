#pragma once

#include "tools/ConsoleModelLink.h"
#include "tools/console/ConsoleError.h"
#include "tools/console/ConsoleStreamState.h"
#include "tools/console/SimulatorLogEntry.h"
#include "tools/console/SimulatorLogStreamService.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorApp.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QObject>
#include <QString>

#include <expected>
#include <optional>
#include <set>

namespace quorvel {

// The Console tool's model, main thread only: the stream's state, the newest entries, a longer
// history of the app chosen in the app filter, the filters (levels, app, search) and auto-scroll.
// Only Start starts a stream; choosing another simulator or app never starts or restarts one.
class ConsoleLogsViewModel : public QObject, public ConsoleModelLink {
    Q_OBJECT
public:
    // Each list keeps its newest entries up to this many, and up to this many bytes of text: a
    // stream of huge lines must not hold gigabytes, nor make every search scan them.
    static constexpr qsizetype entryLimit = 4000;
    static constexpr qsizetype byteBudget = 32 * 1024 * 1024;
    // A message or raw line longer than this many characters is kept cut there, with the marker
    // the framer puts on an oversized line. Far more than a row's four lines show.
    static constexpr qsizetype keptTextLimit = 16 * 1024;
    // What an entry counts against the byte budget: the entry and its texts, a raw line shared
    // with the message once.
    static qsizetype keptBytes(const SimulatorLogEntry& entry);

    ConsoleLogsViewModel(SharedTargetSelection& selection, SimulatorAppDiscoveryService& appDiscovery,
                         SimulatorLogStreamService& streamService, QObject* parent = nullptr);
    ~ConsoleLogsViewModel() override;

    SharedTargetSelection& selection() const { return m_selection; }
    SimulatorAppDiscoveryService& appDiscovery() const { return m_appDiscovery; }
    SimulatorLogStreamService& streamService() const { return m_streamService; }

    const ConsoleStreamState& state() const { return m_state; }
    const QList<SimulatorLogEntry>& entries() const { return m_entries; }
    // The received entries that lie in retainedAppFolder.
    const QList<SimulatorLogEntry>& retainedAppEntries() const { return m_retainedAppEntries; }
    const std::optional<QString>& retainedAppFolder() const { return m_retainedAppFolder; }
    const QString& searchText() const { return m_searchText; }
    const std::set<SimulatorLogLevel>& enabledLevels() const { return m_enabledLevels; }
    // The app filter's choice, apart from the shared app selection.
    const std::optional<QString>& selectedAppFilterBundleID() const { return m_selectedAppFilterBundleID; }
    bool autoScroll() const { return m_autoScroll; }
    // The device of the last start that got past its checks; never cleared.
    const std::optional<SimulatorDevice>& streamedDevice() const { return m_streamedDevice; }
    // A failed export or copy, shown apart from the stream, which it leaves alone.
    const std::optional<ConsoleError>& operationError() const { return m_operationError; }

    void setState(ConsoleStreamState state);
    void setEntries(QList<SimulatorLogEntry> entries);
    void setRetainedAppEntries(QList<SimulatorLogEntry> entries);
    void setRetainedAppFolder(std::optional<QString> folder);
    void setSearchText(QString text);
    void setEnabledLevels(std::set<SimulatorLogLevel> levels);
    void setSelectedAppFilterBundleID(std::optional<QString> bundleIdentifier);
    void setAutoScroll(bool value);
    void setOperationError(std::optional<ConsoleError> error);

    // Derived values.
    std::optional<SimulatorDevice> selectedBootedDevice() const;
    // The filter's app, only from an app list loaded for the selected simulator.
    std::optional<SimulatorApp> selectedFilterApp() const;
    // The filter app's bundle folder name, when it ends in ".app".
    std::optional<QString> filterAppBundleFolder() const;
    bool isStreamInactive() const { return m_state.isInactive(); }
    bool isStreamRunning() const { return m_state.isRunning(); }
    // While active: whether the streamed device is missing from these devices or not booted there.
    bool isStreamedDeviceGone(const QList<SimulatorDevice>& devices) const;
    // The entries the panel shows, in order: the app filter's, then the enabled levels (an entry
    // without a level always passes) and the search.
    QList<SimulatorLogEntry> visibleEntries() const;
    bool matchesSearch(const SimulatorLogEntry& entry) const;
    // Whether the entry's process image path runs through "/<folder>/".
    static bool liesInFolder(const SimulatorLogEntry& entry, const QString& folder);

    // The Start action.
    void start();
    void toggleLevel(SimulatorLogLevel level);
    void handleStreamEvent(const SimulatorLogStreamService::Event& event);
    void appendBatch(const QList<SimulatorLogEntry>& batch);
    // Writes the visible entries' text to the file; exportFailed when it cannot.
    std::expected<void, ConsoleError> exportTo(const QString& path) const;

    // ConsoleModelLink; also the panel's Stop.
    bool hasRunningStream() const override { return m_streamService.hasProcess(); }
    void stopStream() override;

signals:
    void stateChanged();
    void entriesChanged();
    void retainedAppEntriesChanged();
    void retainedAppFolderChanged();
    void searchTextChanged();
    void enabledLevelsChanged();
    void selectedAppFilterBundleIDChanged();
    void autoScrollChanged();
    void streamedDeviceChanged();
    void operationErrorChanged();

private:
    void setStreamedDevice(std::optional<SimulatorDevice> device);

    SharedTargetSelection& m_selection;
    SimulatorAppDiscoveryService& m_appDiscovery;
    SimulatorLogStreamService& m_streamService;

    ConsoleStreamState m_state;
    QList<SimulatorLogEntry> m_entries;
    qsizetype m_entriesBytes = 0; // what the entries' texts take
    QList<SimulatorLogEntry> m_retainedAppEntries;
    qsizetype m_retainedAppBytes = 0;
    std::optional<QString> m_retainedAppFolder;
    QString m_searchText;
    std::set<SimulatorLogLevel> m_enabledLevels{allSimulatorLogLevels.begin(), allSimulatorLogLevels.end()};
    std::optional<QString> m_selectedAppFilterBundleID;
    bool m_autoScroll = true;
    std::optional<SimulatorDevice> m_streamedDevice;
    std::optional<ConsoleError> m_operationError;
};

} // namespace quorvel
