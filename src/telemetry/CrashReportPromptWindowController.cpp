/*
 * Asks the user whether to send a waiting crash report and passes the answer on. show() fetches
 * the report awaiting a decision and builds a dialog around a view of it; the buttons and the
 * cancel action lead to decisionHandler, which calls show() again so that the next report follows
 * or the window closes. The key of the displayed report is what tells a repeated show() from one
 * for another report. An answer can destroy the window controller itself, so callbacks reach it
 * through a QPointer.
 */
#include "telemetry/CrashReportPromptWindowController.h"

#include "telemetry/CrashReportController.h"
#include "telemetry/TelemetryDialog.h"
#include "ui-kit/MonospacedFont.h"
#include "ui-kit/TextRoom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// The preview's rounded, faintly filled background.
class PreviewBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is looked up at each paint, so a changed palette takes effect with the next
        // repaint.
        painter.setBrush(Theme::withOpacity(Theme::color(HierarchicalStyle::quaternary, palette()), 0.5));
        painter.drawRoundedRect(rect(), 6, 6);
    }
};

} // namespace

CrashReportPromptView::CrashReportPromptView(PendingCrashReport report, std::function<void(bool)> decide,
                                             std::function<void()> openPrivacyPage, QWidget* parent)
    : QWidget(parent), m_report(std::move(report))
{
    setFixedWidth(Theme::roomForText(460));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    // The label can be null, in which case the title stands alone in the header.
    if (QLabel* icon = makeAppIconLabel(this))
        header->addWidget(icon);
    header->addWidget(makeTelemetryTitle(QStringLiteral("Quorvel Quit Unexpectedly"), this), 1);
    column->addLayout(header);

    column->addWidget(makeTelemetryLabel(
        QStringLiteral("Would you like to send a sanitized crash report to help fix the problem? It contains only the "
                       "crash type, Quorvel’s and the system’s versions, your computer’s processor type and code locations inside "
                       "Quorvel and the system — no ID, file paths, names or anything you worked on."),
        TextStyle::body, FontWeight::regular, HierarchicalStyle::primary, this));

    const QLocale locale;
    // Converted so that the user reads the crash in their own time zone and in the short formats
    // of their locale.
    const QDateTime local = m_report.crashDate.toLocalTime();
    const QString when = locale.toString(local.date(), QLocale::ShortFormat) + u' '
                         + locale.toString(local.time(), QLocale::ShortFormat);
    m_crashTime = makeTelemetryLabel(QStringLiteral("Crash time: ") + when + QStringLiteral(" · Quorvel ")
                                         + m_report.payload.appVersion + QStringLiteral(" (")
                                         + m_report.payload.appBuild + u')',
                                     TextStyle::body, FontWeight::regular, HierarchicalStyle::secondary, this);
    column->addWidget(m_crashTime);

    m_previewArea = new PreviewBackground(this);
    auto* previewLayout = new QVBoxLayout(m_previewArea);
    previewLayout->setContentsMargins(6, 6, 6, 6);
    m_preview = new QPlainTextEdit(m_previewArea);
    m_preview->setReadOnly(true);
    // setReadOnly sets interaction flags of its own, so this has to follow it for selection by
    // keyboard to work.
    m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_preview->setFixedHeight(180);
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_preview->setFrameShape(QFrame::NoFrame);
    // Without its own fill, the viewport lets the rounded background behind it show through.
    m_preview->viewport()->setAutoFillBackground(false);
    const QFont mono = monospacedFont(Theme::font(TextStyle::caption));
    m_preview->setFont(mono);
    m_preview->setAccessibleName(QStringLiteral("Report preview"));
    // Exactly the payload that would be sent; empty when it cannot be encoded.
    m_preview->setPlainText(m_report.payload.readableJSON().value_or(QString()));
    previewLayout->addWidget(m_preview);
    column->addWidget(m_previewArea);

    QLabel* future = makeTelemetryLabel(
        QStringLiteral("To send future reports automatically, turn on Settings → Crash Reports."), TextStyle::body,
        FontWeight::regular, HierarchicalStyle::secondary, this);
    column->addWidget(future);

    auto* buttons = new QHBoxLayout;
    m_showReport = makeLinkButton(QStringLiteral("Show Report"), this);
    m_privacy = makeLinkButton(QStringLiteral("What’s collected"), this);
    m_dontSend = makeDialogButton(QStringLiteral("Don’t Send"), this);
    m_send = makeDialogButton(QStringLiteral("Send Report"), this);
    buttons->addWidget(m_showReport);
    buttons->addWidget(m_privacy);
    buttons->addStretch();
    buttons->addWidget(m_dontSend);
    buttons->addWidget(m_send);
    column->addLayout(buttons);

    connect(m_showReport, &QPushButton::clicked, this, [this] { setShowsContents(!m_showsContents); });
    // The callback may be empty, and the button then does nothing.
    connect(m_privacy, &QPushButton::clicked, this, [openPrivacyPage = std::move(openPrivacyPage)] {
        if (openPrivacyPage)
            openPrivacyPage();
    });
    // decide is called without a check, so the creator must pass a callable function; an empty one
    // would throw.
    connect(m_dontSend, &QPushButton::clicked, this, [decide] { decide(false); });
    connect(m_send, &QPushButton::clicked, this, [decide] { decide(true); });
    // The flag is false already, but this call is what hides the preview area at the start.
    setShowsContents(false);
}

void CrashReportPromptView::setShowsContents(bool value)
{
    m_showsContents = value;
    m_previewArea->setVisible(value);
    m_showReport->setText(value ? QStringLiteral("Hide Report") : QStringLiteral("Show Report"));
    // The preview changes the height needed, so the dialog is fitted again. In the constructor,
    // window() is already the dialog given as parent, so this is reached before setContent has
    // run. In any other window the cast gives null and nothing is resized.
    if (auto* dialog = qobject_cast<TelemetryDialog*>(window()))
        dialog->fitToContent();
}

CrashReportPromptWindowController::CrashReportPromptWindowController(std::shared_ptr<CrashReportController> crashReports,
                                                                     std::function<void()> openPrivacyPage,
                                                                     QObject* parent)
    : QObject(parent), m_crashReports(std::move(crashReports)), m_openPrivacyPage(std::move(openPrivacyPage))
{
}

// The dialog is created without a parent widget, so it would outlive this object if it were not
// closed here.
CrashReportPromptWindowController::~CrashReportPromptWindowController()
{
    close();
}

void CrashReportPromptWindowController::close()
{
    // Hiding comes first because deleteLater leaves the dialog in existence until control returns
    // to the event loop. The members are cleared at once, so a show() right after this builds a
    // new window. With no window open, only the members are reset.
    if (m_window) {
        m_window->hide();
        // Possibly while one of its buttons is still delivering its click.
        m_window->deleteLater();
    }
    m_window = nullptr;
    m_view = nullptr;
    m_reportKey.reset();
}

void CrashReportPromptWindowController::show()
{
    const std::optional<PendingCrashReport> report = m_crashReports->reportAwaitingDecision();
    if (!report) {
        close();
        return;
    }
    // The same report is already on display, so the window stays as it is, with the preview open
    // or shut as the user left it, and markPrompted is not called again.
    if (m_window && m_reportKey == report->key)
        return;
    close();

    const QPointer<CrashReportPromptWindowController> self(this);
    // The dialog is the view's parent, so deleting the dialog deletes the view too. The privacy
    // callback is copied, which leaves the member intact for later windows.
    m_window = new TelemetryDialog(QStringLiteral("Quorvel Quit Unexpectedly"));
    m_view = new CrashReportPromptView(
        *report,
        [self](bool send) {
            // A click that arrives after this object is gone is dropped.
            if (self)
                self->decisionHandler(send);
        },
        m_openPrivacyPage, m_window);
    m_window->setContent(m_view);
    // Escape is "Don’t Send".
    m_window->setCancelAction([self] {
        if (self)
            self->decisionHandler(false);
    });
    // Set before present() and markPrompted(), so a show() reached from either finds this key and
    // returns without building a second window.
    m_reportKey = report->key;
    m_window->present();
    m_crashReports->markPrompted();
}

void CrashReportPromptWindowController::decisionHandler(bool send)
{
    // Taken before decide(), since no member may be touched afterwards unless this pointer still
    // holds. With reports A and B waiting, answering A makes show() find B's key, close A's window
    // and open one for B; with none left it only closes.
    const QPointer<CrashReportPromptWindowController> self(this);
    m_crashReports->decide(send);
    // The controller's decisionNeeded may have released this window controller meanwhile.
    if (self)
        show();
}

} // namespace quorvel

#include "moc_CrashReportPromptWindowController.cpp"
