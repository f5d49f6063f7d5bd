/*
 * Draws an automatic-capture status as a symbol, a label, the time left and a bar, and voices
 * selected changes through a callback. Each new status passes through setStatus, which drops
 * repeats, remembers the value, lets announceChange compare old with new, and then repaints from
 * one Look. The first status has no predecessor and so skips the announcement step.
 * m_announcedSettling carries state between calls, so that a run of settling updates is spoken
 * once.
 */
#include "tools/screenshot-sessions/AutoCaptureStatusView.h"

#include "tools/screenshot-sessions/ScreenshotSessionController.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace quorvel {
namespace {

struct Look {
    QString symbol;
    // Kept as a colour role instead of a finished QColor, so lookOf needs no palette; colourOf
    // resolves it against the widget's palette.
    std::variant<NamedColor, HierarchicalStyle, QPalette::ColorRole> colour;
    QString label;
    double progress = 0;
};

Look lookOf(const AutoCaptureStatus& status)
{
    if (const auto* settling = status.as<AutoCaptureStatus::Settling>())
        return {QStringLiteral("hourglass"), QPalette::Highlight, QStringLiteral("Waiting for screen to settle…"),
                settling->progress};
    if (status.as<AutoCaptureStatus::Watching>())
        return {QStringLiteral("eye"), HierarchicalStyle::secondary, QStringLiteral("Watching for changes"), 0};
    if (status.as<AutoCaptureStatus::Changing>())
        return {QStringLiteral("arrow.triangle.2.circlepath"), NamedColor::orange, QStringLiteral("Screen changing…"), 0};
    // Progress 1 here and for Captured keeps the bar full once settling is over, while the cases
    // with 0 empty it.
    if (status.as<AutoCaptureStatus::Capturing>())
        return {QStringLiteral("camera.fill"), QPalette::Highlight, QStringLiteral("Capturing…"), 1};
    if (status.as<AutoCaptureStatus::Captured>())
        return {QStringLiteral("checkmark.circle.fill"), NamedColor::green, QStringLiteral("Captured"), 1};
    // Only AlreadyCaptured is left at this point. A case added later would also land here and take
    // this look without a compile error, so give it its own branch above.
    return {QStringLiteral("square.on.square"), HierarchicalStyle::secondary, QStringLiteral("Already captured"), 0};
}

QColor colourOf(const Look& look, const QPalette& palette)
{
    if (const auto* named = std::get_if<NamedColor>(&look.colour))
        return Theme::color(*named, palette);
    if (const auto* style = std::get_if<HierarchicalStyle>(&look.colour))
        return Theme::color(*style, palette);
    // The role is the only alternative left after the two checks, so std::get cannot throw for
    // want of a match.
    return palette.color(std::get<QPalette::ColorRole>(look.colour));
}

} // namespace

AutoCaptureStatusView::AutoCaptureStatusView(std::function<void(const QString&)> announce, QWidget* parent)
    : QWidget(parent), m_announce(std::move(announce))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    m_symbol = new QLabel(this);
    // A fixed width keeps the label from shifting sideways when symbols of different widths
    // replace each other.
    m_symbol->setFixedWidth(14);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_label = new QLabel(this);
    m_label->setFont(Theme::systemFont(12, FontWeight::semibold));
    m_remaining = new QLabel(this);
    m_remaining->setFont(Theme::font(TextStyle::caption2));
    row->addWidget(m_symbol);
    row->addWidget(m_label);
    row->addStretch(1);
    row->addWidget(m_remaining);
    column->addLayout(row);
    m_progress = new QProgressBar(this);
    // A thousand steps let the bar move in tenths of a percent, which the scaling in setStatus
    // relies on.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    column->addWidget(m_progress);
    // One element for assistive technologies: its name and the spoken status.
    setAccessibleName(QStringLiteral("Automatic capture"));
    for (QWidget* child : {static_cast<QWidget*>(m_symbol), static_cast<QWidget*>(m_label),
                           static_cast<QWidget*>(m_remaining), static_cast<QWidget*>(m_progress)})
        child->setAccessibleName(QString());
}

void AutoCaptureStatusView::setStatus(const AutoCaptureStatus& status)
{
    // Copied before m_status is overwritten, because announceChange needs both values. An empty
    // optional never equals a status, so the first call always goes on to paint.
    const std::optional<AutoCaptureStatus> old = m_status;
    if (old == status)
        return;
    m_status = status;
    if (old)
        announceChange(*old, status);

    const Look look = lookOf(status);
    // Resolved from the view's own palette and not the bar's, whose Highlight is overwritten
    // below. Reading the bar's would carry the last colour, such as the orange of Changing, into
    // the next Settling.
    const QColor colour = colourOf(look, palette());
    m_symbol->setText(SymbolTable::text(look.symbol));
    m_symbol->setFont(SymbolTable::font(Theme::scaled(11)));
    SymbolTable::setLabelColor(m_symbol, colour);
    m_label->setText(look.label);
    const auto* settling = status.as<AutoCaptureStatus::Settling>();
    m_remaining->setVisible(settling != nullptr);
    if (settling)
        m_remaining->setText(QString::asprintf("~%.1fs", settling->remaining));
    QPalette bar = m_progress->palette();
    bar.setColor(QPalette::Highlight, colour);
    m_progress->setPalette(bar);
    // QProgressBar ignores values outside its range, so progress is clamped first; 0.37 becomes
    // 370 of 1000.
    m_progress->setValue(static_cast<int>(std::lround(std::clamp(look.progress, 0.0, 1.0) * 1000)));
    setAccessibleDescription(ScreenshotSessionController::statusText(status));
}

// Changing and Capturing match no branch and leave the flag alone. A screen that alternates
// between Settling and Changing is therefore announced once, until Watching, AlreadyCaptured or
// Captured rearms it.
void AutoCaptureStatusView::announceChange(const AutoCaptureStatus& old, const AutoCaptureStatus& now)
{
    if (now.as<AutoCaptureStatus::Settling>()) {
        if (!m_announcedSettling) {
            m_announcedSettling = true;
            m_announce(QStringLiteral("Waiting for screen to settle"));
        }
    } else if (now.as<AutoCaptureStatus::Watching>() || now.as<AutoCaptureStatus::AlreadyCaptured>()) {
        m_announcedSettling = false;
    } else if (now.as<AutoCaptureStatus::Captured>()) {
        m_announcedSettling = false;
        if (!old.as<AutoCaptureStatus::Captured>())
            m_announce(QStringLiteral("Captured"));
    }
}

} // namespace quorvel

#include "moc_AutoCaptureStatusView.cpp"
