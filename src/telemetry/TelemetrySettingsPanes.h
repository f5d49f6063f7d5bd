#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace quorvel {

class AnalyticsController;
class CrashReportController;

// The help text of a privacy link: "Opens <host>/privacy in your default browser".
QString privacyLinkHelp(const std::optional<QUrl>& page);

// Settings → Usage Analytics: the consent switch, what is sent, the ID reset, the deletion
// request and its status. Everything shown follows the controller.
class AnalyticsSettings : public QWidget {
    Q_OBJECT
public:
    AnalyticsSettings(AnalyticsController& analytics, std::optional<QUrl> privacyPage,
                      std::function<void(const QUrl&)> openURL, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return m_toggle; }
    QLabel* unavailableLabel() const { return m_unavailable; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* privacyButton() const { return m_privacy; }
    QLabel* deletionStatusLabel() const { return m_status; }

private:
    void render();

    AnalyticsController& m_analytics;
    QCheckBox* m_toggle = nullptr;
    QLabel* m_unavailable = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_privacy = nullptr;
    QLabel* m_status = nullptr;
};

// Settings → Crash Reports: the consent switch and what a report holds.
class CrashReportSettings : public QWidget {
    Q_OBJECT
public:
    CrashReportSettings(CrashReportController& crashReports, std::optional<QUrl> privacyPage,
                        std::function<void(const QUrl&)> openURL, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return m_toggle; }
    QLabel* unavailableLabel() const { return m_unavailable; }
    QPushButton* privacyButton() const { return m_privacy; }

private:
    void render();

    CrashReportController& m_crashReports;
    QCheckBox* m_toggle = nullptr;
    QLabel* m_unavailable = nullptr;
    QPushButton* m_privacy = nullptr;
};

} // namespace quorvel
