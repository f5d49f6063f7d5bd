#include "tools/console/ConsoleLogRow.h"

#include "ui-kit/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>

#include "tools/console/ConsoleLogListModel.h"

namespace quorvel {

namespace {

constexpr int verticalInset = 3;
constexpr int horizontalInset = 6;
constexpr int headerSpacing = 6;
constexpr int headerToMessage = 1;
// Four lines never need more than this much of a long message.
constexpr qsizetype laidOutCharacters = 4096;

QFont monospaced(int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

const QFont& headerFont()
{
    static const QFont font = monospaced(10);
    return font;
}

const QFont& levelFont()
{
    static const QFont font = monospaced(10, QFont::DemiBold);
    return font;
}

const QFont& messageFont()
{
    static const QFont font = monospaced(11);
    return font;
}

// The message as the layout takes it: line breaks as line separators, cut where four lines end.
QString layoutText(const QString& message)
{
    QString text = message.left(laidOutCharacters);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    return text;
}

// Lays out up to four lines; answers their count and whether text is left over.
std::pair<int, bool> layOutMessage(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    qreal y = 0;
    int end = 0;
    while (lines < ConsoleLogRow::maximumMessageLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
        end = line.textStart() + line.textLength();
        ++lines;
    }
    layout.endLayout();
    return {std::max(lines, 1), end < layout.text().size()};
}

int messageWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return std::max(width - 2 * horizontalInset, 40);
}

} // namespace

QString ConsoleLogRow::timeText(const SimulatorLogEntry& entry)
{
    if (!entry.timestamp)
        return QStringLiteral("--:--:--.---");
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(*entry.timestamp));
    return QLocale::system().toString(time, u"HH:mm:ss.zzz");
}

QString ConsoleLogRow::levelText(const SimulatorLogEntry& entry)
{
    return entry.level ? title(*entry.level).toUpper() : QStringLiteral("\u2014");
}

QColor ConsoleLogRow::levelColor(const SimulatorLogEntry& entry, const QPalette& palette)
{
    if (!entry.level)
        return Theme::color(HierarchicalStyle::secondary, palette);
    switch (*entry.level) {
    case SimulatorLogLevel::debug:
        return Theme::color(HierarchicalStyle::secondary, palette);
    case SimulatorLogLevel::info:
    case SimulatorLogLevel::notice:
        return Theme::color(HierarchicalStyle::primary, palette);
    case SimulatorLogLevel::error:
        return Theme::color(NamedColor::orange, palette);
    case SimulatorLogLevel::fault:
        return Theme::color(NamedColor::red, palette);
    }
    return Theme::color(HierarchicalStyle::primary, palette);
}

QString ConsoleLogRow::accessibleText(const SimulatorLogEntry& entry)
{
    QString text = timeText(entry) + u' ' + levelText(entry);
    if (const auto name = entry.processName())
        text += u' ' + *name;
    return text + QStringLiteral(": ") + entry.message;
}

QSize ConsoleLogRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ConsoleLogListModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const SimulatorLogEntry& entry = model->entry(index.row());
    const int width = messageWidth(option);
    if (width != m_measuredWidth) {
        m_messageHeights.clear();
        m_measuredWidth = width;
    }
    auto height = m_messageHeights.constFind(entry.id);
    if (height == m_messageHeights.constEnd()) {
        QTextLayout layout(layoutText(entry.message), messageFont());
        const int lines = layOutMessage(layout, width).first;
        height = m_messageHeights.insert(entry.id, qCeil(lines * QFontMetricsF(messageFont()).lineSpacing()));
    }
    const int header = QFontMetrics(levelFont()).height();
    return QSize(width + 2 * horizontalInset, verticalInset + header + headerToMessage + *height + verticalInset + 1);
}

void ConsoleLogRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ConsoleLogListModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::paint(painter, option, index);
    const SimulatorLogEntry& entry = model->entry(index.row());
    const QPalette& palette = option.palette;
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, Theme::withOpacity(palette.color(QPalette::Highlight), 0.25));

    const QRect area = option.rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset - 1);
    const int headerHeight = QFontMetrics(levelFont()).height();
    int x = area.left();
    const auto drawHeaderText = [&](const QString& text, const QFont& font, const QColor& color, int maxWidth) {
        painter->setFont(font);
        painter->setPen(color);
        const QFontMetrics metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max(maxWidth, 0));
        painter->drawText(QRect(x, area.top(), maxWidth, headerHeight), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += metrics.horizontalAdvance(shown) + headerSpacing;
    };
    drawHeaderText(timeText(entry), headerFont(), Theme::color(HierarchicalStyle::tertiary, palette), area.width());
    drawHeaderText(levelText(entry), levelFont(), levelColor(entry, palette), area.right() - x);
    if (const auto name = entry.processName())
        drawHeaderText(*name, headerFont(), Theme::color(HierarchicalStyle::secondary, palette), area.right() - x);

    const QString text = layoutText(entry.message);
    QTextLayout layout(text, messageFont());
    const auto [lines, cut] = layOutMessage(layout, area.width());
    const QPointF origin(area.left(), area.top() + headerHeight + headerToMessage);
    painter->setPen(Theme::color(HierarchicalStyle::primary, palette));
    painter->setFont(messageFont());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (cut && i == layout.lineCount() - 1) {
            // The last line shown says that more follows.
            QString rest = text.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            const QString elided = QFontMetrics(messageFont()).elidedText(rest, Qt::ElideRight, area.width());
            painter->drawText(QPointF(origin.x(), origin.y() + line.y() + line.ascent()), elided);
        } else {
            line.draw(painter, origin);
        }
    }

    QColor divider = palette.color(QPalette::Mid);
    divider.setAlphaF(0.3f);
    painter->setPen(divider);
    painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
    painter->restore();
}

} // namespace quorvel
