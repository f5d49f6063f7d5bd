/*
 * Asks for consent to usage analytics, crash reports or both in one window. The window controller
 * owns the choices, and the view only reads them: a click calls back into the controller, which
 * switches the matching telemetry controller, records the answer and closes the window once no
 * asked question is open. Recording an answer emits a signal that makes the view swap the buttons
 * for a line of text. Cancelling takes the same path as a "no", so both ways of declining have the
 * same effect.
 */
#include "telemetry/AnalyticsFirstRunWindowController.h"

#include "platform/Observed.h"
#include "telemetry/AnalyticsController.h"
#include "telemetry/CrashReportController.h"
#include "telemetry/TelemetryDialog.h"
#include "ui-kit/TextRoom.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

QLabel* bodyText(const QString& text, QWidget* parent, HierarchicalStyle level = HierarchicalStyle::primary)
{
    return makeTelemetryLabel(text, TextStyle::body, FontWeight::regular, level, parent);
}

QLabel* headline(const QString& text, QWidget* parent)
{
    return makeTelemetryLabel(text, TextStyle::headline, FontWeight::semibold, HierarchicalStyle::primary, parent);
}

// Groups lines that belong together: they sit 4 apart, while the column the view passes in spaces
// its items by 12.
QVBoxLayout* block(QVBoxLayout* column)
{
    auto* inner = new QVBoxLayout;
    inner->setSpacing(4);
    column->addLayout(inner);
    return inner;
}

// The answer row: buttons while unanswered, then a label where the answer stays visible.
QWidget* answerRow(QWidget* parent, QPushButton*& no, QPushButton*& yes, const QString& noText, const QString& yesText,
                   QWidget*& answeredRow, QLabel*& answered)
{
    auto* holder = new QWidget(parent);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);

    // The buttons get a container of their own, so that render can hide the pair through their
    // parent and leave the holder with the answer line in place.
    auto* buttons = new QWidget(holder);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    no = makeDialogButton(noText, buttons);
    yes = makeDialogButton(yesText, buttons);
    row->addWidget(no);
    row->addWidget(yes);
    stack->addWidget(buttons);

    // Built with an empty text, which render fills in once there is an answer.
    answeredRow = makeSymbolLabel(QStringLiteral("checkmark.circle"), QString(), HierarchicalStyle::secondary, holder);
    // Looked up by object name because the text label lies inside the widget that makeSymbolLabel
    // returns; render needs it to change the words later.
    answered = answeredRow->findChild<QLabel*>(QStringLiteral("symbolText"));
    stack->addWidget(answeredRow);
    return holder;
}

} // namespace

// The signal passed here is what the view's render is connected to, so recording an answer is
// enough to update the window.
void FirstRunChoices::setAnalyticsAnswer(std::optional<bool> value)
{
    setObserved(this, m_analyticsAnswer, value, &FirstRunChoices::analyticsAnswerChanged);
}

void FirstRunChoices::setCrashReportsAnswer(std::optional<bool> value)
{
    setObserved(this, m_crashReportsAnswer, value, &FirstRunChoices::crashReportsAnswerChanged);
}

// Builds only the sections for the questions that are asked. Which ones these are is read once,
// here, so the choices must be settled before the view is made. The view keeps a reference to
// them, not a copy, and reads the answers from it at each render.
AnalyticsFirstRunView::AnalyticsFirstRunView(FirstRunChoices& choices, std::function<void(bool)> choose,
                                             std::function<void(bool)> chooseCrashReports,
                                             std::function<void()> openPrivacyPage, QWidget* parent)
    : QWidget(parent), m_choices(choices), m_choose(std::move(choose)),
      m_chooseCrashReports(std::move(chooseCrashReports))
{
    setFixedWidth(Theme::roomForText(460));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    // The icon may be missing; the title then takes the whole row.
    if (QLabel* icon = makeAppIconLabel(this))
        header->addWidget(icon);
    header->addWidget(makeTelemetryTitle(QStringLiteral("Help Improve Quorvel"), this), 1);
    column->addLayout(header);

    // The section title and the divider are there to tell two questions apart, so a single
    // analytics question gets neither.
    const bool both = choices.asksAnalytics() && choices.asksCrashReports();
    if (choices.asksAnalytics()) {
        if (both)
            column->addWidget(headline(QStringLiteral("Usage Analytics"), this));
        column->addWidget(bodyText(QStringLiteral("Quorvel can share usage analytics with its developer, to learn which "
                                                  "tools are used and which versions of Quorvel and the system to support. "
                                                  "Nothing is shared unless you choose to."),
                                   this));
        QVBoxLayout* share = block(column);
        share->addWidget(headline(QStringLiteral("If you share"), this));
        for (const QString& item : {QStringLiteral("Quorvel’s version and build"), QStringLiteral("Your system version"),
                                    QStringLiteral("When Quorvel starts (app sessions)"),
                                    QStringLiteral("Which Quorvel tools you open")})
            share->addWidget(makeSymbolLabel(QStringLiteral("checkmark"), item, HierarchicalStyle::primary, this));
        share->addWidget(bodyText(QStringLiteral("These are tagged with a random ID created only when you choose to "
                                                 "share, never derived from your name, email or computer."),
                                  this, HierarchicalStyle::secondary));
        QVBoxLayout* never = block(column);
        never->addWidget(headline(QStringLiteral("Never shared"), this));
        never->addWidget(bodyText(QStringLiteral("What you type into tools, your projects, files, simulators or apps, "
                                                 "UserDefaults values, deep links, clipboard or keyring contents. IP "
                                                 "addresses are not stored with analytics."),
                                  this, HierarchicalStyle::secondary));
        column->addWidget(bodyText(QStringLiteral("You can change this anytime in Settings → Usage Analytics."), this));
        column->addWidget(answerRow(this, m_notNow, m_share, QStringLiteral("Not Now"),
                                    QStringLiteral("Share Usage Analytics"), m_analyticsAnswerRow, m_analyticsAnswer));
        // The buttons only report the choice. The view changes its look when the answer comes back
        // through the choices' signal, so the window shows what was recorded, not what was
        // clicked.
        connect(m_notNow, &QPushButton::clicked, this, [this] { m_choose(false); });
        connect(m_share, &QPushButton::clicked, this, [this] { m_choose(true); });
    }
    if (both) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        column->addWidget(divider);
    }
    if (choices.asksCrashReports()) {
        column->addWidget(headline(QStringLiteral("Crash Reports"), this));
        column->addWidget(bodyText(QStringLiteral("If Quorvel quits unexpectedly, it can send a sanitized crash report "
                                                  "to its developer. This is separate from usage analytics. Nothing is "
                                                  "sent unless you choose to."),
                                   this));
        column->addWidget(bodyText(QStringLiteral("A report contains only the crash type, Quorvel’s and the system’s "
                                                  "versions, your computer’s processor type and code locations inside "
                                                  "Quorvel and the system. It has no ID, and file paths, names and anything "
                                                  "you worked on are removed on your computer before sending."),
                                   this, HierarchicalStyle::secondary));
        column->addWidget(bodyText(QStringLiteral("You can change this anytime in Settings → Crash Reports."), this));
        column->addWidget(answerRow(this, m_dontSend, m_send, QStringLiteral("Don’t Send"),
                                    QStringLiteral("Send Crash Reports"), m_crashReportsAnswerRow,
                                    m_crashReportsAnswer));
        connect(m_dontSend, &QPushButton::clicked, this, [this] { m_chooseCrashReports(false); });
        connect(m_send, &QPushButton::clicked, this, [this] { m_chooseCrashReports(true); });
    }

    auto* footer = new QHBoxLayout;
    m_privacy = makeLinkButton(QStringLiteral("What’s collected"), this);
    // The function is moved into the connection, which keeps it for as long as the button exists.
    // It may be empty, and the link then does nothing.
    connect(m_privacy, &QPushButton::clicked, this, [openPrivacyPage = std::move(openPrivacyPage)] {
        if (openPrivacyPage)
            openPrivacyPage();
    });
    footer->addWidget(m_privacy);
    footer->addStretch();
    column->addLayout(footer);

    connect(&choices, &FirstRunChoices::analyticsAnswerChanged, this, &AnalyticsFirstRunView::render);
    connect(&choices, &FirstRunChoices::crashReportsAnswerChanged, this, &AnalyticsFirstRunView::render);
    // The signals report changes only, so the first state has to be drawn by hand. An answer
    // already present in the choices shows up at once.
    render();
}

void AnalyticsFirstRunView::render()
{
    // Draws one question from its answer: no value shows the buttons, a value shows the line. For
    // analytics answered with false, the buttons' container is hidden and the line reads "Usage
    // analytics: not shared".
    const auto showRow = [](QPushButton* button, QWidget* answeredRow, QLabel* label, std::optional<bool> answer,
                            const QString& yes, const QString& no) {
        // A question that is not asked has no buttons, and its other pointers must not be used
        // either.
        if (!button)
            return;
        // The parent is the container made in answerRow, so hiding it takes both buttons away
        // together.
        button->parentWidget()->setVisible(!answer);
        answeredRow->setVisible(answer.has_value());
        if (answer) {
            label->setText(*answer ? yes : no);
            // Kept equal to the visible text, so that assistive tools read out the answer just
            // given.
            label->setAccessibleName(label->text());
        }
    };
    showRow(m_notNow, m_analyticsAnswerRow, m_analyticsAnswer, m_choices.analyticsAnswer(),
            QStringLiteral("Usage analytics: shared"), QStringLiteral("Usage analytics: not shared"));
    showRow(m_dontSend, m_crashReportsAnswerRow, m_crashReportsAnswer, m_choices.crashReportsAnswer(),
            QStringLiteral("Crash reports: sent when Quorvel quits unexpectedly"),
            QStringLiteral("Crash reports: not sent"));
}

// Declines one open question per call, analytics first. With both open, the first cancel records
// "no" for analytics and finishIfDone leaves the window up; the second declines crash reports and
// ends the dialog. Questions already answered keep their answer.
void AnalyticsFirstRunView::cancel()
{
    if (m_choices.asksAnalytics() && !m_choices.analyticsAnswer())
        m_choose(false);
    else if (m_choices.asksCrashReports() && !m_choices.crashReportsAnswer())
        m_chooseCrashReports(false);
}

// The request's flags fix which questions are asked; no window exists until show is called.
AnalyticsFirstRunWindowController::AnalyticsFirstRunWindowController(std::shared_ptr<AnalyticsController> analytics,
                                                                     std::shared_ptr<CrashReportController> crashReports,
                                                                     FirstRunRequest request, QObject* parent)
    : QObject(parent), m_analytics(std::move(analytics)), m_crashReports(std::move(crashReports)),
      m_openPrivacyPage(std::move(request.openPrivacyPage)), m_onFinish(std::move(request.onFinish)),
      m_choices(request.asksAnalytics, request.asksCrashReports)
{
}

AnalyticsFirstRunWindowController::~AnalyticsFirstRunWindowController()
{
    // Possibly while one of the window's buttons is still delivering its click.
    if (m_window) {
        // Hidden at once because deleteLater acts only when control is back in the event loop.
        m_window->hide();
        m_window->deleteLater();
    }
}

// Builds the window on the first call and brings the same one forward on later calls, so answers
// given so far stay visible.
void AnalyticsFirstRunWindowController::show()
{
    if (!m_window) {
        // The window can outlive this object until its deferred deletion runs, so the callbacks
        // test a guarded pointer instead of capturing this.
        const QPointer<AnalyticsFirstRunWindowController> self(this);
        m_window = new TelemetryDialog(QStringLiteral("Help Improve Quorvel"));
        // Closing must not destroy the window, since the destructor and finishIfDone take care of
        // that through m_window.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_view = new AnalyticsFirstRunView(
            m_choices,
            [self](bool answer) {
                if (self)
                    self->chooseAnalytics(answer);
            },
            [self](bool answer) {
                if (self)
                    self->chooseCrashReports(answer);
            },
            m_openPrivacyPage, m_window);
        m_window->setContent(m_view);
        m_window->setCancelAction([view = m_view] {
            if (view)
                view->cancel();
        });
    }
    m_window->present();
}

// The first answer stands. Later calls return before setEnabled, so a repeated click cannot switch
// analytics again.
void AnalyticsFirstRunWindowController::chooseAnalytics(bool answer)
{
    if (!m_choices.asksAnalytics() || m_choices.analyticsAnswer())
        return;
    // Without an analytics controller the answer is still recorded, so the window can finish.
    if (m_analytics)
        m_analytics->setEnabled(answer);
    m_choices.setAnalyticsAnswer(answer);
    finishIfDone();
}

void AnalyticsFirstRunWindowController::chooseCrashReports(bool answer)
{
    if (!m_choices.asksCrashReports() || m_choices.crashReportsAnswer() || !m_crashReports)
        return;
    // The setting takes effect before the answer is recorded, so whoever reacts to the answer's
    // signal finds the controller already switched.
    m_crashReports->setEnabled(answer);
    m_choices.setCrashReportsAnswer(answer);
    finishIfDone();
}

// Runs after each answer and returns while an asked question is open. If only crash reports are
// asked, the analytics test is skipped and one answer is enough.
void AnalyticsFirstRunWindowController::finishIfDone()
{
    if (m_choices.asksAnalytics() && !m_choices.analyticsAnswer())
        return;
    if (m_choices.asksCrashReports() && !m_choices.crashReportsAnswer())
        return;
    if (m_window) {
        // This usually runs inside the click of a button in this window, so the window is hidden
        // now and deleted only after the click has been delivered.
        m_window->hide();
        m_window->deleteLater();
        // Cleared so that neither the destructor nor a later show uses a window that is about to
        // be deleted.
        m_window = nullptr;
    }
    // The callback is the last step here and in both callers, so no member is used after it
    // returns. Keep new work above it.
    if (m_onFinish)
        m_onFinish();
}

} // namespace quorvel

#include "moc_AnalyticsFirstRunWindowController.cpp"
