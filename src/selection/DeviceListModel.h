#pragma once

#include "simulator/SimulatorDevice.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

#include <optional>

namespace quorvel {

// The booted simulators as rows of a view. Texts are made when a row is shown, and alike devices
// are told apart in one pass, so thousands of devices cost no more than the rows on screen.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        udidRole = Qt::UserRole + 1,
        // The shown name, told apart from an alike device's by the UDID's tail.
        nameRole,
        // The shown runtime name.
        runtimeRole,
    };

    explicit DeviceListModel(QObject* parent = nullptr);

    // Replaces every row; `chosen` is checked.
    void setDevices(const QList<SimulatorDevice>& devices, const std::optional<QString>& chosen = std::nullopt);
    const QList<SimulatorDevice>& devices() const { return m_devices; }

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the name, an em dash and the runtime. Accessible text: the name, a comma and the
    // runtime, for a screen reader to pause between them.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<SimulatorDevice> m_devices;
    QSet<int> m_toldApart;
    std::optional<QString> m_chosen;
};

} // namespace quorvel
