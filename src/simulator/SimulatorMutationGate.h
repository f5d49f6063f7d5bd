#pragma once

#include <QHash>
#include <QString>

namespace quorvel {

// Which tool is changing which simulator: one owner tag per simulator UDID. Taking it is an
// immediate test-and-set; nothing waits. Main thread only.
class SimulatorMutationGate {
public:
    // Takes the simulator for the tag; false, changing nothing, when anyone (this tag too) holds it.
    bool acquire(const QString& udid, const QString& ownerTag);
    // Only the holder's tag releases; any other tag, or a free simulator, changes nothing.
    void release(const QString& udid, const QString& ownerTag);

    const QHash<QString, QString>& holders() const { return m_holders; }
    bool isHeld(const QString& udid) const { return m_holders.contains(udid); }

private:
    QHash<QString, QString> m_holders;
};

} // namespace quorvel
