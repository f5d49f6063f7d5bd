/*
 * Shows the update model's state in a dialog and passes the user's clicks on. The constructor
 * builds the widgets once; render fills them from the model, at the start and again on
 * stateChanged, so the window keeps no copy of the state. Download goes to the model, Release
 * Notes to the given openURL or else to the desktop. The model is held by reference and must
 * outlive the window.
 */
#include "telemetry/SoftwareUpdateWindow.h"

#include "telemetry/SoftwareUpdateModel.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

QString versionText(const QString& version, const QString& build)
{
    return version + QStringLiteral(" (") + build + u')';
}

} // namespace

SoftwareUpdateWindow::SoftwareUpdateWindow(SoftwareUpdateModel& model, std::function<void(const QUrl&)> openURL,
                                           QWidget* parent)
    : QDialog(parent), m_model(model), m_openURL(std::move(openURL))
{
    setWindowTitle(QStringLiteral("Software Update"));
    setModal(false);
    // With the width fixed, the wrapped labels change only the height from state to state.
    setFixedWidth(Theme::roomForText(440));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    m_headline = new QLabel(this);
    m_headline->setFont(Theme::font(TextStyle::headline, FontWeight::semibold));
    m_headline->setWordWrap(true);
    m_headline->setAccessibleName(QStringLiteral("Update status"));
    column->addWidget(m_headline);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    // Error details may carry text from the network; as plain text, tags in it are shown and not
    // interpreted.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAccessibleName(QStringLiteral("Update details"));
    column->addWidget(m_message);

    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    auto* buttons = new QHBoxLayout;
    m_releaseNotes = new QPushButton(QStringLiteral("Release Notes"), this);
    buttons->addWidget(m_releaseNotes);
    buttons->addStretch();
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_download = new QPushButton(QStringLiteral("Download"), this);
    buttons->addWidget(m_close);
    buttons->addWidget(m_download);
    column->addLayout(buttons);
    // Return never starts a download.
    for (QPushButton* button : {m_releaseNotes, m_close, m_download})
        button->setAutoDefault(false);

    // Closes the dialog only: nothing here stops a running download, which goes on in the model.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // The returned task isn't awaited. A QCoro task starts at once and runs on without its task
    // object, and its outcome arrives through stateChanged.
    connect(m_download, &QPushButton::clicked, this, [this] { m_model.download(); });
    connect(m_releaseNotes, &QPushButton::clicked, this, [this] {
        // Asked anew at each click, as the link exists only while the state is Available.
        const auto* available = std::get_if<SoftwareUpdateModel::Available>(&m_model.state());
        if (!available || !available->item.releaseNotesURL)
            return;
        if (m_openURL)
            m_openURL(*available->item.releaseNotesURL);
        else
            QDesktopServices::openUrl(*available->item.releaseNotesURL);
    });
    connect(&m_model, &SoftwareUpdateModel::stateChanged, this, &SoftwareUpdateWindow::render);
    // The signal tells only of later changes, so the first fill is made by hand.
    render();
}

// Each state sets only what it needs in locals that start empty or false, and all of them are
// applied at the end. So nothing shown for the previous state can linger.
void SoftwareUpdateWindow::render()
{
    using Model = SoftwareUpdateModel;
    const Model::State& state = m_model.state();
    const QString current = versionText(m_model.currentVersion(), m_model.currentBuild());
    QString headline;
    QString message;
    bool showsProgress = false;
    bool offersDownload = false;
    bool offersNotes = false;

    // Idle looks the same as Checking, so the text doesn't jump when a check begins after the
    // window is shown.
    if (std::holds_alternative<Model::Idle>(state) || std::holds_alternative<Model::Checking>(state)) {
        headline = QStringLiteral("Checking for Updates\u2026");
        message = QStringLiteral("You have Quorvel ") + current + u'.';
        showsProgress = true;
        // A range of 0 to 0 makes Qt show a busy bar without a position.
        m_progress->setRange(0, 0);
    } else if (std::holds_alternative<Model::UpToDate>(state)) {
        headline = QStringLiteral("Quorvel is up to date");
        message = QStringLiteral("Quorvel ") + current + QStringLiteral(" is the newest version.");
    } else if (const auto* available = std::get_if<Model::Available>(&state)) {
        headline = QStringLiteral("Quorvel ") + available->item.version + QStringLiteral(" is available");
        message = QStringLiteral("You have Quorvel ") + current
            + QStringLiteral(". Download saves the new version to your Downloads folder once its signature is "
                             "verified; Quorvel never opens or installs it.");
        offersDownload = true;
        offersNotes = available->item.releaseNotesURL.has_value();
    } else if (const auto* downloading = std::get_if<Model::Downloading>(&state)) {
        headline = QStringLiteral("Downloading Quorvel ") + downloading->item.version + QStringLiteral("\u2026");
        message = QString::number(downloading->received) + QStringLiteral(" of ")
            + QString::number(downloading->item.length) + QStringLiteral(" bytes");
        showsProgress = true;
        // Bytes as kilobytes, so that large downloads fit an int.
        m_progress->setRange(0, static_cast<int>(std::max<qint64>(downloading->item.length / 1024, 1)));
        // For 5000000 bytes the range ends at 4882, and 2500000 received stand at 2441. Below 1024
        // bytes the range is 0 to 1, because 0 to 0 would turn it into a busy bar.
        m_progress->setValue(static_cast<int>(downloading->received / 1024));
    } else if (const auto* saved = std::get_if<Model::Saved>(&state)) {
        headline = QStringLiteral("Quorvel ") + saved->item.version + QStringLiteral(" was downloaded");
        // The name comes from the saved path, not from the feed's item, since moving may have
        // numbered it.
        message = QStringLiteral("Its signature was verified, and it was saved to your Downloads folder as \u201C")
            + QFileInfo(saved->path).fileName() + QStringLiteral("\u201D. Install it the way you installed Quorvel.");
    } else if (const auto* failed = std::get_if<Model::Failed>(&state)) {
        // These three codes come from check, the others from download. A new code for check must
        // be added here, or its headline would speak of saving.
        const bool whileChecking = failed->error.code == SoftwareUpdateError::Code::feedUnreachable
            || failed->error.code == SoftwareUpdateError::Code::feedStatus
            || failed->error.code == SoftwareUpdateError::Code::malformedFeed;
        headline = whileChecking ? QStringLiteral("Couldn\u2019t check for updates")
                                 : QStringLiteral("The update wasn\u2019t saved");
        message = failed->error.message();
    }
    m_headline->setText(headline);
    m_message->setText(message);
    m_progress->setVisible(showsProgress);
    m_download->setVisible(offersDownload);
    m_releaseNotes->setVisible(offersNotes);
    // Fits the height to the new text and to the widgets now visible.
    adjustSize();
}

} // namespace quorvel

#include "moc_SoftwareUpdateWindow.cpp"
