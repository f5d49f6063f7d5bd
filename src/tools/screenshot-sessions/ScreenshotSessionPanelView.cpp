/*
 * Draws a screenshot session's controls from the controller's state and turns clicks into calls on
 * that controller. The constructor builds both faces and the error row once, then connects the
 * controller, the target selection and the device list to render(), which shows one face and
 * refills it. Clicks go to the controller, and its signals bring the new state back through
 * render(). While a session records, a timer also calls refreshLive(), because the age of the last
 * capture changes without a signal.
 */
#include "tools/screenshot-sessions/ScreenshotSessionPanelView.h"

#include "tools/screenshot-sessions/AutoCaptureStatusView.h"
#include "tools/screenshot-sessions/ScreenshotSessionController.h"

#include "ui-kit/AccessibleControls.h"
#include "ui-kit/CapturePanelPieces.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/FocusRing.h"
#include "ui-kit/PanelPieces.h"

#include "platform/ShownName.h"
#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/SegmentedControl.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {
namespace {

using Mode = ScreenshotSessionCaptureMode;
using Speed = ScreenshotSessionCaptureSpeed;
using Phase = ScreenshotSessionController::Phase;

// Left-to-right order of the speed picker. speedSegment() uses the enum value as an index into the
// buttons built from this list, so the order here must match the enumerators' values, counted from
// 0.
constexpr Speed speeds[] = {Speed::fast, Speed::balanced, Speed::careful};

// Wrapping is on so that a long text grows downwards in a narrow panel; a caller that wants a
// single line turns it off again, as the recording header does.
QLabel* line(TextStyle style, QWidget* parent, FontWeight weight = FontWeight::regular)
{
    auto* label = new QLabel(parent);
    label->setFont(Theme::font(style, weight));
    label->setWordWrap(true);
    return label;
}

void tint(QLabel* label, HierarchicalStyle style)
{
    // The colour is worked out once and stored in the label, so another style needs another call.
    // It is taken from the parent's palette, not the label's own, so an earlier tint never feeds
    // into the next one. The label must therefore have a parent.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::color(style, label->parentWidget()->palette()));
    label->setPalette(palette);
}

// One mode choice: a radio symbol, the title over its subtitle; the whole row is the button.
class ModeRow : public QAbstractButton {
public:
    ModeRow(const QString& title, const QString& subtitle, QWidget* parent) : QAbstractButton(parent)
    {
        setCheckable(true); // the current mode reads as selected
        // One choice of the two, as its radio mark shows.
        setAccessibleRole(this, QAccessible::RadioButton);
        // paintEvent() does not draw this text; the title label below shows it.
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(DestinationRow::ringRoom, 2, DestinationRow::ringRoom, 2);
        row->setSpacing(8);
        m_radio = new QLabel(this);
        m_radio->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        // The labels lie over the button; letting mouse events through makes the row itself the
        // target of a click on its text.
        m_radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_radio);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* titleLine = new QLabel(title, this);
        titleLine->setFont(Theme::systemFont(12, FontWeight::medium));
        titleLine->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* subtitleLine = line(TextStyle::caption2, this);
        subtitleLine->setText(subtitle);
        tint(subtitleLine, HierarchicalStyle::secondary);
        subtitleLine->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(titleLine);
        texts->addWidget(subtitleLine);
        row->addLayout(texts, 1);
        // Must come after m_radio is created, because showChosen() writes the symbol into it.
        showChosen(false);
    }

    void showChosen(bool chosen)
    {
        // The check state, which assistive technologies read, and the drawn symbol are changed
        // together so that they cannot disagree.
        setChecked(chosen);
        const QColor colour = chosen ? palette().color(QPalette::Highlight)
                                     : Theme::color(HierarchicalStyle::secondary, palette());
        m_radio->setText(SymbolTable::text(chosen ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle")));
        m_radio->setFont(SymbolTable::font(Theme::scaled(14)));
        SymbolTable::setLabelColor(m_radio, colour);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // By default a checkable button toggles itself here on a click. With an empty body, clicking
    // the chosen row cannot clear it, and the row stays as showChosen() last set it.
    void nextCheckState() override { } // the controller's mode decides
    void paintEvent(QPaintEvent*) override
    {
        // The child labels paint the content, which leaves only the focus ring for the row itself.
        if (!hasFocus())
            return;
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 4, palette());
    }

private:
    QLabel* m_radio = nullptr;
};

} // namespace

// MARK: texts

QString ScreenshotSessionPanelView::countText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 screenshot") : QString::number(count) + QStringLiteral(" screenshots");
}

QString ScreenshotSessionPanelView::speedTitle(Speed speed)
{
    // There is no default case, so a compiler that warns about switches can point out a new
    // enumerator missing here. A value outside the three falls through to an empty title.
    switch (speed) {
    case Speed::fast: return QStringLiteral("Fast");
    case Speed::balanced: return QStringLiteral("Balanced");
    case Speed::careful: return QStringLiteral("Careful");
    }
    return {};
}

QString ScreenshotSessionPanelView::speedExplanation(Speed speed)
{
    switch (speed) {
    case Speed::fast: return QStringLiteral("Captures a still screen sooner. Best for mostly static apps.");
    case Speed::balanced: return QStringLiteral("Recommended for most apps.");
    case Speed::careful:
        return QStringLiteral("Waits longer for the screen to stay still. Best for long transitions and animations.");
    }
    return {};
}

QString ScreenshotSessionPanelView::modeText(const ScreenshotSession& session)
{
    // Mode and speed come from the session, not from the controller's current settings, so the
    // text tells how that session is captured. An automatic session without a stored speed reads
    // "Automatic"; with Speed::fast it reads "Automatic · Fast".
    if (session.captureMode == Mode::manual)
        return QStringLiteral("Manual");
    if (!session.captureSpeed)
        return QStringLiteral("Automatic");
    return QStringLiteral("Automatic · ") + speedTitle(*session.captureSpeed);
}

QString ScreenshotSessionPanelView::lastCaptureText(const std::optional<SessionDate>& lastCaptureAt, const SessionDate& at)
{
    if (!lastCaptureAt)
        return QStringLiteral("No screenshots yet");
    // Part seconds are cut off, not rounded, and a capture time later than the given time counts
    // as 0. So 59.9 s gives "59s ago", 60 s and 119 s both give "1m ago", and two hours give "120m
    // ago", as minutes are the largest unit.
    const double elapsed = std::trunc(at.secondsSince(*lastCaptureAt));
    const qint64 seconds = elapsed > 0 ? static_cast<qint64>(elapsed) : 0;
    if (seconds >= 60)
        return QStringLiteral("Last capture: ") + QString::number(seconds / 60) + QStringLiteral("m ago");
    return QStringLiteral("Last capture: ") + QString::number(seconds) + QStringLiteral("s ago");
}

// MARK: building

ScreenshotSessionPanelView::ScreenshotSessionPanelView(ScreenshotSessionController& controller, Options options,
                                                       QWidget* parent)
    : QWidget(parent), m_controller(controller), m_options(std::move(options))
{
    // Must be set before render() runs at the end of the constructor: a panel built while a
    // session is recording calls now() there, and calling an empty std::function throws.
    if (!m_options.now)
        m_options.now = [] { return SessionDate::now(); };
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // The faces and the error row stay in the column for the panel's whole life; rendering
    // switches their visibility instead of rebuilding them.
    m_column->addWidget(m_idleFace = buildIdleFace());
    m_column->addWidget(m_recordingFace = buildRecordingFace());
    m_column->addWidget(m_errorRow = buildErrorRow());
    // Where announcements go for assistive technologies when no one else takes them.
    m_liveAnnouncement = new QLabel(this);
    // Shrunk to one pixel instead of hidden, because Qt reports a hidden widget to assistive
    // technologies as invisible.
    m_liveAnnouncement->setFixedSize(1, 1);
    m_liveAnnouncement->setAccessibleName(QString());
    // Read out, never seen: its one pixel of text would show as a speck.
    QPalette unseen = m_liveAnnouncement->palette();
    unseen.setColor(QPalette::WindowText, Qt::transparent);
    m_liveAnnouncement->setPalette(unseen);
    m_column->addWidget(m_liveAnnouncement);
    m_column->addStretch(1);
    // The fallback puts the text into the label and reports a changed name, which a screen reader
    // can pick up. Since the function is filled in here when absent, announce() can call it
    // without a check.
    if (!m_options.announce)
        m_options.announce = [label = m_liveAnnouncement](const QString& text) {
            label->setText(text);
            label->setAccessibleName(text);
            QAccessibleEvent event(label, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        };

    m_liveTimer = new QTimer(this);
    // Four ticks a second keep a text that counts whole seconds at most about a quarter of a
    // second behind. The timer is not started here: renderRecording() starts it and renderIdle()
    // stops it.
    m_liveTimer->setInterval(250);
    connect(m_liveTimer, &QTimer::timeout, this, [this] { refreshLive(m_options.now()); });

    using C = ScreenshotSessionController;
    // The braced list compiles only while these signals share one member pointer type, so a signal
    // with other parameters needs a connect of its own.
    for (auto signal : {&C::phaseChanged, &C::sessionChanged, &C::modeChanged, &C::captureSpeedChanged,
                        &C::isCapturingChanged, &C::errorChanged, &C::lastCaptureAtChanged})
        connect(&m_controller, signal, this, &ScreenshotSessionPanelView::render);
    // Start is enabled by whether the controller has a target device, so a new selection or a
    // changed device list must lead to a render too.
    SharedTargetSelection& selection = m_controller.sharedSelection();
    connect(&selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, &ScreenshotSessionPanelView::render);
    connect(&selection.simulatorDiscovery(), &SimulatorDiscoveryService::devicesChanged, this,
            &ScreenshotSessionPanelView::render);
    // The signals report later changes only, so the state at construction has to be drawn once by
    // hand.
    render();
}

QWidget* ScreenshotSessionPanelView::buildIdleFace()
{
    auto* face = new QWidget(this);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* modes = new QVBoxLayout;
    modes->setSpacing(4);
    m_automaticRow = new ModeRow(QStringLiteral("Automatic"), QStringLiteral("Captures each new screen once it settles"), face);
    m_manualRow = new ModeRow(QStringLiteral("Manual"), QStringLiteral("Captures only when you choose Capture Now"), face);
    // The click only asks for the mode; the radio marks move when modeChanged leads to render().
    connect(m_automaticRow, &QAbstractButton::clicked, this, [this] { m_controller.setMode(Mode::automatic); });
    connect(m_manualRow, &QAbstractButton::clicked, this, [this] { m_controller.setMode(Mode::manual); });
    modes->addWidget(m_automaticRow);
    modes->addWidget(m_manualRow);
    column->addLayout(modes);

    m_speedPicker = new QWidget(face);
    auto* speedColumn = new QVBoxLayout(m_speedPicker);
    speedColumn->setContentsMargins(0, 0, 0, 0);
    speedColumn->setSpacing(4);
    // A segmented picker in the panel's own colours, as the Single / Session picker above it.
    auto* segments = new RoundedPanel(0.12, 6, m_speedPicker);
    segments->setAccessibleName(QStringLiteral("Capture Speed"));
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(2, 2, 2, 2);
    segmentRow->setSpacing(2);
    // A button group is exclusive by default, so a clicked segment is checked and the previous one
    // cleared at once, before the controller has answered.
    auto* group = new QButtonGroup(segments);
    for (const Speed speed : speeds) {
        auto* segment = new QToolButton(segments);
        segment->setText(speedTitle(speed));
        segment->setCheckable(true);
        segment->setAutoRaise(true);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setFont(Theme::font(TextStyle::caption));
        paintAsSegment(segment);
        segment->setToolTip(QStringLiteral("Capture Speed"));
        group->addButton(segment);
        segmentRow->addWidget(segment, 1);
        // The speed is captured by value, so each segment keeps its own after the loop ends.
        connect(segment, &QToolButton::clicked, this, [this, speed] { m_controller.setCaptureSpeed(speed); });
        m_speedSegments.append(segment);
    }
    speedColumn->addWidget(segments);
    m_speedExplanation = line(TextStyle::caption2, m_speedPicker);
    tint(m_speedExplanation, HierarchicalStyle::secondary);
    speedColumn->addWidget(m_speedExplanation);
    column->addWidget(m_speedPicker);

    m_start = new CaptureButton(QStringLiteral("Start Session"),
                                {.systemImage = QStringLiteral("record.circle"), .style = CaptureButtonStyle::prominent},
                                [this] { pressStart(); }, face);
    column->addWidget(m_start);
    auto* note = line(TextStyle::caption2, face);
    note->setText(QStringLiteral("Use your app in Simulator as usual. Screenshots stay on this computer."));
    tint(note, HierarchicalStyle::secondary);
    column->addWidget(note);

    // This block shows the session that the controller still holds while idle; renderIdle() hides
    // it, divider included, when there is none.
    m_lastSession = new QWidget(face);
    auto* lastColumn = new QVBoxLayout(m_lastSession);
    lastColumn->setContentsMargins(0, 0, 0, 0);
    lastColumn->setSpacing(10);
    lastColumn->addWidget(PanelPieces::divider(m_lastSession));
    auto* lastRow = new QHBoxLayout;
    auto* lastTexts = new QVBoxLayout;
    lastTexts->setSpacing(2);
    m_lastSessionTitle = line(TextStyle::caption, m_lastSession);
    tint(m_lastSessionTitle, HierarchicalStyle::secondary);
    // A long device name gives way in the middle; the count stays.
    m_lastSessionLine = new ElidedLabel(QString(), Qt::ElideMiddle, Theme::font(TextStyle::caption),
                                        m_lastSession->palette().color(QPalette::WindowText), m_lastSession);
    lastTexts->addWidget(m_lastSessionTitle);
    lastTexts->addWidget(m_lastSessionLine);
    lastTexts->addStretch(1);
    lastRow->addLayout(lastTexts, 1);
    m_openGallery = new CaptureButton(QStringLiteral("Open Gallery"), {.small = true}, [this] {
        // This option has no fallback, unlike announce and now, so it is checked before the call.
        if (m_options.openGallery)
            m_options.openGallery();
    }, m_lastSession);
    lastRow->addWidget(m_openGallery, 0, Qt::AlignVCenter);
    lastColumn->addLayout(lastRow);
    column->addWidget(m_lastSession);
    return face;
}

QWidget* ScreenshotSessionPanelView::buildRecordingFace()
{
    auto* face = new QWidget(this);
    auto* outer = new QVBoxLayout(face);
    outer->setContentsMargins(0, 0, 0, 0);
    // An inner widget around the content lets renderRecording() hide everything in the face while
    // the face itself stays shown, for a recording phase that has no session.
    m_recordingContent = new QWidget(face);
    outer->addWidget(m_recordingContent);
    auto* column = new QVBoxLayout(m_recordingContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* dot = new QWidget(m_recordingContent);
    dot->setFixedSize(8, 8);
    // A radius of 4 on a box of 8 by 8 makes a full circle.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                           .arg(Theme::color(NamedColor::red, palette()).name()));
    auto* recording = new QLabel(QStringLiteral("Recording"), m_recordingContent);
    recording->setFont(Theme::systemFont(13, FontWeight::semibold));
    m_recordingMode = line(TextStyle::caption2, m_recordingContent);
    // line() turns wrapping on; here the text has to stay on one line beside the header's title.
    m_recordingMode->setWordWrap(false);
    tint(m_recordingMode, HierarchicalStyle::secondary);
    header->addWidget(dot, 0, Qt::AlignVCenter);
    header->addWidget(recording);
    header->addStretch(1);
    header->addWidget(m_recordingMode);
    column->addLayout(header);

    m_recordingDevice =
        new ElidedLabel(QString(), Qt::ElideMiddle, Theme::font(TextStyle::caption),
                        Theme::color(HierarchicalStyle::secondary, m_recordingContent->palette()), m_recordingContent);
    column->addWidget(m_recordingDevice);

    m_live = new QWidget(m_recordingContent);
    auto* live = new QVBoxLayout(m_live);
    live->setContentsMargins(0, 0, 0, 0);
    live->setSpacing(6);
    m_captured = line(TextStyle::caption, m_live);
    m_lastCapture = line(TextStyle::caption2, m_live);
    tint(m_lastCapture, HierarchicalStyle::secondary);
    live->addWidget(m_captured);
    live->addWidget(m_lastCapture);
    column->addWidget(m_live);

    m_hint = line(TextStyle::caption2, m_recordingContent);
    tint(m_hint, HierarchicalStyle::secondary);
    column->addWidget(m_hint);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_captureNow = new CaptureButton(QStringLiteral("Capture Now"), {.systemImage = QStringLiteral("camera")},
                                     [this] { captureNow(); }, m_recordingContent);
    m_stop = new CaptureButton(QStringLiteral("Stop"),
                               {.systemImage = QStringLiteral("stop.fill"), .style = CaptureButtonStyle::prominent,
                                .tint = Theme::color(NamedColor::red, palette())},
                               [this] { m_controller.endSession(ScreenshotSessionEndReason::stopped, true); },
                               m_recordingContent);
    buttons->addWidget(m_captureNow, 1);
    buttons->addWidget(m_stop, 1);
    column->addLayout(buttons);

    m_captureNowShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), this);
    // The shortcut works wherever the focus is in the window, so it can also fire while the idle
    // face is showing. Checking that the button is visible and enabled limits the keys to what a
    // click could do at that moment.
    m_captureNowShortcut->setContext(Qt::WindowShortcut);
    connect(m_captureNowShortcut, &QShortcut::activated, this, [this] {
        if (m_captureNow->isVisible() && m_captureNow->isEnabled())
            captureNow();
    });
    return face;
}

QWidget* ScreenshotSessionPanelView::buildErrorRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* symbol = SymbolTable::makeLabel(QStringLiteral("exclamationmark.triangle.fill"), 12,
                                            Theme::color(NamedColor::orange, palette()), row);
    m_errorMessage = line(TextStyle::caption2, row);
    QToolButton* dismiss = PanelPieces::symbolButton(
        QStringLiteral("xmark"), 9, Theme::color(HierarchicalStyle::secondary, palette()), QStringLiteral("Dismiss"), row);
    // Clearing the error in the controller is enough: errorChanged leads to render(), which hides
    // the row.
    connect(dismiss, &QToolButton::clicked, this, [this] { m_controller.setError(std::nullopt); });
    m_dismissError = dismiss;
    layout->addWidget(symbol, 0, Qt::AlignTop);
    layout->addWidget(m_errorMessage, 1);
    layout->addWidget(dismiss, 0, Qt::AlignTop);
    return row;
}

QAbstractButton* ScreenshotSessionPanelView::modeRow(Mode mode) const
{
    return mode == Mode::automatic ? m_automaticRow : m_manualRow;
}

QAbstractButton* ScreenshotSessionPanelView::speedSegment(Speed speed) const
{
    // value() gives a null pointer for an index outside the list, where operator[] would require a
    // valid one.
    return m_speedSegments.value(static_cast<qsizetype>(speed));
}

// MARK: rendering

void ScreenshotSessionPanelView::render()
{
    // The signals do not say what changed, so the face on show is refilled as a whole each time. A
    // phase other than recording shows the idle face. The hidden face keeps its old texts, which
    // are replaced before it can be seen again.
    const bool recording = m_controller.phase() == Phase::recording;
    m_idleFace->setVisible(!recording);
    m_recordingFace->setVisible(recording);
    if (recording)
        renderRecording();
    else
        renderIdle();
    renderError();
}

void ScreenshotSessionPanelView::renderIdle()
{
    m_liveTimer->stop();
    if (m_statusView) { // a status view lives only while the live block shows an automatic session
        // The pointer is a plain one, so it has to be cleared along with the deletion:
        // refreshLive() and the next renderRecording() decide by testing it.
        delete m_statusView;
        m_statusView = nullptr;
    }
    const Mode mode = m_controller.mode();
    // The members are typed as QAbstractButton because ModeRow is local to this source file. The
    // casts hold because buildIdleFace() creates both rows as ModeRow.
    static_cast<ModeRow*>(m_automaticRow)->showChosen(mode == Mode::automatic);
    static_cast<ModeRow*>(m_manualRow)->showChosen(mode == Mode::manual);
    m_speedPicker->setVisible(mode == Mode::automatic);
    const Speed speed = m_controller.captureSpeed();
    // In an exclusive group, unchecking the checked segment has no effect by itself; it is cleared
    // when the segment for the new speed is checked. The loop therefore ends with the right one
    // checked, whichever comes first.
    for (const Speed each : speeds)
        speedSegment(each)->setChecked(each == speed);
    m_speedExplanation->setText(speedExplanation(speed));
    m_start->setEnabled(m_controller.targetDevice().has_value());

    const std::optional<ScreenshotSession>& session = m_controller.session();
    m_lastSession->setVisible(session.has_value());
    if (session) {
        m_lastSessionTitle->setText(session->wasInterrupted ? QStringLiteral("Last session (ended early)")
                                                            : QStringLiteral("Last session"));
        // With three captures the line starts with "3 screenshots · ", followed by the device
        // name.
        m_lastSessionLine->setText(countText(session->captures.size()) + QStringLiteral(" · ")
                                   + shownName(session->device.name));
    }
}

void ScreenshotSessionPanelView::renderRecording()
{
    // The question about replacing the last session may still be open when recording begins, and
    // it no longer applies then. Rejecting the box closes it, and its delete-on-close attribute
    // then disposes of it.
    if (m_confirmation)
        m_confirmation->reject();
    const std::optional<ScreenshotSession>& session = m_controller.session();
    m_recordingContent->setVisible(session.has_value());
    if (!session) {
        // Without a session there is nothing to fill in, and refreshLive() would return at once on
        // each tick, so the timer rests until a later render finds a session.
        m_liveTimer->stop();
        return;
    }
    const bool manual = session->captureMode == Mode::manual;
    m_recordingMode->setText(modeText(*session));
    m_recordingDevice->setText(shownName(session->device.name));
    m_hint->setText(manual ? QStringLiteral("Navigate to a screen, then choose Capture Now.")
                           : QStringLiteral("Navigate through your app. Each new screen is captured once it stops moving."));
    m_captureNow->setEnabled(!m_controller.isCapturing());
    // The status view is made at the first render of an automatic session and kept through later
    // ones, as this method runs again on every controller signal. Position 0 puts it above the
    // captured count. A manual session has no such view, so one left over is removed.
    if (!manual && !m_statusView) {
        m_statusView = new AutoCaptureStatusView([this](const QString& text) { announce(text); }, m_live);
        static_cast<QVBoxLayout*>(m_live->layout())->insertWidget(0, m_statusView);
    } else if (manual && m_statusView) {
        delete m_statusView;
        m_statusView = nullptr;
    }
    // In a manual session the count is the leading line of the live block. In an automatic one the
    // status view leads, and the count steps back to the secondary colour.
    tint(m_captured, manual ? HierarchicalStyle::primary : HierarchicalStyle::secondary);
    // Calling start() on a running timer begins its interval anew, so signals arriving less than
    // 250 ms apart would keep putting off the tick.
    if (!m_liveTimer->isActive())
        m_liveTimer->start();
    // Fills the live texts now instead of leaving them empty or old until the first tick.
    refreshLive(m_options.now());
}

void ScreenshotSessionPanelView::refreshLive(const SessionDate& at)
{
    const std::optional<ScreenshotSession>& session = m_controller.session();
    // This method is public and also driven by the timer, so it checks phase and session itself
    // before it reads the session.
    if (m_controller.phase() != Phase::recording || !session)
        return;
    // The same time is used for the status and for the age of the last capture, so both describe
    // one moment.
    if (m_statusView)
        m_statusView->setStatus(m_controller.autoCaptureStatus(at, outcomeHold));
    m_captured->setText(QStringLiteral("Captured: ") + QString::number(session->captures.size()));
    m_lastCapture->setText(lastCaptureText(m_controller.lastCaptureAt(), at));
}

void ScreenshotSessionPanelView::renderError()
{
    const std::optional<ScreenshotSessionError>& error = m_controller.error();
    m_errorRow->setVisible(error.has_value());
    if (error)
        m_errorMessage->setText(error->message());
}

// MARK: actions

void ScreenshotSessionPanelView::pressStart()
{
    // The button was enabled as of the last render; the target is asked for again because it may
    // be gone by the time of the click.
    if (!m_controller.targetDevice())
        return;
    // Nothing would be lost in this case, so the session starts without a question.
    if (!m_controller.hasCapturesToReplace()) {
        m_controller.start();
        return;
    }
    // A question that is already open stays the only one; another press does not stack a second
    // box on it.
    if (m_confirmation)
        return;
    // The count is only for the wording and falls back to 0 without a session. One capture gives
    // "The last session's 1 screenshot will be removed."
    const qsizetype count = m_controller.session() ? m_controller.session()->captures.size() : 0;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Start a new session?"),
                                QStringLiteral("Start a new session?"), QMessageBox::NoButton, this);
    box->setInformativeText(QStringLiteral("The last session's ") + countText(count)
                            + QStringLiteral(" will be removed. Export them first to keep them."));
    QPushButton* replace = box->addButton(QStringLiteral("Start New Session"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Enter and Escape both lead to Cancel, so removing the old captures takes a deliberate choice
    // of the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // m_confirmation is a QPointer and turns null when the box is deleted, which lets pressStart()
    // ask again later.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Calls start() directly, since pressStart() would only ask the same question again.
    connect(replace, &QPushButton::clicked, this, [this] { m_controller.start(); });
    m_confirmation = box;
    // open() returns at once, unlike exec(), so controller signals still reach render() while the
    // question is up.
    box->open();
}

void ScreenshotSessionPanelView::captureNow()
{
    // Both the button and the shortcut end here. The state is read afresh, so no request is made
    // outside a recording or while a capture is under way.
    if (m_controller.phase() == Phase::recording && !m_controller.isCapturing())
        m_controller.requestCapture();
}

void ScreenshotSessionPanelView::announce(const QString& text)
{
    m_options.announce(text);
}

} // namespace quorvel

#include "moc_ScreenshotSessionPanelView.cpp"
