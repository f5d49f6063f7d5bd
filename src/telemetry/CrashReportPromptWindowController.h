/*
 * Declares the crash prompt in two parts: a view that draws one report and reports the answer
 * through callbacks, and a controller that owns the dialog around it. The view knows nothing of
 * the controller, so it can be built with any pair of functions. The controller holds the window,
 * the view and the report's key as one state, which show() fills and close() clears.
 */
#pragma once

#include "telemetry/PendingCrashReport.h"
#include "telemetry/TelemetryDialog.h"
#include "telemetry/TelemetryLinks.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quorvel {

class CrashReportController;


// "Quorvel Quit Unexpectedly": one held report, its exact body on request, and the answer.
class CrashReportPromptView : public QWidget {
    Q_OBJECT
public:
    // decide receives true for sending and false for not sending, and must not be empty;
    // openPrivacyPage may be.
    CrashReportPromptView(PendingCrashReport report, std::function<void(bool)> decide,
                          std::function<void()> openPrivacyPage, QWidget* parent = nullptr);

    bool showsContents() const { return m_showsContents; }
    void setShowsContents(bool value);

    QLabel* crashTimeLabel() const { return m_crashTime; }
    QPlainTextEdit* preview() const { return m_preview; }
    QWidget* previewArea() const { return m_previewArea; }
    QPushButton* showReportButton() const { return m_showReport; }
    QPushButton* privacyButton() const { return m_privacy; }
    QPushButton* dontSendButton() const { return m_dontSend; }
    QPushButton* sendButton() const { return m_send; }

private:
    // The view's own copy, so what it displays does not change while the window is open.
    PendingCrashReport m_report;
    // Changed through setShowsContents, which keeps the preview's visibility and the button's text
    // in step with it.
    bool m_showsContents = false;
    QLabel* m_crashTime = nullptr;
    QWidget* m_previewArea = nullptr;
    QPlainTextEdit* m_preview = nullptr;
    QPushButton* m_showReport = nullptr;
    QPushButton* m_privacy = nullptr;
    QPushButton* m_dontSend = nullptr;
    QPushButton* m_send = nullptr;
};

// Shows the report that awaits a decision, one window at a time, and passes the answer on.
class CrashReportPromptWindowController : public QObject, public CrashReportPromptControlling {
    Q_OBJECT
public:
    // crashReports must not be null, as show() and decisionHandler() use it without a check.
    CrashReportPromptWindowController(std::shared_ptr<CrashReportController> crashReports,
                                      std::function<void()> openPrivacyPage, QObject* parent = nullptr);
    ~CrashReportPromptWindowController() override;

    void show() override;
    void close();
    // The view's answer: decide, then show whatever awaits next.
    void decisionHandler(bool send);

    // Null while no prompt is open, as is view().
    TelemetryDialog* window() const { return m_window; }
    CrashReportPromptView* view() const { return m_view; }
    const std::optional<QString>& reportKey() const { return m_reportKey; }

private:
    std::shared_ptr<CrashReportController> m_crashReports;
    std::function<void()> m_openPrivacyPage;
    // Becomes null by itself if the dialog is deleted elsewhere; show() tests it before the key,
    // so a stale key cannot hold back a new window.
    QPointer<TelemetryDialog> m_window;
    QPointer<CrashReportPromptView> m_view;
    std::optional<QString> m_reportKey;
};

} // namespace quorvel
