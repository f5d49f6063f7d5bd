/*
 * Takes and frees simulators by inserting and erasing hash entries keyed by UDID.
 */
#include "simulator/SimulatorMutationGate.h"

namespace quorvel {

bool SimulatorMutationGate::acquire(const QString& udid, const QString& ownerTag)
{
    // QHash::insert replaces an existing value, so without this check a second caller would take
    // over the holder's entry.
    if (m_holders.contains(udid))
        return false;
    m_holders.insert(udid, ownerTag);
    return true;
}

void SimulatorMutationGate::release(const QString& udid, const QString& ownerTag)
{
    const auto it = m_holders.constFind(udid);
    if (it != m_holders.constEnd() && *it == ownerTag)
        m_holders.erase(it);
}

} // namespace quorvel
