#pragma once

#include <QModelIndex>
#include <QString>

namespace quorvel {

// One row of the Apps panel's list as it shows now: what the row draws and what assistive
// technology reads for it, for whoever needs to look (tests, mostly).
class AppsListRow {
public:
    explicit AppsListRow(const QModelIndex& index);

    QString nameText() const { return m_name; }
    QString bundleIdentifierText() const { return m_bundleIdentifier; }
    // Empty when the app has no version text.
    QString versionText() const { return m_version; }
    QString accessibleName() const { return m_accessibleName; }
    // "selected" while selected.
    QString accessibleDescription() const { return m_accessibleDescription; }
    bool isSelected() const { return m_selected; }
    int row() const { return m_row; }

    bool operator==(const AppsListRow&) const = default;

private:
    int m_row = -1;
    QString m_name;
    QString m_bundleIdentifier;
    QString m_version;
    QString m_accessibleName;
    QString m_accessibleDescription;
    bool m_selected = false;
};

} // namespace quorvel
