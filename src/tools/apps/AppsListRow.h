#pragma once

#include "simulator/SimulatorApp.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace quorvel {

class AppIconView;
class ElidedLabel;
class SimulatorAppIconCache;

// One app of the Apps panel's list: icon, name, bundle identifier and version, highlighted while
// selected. A click anywhere on it toggles the selection.
class AppsListRow : public QWidget {
    Q_OBJECT
public:
    AppsListRow(const SimulatorApp& app, SimulatorAppIconCache& icons, std::function<void()> onClick,
                QWidget* parent = nullptr);

    // The same app (same bundle identifier) as listed again; the icon reloads only for a new bundle path.
    void setApp(const SimulatorApp& app);
    const SimulatorApp& app() const { return m_app; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    AppIconView* iconView() const { return m_icon; }
    QString nameText() const;
    QString bundleIdentifierText() const;
    // Empty when the app has no version text.
    QString versionText() const;

    // What assistive technology reads for the row.
    static QString accessibleText(const SimulatorApp& app);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void render();

    SimulatorApp m_app;
    std::function<void()> m_onClick;
    bool m_selected = false;
    AppIconView* m_icon = nullptr;
    ElidedLabel* m_name = nullptr;
    ElidedLabel* m_bundleIdentifier = nullptr;
    QLabel* m_version = nullptr;
};

} // namespace quorvel
