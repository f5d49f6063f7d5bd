#pragma once

#include "simulator/SimulatorApp.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace quorvel {

// The listed apps as rows of a view; a row's text is made when it is shown.
class AppListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { bundleIdentifierRole = Qt::UserRole + 1 };

    explicit AppListModel(QObject* parent = nullptr);

    // Replaces every row; `chosen` is checked.
    void setApps(const QList<SimulatorApp>& apps, const std::optional<QString>& chosen = std::nullopt);

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display and tool tip: the shown name. Accessible text: the name as it is.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<SimulatorApp> m_apps;
    std::optional<QString> m_chosen;
};

} // namespace quorvel
