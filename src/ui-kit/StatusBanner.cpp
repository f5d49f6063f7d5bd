/*
 * Builds a row that reports on an operation, with its look and its spoken name derived from one
 * kind set at construction. Static lookups give the kind's symbol and prefix, kindColor() its
 * colour, and the constructor joins them into indicator, texts and optional trailing widget.
 * Progress alone has neither symbol nor colour. The lookups must stay in step, because the colour
 * is dereferenced wherever there is a symbol or a background. Painting later uses the same kind to
 * tint warnings and failures.
 */
#include "ui-kit/StatusBanner.h"

#include "ui-kit/FocusReturn.h"
#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WordWrapLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel {
namespace {

void setBannerTextColor(QLabel* label, const QColor& color)
{
    // Setting the role without a group changes it for active, inactive and disabled alike, so the
    // text keeps this colour in each state.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Wraps; a word too long for a line (a folder's path) is shortened in the middle, not cut.
WordWrapLabel* makeText(const QString& text, TextStyle style, const QColor& color, QWidget* parent)
{
    auto* label = new WordWrapLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFont(Theme::font(style));
    setBannerTextColor(label, color);
    return label;
}

} // namespace

std::optional<QString> StatusBanner::indicatorSymbol(StatusBannerKind kind)
{
    // With no default case, a compiler that warns about unhandled enumerators points here when a
    // kind is added.
    switch (kind) {
    case StatusBannerKind::progress:
        return std::nullopt;
    case StatusBannerKind::success:
        return QStringLiteral("checkmark.circle.fill");
    case StatusBannerKind::info:
        return QStringLiteral("info.circle");
    case StatusBannerKind::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case StatusBannerKind::failure:
        return QStringLiteral("xmark.octagon.fill");
    }
    return std::nullopt;
}

QString StatusBanner::accessibilityPrefix(StatusBannerKind kind)
{
    switch (kind) {
    case StatusBannerKind::progress:
        return QStringLiteral("In progress");
    case StatusBannerKind::success:
        return QStringLiteral("Done");
    case StatusBannerKind::info:
        return QStringLiteral("Note");
    case StatusBannerKind::warning:
        return QStringLiteral("Warning");
    case StatusBannerKind::failure:
        return QStringLiteral("Failed");
    }
    return {};
}

// Reads the palette at the time of the call: the tint is looked up again at each paint, while the
// indicator takes its colour once, in the constructor.
std::optional<QColor> StatusBanner::kindColor() const
{
    switch (m_kind) {
    case StatusBannerKind::progress:
        return std::nullopt;
    case StatusBannerKind::success:
        return Theme::color(NamedColor::green, palette());
    case StatusBannerKind::info:
        return Theme::color(NamedColor::secondary, palette());
    case StatusBannerKind::warning:
        return Theme::color(NamedColor::orange, palette());
    case StatusBannerKind::failure:
        return Theme::color(NamedColor::red, palette());
    }
    return std::nullopt;
}

StatusBanner::StatusBanner(StatusBannerKind kind, const QString& message, std::optional<QString> detail,
                           QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_kind(kind)
{
    auto* row = new QHBoxLayout(this);
    row->setSpacing(6);
    // hasBackground() reads m_kind, which the initializer list has already set. The padding keeps
    // the content off the edge of the tint; a banner without one needs none.
    const int padding = hasBackground() ? 6 : 0;
    row->setContentsMargins(padding, padding, padding, padding);

    if (const auto symbol = indicatorSymbol(kind)) {
        m_indicator = SymbolTable::makeLabel(*symbol, 13, *kindColor(), this);
    } else {
        auto* progress = new ProgressIndicator(this);
        progress->setAccessibleName(accessibilityPrefix(kind));
        m_indicator = progress;
    }
    row->addWidget(m_indicator, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setContentsMargins(0, 0, 0, 0);
    const bool prominent =
        kind == StatusBannerKind::success || kind == StatusBannerKind::warning || kind == StatusBannerKind::failure;
    m_message =
        makeText(message, TextStyle::caption,
                 Theme::color(prominent ? HierarchicalStyle::primary : HierarchicalStyle::secondary, palette()), this);
    texts->addWidget(m_message);
    if (detail) {
        m_detail = makeText(*detail, TextStyle::caption2, Theme::color(HierarchicalStyle::secondary, palette()), this);
        texts->addWidget(m_detail);
    }
    // The stretch of 1 gives the spare width to the texts; the indicator and the trailing widget
    // have 0 and sit at the top beside the first line.
    row->addLayout(texts, 1);
    if (trailing) {
        // The banner becomes the parent, so it deletes the trailing widget along with itself.
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignTop);
        // Progress's button cancels the work: it holds the keyboard of the control busy with it.
        if (kind == StatusBannerKind::progress && qobject_cast<QAbstractButton*>(trailing))
            FocusReturn::cancelsWork(trailing);
    }

    // The detail is not part of the name: a failure with the message "Disk full" is named "Failed:
    // Disk full".
    setAccessibleName(accessibilityPrefix(kind) + QStringLiteral(": ") + message);
}

QString StatusBanner::message() const
{
    return m_message->fullText();
}

std::optional<QString> StatusBanner::detail() const
{
    if (!m_detail)
        return std::nullopt;
    return m_detail->fullText();
}

bool StatusBanner::hasBackground() const
{
    return m_kind == StatusBannerKind::warning || m_kind == StatusBannerKind::failure;
}

void StatusBanner::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!hasBackground())
        return;
    // Runs before the child widgets paint, so the tint lies under the texts. Only warning and
    // failure get this far, and both have a colour.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, Theme::withOpacity(*kindColor(), 0.1));
}

} // namespace quorvel

#include "moc_StatusBanner.cpp"
