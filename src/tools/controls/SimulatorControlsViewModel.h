#pragma once

#include "tools/controls/SimulatorControlsOperationState.h"
#include "tools/controls/SimulatorControlsPersistence.h"
#include "tools/controls/SimulatorControlsService.h"
#include "tools/controls/StatusBarEditorDraft.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorDevice.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <stop_token>

namespace quorvel {

// The four values the Controls tool reads back from a simulator.
enum class SimulatorControlsReadingKind { appearance, increaseContrast, contentSize, statusBar };

// A value read from one simulator; no value when the query failed or its answer was not understood.
template <typename T>
struct SimulatorControlsReading {
    QString simulatorUDID;
    std::optional<T> value;
    bool operator==(const SimulatorControlsReading&) const = default;
};

// The model behind the Controls tool and its custom status-bar sheet: the one action that may run
// at a time, the last reading of each kind with the simulator it came from, the content size
// chosen in the picker and the custom status-bar draft. Every change and reading goes through the
// controls service. Main thread only; lives as long as the environment.
class SimulatorControlsViewModel : public QObject {
    Q_OBJECT
public:
    using ReadingKind = SimulatorControlsReadingKind;
    template <typename T>
    using Reading = SimulatorControlsReading<T>;

    // Loads the stored draft into the draft fields.
    SimulatorControlsViewModel(SharedTargetSelection& selection, SimulatorControlsService service,
                               SimulatorControlsPersistence persistence, QObject* parent = nullptr);

    SharedTargetSelection& selection() const { return m_selection; }
    const SimulatorControlsService& service() const { return m_service; }
    const SimulatorControlsPersistence& persistence() const { return m_persistence; }

    const SimulatorControlsOperationState& state() const { return m_state; }
    // The error the view shows as an alert; the view clears it when the alert goes.
    const std::optional<SimulatorControlsError>& operationError() const { return m_operationError; }
    void setOperationError(std::optional<SimulatorControlsError> error);

    const std::optional<Reading<SimulatorAppearance>>& appearanceReading() const { return m_appearanceReading; }
    const std::optional<Reading<bool>>& increaseContrastReading() const { return m_increaseContrastReading; }
    const std::optional<Reading<SimulatorContentSize>>& contentSizeReading() const { return m_contentSizeReading; }
    const std::optional<Reading<QString>>& statusBarReading() const { return m_statusBarReading; }
    // Per kind, the number of the read started last; an absent kind counts as 0.
    const std::map<ReadingKind, std::int64_t>& readGenerations() const { return m_readGenerations; }

    // The picker's choice; the model never changes it by itself.
    SimulatorContentSize selectedContentSize() const { return m_selectedContentSize; }
    void setSelectedContentSize(SimulatorContentSize size);

    // The custom draft as the sheet edits it.
    const QString& draftTime() const { return m_draftTime; }
    void setDraftTime(const QString& value);
    std::optional<StatusBarDataNetwork> draftDataNetwork() const { return m_draftDataNetwork; }
    void setDraftDataNetwork(std::optional<StatusBarDataNetwork> value);
    std::optional<StatusBarWifiMode> draftWifiMode() const { return m_draftWifiMode; }
    void setDraftWifiMode(std::optional<StatusBarWifiMode> value);
    std::int64_t draftWifiBars() const { return m_draftWifiBars; }
    void setDraftWifiBars(std::int64_t value);
    std::optional<StatusBarCellularMode> draftCellularMode() const { return m_draftCellularMode; }
    void setDraftCellularMode(std::optional<StatusBarCellularMode> value);
    std::int64_t draftCellularBars() const { return m_draftCellularBars; }
    void setDraftCellularBars(std::int64_t value);
    const QString& draftOperatorName() const { return m_draftOperatorName; }
    void setDraftOperatorName(const QString& value);
    std::optional<StatusBarBatteryState> draftBatteryState() const { return m_draftBatteryState; }
    void setDraftBatteryState(std::optional<StatusBarBatteryState> value);
    const QString& draftBatteryLevelText() const { return m_draftBatteryLevelText; }
    void setDraftBatteryLevelText(const QString& value);

    // The selected simulator when it is among the booted devices.
    std::optional<SimulatorDevice> targetDevice() const;
    // noSimulatorSelected, simulatorNotBooted, or nothing when there is a usable target.
    std::optional<SimulatorControlsError> availabilityError() const;
    // A reading's value, only when it was read from the simulator selected now.
    template <typename T>
    std::optional<T> currentValue(const std::optional<Reading<T>>& reading) const
    {
        const std::optional<QString> selected = m_selection.selectedSimulatorUDID();
        if (!reading || !selected || reading->simulatorUDID != *selected)
            return std::nullopt;
        return reading->value;
    }
    // The simulator a single-kind read goes to: nothing while busy; nothing, with the availability
    // error raised as the alert, when there is no usable target.
    std::optional<QString> readingTargetUDID();

    // Changes, each followed by one read of what it changed when it succeeded. The outcome is
    // also in state(); setAppearance answers it for callers that report it.
    QCoro::Task<SimulatorControlsOutcome> setAppearance(SimulatorAppearance appearance);
    QCoro::Task<void> setIncreaseContrast(bool enabled);
    QCoro::Task<void> setContentSize(SimulatorContentSize size);
    // applyStatusBarOverride or clearStatusBarOverrides, followed by a read of the overrides.
    QCoro::Task<void> performStatusBarAction(SimulatorControlsAction action);
    // Converts the draft, stores it and applies it.
    QCoro::Task<void> applyDraftOverride();
    // The common runner: refused while busy, failure without a usable target, else the service.
    QCoro::Task<SimulatorControlsOutcome> performAction(SimulatorControlsAction action);

    // Reads all four kinds of the selected simulator, one after another, reporting nothing. The
    // stop token goes to the service with each query; the remaining kinds are still asked.
    QCoro::Task<void> refreshReadings(std::stop_token stop = {});
    // One kind each, with a failure raised as the alert.
    QCoro::Task<void> refreshAppearance();
    QCoro::Task<void> refreshIncreaseContrast();
    QCoro::Task<void> refreshContentSize();
    QCoro::Task<void> refreshStatusBar();
    // One query of a kind; only the query started last of its kind may store its answer.
    QCoro::Task<void> refreshReading(ReadingKind kind, QString simulatorUDID, bool reportsFailure,
                                     std::stop_token stop = {});

    // The draft as a valid override, or why it is not one.
    std::expected<StatusBarOverride, SimulatorControlsError> makeDraftOverride() const;
    // The draft as it is stored.
    StatusBarEditorDraft currentDraft() const;

    // "enabled" and "disabled", trimmed, exact.
    static std::optional<bool> parseIncreaseContrast(const QString& output);
    // The trimmed listing when it begins with "Current Status Bar Overrides:".
    static std::optional<QString> parseStatusBarOverrides(const QString& output);
    // An optional "+" or "-" and ASCII digits, nothing else, within 64 bits.
    static std::optional<std::int64_t> parseWholeNumber(const QString& text);

signals:
    void stateChanged();
    void operationErrorChanged();
    void appearanceReadingChanged();
    void increaseContrastReadingChanged();
    void contentSizeReadingChanged();
    void statusBarReadingChanged();
    void readGenerationsChanged();
    void selectedContentSizeChanged();
    void draftTimeChanged();
    void draftDataNetworkChanged();
    void draftWifiModeChanged();
    void draftWifiBarsChanged();
    void draftCellularModeChanged();
    void draftCellularBarsChanged();
    void draftOperatorNameChanged();
    void draftBatteryStateChanged();
    void draftBatteryLevelTextChanged();

private:
    void setState(SimulatorControlsOperationState state);
    QCoro::Task<SimulatorControlsOutcome> changeAndReread(SimulatorControlsAction action, ReadingKind kind);
    QCoro::Task<void> refreshSingle(ReadingKind kind);
    void storeReading(ReadingKind kind, const QString& simulatorUDID, const std::optional<QString>& output);
    std::int64_t readGeneration(ReadingKind kind) const;

    SharedTargetSelection& m_selection;
    SimulatorControlsService m_service;
    SimulatorControlsPersistence m_persistence;

    SimulatorControlsOperationState m_state;
    std::optional<SimulatorControlsError> m_operationError;
    std::optional<Reading<SimulatorAppearance>> m_appearanceReading;
    std::optional<Reading<bool>> m_increaseContrastReading;
    std::optional<Reading<SimulatorContentSize>> m_contentSizeReading;
    std::optional<Reading<QString>> m_statusBarReading;
    std::map<ReadingKind, std::int64_t> m_readGenerations;
    SimulatorContentSize m_selectedContentSize = SimulatorContentSize::medium;
    QString m_draftTime;
    std::optional<StatusBarDataNetwork> m_draftDataNetwork;
    std::optional<StatusBarWifiMode> m_draftWifiMode;
    std::int64_t m_draftWifiBars = 0;
    std::optional<StatusBarCellularMode> m_draftCellularMode;
    std::int64_t m_draftCellularBars = 0;
    QString m_draftOperatorName;
    std::optional<StatusBarBatteryState> m_draftBatteryState;
    QString m_draftBatteryLevelText;
};

} // namespace quorvel
