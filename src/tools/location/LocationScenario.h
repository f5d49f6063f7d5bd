#pragma once

#include "tools/location/LocationSimulationError.h"

#include <QList>
#include <QString>

#include <expected>
#include <utility>

namespace quorvel {

// A location scenario the simulator itself offers.
struct LocationScenario {
    QString name; // as listed, and as `run` takes it
    QString summary; // never empty: the name when the list gives none

    bool operator==(const LocationScenario&) const = default;

    // The table `simctl location <udid> list` prints: a header line holding "Name" and
    // "Description", an optional rule of "=", one row per scenario with the description in the
    // header's column. Fails with scenariosUnavailable without such a header.
    static std::expected<QList<LocationScenario>, LocationSimulationError> parseList(const QString& text);
    // Name and summary of one row: at the description column, else at the first run of two or
    // more white-space characters, else the whole row for both.
    static std::pair<QString, QString> splitRow(const QString& row, qsizetype descriptionColumn);
};

} // namespace quorvel
