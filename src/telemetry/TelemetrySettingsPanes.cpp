/*
 * Builds the two consent panes of the settings, one for usage analytics and one for crash reports,
 * from shared label, switch and link helpers. Neither pane keeps a state of its own: a click goes
 * to the controller, and render() then reads the controller back into the widgets. The
 * controllers' change signals lead to the same render(), so a change made elsewhere shows up too.
 * Each constructor creates its widgets, connects them and then renders once, since render() needs
 * the widgets to exist. The controllers are held by reference and must outlive the panes.
 */
#include "telemetry/TelemetrySettingsPanes.h"

#include "telemetry/AnalyticsController.h"
#include "telemetry/CrashReportController.h"
#include "telemetry/TelemetryDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quorvel {
namespace {

QLabel* note(const QString& text, QWidget* parent)
{
    return makeTelemetryLabel(text, TextStyle::caption2, FontWeight::regular, HierarchicalStyle::secondary, parent);
}

// The column becomes the pane's own layout, and a widget can have only one, so call this once per
// pane and before adding anything else; what is added later appears below the title.
QVBoxLayout* paneColumn(QWidget* pane, const QString& title)
{
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(makeTelemetryLabel(title, TextStyle::subheadline, FontWeight::semibold, HierarchicalStyle::primary, pane));
    return column;
}

QCheckBox* makeSwitch(const QString& text, QWidget* parent)
{
    auto* toggle = new QCheckBox(text, parent);
    toggle->setFont(Theme::font(TextStyle::caption));
    return toggle;
}

// The page and the callback are stored in the click handler, so the button needs nothing from the
// caller afterwards. Without a page or with an empty callback the button still shows, but a click
// does nothing.
QPushButton* makePrivacyButton(const QString& pane, const std::optional<QUrl>& page,
                               std::function<void(const QUrl&)> openURL, QWidget* parent)
{
    QPushButton* button = makeLinkButton(QStringLiteral("What’s collected"), parent);
    button->setFont(Theme::font(TextStyle::caption));
    button->setToolTip(privacyLinkHelp(page));
    // Each pane has one: its name says whose data it tells of, its description which page it opens.
    button->setAccessibleName(QStringLiteral("What’s collected, ") + pane);
    button->setAccessibleDescription(privacyLinkHelp(page));
    QObject::connect(button, &QPushButton::clicked, parent, [page, openURL = std::move(openURL)] {
        if (page && openURL)
            openURL(*page);
    });
    return button;
}

} // namespace

// With a page whose path is "/privacy/", the slash is cut and the text names the host followed by
// "/privacy". Without a page it reads "Opens the privacy page in your default browser".
QString privacyLinkHelp(const std::optional<QUrl>& page)
{
    // Host and "/privacy": the address without its scheme or trailing slash.
    QString address = QStringLiteral("the privacy page");
    if (page) {
        QString path = page->path();
        // A loop, so that several trailing slashes go too; a path of just "/" becomes empty and
        // leaves the bare host.
        while (path.endsWith(u'/'))
            path.chop(1);
        address = page->host() + path;
    }
    return QStringLiteral("Opens ") + address + QStringLiteral(" in your default browser");
}

AnalyticsSettings::AnalyticsSettings(AnalyticsController& analytics, std::optional<QUrl> privacyPage,
                                     std::function<void(const QUrl&)> openURL, QWidget* parent)
    : QWidget(parent), m_analytics(analytics)
{
    setObjectName(QStringLiteral("analyticsSettings"));
    QVBoxLayout* column = paneColumn(this, QStringLiteral("Usage Analytics"));
    m_toggle = makeSwitch(QStringLiteral("Share Usage Analytics"), this);
    column->addWidget(m_toggle);
    column->addWidget(note(QStringLiteral("Off unless you turn it on. When on, Quorvel sends which tools you open plus "
                                          "its own and the system's version, tagged with a random ID created when you turn "
                                          "this on. Never your content, files, paths, simulators, apps or clipboard."),
                           this));
    // Always created, so that render() can show or hide it without a null check.
    m_unavailable = note(QStringLiteral("Not available in this build."), this);
    column->addWidget(m_unavailable);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_reset = new QPushButton(QStringLiteral("Reset ID"), this);
    m_reset->setToolTip(QStringLiteral("Replaces the random analytics ID with a new one"));
    m_delete = new QPushButton(QStringLiteral("Delete My Data"), this);
    m_delete->setToolTip(QStringLiteral("Turns analytics off and asks the server to delete the events sent with this ID"));
    for (QPushButton* button : {m_reset, m_delete})
        button->setFont(Theme::font(TextStyle::caption));
    buttons->addWidget(m_reset);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    column->addLayout(buttons);
    // On a line of its own, as in the crash reports pane: beside the two buttons it does not fit
    // the settings panel's width.
    m_privacy = makePrivacyButton(QStringLiteral("Usage Analytics"), privacyPage, std::move(openURL), this);
    column->addWidget(m_privacy, 0, Qt::AlignLeft);

    // Starts empty; render() sets the text and hides the label while there is none, so it takes no
    // room in the column.
    m_status = note(QString(), this);
    column->addWidget(m_status);

    // Re-rendered at once: a refused change (unavailable) puts the switch back.
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        m_analytics.setEnabled(on);
        render();
    });
    // Neither button renders by itself: what it changes in the controller comes back through the
    // two signals connected below.
    connect(m_reset, &QPushButton::clicked, this, [this] { m_analytics.resetInstallationID(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_analytics.requestDeletion(); });
    // After a click on the switch this can run render() a second time, which changes nothing,
    // since render() only copies the controller's state.
    connect(&m_analytics, &AnalyticsController::isEnabledChanged, this, &AnalyticsSettings::render);
    connect(&m_analytics, &AnalyticsController::deletionStatusChanged, this, &AnalyticsSettings::render);
    render();
}

// Copies the controller's state into the widgets and never writes to the controller, so it can be
// called at any time after construction and as often as needed.
void AnalyticsSettings::render()
{
    const bool on = m_analytics.isEnabled();
    const bool available = m_analytics.isAvailable();
    {
        // Without the blocker, setChecked() would emit toggled() whenever the state differs, and
        // the handler would pass the value back to setEnabled() as if the user had clicked.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(on);
    }
    // Greyed out only when analytics is both unavailable and off: if it is unavailable but still
    // on, the user can turn it off, though not on again.
    m_toggle->setEnabled(available || on);
    m_unavailable->setVisible(!available);
    m_reset->setVisible(on);
    m_delete->setVisible(on);

    QString status;
    // No deletion status leaves the text empty and so hides the label. The status does not depend
    // on the switch, so it stays visible when the Reset and Delete buttons are hidden.
    if (const auto& deletion = m_analytics.deletionStatus()) {
        switch (*deletion) {
        case AnalyticsController::DeletionStatus::sending:
            status = QStringLiteral("Analytics is off. Asking the server to delete your data…");
            break;
        case AnalyticsController::DeletionStatus::deleted:
            status = QStringLiteral("Analytics is off and your data was deleted.");
            break;
        case AnalyticsController::DeletionStatus::failed:
            status = QStringLiteral("Analytics is off. The server couldn’t be reached; your data expires automatically "
                                    "within 90 days.");
            break;
        }
    }
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
}

CrashReportSettings::CrashReportSettings(CrashReportController& crashReports, std::optional<QUrl> privacyPage,
                                         std::function<void(const QUrl&)> openURL, QWidget* parent)
    : QWidget(parent), m_crashReports(crashReports)
{
    setObjectName(QStringLiteral("crashReportSettings"));
    QVBoxLayout* column = paneColumn(this, QStringLiteral("Crash Reports"));
    m_toggle = makeSwitch(QStringLiteral("Send Crash Reports"), this);
    column->addWidget(m_toggle);
    column->addWidget(note(QStringLiteral("Send sanitized diagnostic information when Quorvel quits unexpectedly."), this));
    column->addWidget(note(QStringLiteral("Off unless you turn it on, and separate from usage analytics. A report has the "
                                          "crash type, Quorvel’s and the system’s versions, your computer’s processor type and "
                                          "code locations inside Quorvel and the system — no ID, file paths, names or "
                                          "content. Turning this off deletes reports waiting on this computer."),
                           this));
    m_unavailable = note(QStringLiteral("Not available in this build."), this);
    column->addWidget(m_unavailable);
    m_privacy = makePrivacyButton(QStringLiteral("Crash Reports"), privacyPage, std::move(openURL), this);
    column->addWidget(m_privacy, 0, Qt::AlignLeft);

    // As in the analytics pane, rendering right after the change returns the switch to the
    // controller's actual state, even if the controller sends no signal.
    connect(m_toggle, &QCheckBox::toggled, this, [this](bool on) {
        m_crashReports.setEnabled(on);
        render();
    });
    connect(&m_crashReports, &CrashReportController::isEnabledChanged, this, &CrashReportSettings::render);
    render();
}

void CrashReportSettings::render()
{
    const bool on = m_crashReports.isEnabled();
    const bool available = m_crashReports.isAvailable();
    {
        // Keeps setChecked() from reaching the toggled() handler, which would call setEnabled()
        // and render() again.
        const QSignalBlocker blocker(m_toggle);
        m_toggle->setChecked(on);
    }
    // Consent already given can be withdrawn even where crash reports are unavailable; only the
    // unavailable and off case locks the switch.
    m_toggle->setEnabled(available || on);
    m_unavailable->setVisible(!available);
}

} // namespace quorvel

#include "moc_TelemetrySettingsPanes.cpp"
