#pragma once

#include "tools/screenshot-sessions/AutoCaptureStatus.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace quorvel {

// The live status line of automatic capture: symbol, label, the settling time left and a bar.
// It announces the start of each settling period and each new capture through `announce`.
class AutoCaptureStatusView : public QWidget {
    Q_OBJECT
public:
    explicit AutoCaptureStatusView(std::function<void(const QString&)> announce, QWidget* parent = nullptr);

    const std::optional<AutoCaptureStatus>& status() const { return m_status; }
    // The first status is shown without an announcement.
    void setStatus(const AutoCaptureStatus& status);

    QLabel* symbol() const { return m_symbol; }
    QLabel* label() const { return m_label; }
    QLabel* remaining() const { return m_remaining; }
    QProgressBar* progress() const { return m_progress; }

private:
    void announceChange(const AutoCaptureStatus& old, const AutoCaptureStatus& now);

    std::function<void(const QString&)> m_announce;
    std::optional<AutoCaptureStatus> m_status;
    bool m_announcedSettling = false;
    QLabel* m_symbol = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_remaining = nullptr;
    QProgressBar* m_progress = nullptr;
};

} // namespace quorvel
