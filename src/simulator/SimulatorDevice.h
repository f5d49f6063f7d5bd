#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// A simulator's state, with the text simctl writes for it.
enum class SimulatorState { booted, shutdown, shuttingDown, booting, unknown };

QString rawValue(SimulatorState state);
// Exact, case-sensitive; any other text is unknown.
SimulatorState simulatorStateFromRawValue(const QString& text);

// The readable name of a runtime identifier: the prefix followed by iOS-17-5 reads "iOS 17.5";
// identifiers outside the prefix are returned unchanged.
QString runtimeDisplayName(const QString& runtimeIdentifier);

struct SimulatorDevice {
    QString udid;
    QString name;
    SimulatorState state = SimulatorState::unknown;
    QString runtimeIdentifier;
    QString runtimeDisplayName;
    std::optional<QString> deviceTypeIdentifier;

    // The name, with " · …" and the last four UDID characters when another device of the list
    // has the same name and runtime display name.
    QString disambiguatedName(const QList<SimulatorDevice>& among) const;
    // The same as it is shown on screen: the name and the UDID's tail each set apart as
    // `shownName` does, around the program's own separator.
    QString shownDisambiguatedName(const QList<SimulatorDevice>& among) const;
    // Whether another device of the list has the same name and runtime display name.
    bool hasTwinAmong(const QList<SimulatorDevice>& among) const;
    // The shown name, told apart by the UDID's tail or not.
    QString shownLabel(bool toldApart) const;

    bool operator==(const SimulatorDevice&) const = default;
};

} // namespace quorvel
