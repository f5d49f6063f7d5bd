#pragma once

#include "platform/CaseValue.h"
#include "tools/location/LocationHistoryStore.h"
#include "tools/location/LocationPresetStore.h"
#include "tools/location/LocationRoutesViewModel.h"
#include "tools/location/LocationSimulationError.h"
#include "tools/location/LocationSimulatorService.h"
#include "tools/location/SimulatedLocation.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace quorvel {

// The cases of LocationOperationState.
struct LocationOperationStateCases {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Setting {
        bool operator==(const Setting&) const = default;
    };
    struct Clearing {
        bool operator==(const Clearing&) const = default;
    };
    struct Success {
        LocationCommandResult result;
        bool operator==(const Success&) const = default;
    };
    struct Failure {
        LocationSimulationError error;
        bool operator==(const Failure&) const = default;
    };

    using Case = std::variant<Idle, Setting, Clearing, Success, Failure>;
};

// The state of the one set or clear command.
struct LocationOperationState : public CaseValue<LocationOperationStateCases> {
    using CaseValue::CaseValue;
    LocationOperationState() : CaseValue(Idle{}) { }

    bool isBusy() const { return is<Setting>() || is<Clearing>(); }
};

// The point mode of the Location tool: the two coordinate fields, the one set or clear command,
// the presets and the recently set locations. It owns the routes model of the other two modes.
// The command palette and workspace restore drive it too: setLocation() and clearLocation()
// return once the command has ended, and state() then tells how it went. Main thread only.
class LocationSimulatorViewModel : public QObject {
    Q_OBJECT
public:
    // Puts text on the desktop's pasteboard; false when it was refused.
    using CopyString = std::function<bool(const QString&)>;

    static inline const QString defaultLatitudeInput = QStringLiteral("48.137154");
    static inline const QString defaultLongitudeInput = QStringLiteral("11.576124");

    LocationSimulatorViewModel(SharedTargetSelection& selection, LocationSimulatorService service,
                               LocationHistoryStore history, LocationPresetStore presetStore, CopyString copy,
                               std::unique_ptr<LocationRoutesViewModel> routes, QObject* parent = nullptr);
    ~LocationSimulatorViewModel() override;

    SharedTargetSelection& selection() const { return m_selection; }
    LocationRoutesViewModel& routes() const { return *m_routes; }
    const LocationHistoryStore& history() const { return m_history; }
    const LocationPresetStore& presetStore() const { return m_presetStore; }

    const QString& latitudeInput() const { return m_latitudeInput; }
    void setLatitudeInput(const QString& text);
    const QString& longitudeInput() const { return m_longitudeInput; }
    void setLongitudeInput(const QString& text);
    const LocationOperationState& state() const { return m_state; }
    const std::optional<LocationSimulationError>& operationError() const { return m_operationError; }
    const QList<LocationHistoryEntry>& recents() const { return m_recents; }
    const QList<LocationPreset>& presets() const { return m_presets; }
    // What the first read of each list set aside as unreadable ("1 saved preset could not be read
    // and was set aside."), for the panel to say; empty when nothing was.
    const QString& presetsNotice() const { return m_presetsNotice; }
    const QString& recentsNotice() const { return m_recentsNotice; }

    // Derived on every read.
    bool isBusy() const { return m_state.isBusy(); }
    std::optional<SimulatorDevice> targetDevice() const;
    std::optional<LocationSimulationError> targetError() const;
    bool canSetLocation() const;
    // The two fields as a coordinate: latitude text, longitude text, then the range.
    std::expected<SimulatedLocation, LocationSimulationError> parsedLocation() const;

    QCoro::Task<void> setLocation();
    QCoro::Task<void> clearLocation();
    // Fills both fields with the coordinate, then sets it.
    QCoro::Task<void> apply(double latitude, double longitude);
    void fillCoordinate(double latitude, double longitude);
    // "<lat>,<lon>" on the pasteboard.
    void copyCoordinate(double latitude, double longitude);
    void deletePreset(const QUuid& id);
    void removeRecent(const QUuid& id);
    void clearRecents();
    std::expected<void, LocationSimulationError> savePreset(const std::optional<QUuid>& id, const QString& label,
                                                            const QString& latitudeText, const QString& longitudeText);
    void clearOperationError();

signals:
    void latitudeInputChanged();
    void longitudeInputChanged();
    void stateChanged();
    void operationErrorChanged();
    void recentsChanged();
    void presetsChanged();

private:
    QCoro::Task<void> run(LocationAction action);
    void setState(LocationOperationState state);
    void setOperationError(std::optional<LocationSimulationError> error);
    // Clears a failed write's error once a write has succeeded.
    void storedAfterAll();
    void setRecents(QList<LocationHistoryEntry> recents);
    void setPresets(QList<LocationPreset> presets);

    SharedTargetSelection& m_selection;
    LocationSimulatorService m_service;
    LocationHistoryStore m_history;
    LocationPresetStore m_presetStore;
    CopyString m_copy;
    std::unique_ptr<LocationRoutesViewModel> m_routes;

    QString m_latitudeInput = defaultLatitudeInput;
    QString m_longitudeInput = defaultLongitudeInput;
    LocationOperationState m_state;
    std::optional<LocationSimulationError> m_operationError;
    // Before the lists: the read that sets unreadable records aside is the one that tells it.
    QString m_recentsNotice;
    QString m_presetsNotice;
    QList<LocationHistoryEntry> m_recents;
    QList<LocationPreset> m_presets;

    std::stop_source m_lifetime;
};

} // namespace quorvel
