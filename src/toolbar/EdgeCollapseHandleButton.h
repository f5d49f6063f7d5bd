#pragma once

#include "simulator/SimulatorTargetStatus.h"

#include <QAbstractButton>
#include <QWidget>

namespace quorvel {

class ToolbarEnvironment;

// The orange dot over the collapse handle: drawn only while the target simulator needs a choice
// or was lost, with the badge text as its tooltip and accessible name.
class SimulatorTargetBadgeDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 7;

    explicit SimulatorTargetBadgeDot(QWidget* parent = nullptr);

    // Shows or hides the dot for a status.
    void setStatus(const SimulatorTargetStatus& status);
    bool isDrawn() const { return m_isDrawn; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isDrawn = false;
};

// The chevron button at the top of the tool column that collapses the toolbar or brings it back,
// with the target badge over its top-trailing corner. It reads and calls the environment.
class EdgeCollapseHandleButton : public QAbstractButton {
    Q_OBJECT
public:
    EdgeCollapseHandleButton(ToolbarEnvironment& environment, const QString& chevron, QWidget* parent = nullptr);

    SimulatorTargetBadgeDot* badge() const { return m_badge; }
    QSize sizeHint() const override { return QSize(32, 24); }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Reads the panel mode and the target status again.
    void render();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToolbarEnvironment& m_environment;
    QString m_chevron;
    SimulatorTargetBadgeDot* m_badge = nullptr;
};

} // namespace quorvel
