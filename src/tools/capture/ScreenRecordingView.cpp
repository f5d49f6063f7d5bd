/*
 * Builds the recording panel once, in the constructor, and from then on mostly changes visibility,
 * enablement and text to follow the model. Signals of the model, the shared selection and the
 * device discovery lead to a few render methods, which read the current state themselves instead
 * of receiving it, so they may run repeatedly. The content of the status area is the part that
 * gets replaced, and only when its key changes. Clicks go the other way, into the model or its
 * session.
 */
#include "tools/capture/ScreenRecordingView.h"

#include "ui-kit/CapturePanelPieces.h"
#include "platform/FileManagerReveal.h"
#include "tools/capture/RecordingPreviewView.h"
#include "platform/ByteCountText.h"
#include "platform/ShownName.h"

#include "selection/SimulatorPicker.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/Theme.h"
#include "ui-kit/ElidedLabel.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {
namespace {

const QString separator = QStringLiteral(" \u00B7 ");
using State = SimulatorRecordingSession::State;

QString codecName(RecordingCodec codec)
{
    return codec == RecordingCodec::hevc ? QStringLiteral("HEVC") : QStringLiteral("H.264");
}

// The red dot of a running recording.
class RecordingDot : public QWidget {
public:
    explicit RecordingDot(QWidget* parent) : QWidget(parent) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(NamedColor::red, palette()));
        painter.drawEllipse(rect());
    }
};

// Stop or Cancel: the recording's own operation, then the model's side, on the recording that is
// current when the task runs.
QCoro::Task<void> endRecording(QPointer<ScreenRecordingViewModel> model, bool discard)
{
    if (!model)
        co_return;
    // A copy of the shared pointer, so this session lives through the wait below even if the model
    // takes up another one. The model is held only weakly, which is why it is tested again after
    // the wait. Its own finishing step comes last, for a stop as for a discard.
    const std::shared_ptr<SimulatorRecordingSession> session = model->session();
    if (!session)
        co_return;
    auto ending = discard ? session->discard() : session->stop();
    co_await ending;
    if (model)
        model->finishRecordingActivity();
}

} // namespace

ScreenRecordingView::ScreenRecordingView(ScreenRecordingViewModel& model, Options options, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_options(std::move(options))
{
    // Tab goes to the controls inside; a stop of its own would show nothing.
    passTabToContent(*this);
    // Options left empty get the real file manager and file dialogs here, so the later calls
    // through m_options need no test of their own.
    if (!m_options.reveal)
        m_options.reveal = &revealInFileManager;
    if (!m_options.chooseSaveFile)
        m_options.chooseSaveFile =
            CaptureFileDialogs::saveFile(QStringLiteral("QuickTime movie"), QStringLiteral("mov"));
    if (!m_options.chooseFolder)
        m_options.chooseFolder = CaptureFileDialogs::folder();

    // The content follows the width of the viewport and scrolls only up and down, so long names
    // have to be elided rather than widen the panel.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    m_picker = new SimulatorPicker(m_model.sharedSelection(), content);
    column->addWidget(m_picker);
    column->addWidget(PanelPieces::divider(content));

    m_statusArea = new RoundedPanel(0.12, 8, content);
    m_statusArea->setObjectName(QStringLiteral("statusArea"));
    // Held between 200 and 320 pixels, so exchanging a short status for a movie preview moves the
    // controls below by 120 pixels at most.
    m_statusArea->setMinimumHeight(200);
    m_statusArea->setMaximumHeight(320);
    m_statusArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Its single cell, row 0 and column 0, takes whatever renderStateContent() made last.
    auto* area = new QGridLayout(m_statusArea);
    area->setContentsMargins(6, 6, 6, 6);
    column->addWidget(m_statusArea);

    m_summary = new QWidget(content);
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(1);
    // The name gives way in the middle, keeping the size and codec after it.
    m_summaryLine = new ElidedLabel(QString(), Qt::ElideMiddle, Theme::font(TextStyle::caption),
                                    PanelPieces::secondary(this), m_summary);
    m_detailLine = new ElidedLabel(QString(), Qt::ElideRight, Theme::font(TextStyle::caption2),
                                   Theme::color(HierarchicalStyle::tertiary, palette()), m_summary);
    summary->addWidget(m_summaryLine);
    summary->addWidget(m_detailLine);
    column->addWidget(m_summary);

    // The controls: Record (or Record Again), Stop with Cancel, or a disabled Stop.
    const QColor red = Theme::color(NamedColor::red, palette());
    m_record = new CaptureButton(
        QStringLiteral("Record"),
        {.systemImage = QStringLiteral("record.circle"), .style = CaptureButtonStyle::prominent, .tint = red},
        [this] { [[maybe_unused]] auto starting = m_model.startRecording(); }, content);
    m_recordAgain = new CaptureButton(
        QStringLiteral("Record Again"), {.style = CaptureButtonStyle::prominent, .tint = red},
        [this] { [[maybe_unused]] auto again = m_model.recordAgain(); }, content);
    column->addWidget(m_record);
    column->addWidget(m_recordAgain);
    m_stopRow = new QWidget(content);
    auto* stopRow = new QHBoxLayout(m_stopRow);
    stopRow->setContentsMargins(0, 0, 0, 0);
    stopRow->setSpacing(6);
    m_stop = new CaptureButton(
        QStringLiteral("Stop"), {.systemImage = QStringLiteral("stop.fill"), .style = CaptureButtonStyle::prominent},
        [this] { stopOrCancel(false); }, m_stopRow);
    m_cancel = new CaptureButton(
        QStringLiteral("Cancel"), {.style = CaptureButtonStyle::bordered}, [this] { stopOrCancel(true); }, m_stopRow);
    stopRow->addWidget(m_stop, 1);
    stopRow->addWidget(m_cancel, 1);
    column->addWidget(m_stopRow);
    // Has no action because it is never enabled; it fills the place of Stop while the session is
    // stopping or finalizing.
    m_disabledStop = new CaptureButton(QStringLiteral("Stop"), {.style = CaptureButtonStyle::prominent}, {}, content);
    m_disabledStop->setObjectName(QStringLiteral("disabledStop"));
    m_disabledStop->setEnabled(false);
    column->addWidget(m_disabledStop);

    m_savedRow = new QWidget(content);
    auto* saved = new QHBoxLayout(m_savedRow);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(6);
    // Each call appends to the saved row, so the order of the calls below is the order of the
    // buttons.
    const auto iconButton = [this](const QString& title, const QString& symbol, std::function<void()> action) {
        auto* button = new CaptureButton(
            title, {.systemImage = symbol, .style = CaptureButtonStyle::bordered, .iconOnly = true, .small = true},
            std::move(action), m_savedRow);
        m_savedRow->layout()->addWidget(button);
        return button;
    };
    m_copy = iconButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"),
                        [this] { m_model.copyRecordingToClipboard(); });
    m_save = iconButton(QStringLiteral("Save"), QStringLiteral("square.and.arrow.down"),
                        [this] { [[maybe_unused]] auto saving = m_model.saveRecording(); });
    m_saveAs = iconButton(QStringLiteral("Save As\u2026"), QStringLiteral("square.and.arrow.down.on.square"),
                          [this] { presentSaveAsPanel(); });
    m_reveal = iconButton(QStringLiteral("Reveal"), QStringLiteral("folder"), [this] { revealSavedRecording(); });
    column->addWidget(m_savedRow);

    // What the last click did goes below the buttons, never above them.
    m_savedLine = new ElidedLabel(QString(), Qt::ElideMiddle, Theme::font(TextStyle::caption2),
                                  PanelPieces::secondary(this), content);
    m_savedLine->setObjectName(QStringLiteral("savedLine"));
    column->addWidget(m_savedLine);

    // Rows that come and go keep their space, so no button moves under the pointer.
    CapturePanel::keepPlaces({m_summary, m_savedRow, m_savedLine}, {m_summaryLine, m_detailLine, m_savedLine});

    column->addWidget(PanelPieces::divider(content));
    // The folder is passed as a function, not as a string, so the row can ask for the current one;
    // code here that changes the folder calls refresh() afterwards.
    m_destination = new DestinationRow(
        [this] {
            return CapturePanel::abbreviatingHomeDirectory(m_model.destinationStore().destinationURL().toLocalFile());
        },
        [this] { chooseDestinationFolder(); }, content);
    column->addWidget(m_destination);
    column->addStretch(1);
    setWidget(content);
    // Record, Stop and the take's first action stand in one place in turn: Space starts, Space stops,
    // and the keyboard then waits on Copy, never on what discards the take.
    FocusReturn::sharePlace({m_record, m_recordAgain, m_stop, m_disabledStop, m_copy});
    FocusReturn::markDestructive(m_recordAgain);
    FocusReturn::markDestructive(m_cancel);

    connect(&m_model, &ScreenRecordingViewModel::sessionChanged, this, &ScreenRecordingView::render);
    connect(&m_model, &ScreenRecordingViewModel::sessionStateChanged, this, &ScreenRecordingView::render);
    connect(&m_model, &ScreenRecordingViewModel::savedURLChanged, this, &ScreenRecordingView::render);
    // The elapsed time has a slot of its own, so a change of it touches the clock's text and not
    // the whole panel.
    connect(&m_model, &ScreenRecordingViewModel::elapsedDisplayChanged, this, &ScreenRecordingView::renderElapsed);
    connect(&m_model, &ScreenRecordingViewModel::operationErrorChanged, this, &ScreenRecordingView::renderAlert);
    connect(&m_model.sharedSelection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &ScreenRecordingView::render);
    connect(&m_model.sharedSelection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &ScreenRecordingView::bootedDevicesChanged);
    // The signals tell only of later changes, so what the model holds now, an error already set
    // included, is drawn here.
    render();
    renderAlert();
}

void ScreenRecordingView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Taken before the selection is reconciled, so a later devicesChanged with the same booted
    // devices does not reconcile a second time.
    m_lastBooted = m_model.sharedSelection().simulatorDiscovery().bootedDevices();
    m_model.sharedSelection().reconcileSimulatorSelection();
    m_destination->refresh();
}

// Reconciles the selection only when the booted devices differ from those last seen. After [A], a
// signal that still finds [A] returns early, while [A, B] goes on; the comparison also minds the
// order of the list.
void ScreenRecordingView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.sharedSelection().simulatorDiscovery().bootedDevices();
    if (booted == m_lastBooted)
        return;
    // Remembered even while the panel is hidden. The reconciliation skipped then is made up for by
    // showEvent().
    m_lastBooted = booted;
    if (isVisible())
        m_model.sharedSelection().reconcileSimulatorSelection();
}

// Derives each row from the model's present values, so it does not matter which signal called it.
// For a finished take not yet saved, Record Again and the saved row show, Reveal is disabled, and
// Record and both forms of Stop are hidden.
void ScreenRecordingView::render()
{
    const std::shared_ptr<SimulatorRecordingSession>& session = m_model.session();
    // Without a session a default state is used, so the tests below need no null check.
    const State state = session ? session->state() : State{};
    renderStateContent();

    const std::optional<RecordingArtifact> artifact = m_model.artifact();
    m_summary->setVisible(artifact.has_value());
    if (artifact) {
        m_summaryLine->setText(shownName(artifact->target.simulatorName) + separator
                               + CapturePanel::pixelSize(artifact->pixelWidth, artifact->pixelHeight) + separator
                               + codecName(artifact->configuration.codec));
        m_detailLine->setText(artifact->durationText() + separator
                              + formattedByteCount(artifact->fileSize));
    }
    const std::optional<QUrl>& savedURL = m_model.savedURL();
    // Needs the take as well as the file: a URL without an artifact shows no line. The text is
    // replaced only when there is a URL, so a hidden line may still hold an earlier name.
    m_savedLine->setVisible(artifact && savedURL);
    if (savedURL)
        m_savedLine->setText(QStringLiteral("Saved as ") + shownName(QFileInfo(savedURL->toLocalFile()).fileName()));

    // Starting counts as running, so Stop and Cancel are offered before the recording is under
    // way. The two flags exclude each other; when neither holds, the artifact alone decides
    // between Record and Record Again.
    const bool running = state.is<State::Starting>() || state.is<State::Recording>();
    const bool ending = state.is<State::Stopping>() || state.is<State::Finalizing>();
    const bool selected = m_model.sharedSelection().selectedSimulatorUDID().has_value();
    m_record->setVisible(!running && !ending && !artifact);
    // A missing simulator only disables the button, whereas a state it does not belong to hides
    // it.
    m_record->setEnabled(selected);
    m_recordAgain->setVisible(artifact.has_value());
    m_recordAgain->setEnabled(selected);
    m_stopRow->setVisible(running);
    m_disabledStop->setVisible(ending);
    m_savedRow->setVisible(artifact.has_value());
    m_reveal->setEnabled(savedURL.has_value());
    m_destination->refresh();
}

// Picks a key and a maker for the present state, and calls the maker only if the key differs from
// the one on display. Without this, each unrelated signal that reaches render() would throw away
// the movie preview, and with it the player and its position.
void ScreenRecordingView::renderStateContent()
{
    const std::shared_ptr<SimulatorRecordingSession>& session = m_model.session();
    const State state = session ? session->state() : State{};
    QString key;
    std::function<QWidget*()> make;
    // Builds the block shared by starting, recording and stopping: dot, text and, when there is a
    // session, the simulator's name. No title means that the text is the running clock. It also
    // records the label and the block in members, so renderElapsed() can change them in place.
    const auto status = [this, session](const std::optional<QString>& title) {
        auto* block = new QWidget(m_statusArea);
        block->setObjectName(QStringLiteral("recordingStatus"));
        auto* column = new QVBoxLayout(block);
        column->setSpacing(10);
        column->setAlignment(Qt::AlignCenter);
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addStretch(1);
        row->addWidget(new RecordingDot(block), 0, Qt::AlignVCenter);
        // A fixed-width font keeps the digits from shifting sideways as the clock counts.
        QFont font = Theme::systemFont(20, FontWeight::semibold);
        font.setFamilies({QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
        auto* text =
            PanelPieces::text(title.value_or(QString()), font, palette().color(QPalette::WindowText), false, block);
        text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Read back by renderElapsed(): an empty title, as while recording, asks for the elapsed
        // time, and any other, such as "Stopping…", stays as written.
        text->setProperty("title", title.value_or(QString()));
        row->addWidget(text);
        row->addStretch(1);
        column->addLayout(row);
        if (session) {
            auto* name = new ElidedLabel(shownName(session->target().simulatorName), Qt::ElideMiddle,
                                         Theme::font(TextStyle::caption), PanelPieces::secondary(block), block);
            name->setAlignment(Qt::AlignHCenter);
            column->addWidget(name);
        }
        m_statusText = text;
        m_statusBlock = block;
        return block;
    };
    if (state.is<State::Starting>()) {
        key = QStringLiteral("starting");
        make = [status] {
            return status(QStringLiteral("Starting\u2026"));
        };
    } else if (state.is<State::Recording>()) {
        key = QStringLiteral("recording");
        make = [status] {
            return status(std::nullopt);
        };
    } else if (state.is<State::Stopping>()) {
        key = QStringLiteral("stopping");
        make = [status] {
            return status(QStringLiteral("Stopping\u2026"));
        };
    } else if (state.is<State::Finalizing>()) {
        key = QStringLiteral("finalizing");
        make = [this] {
            return CapturePanel::progress(QStringLiteral("Finalizing\u2026"), m_statusArea);
        };
    } else if (const auto* ready = state.as<State::Ready>()) {
        // The id makes each take a key of its own. A second take gets a new preview, while further
        // renders of the same take keep the one it has.
        key = QStringLiteral("ready:") + ready->artifact.id.toString();
        const QUrl movie = ready->artifact.temporaryURL;
        make = [this, movie] {
            auto* preview = new RecordingPreviewView(movie, m_statusArea);
            m_preview = preview;
            return preview;
        };
    } else if (const auto* failed = state.as<State::Failed>()) {
        const QString message = failed->error.message();
        const std::optional<QString> detail = failed->error.detail();
        // Message and detail are both in the key, so a failure that reads differently replaces the
        // placeholder, and one that reads the same leaves it alone.
        key = QStringLiteral("failed:") + message + detail.value_or(QString());
        make = [this, message, detail] {
            return CapturePanel::placeholder(QStringLiteral("exclamationmark.triangle"), message, detail,
                                             m_statusArea);
        };
    } else {
        // Takes whatever the tests above do not name, so a state added later shows as ready to
        // record until it gets a branch here.
        key = QStringLiteral("idle");
        make = [this] {
            return CapturePanel::placeholder(QStringLiteral("video"), QStringLiteral("Ready to record"), std::nullopt,
                                             m_statusArea);
        };
    }
    if (key != m_stateKey || !m_stateContent) {
        PanelPieces::discard(m_stateContent);
        // Cleared before make(), which sets the ones the new content has; clearing afterwards
        // would lose them. If they were not cleared at all, a change to the idle placeholder would
        // leave renderElapsed() working on a discarded label.
        m_statusText = nullptr;
        m_statusBlock = nullptr;
        m_preview = nullptr;
        m_stateContent = make();
        m_stateKey = key;
        // The cast relies on the constructor giving this area a QGridLayout; another layout there
        // needs a change here too.
        static_cast<QGridLayout*>(m_statusArea->layout())->addWidget(m_stateContent, 0, 0);
        m_stateContent->show();
    }
    // Also gives a newly made clock its first text, as the maker leaves it empty.
    renderElapsed();
}

void ScreenRecordingView::renderElapsed()
{
    // Finalizing, ready, failed and idle have no status block, so there is nothing to update.
    if (!m_statusText || !m_statusBlock)
        return;
    const std::shared_ptr<SimulatorRecordingSession>& session = m_model.session();
    const bool starting = session && session->state().is<State::Starting>();
    // While starting, the visible text is the title, so this zero reaches only the accessible name
    // and keeps out any time the model may still hold.
    const double elapsed = starting ? 0 : m_model.elapsedDisplay();
    const QString title = m_statusText->property("title").toString();
    m_statusText->setText(title.isEmpty() ? CapturePanel::elapsedText(elapsed) : title);
    // Carries the time in all three statuses, so it can be read out even while the screen says
    // "Stopping…".
    m_statusBlock->setAccessibleName(QStringLiteral("Recording, elapsed ") + CapturePanel::elapsedText(elapsed));
}

// Keeps one alert in step with the model's error: no error closes it, an error opens it or changes
// its text.
void ScreenRecordingView::renderAlert()
{
    const std::optional<RecordingError>& error = m_model.operationError();
    if (!error) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (m_alert) {
        // A new error while the alert is up takes over the same box, so alerts do not pile up.
        m_alert->setText(error->message());
        return;
    }
    auto* alert =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Error"), error->message(), QMessageBox::Ok, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // However the alert is dismissed, the error goes with it. Left in the model, it would be shown
    // again by the next call of renderAlert().
    connect(alert, &QDialog::finished, this, [this] { m_model.setOperationError(std::nullopt); });
    m_alert = alert;
    // Returns at once instead of waiting for the answer, so the slot finishes and later calls can
    // change or close the alert.
    alert->open();
}

void ScreenRecordingView::stopOrCancel(bool discard)
{
    // The returned task is let go at once: a QCoro task starts when it is called and carries on
    // without its handle, so the click does not wait for the recording to end. The model goes in
    // as a QPointer because it may be deleted meanwhile.
    [[maybe_unused]] auto ending = endRecording(QPointer<ScreenRecordingViewModel>(&m_model), discard);
}

QString ScreenRecordingView::suggestedFileName() const
{
    if (const std::optional<RecordingArtifact> artifact = m_model.artifact())
        return RecordingExportService::savedName(artifact->target.simulatorName, artifact->startedAt);
    // Without a take there is neither a simulator name nor a start time to build a name from.
    return QStringLiteral("Recording.mov");
}

void ScreenRecordingView::presentSaveAsPanel()
{
    // Only where the dialog opens: unlike chooseDestinationFolder(), this method does not write
    // the choice back to the store.
    const QString directory = m_model.destinationStore().destinationURL().toLocalFile();
    const std::optional<QString> chosen = m_options.chooseSaveFile(this, directory, suggestedFileName());
    // No value and an empty string both count as no choice; an empty path would otherwise go to
    // the save as an empty URL.
    if (!chosen || chosen->isEmpty())
        return;
    [[maybe_unused]] auto saving = m_model.saveRecording(QUrl::fromLocalFile(*chosen));
}

void ScreenRecordingView::revealSavedRecording()
{
    // Read at the time of the click and tested again, although render() disables Reveal while
    // nothing is saved.
    if (const std::optional<QUrl>& saved = m_model.savedURL())
        m_options.reveal(saved->toLocalFile());
}

void ScreenRecordingView::chooseDestinationFolder()
{
    const QString directory = m_model.destinationStore().destinationURL().toLocalFile();
    const std::optional<QString> chosen = m_options.chooseFolder(this, directory);
    if (!chosen || chosen->isEmpty())
        return;
    m_model.destinationStore().setDestinationPath(*chosen);
    // The constructor connects no signal of the destination store, so the row has to be told of
    // the new folder here.
    m_destination->refresh();
}

} // namespace quorvel

#include "moc_ScreenRecordingView.cpp"
