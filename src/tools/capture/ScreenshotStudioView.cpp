/*
 * Builds the panel once in the constructor and from then on only updates it. Clicks go to the
 * studio model or to the session mode; their change signals come back to render(), renderMode()
 * and renderAlert(), which read the current state afresh and set the widgets from it. render()
 * covers Single mode's content and calls renderPreview() for the picture area, renderMode() swaps
 * between Single and Session, and renderAlert() keeps one message box in step with the model's
 * operation error. Failed captures appear inside the panel, while failed saves and copies appear
 * in that message box.
 */
#include "tools/capture/ScreenshotStudioView.h"
#include "ui-kit/ProgressIndicator.h"

#include "ui-kit/CapturePanelPieces.h"
#include "platform/FileManagerReveal.h"
#include "platform/ShownName.h"
#include "tools/capture/ScreenshotPreviewView.h"
#include "tools/capture/ScreenshotSessionMode.h"
#include "ui-kit/PanelPieces.h"

#include "selection/SimulatorPicker.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/SegmentedControl.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/WrappingLabel.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// Joins the two halves of a summary line: "A" and "B" become "A · B".
const QString separator = QStringLiteral(" \u00B7 ");
using StudioState = ScreenshotStudioState;

// Makes one half of the mode control. It must be checkable for the exclusive button group to keep
// one of the two chosen, and the expanding width lets both share the row.
QToolButton* segment(const QString& title, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFont(Theme::font(TextStyle::caption, FontWeight::medium));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    paintAsSegment(button);
    return button;
}

} // namespace

ScreenshotStudioView::ScreenshotStudioView(ScreenshotStudioViewModel& model, Options options, QWidget* parent)
    : QScrollArea(parent), m_model(model), m_options(std::move(options))
{
    // Tab goes to the controls inside; a stop of its own would show nothing.
    passTabToContent(*this);
    // Empty options get the desktop's own services here, before any button exists, so the button
    // actions further down call them without a check. sessionMode has no substitute and is tested
    // wherever it is used.
    if (!m_options.pasteboard)
        m_options.pasteboard = std::make_shared<SystemCapturePasteboard>();
    if (!m_options.reveal)
        m_options.reveal = &revealInFileManager;
    if (!m_options.chooseSaveFile)
        m_options.chooseSaveFile = CaptureFileDialogs::saveFile(QStringLiteral("PNG image"), QStringLiteral("png"));
    if (!m_options.chooseFolder)
        m_options.chooseFolder = CaptureFileDialogs::folder();

    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(10);

    m_picker = new SimulatorPicker(m_model.sharedSelection(), content);
    m_column->addWidget(m_picker);

    // The mode control: two segments, Single and Session.
    m_modeControl = new RoundedPanel(0.12, 6, content);
    m_modeControl->setAccessibleName(QStringLiteral("Screenshot mode"));
    auto* segments = new QHBoxLayout(m_modeControl);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(2);
    m_single = segment(QStringLiteral("Single"), m_modeControl);
    m_session = segment(QStringLiteral("Session"), m_modeControl);
    segments->addWidget(m_single);
    segments->addWidget(m_session);
    auto* group = new QButtonGroup(m_modeControl);
    group->setExclusive(true);
    group->addButton(m_single);
    group->addButton(m_session);
    // A click only records the choice; the panel itself changes when showsSessionPanelChanged
    // reaches renderMode(). The signal is clicked and not toggled because renderMode() calls
    // setChecked(), which emits toggled and would write the choice back.
    connect(m_single, &QAbstractButton::clicked, this, [this] {
        if (m_options.sessionMode)
            m_options.sessionMode->setShowsSessionPanel(false);
    });
    connect(m_session, &QAbstractButton::clicked, this, [this] {
        if (m_options.sessionMode)
            m_options.sessionMode->setShowsSessionPanel(true);
    });
    m_column->addWidget(m_modeControl);
    m_column->addWidget(PanelPieces::divider(content));

    // Single mode's content.
    m_singleContent = new QWidget(content);
    auto* single = new QVBoxLayout(m_singleContent);
    single->setContentsMargins(0, 0, 0, 0);
    single->setSpacing(10);

    m_previewArea = new RoundedPanel(0.12, 8, m_singleContent);
    m_previewArea->setObjectName(QStringLiteral("previewArea"));
    m_previewArea->setMinimumHeight(160);
    m_previewArea->setMaximumHeight(220);
    m_previewArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Everything in the preview area sits in cell (0, 0) of this grid: the picture or its
    // placeholder, with the progress indicator over it. Stacking order therefore matters, see
    // render().
    auto* layers = new QGridLayout(m_previewArea);
    layers->setContentsMargins(6, 6, 6, 6);
    m_frontProgress = new ProgressIndicator(m_previewArea);
    m_frontProgress->setObjectName(QStringLiteral("frontProgress"));
    layers->addWidget(m_frontProgress, 0, 0, Qt::AlignCenter);
    single->addWidget(m_previewArea);

    m_summary = new QWidget(m_singleContent);
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(1);
    // The name gives way in the middle, keeping the size after it.
    m_summaryLine = new ElidedLabel(QString(), Qt::ElideMiddle, Theme::font(TextStyle::caption),
                                    PanelPieces::secondary(this), m_summary);
    m_dateLine = new ElidedLabel(QString(), Qt::ElideRight, Theme::font(TextStyle::caption2),
                                 Theme::color(HierarchicalStyle::tertiary, palette()), m_summary);
    summary->addWidget(m_summaryLine);
    summary->addWidget(m_dateLine);
    single->addWidget(m_summary);

    m_captureButton = new CaptureButton(
        QStringLiteral("Capture"), {.style = CaptureButtonStyle::prominent}, [this] { capture(); }, m_singleContent);
    single->addWidget(m_captureButton);

    m_savedRow = new QWidget(m_singleContent);
    auto* saved = new QHBoxLayout(m_savedRow);
    saved->setContentsMargins(0, 0, 0, 0);
    saved->setSpacing(6);
    // Adds each button to the saved row's layout as it is made, so the order of the calls below is
    // the order on screen, and the layout has to exist before the first call.
    const auto iconButton = [this](const QString& title, const QString& symbol, std::function<void()> action) {
        auto* button = new CaptureButton(
            title, {.systemImage = symbol, .style = CaptureButtonStyle::bordered, .iconOnly = true, .small = true},
            std::move(action), m_savedRow);
        m_savedRow->layout()->addWidget(button);
        return button;
    };
    m_copy = iconButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), [this] { copyToClipboard(); });
    // The returned URL is not needed here: a success arrives through savedURLChanged and a failure
    // through operationErrorChanged, and both are connected below.
    m_save = iconButton(QStringLiteral("Save"), QStringLiteral("square.and.arrow.down"),
                        [this] { [[maybe_unused]] auto saving = m_model.save(); });
    m_saveAs = iconButton(QStringLiteral("Save As\u2026"), QStringLiteral("square.and.arrow.down.on.square"),
                          [this] { presentSaveAsPanel(); });
    m_reveal = iconButton(QStringLiteral("Reveal"), QStringLiteral("folder"), [this] { revealSavedCapture(); });
    single->addWidget(m_savedRow);

    // What the last click did goes below the buttons, never above them.
    m_savedLine = new ElidedLabel(QString(), Qt::ElideMiddle, Theme::font(TextStyle::caption2),
                                  PanelPieces::secondary(this), m_singleContent);
    m_savedLine->setObjectName(QStringLiteral("savedLine"));
    single->addWidget(m_savedLine);

    m_failureRow = new QWidget(m_singleContent);
    m_failureRow->setObjectName(QStringLiteral("failureRow"));
    auto* failure = new QHBoxLayout(m_failureRow);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(4);
    failure->addWidget(SymbolTable::makeLabel(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                              Theme::color(NamedColor::orange, palette()), m_failureRow));
    m_failureMessage = new WrappingLabel(QString(), m_failureRow);
    m_failureMessage->setFont(Theme::font(TextStyle::caption2));
    PanelPieces::setTextColor(m_failureMessage, palette().color(QPalette::WindowText));
    failure->addWidget(m_failureMessage, 1);
    m_tryAgain = new CaptureButton(
        QStringLiteral("Try Again"), {.style = CaptureButtonStyle::bordered, .small = true}, [this] { capture(); },
        m_failureRow);
    m_tryAgain->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tryAgain->setFont(Theme::font(TextStyle::caption2));
    failure->addWidget(m_tryAgain);
    single->addWidget(m_failureRow);

    // Rows that come and go keep their space, so no button moves under the pointer.
    CapturePanel::keepPlaces({m_summary, m_savedRow, m_savedLine, m_failureRow},
                             {m_summaryLine, m_dateLine, m_savedLine, m_failureMessage});

    single->addWidget(PanelPieces::divider(m_singleContent));
    // The row is given a function that looks the folder up in the store, not a fixed text.
    // refresh() is called from render(), showEvent() and chooseDestinationFolder(), so that a
    // changed folder shows.
    m_destination = new DestinationRow(
        [this] {
            return CapturePanel::abbreviatingHomeDirectory(m_model.destinationStore().destinationURL().toLocalFile());
        },
        [this] { chooseDestinationFolder(); }, m_singleContent);
    single->addWidget(m_destination);
    // The capture shortcut lives with Single mode's content: hidden with it, it does not fire.
    m_shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), m_singleContent);
    m_shortcut->setContext(Qt::WindowShortcut);
    // The button is asked again when the keys are pressed, so the shortcut cannot start a capture
    // that the button would refuse. render() keeps both enabled states equal as well.
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (m_captureButton->isEnabled())
            capture();
    });

    m_column->addWidget(m_singleContent);
    m_column->addStretch(1);
    setWidget(content);

    // These connections come after all the widgets are built, because render() and the other slots
    // use the widgets without null checks. A new widget that render() touches must be created
    // above this point.
    connect(&m_model, &ScreenshotStudioViewModel::stateChanged, this, &ScreenshotStudioView::render);
    connect(&m_model, &ScreenshotStudioViewModel::savedURLChanged, this, &ScreenshotStudioView::render);
    connect(&m_model, &ScreenshotStudioViewModel::operationErrorChanged, this, &ScreenshotStudioView::renderAlert);
    connect(&m_model.sharedSelection(), &SharedTargetSelection::selectedSimulatorUDIDChanged, this,
            &ScreenshotStudioView::render);
    connect(&m_model.sharedSelection().simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &ScreenshotStudioView::bootedDevicesChanged);
    connect(&m_model.sharedSelection(), &SharedTargetSelection::targetStatusChanged, this,
            &ScreenshotStudioView::render);
    if (m_options.sessionMode) {
        connect(m_options.sessionMode, &ScreenshotSessionMode::isRecordingChanged, this,
                &ScreenshotStudioView::renderMode);
        connect(m_options.sessionMode, &ScreenshotSessionMode::showsSessionPanelChanged, this,
                &ScreenshotStudioView::renderMode);
    }
    // Signals report only later changes, so the state the model and the session mode already have
    // is drawn once by hand.
    renderMode();
    render();
    renderAlert();
}

// A running session wins over the stored choice: with isRecording() true and showsSessionPanel()
// false the answer is still true. Without a session mode it is false, so a true answer also tells
// renderMode() that the pointer is not null.
bool ScreenshotStudioView::showsSessionMode() const
{
    const ScreenshotSessionMode* mode = m_options.sessionMode;
    return mode && (mode->isRecording() || mode->showsSessionPanel());
}

// Catches up on what a hidden panel leaves undone: bootedDevicesChanged() does not reconcile the
// selection while the panel is hidden. The booted list is noted first, so that a later
// devicesChanged with the same list is ignored.
void ScreenshotStudioView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_lastBooted = m_model.sharedSelection().simulatorDiscovery().bootedDevices();
    m_model.sharedSelection().reconcileSimulatorSelection();
    m_destination->refresh();
}

void ScreenshotStudioView::bootedDevicesChanged()
{
    const QList<SimulatorDevice> booted = m_model.sharedSelection().simulatorDiscovery().bootedDevices();
    // devicesChanged can arrive without a difference in the booted devices, for example when only
    // another device in the list has changed. Then neither the selection nor the hint needs work.
    if (booted == m_lastBooted)
        return;
    m_lastBooted = booted;
    if (isVisible())
        m_model.sharedSelection().reconcileSimulatorSelection();
    render(); // the hint line follows the booted devices
}

// Brings the mode control, the simulator picker and the two contents in line with the session
// mode. During a recording the control is disabled and the picker hidden, so neither the mode nor
// the simulator can be changed from here.
void ScreenshotStudioView::renderMode()
{
    ScreenshotSessionMode* mode = m_options.sessionMode;
    const bool recording = mode && mode->isRecording();
    const bool session = showsSessionMode();
    m_modeControl->setVisible(mode != nullptr);
    m_modeControl->setEnabled(!recording);
    (session ? m_session : m_single)->setChecked(true);
    m_picker->setVisible(!recording);
    m_singleContent->setVisible(!session);
    // The session panel exists only while Session mode shows. It is built on entering and
    // discarded on leaving, and a repeated call in the same mode does nothing because
    // m_sessionPanel already tells which side is current. The new panel is inserted at the index
    // of the hidden single content, which puts it below the divider and above the stretch.
    if (session && !m_sessionPanel) {
        m_sessionPanel = mode->makeSessionPanel(widget());
        if (m_sessionPanel)
            m_column->insertWidget(m_column->indexOf(m_singleContent), m_sessionPanel);
    } else if (!session && m_sessionPanel) {
        PanelPieces::discard(m_sessionPanel);
        m_sessionPanel = nullptr;
    }
}

// Redraws Single mode from the model. current is the capture to show, which during a new capture
// or after a failed one is the previous picture, so the summary and the save buttons stay usable
// in those states.
void ScreenshotStudioView::render()
{
    const ScreenshotStudioState& state = m_model.state();
    const std::optional<ScreenshotCapture> current = state.currentCapture();
    const bool capturing = state.is<StudioState::Capturing>();
    const std::optional<QUrl>& savedURL = m_model.savedURL();

    renderPreview();
    m_frontProgress->setVisible(capturing);
    // renderPreview() may just have added a new widget to the same grid cell, and a new child is
    // stacked above its older siblings. Raising has to come after that call, or the indicator
    // would be covered.
    m_frontProgress->raise();

    m_summary->setVisible(current.has_value());
    if (current) {
        m_summaryLine->setText(shownName(current->simulatorName) + separator
                               + CapturePanel::pixelSize(current->pixelWidth, current->pixelHeight));
        m_dateLine->setText(CapturePanel::mediumDate(current->capturedAt) + separator
                            + CapturePanel::mediumTime(current->capturedAt));
    }
    const auto* failure = state.as<StudioState::Failure>();
    // This row is for a failure that still has an earlier picture to show. Without one,
    // renderPreview() puts the failure into the picture area, so the message does not appear
    // twice.
    m_failureRow->setVisible(current && failure);
    if (failure) {
        const std::optional<QString> detail = failure->error.detail();
        // Message "A" with detail "B" reads "A B"; without a detail no trailing space is added.
        m_failureMessage->setText(failure->error.message() + (detail ? u' ' + *detail : QString()));
    }
    m_savedLine->setVisible(current && savedURL);
    if (savedURL)
        m_savedLine->setText(QStringLiteral("Saved as ") + shownName(QFileInfo(savedURL->toLocalFile()).fileName()));

    m_captureButton->setTitle(current ? QStringLiteral("Capture Again") : QStringLiteral("Capture"));
    // A capture needs a selected simulator and no other capture under way. Whether that simulator
    // is booted is not tested here: the model checks it and answers with a failure that the panel
    // can explain.
    m_captureButton->setEnabled(!capturing && m_model.sharedSelection().selectedSimulatorUDID().has_value());
    m_shortcut->setEnabled(m_captureButton->isEnabled());
    m_savedRow->setVisible(current.has_value());
    m_reveal->setEnabled(savedURL.has_value());
    m_destination->refresh();
}

// Fills the picture area with one of two things: the preview when there is a capture to show, or
// else a placeholder for capturing, failure or idle. Only render() calls it.
void ScreenshotStudioView::renderPreview()
{
    const ScreenshotStudioState& state = m_model.state();
    const std::optional<ScreenshotCapture> current = state.currentCapture();
    auto* layers = static_cast<QGridLayout*>(m_previewArea->layout());
    if (current) {
        // The preview is made for the first capture and then kept. Without a capture it is hidden,
        // not deleted, so m_preview can be set while nothing of it shows.
        if (!m_preview) {
            m_preview = new ScreenshotPreviewView(current->temporaryURL, m_previewArea);
            layers->addWidget(m_preview, 0, 0);
        }
        // The URL is set before show() on purpose. A hidden preview only stores it, and the show
        // event then decodes the right file once; the other way round it would start on the old
        // file first.
        m_preview->setTemporaryURL(current->temporaryURL);
        m_preview->setDimmed(state.is<StudioState::Capturing>());
        m_preview->show();
        PanelPieces::discard(m_middle);
        m_middle = nullptr;
        // The key goes with the placeholder, so that the next one is built whatever its key is.
        m_middleKey.clear();
        return;
    }
    if (m_preview)
        m_preview->hide();
    // key names what the placeholder would say and make builds it. They are kept apart so that the
    // widget is built only if the key differs from the one on screen.
    QString key;
    std::function<QWidget*()> make;
    if (state.is<StudioState::Capturing>()) {
        key = QStringLiteral("capturing");
        make = [this] {
            return CapturePanel::progress(QStringLiteral("Capturing\u2026"), m_previewArea);
        };
    } else if (const auto* failure = state.as<StudioState::Failure>()) {
        // Nobody can tell what is booted while the device list cannot be read: no hint to boot one.
        const bool noneBooted = m_model.sharedSelection().simulatorDiscovery().bootedDevices().isEmpty()
            && !m_model.sharedSelection().targetProblem();
        const QString hint = noneBooted ? QStringLiteral("Launch a Simulator or select a booted device.")
                                        : failure->error.detail().value_or(QStringLiteral(" "));
        const QString message = failure->error.message();
        // Both texts are part of the key: when a simulator boots, the same failure gets a
        // different hint, and the placeholder has to be rebuilt to show it.
        key = QStringLiteral("failure:") + message + u'|' + hint;
        make = [this, message, hint] {
            return CapturePanel::placeholder(QStringLiteral("exclamationmark.triangle"), message, hint, m_previewArea);
        };
    } else {
        key = QStringLiteral("idle");
        make = [this] {
            return CapturePanel::placeholder(QStringLiteral("camera.viewfinder"), QStringLiteral("Ready to capture"),
                                             std::nullopt, m_previewArea);
        };
    }
    // render() runs for many signals that leave the placeholder as it is, and keeping the widget
    // saves rebuilding it each time. m_middle is tested too because it is a QPointer and turns
    // null if the widget has been deleted elsewhere.
    if (key == m_middleKey && m_middle)
        return;
    PanelPieces::discard(m_middle);
    m_middle = make();
    m_middleKey = key;
    layers->addWidget(m_middle, 0, 0);
    m_middle->show();
}

void ScreenshotStudioView::renderAlert()
{
    const std::optional<ScreenshotError>& error = m_model.operationError();
    if (!error) {
        // The model's error has been emptied, so an alert that is still open goes with it.
        if (m_alert)
            m_alert->close();
        return;
    }
    // A path is one long word to the line breaker: let it break after each separator, so that
    // the alert shows it whole.
    QString text = error->message();
    text.replace(u'/', QStringLiteral("/\u200B"));
    // A second error while the alert is open replaces its text, so alerts do not pile up.
    if (m_alert) {
        m_alert->setText(text);
        return;
    }
    // The alert deletes itself when closed, which sets the QPointer m_alert to null and lets the
    // next error make a new one. open() returns at once, so the signal that led here is not held
    // up until the alert is answered.
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Error"), text, QMessageBox::Ok, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    // OK and every other dismissal empty the error.
    connect(alert, &QDialog::finished, this, [this] { m_model.setOperationError(std::nullopt); });
    m_alert = alert;
    alert->open();
}

void ScreenshotStudioView::capture()
{
    // Runs to its end on the main thread, whatever happens to the panel.
    [[maybe_unused]] auto capturing = m_model.capture();
}

void ScreenshotStudioView::copyToClipboard()
{
    const std::optional<QByteArray> bytes = m_model.clipboardPNGData();
    // Nothing to report here: either there is no capture, or the model has already set the
    // operation error because the file could not be read.
    if (!bytes)
        return;
    if (!m_options.pasteboard->writePNG(*bytes))
        m_model.setOperationError(ScreenshotError::ClipboardFailed{});
}

void ScreenshotStudioView::presentSaveAsPanel()
{
    const QString name = m_model.suggestedFileName().value_or(QStringLiteral("Screenshot.png"));
    const QString directory = m_model.destinationStore().destinationURL().toLocalFile();
    const std::optional<QString> chosen = m_options.chooseSaveFile(this, directory, name);
    // An absent or empty answer counts as a cancelled dialog, and nothing is saved or reported.
    if (!chosen || chosen->isEmpty())
        return;
    [[maybe_unused]] auto saving = m_model.saveAs(QUrl::fromLocalFile(*chosen));
}

void ScreenshotStudioView::revealSavedCapture()
{
    // render() disables the button without a saved file, but this method is public, so it tests
    // again and does nothing in that case.
    if (const std::optional<QUrl>& saved = m_model.savedURL())
        m_options.reveal(saved->toLocalFile());
}

void ScreenshotStudioView::chooseDestinationFolder()
{
    const QString directory = m_model.destinationStore().destinationURL().toLocalFile();
    const std::optional<QString> chosen = m_options.chooseFolder(this, directory);
    if (!chosen || chosen->isEmpty())
        return;
    // The store is changed directly and no signal from it is connected here, so the row has to be
    // refreshed by hand.
    m_model.destinationStore().setDestinationPath(*chosen);
    m_destination->refresh();
}

} // namespace quorvel

// ScreenshotSessionMode.h has no source file of its own.
#include "moc_ScreenshotSessionMode.cpp"

#include "moc_ScreenshotStudioView.cpp"
