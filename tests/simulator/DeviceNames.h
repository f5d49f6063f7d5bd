#pragma once

#include "simulator/SimulatorDevice.h"

#include <QList>
#include <QStringList>

namespace quorvel::test {

// The devices' names in order, so a test compares a whole list at once.
inline QStringList names(const QList<SimulatorDevice>& devices)
{
    QStringList result;
    for (const auto& device : devices)
        result.append(device.name);
    return result;
}

} // namespace quorvel::test
