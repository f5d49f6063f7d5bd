/*
 * Draws and words the parts that the capture panels share. A button turns its Look into a style
 * sheet, an icon and a stored face colour, and does so again when its title, enabled state or
 * palette changes. The destination row holds no folder of its own: it asks a callback when built,
 * on refresh() and after each click. The functions in CapturePanel keep no state between calls
 * beyond fixed patterns; they build small labelled boxes, reserve space for rows, or format values
 * with the current locale.
 */
#include "ui-kit/CapturePanelPieces.h"

#include "ui-kit/PanelPieces.h"

#include "ui-kit/FocusRing.h"
#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QDir>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

#include <cmath>

namespace quorvel {

// MARK: buttons

CaptureButton::CaptureButton(const QString& title, Look look, std::function<void()> action, QWidget* parent)
    : QPushButton(parent), m_title(title), m_look(std::move(look)), m_action(std::move(action))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(Theme::font(m_look.small ? TextStyle::caption : TextStyle::body));
    setMinimumHeight(m_look.small ? 22 : 28);
    setCursor(Qt::PointingHandCursor);
    // An empty action is allowed, and the click then does nothing.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    // This also runs applyLook(), so the button has its colours and icon by the end of
    // construction.
    setTitle(title);
}

void CaptureButton::setTitle(const QString& title)
{
    m_title = title;
    setAccessibleName(title);
    // An icon-only button never gets a text, so the tooltip and the accessible name are the places
    // where its title can be found.
    if (m_look.iconOnly)
        setToolTip(title);
    else
        setText(title);
    applyLook();
}

void CaptureButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // The enabled state decides the opacity and the palette gives the default colours, and both
    // are baked into the style sheet as fixed values, so either change needs a new sheet.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        applyLook();
}

void CaptureButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    // The style sheet that draws the face leaves out the focus ring.
    if (!hasFocus())
        return;
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), m_look.small ? 5 : 6, palette(), m_face);
}

void CaptureButton::applyLook()
{
    // Setting the style sheet below can send a palette change to this button, which comes back
    // here through changeEvent(). The flag ends that loop, so it must be cleared on every way out
    // after it is set.
    if (m_applyingLook)
        return;
    m_applyingLook = true;
    // The parent's palette is the source because the button's own can carry colours from the sheet
    // set here earlier, which would then feed into the next look.
    const QPalette base = parentWidget() ? parentWidget()->palette() : palette();
    const QColor tint = m_look.tint.value_or(base.color(QPalette::Active, QPalette::Highlight));
    const QColor text = base.color(QPalette::Active, QPalette::WindowText);
    const qreal opacity = isEnabled() ? 1.0 : 0.4;
    QColor label;
    QString sheet;
    const int radius = m_look.small ? 5 : 6;
    switch (m_look.style) {
    case CaptureButtonStyle::prominent:
        label = Theme::withOpacity(Qt::white, opacity);
        // The tint as dark as it must be for the white title to read on it.
        m_face = Theme::withOpacity(Theme::readable(tint, Qt::white), isEnabled() ? 1.0 : 0.35);
        // HexArgb writes the alpha into the colour name; the default form would drop it and a
        // disabled button would look enabled.
        sheet = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                               " padding: 3px 10px; }")
                    .arg(m_face.name(QColor::HexArgb), label.name(QColor::HexArgb))
                    .arg(radius);
        break;
    case CaptureButtonStyle::bordered:
        // Without a tint this look takes the window's text colour for its title, not the highlight
        // colour that the prominent one falls back to.
        label = Theme::withOpacity(m_look.tint.value_or(text), opacity);
        m_face = Theme::withOpacity(text, 0.10);
        sheet = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                               " padding: 3px 8px; }")
                    .arg(m_face.name(QColor::HexArgb), label.name(QColor::HexArgb))
                    .arg(radius);
        break;
    case CaptureButtonStyle::plain:
        // The tint plays no part in this look, and the face is left an invalid colour because
        // nothing is filled.
        label = Theme::withOpacity(text, opacity);
        m_face = QColor();
        // Room for the focus ring around the content.
        sheet = QStringLiteral(
            "QPushButton { background: transparent; border: none; padding: 2px 3px; text-align: left; }");
        break;
    }
    setStyleSheet(sheet);
    // The symbol is drawn in the label's colour, so it has to be made again with each look.
    // Without a symbol, the button's icon is left alone.
    if (m_look.systemImage) {
        const int size = m_look.small ? 13 : 15;
        setIcon(SymbolTable::icon(*m_look.systemImage, size, label));
        setIconSize(QSize(size, size));
    }
    m_applyingLook = false;
}

// MARK: destination row

void MiddleElidedLabel::paintEvent(QPaintEvent*)
{
    // The cut is made at each paint from the current width, so a resized label shows more or less
    // of its text without a new setText().
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

DestinationRow::DestinationRow(std::function<QString()> folder, std::function<void()> choose, QWidget* parent)
    : QAbstractButton(parent), m_readFolder(std::move(folder)), m_choose(std::move(choose))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    // Room for the focus ring beside the texts.
    row->setContentsMargins(ringRoom, 2, ringRoom, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = PanelPieces::text(QStringLiteral("Save to"), Theme::font(TextStyle::caption2),
                                    PanelPieces::secondary(this), false, this);
    // The texts and the chevron let the mouse through, so that a click on them reaches the row,
    // which is the button.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_folder = new MiddleElidedLabel(this);
    m_folder->setTextFormat(Qt::PlainText);
    m_folder->setFont(Theme::font(TextStyle::caption));
    // With its width hint ignored, a long path is cut to the space there is and does not widen the
    // panel.
    m_folder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_folder->setObjectName(QStringLiteral("destinationFolder"));
    m_folder->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    texts->addWidget(m_folder);
    row->addLayout(texts, 1);
    auto* chevron = SymbolTable::makeLabel(QStringLiteral("chevron.right"), 10,
                                           Theme::color(HierarchicalStyle::tertiary, palette()), this);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    setMinimumHeight(34);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The folder is read again as soon as m_choose returns. A choice that ends later than that
    // needs its own call to refresh().
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_choose)
            m_choose();
        refresh();
    });
    refresh();
}

QSize DestinationRow::sizeHint() const
{
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

void DestinationRow::paintEvent(QPaintEvent*)
{
    // Plain: only a faint press, and the focus ring.
    if (!isDown() && !hasFocus())
        return;
    QPainter painter(this);
    const QColor press = Theme::withOpacity(palette().color(QPalette::WindowText), 0.08);
    if (isDown())
        painter.fillRect(rect(), press);
    if (hasFocus())
        FocusRing::paint(painter, QRectF(rect()), 4, palette(), isDown() ? press : QColor());
}

void DestinationRow::refresh()
{
    // Without a reader the row shows an empty folder.
    const QString folder = m_readFolder ? m_readFolder() : QString();
    // Truncated in the middle, so both the start and the folder's own name stay readable.
    m_folder->setText(folder);
    m_folder->setToolTip(folder);
    setAccessibleName(QStringLiteral("Save to ") + folder);
}

namespace CapturePanel {

QWidget* placeholder(const QString& systemImage, const QString& message, std::optional<QString> hint, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("placeholder"));
    box->setAccessibleName(message);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(
        SymbolTable::makeLabel(systemImage, 24, Theme::color(HierarchicalStyle::tertiary, box->palette()), box), 0,
        Qt::AlignHCenter);
    auto* text = PanelPieces::text(message, Theme::font(TextStyle::caption), PanelPieces::secondary(box), true, box);
    text->setObjectName(QStringLiteral("message"));
    text->setAlignment(Qt::AlignHCenter);
    text->setContentsMargins(8, 0, 8, 0);
    column->addWidget(text);
    // Without a hint no label named "hint" exists, so a lookup by that name finds nothing.
    if (hint) {
        auto* line = PanelPieces::text(*hint, Theme::font(TextStyle::caption2),
                                       Theme::color(HierarchicalStyle::tertiary, box->palette()), true, box);
        line->setObjectName(QStringLiteral("hint"));
        line->setAlignment(Qt::AlignHCenter);
        line->setContentsMargins(8, 0, 8, 0);
        column->addWidget(line);
    }
    return box;
}

QWidget* progress(const QString& caption, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("progress"));
    box->setAccessibleName(caption);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(6);
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(new ProgressIndicator(box), 0, Qt::AlignHCenter);
    auto* text = PanelPieces::text(caption, Theme::font(TextStyle::caption), PanelPieces::secondary(box), true, box);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    return box;
}

// Call this once the labels have their fonts: the height is measured here a single time and does
// not follow a later font change. The pointers must not be null.
void keepPlaces(std::initializer_list<QWidget*> rows, std::initializer_list<QLabel*> lines)
{
    for (QWidget* row : rows) {
        QSizePolicy policy = row->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        row->setSizePolicy(policy);
    }
    // An empty line is a pixel shorter than one with text.
    for (QLabel* line : lines)
        line->setMinimumHeight(qCeil(QFontMetricsF(line->font()).height()));
}

QString elapsedText(double seconds)
{
    // The finite check comes before the cast because turning NaN or infinity into an integer is
    // undefined. Those and negative values count as 0, and 75.9 becomes 75.
    const long long whole = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::trunc(seconds)) : 0;
    // Seconds are padded to two digits and minutes are not: 75 gives "1:15", 5 gives "0:05" and
    // 3661 gives "61:01".
    return QString::number(whole / 60) + u':' + QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString abbreviatingHomeDirectory(const QString& path)
{
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    // The slash is part of the match, so with the home "/home/me" the path "/home/me2/a" stays
    // whole, while "/home/me/Movies" becomes "~/Movies".
    if (path.startsWith(home + u'/'))
        return u'~' + path.mid(home.size());
    return path;
}

QString mediumDate(const QDateTime& date)
{
    // The long form without its weekday, and with the month's short name.
    QString format = QLocale().dateFormat(QLocale::LongFormat);
    // Takes the weekday with the comma or dot and the spaces after it: "dddd, MMMM d, yyyy"
    // becomes "MMMM d, yyyy", and the next step makes that "MMM d, yyyy".
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    // The date is taken in local time, so a UTC moment near midnight can show the neighbouring
    // day.
    return QLocale().toString(date.toLocalTime().date(), format.trimmed());
}

QString mediumTime(const QDateTime& date)
{
    // The long form without its time zone.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // Matches the zone letters with the blanks on both sides. One space goes back in, so that
    // parts on either side of the zone stay apart; at an end of the format, trimmed() removes it:
    // "h:mm:ss AP t" ends as "h:mm:ss AP".
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return QLocale().toString(date.toLocalTime().time(), format.trimmed());
}

QString pixelSize(int width, int height)
{
    return QString::number(width) + QStringLiteral(" \u00D7 ") + QString::number(height);
}

} // namespace CapturePanel
} // namespace quorvel

#include "moc_CapturePanelPieces.cpp"
