/*
 * Declares the window that asks for consent to analytics and crash reports, split into state, view
 * and controller. FirstRunChoices holds which questions are asked and the answers so far, and has
 * a signal for each answer. The view keeps a reference to those choices and callbacks that take an
 * answer. The controller owns the choices by value, shares ownership of the two telemetry
 * controllers, and tracks window and view through guarded pointers. QObject stands first among the
 * controller's bases, as moc requires.
 */
#pragma once

#include "telemetry/TelemetryDialog.h"
#include "telemetry/TelemetryLinks.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace quorvel {

class AnalyticsController;
class CrashReportController;


// The questions the first-run window asks, and the answers given so far (each at most once).
class FirstRunChoices : public QObject {
    Q_OBJECT
public:
    FirstRunChoices(bool asksAnalytics, bool asksCrashReports, QObject* parent = nullptr)
        : QObject(parent), m_asksAnalytics(asksAnalytics), m_asksCrashReports(asksCrashReports)
    {
    }

    bool asksAnalytics() const { return m_asksAnalytics; }
    bool asksCrashReports() const { return m_asksCrashReports; }
    std::optional<bool> analyticsAnswer() const { return m_analyticsAnswer; }
    std::optional<bool> crashReportsAnswer() const { return m_crashReportsAnswer; }
    // Both setters take an optional, so the type also lets a caller go back to "not answered" with
    // std::nullopt.
    void setAnalyticsAnswer(std::optional<bool> value);
    void setCrashReportsAnswer(std::optional<bool> value);

signals:
    // The signals carry no value; a listener reads the new answer through the matching getter.
    void analyticsAnswerChanged();
    void crashReportsAnswerChanged();

private:
    // Fixed at construction: asking a different set of questions takes a new object.
    const bool m_asksAnalytics;
    const bool m_asksCrashReports;
    // Three states: empty is not answered yet, false is a no, true is a yes. An optional that
    // holds false still tests as true in a condition, so check has_value() and the value
    // separately.
    std::optional<bool> m_analyticsAnswer;
    std::optional<bool> m_crashReportsAnswer;
};

// "Help Improve Quorvel": the open questions side by side, each answered by its buttons.
class AnalyticsFirstRunView : public QWidget {
    Q_OBJECT
public:
    // The two answer callbacks are kept as members for later presses. openPrivacyPage has no
    // member, so it has to be wired up in the constructor.
    AnalyticsFirstRunView(FirstRunChoices& choices, std::function<void(bool)> choose,
                          std::function<void(bool)> chooseCrashReports, std::function<void()> openPrivacyPage,
                          QWidget* parent = nullptr);

    // Escape answers the upper open question with no.
    void cancel();

    QPushButton* notNowButton() const { return m_notNow; }
    QPushButton* shareButton() const { return m_share; }
    QPushButton* dontSendButton() const { return m_dontSend; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* privacyButton() const { return m_privacy; }
    QLabel* analyticsAnswerLabel() const { return m_analyticsAnswer; }
    QLabel* crashReportsAnswerLabel() const { return m_crashReportsAnswer; }

private:
    void render();

    // Not owned: the choices must outlive the view. The controller holds them as a plain member,
    // so they end with the controller.
    FirstRunChoices& m_choices;
    std::function<void(bool)> m_choose;
    std::function<void(bool)> m_chooseCrashReports;
    // Null until assigned, and the accessors above hand the pointers out without a check.
    QPushButton* m_notNow = nullptr;
    QPushButton* m_share = nullptr;
    QPushButton* m_dontSend = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_privacy = nullptr;
    QWidget* m_analyticsAnswerRow = nullptr;
    QWidget* m_crashReportsAnswerRow = nullptr;
    QLabel* m_analyticsAnswer = nullptr;
    QLabel* m_crashReportsAnswer = nullptr;
};

// Shows the consent window once and records each answer through the owning controller.
class AnalyticsFirstRunWindowController : public QObject, public FirstRunWindowControlling {
    Q_OBJECT
public:
    AnalyticsFirstRunWindowController(std::shared_ptr<AnalyticsController> analytics,
                                      std::shared_ptr<CrashReportController> crashReports, FirstRunRequest request,
                                      QObject* parent = nullptr);
    ~AnalyticsFirstRunWindowController() override;

    void show() override;
    void chooseAnalytics(bool answer);
    void chooseCrashReports(bool answer);
    // Dismisses the window once every asked question has an answer.
    void finishIfDone();

    FirstRunChoices& choices() { return m_choices; }
    TelemetryDialog* window() const { return m_window; }
    AnalyticsFirstRunView* view() const { return m_view; }

private:
    // Shared ownership keeps both telemetry controllers alive for as long as this object exists.
    std::shared_ptr<AnalyticsController> m_analytics;
    std::shared_ptr<CrashReportController> m_crashReports;
    std::function<void()> m_openPrivacyPage;
    std::function<void()> m_onFinish;
    FirstRunChoices m_choices;
    // QPointer does not own its target and turns null when that is destroyed. Check window() and
    // view() before each use, and do not count on the members' destruction to close the window.
    QPointer<TelemetryDialog> m_window;
    QPointer<AnalyticsFirstRunView> m_view;
};

} // namespace quorvel
