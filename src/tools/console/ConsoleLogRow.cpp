/*
 * Measures and paints the rows of a log list, each a header over a few wrapped lines of message.
 * Text is wrapped either by counting characters or by shaping it with QTextLayout. Size hints use
 * a line count cached by entry id for one width; an estimated count is replaced by the shaped one
 * before the row is shown or, failing that, when it is painted. Sizing and painting must wrap the
 * same text at the same width, or a row's height would not fit what is drawn in it.
 */
#include "tools/console/ConsoleLogRow.h"

#include "ui-kit/FocusRing.h"
#include "ui-kit/MonospacedFont.h"
#include "ui-kit/RowFocusMark.h"
#include "ui-kit/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>
#include <QVarLengthArray>

#include <utility>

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
    return monospacedFont(pixelSize, weight);
}

// The fonts are built on first call and then kept: a QFont needs the application object, and no
// row should have to build its own.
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
    // Pairs are folded first; otherwise each would turn into two separators with an empty line
    // between them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    return text;
}

// The part of a message that four lines can ever show.
QStringView shownPart(const QString& message)
{
    // The result points into message, which must outlive it.
    return QStringView(message).first(std::min(message.size(), laidOutCharacters));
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
    // The count is at least one, so a row keeps room for a line of message. An end short of the
    // text means that a further line would have been needed.
    return {std::max(lines, 1), end < layout.text().size()};
}

// The width every printable ASCII character takes in the message font; 0 when they differ.
qreal messageCellWidth()
{
    // Worked out once: 0x20 to 0x7E are compared with the width of M, and the first that differs
    // makes the result 0, which turns the character count into an estimate for all messages.
    static const qreal width = [] {
        const QFontMetricsF metrics(messageFont());
        const qreal cell = metrics.horizontalAdvance(QLatin1Char('M'));
        for (char16_t c = 0x20; c < 0x7F; ++c)
            if (!qFuzzyCompare(metrics.horizontalAdvance(QChar(c)), cell))
                return 0.0;
        return cell;
    }();
    return width;
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Printable ASCII and line breaks only: every character is one cell wide.
bool takesCells(QStringView text)
{
    // A tab lies below 0x20, so a message with one goes to the shaped layout.
    for (const QChar c : text)
        if ((c.unicode() < 0x20 || c.unicode() > 0x7E) && !isLineBreak(c))
            return false;
    return true;
}

// A line as a range of the wrapped text. Its line break is not part of it, nor are blanks skipped
// after a wrap, so the next start can lie beyond start + length.
struct CellLine {
    qsizetype start = 0;
    qsizetype length = 0;
};

struct CellLines {
    QVarLengthArray<CellLine, ConsoleLogRow::maximumMessageLines> lines;
    bool cut = false; // text is left after the last line
};

// Wraps at blanks, or inside a word longer than a line, `columns` characters to a line, as far
// as the row's lines go. Blanks at a wrap hang at the end of the line; a final line break opens
// no line of its own.
CellLines wrapCells(QStringView text, qsizetype columns)
{
    CellLines result;
    // With at least one column each turn moves forward, even when the width is less than one cell.
    columns = std::max<qsizetype>(columns, 1);
    qsizetype at = 0;
    while (result.lines.size() < ConsoleLogRow::maximumMessageLines) {
        const qsizetype limit = std::min(text.size(), at + columns);
        qsizetype end = at;
        while (end < limit && !isLineBreak(text[end]))
            ++end;
        // Tested before the wrap, so a break right at the column limit ends the full line instead
        // of opening an empty one: "hello\nworld" at 5 columns gives two lines.
        if (end < text.size() && isLineBreak(text[end])) {
            result.lines.push_back({at, end - at});
            // A carriage return with its line feed counts as one break, as in layoutText.
            at = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
        } else if (end == text.size()) {
            result.lines.push_back({at, end - at});
            at = end;
        } else {
            qsizetype next = end;
            // The limit falls inside a word, so the line goes back to its last blank. "hello
            // world" at 8 columns stops at the r, finds the blank at 5 and gives the ranges 0 to 5
            // and 6 to 10.
            if (text[end] != u' ') {
                qsizetype blank = end - 1;
                while (blank > at && text[blank] != u' ')
                    --blank;
                // Without a blank after the line's first character, next stays at the limit and
                // the word is split there.
                if (blank > at)
                    next = blank + 1;
            }
            result.lines.push_back({at, next - at});
            at = next;
            while (at < text.size() && text[at] == u' ')
                ++at;
        }
        if (at == text.size())
            return result;
    }
    // The row's lines are used up and text remains.
    result.cut = true;
    return result;
}

// In an item view the viewport's width counts, so sizing and painting agree whatever rectangle
// each is given. A viewport of 300 leaves 288 for the message; below 52 the result stays at 40.
int messageWidth(const QStyleOptionViewItem& option)
{
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();
    return std::max(width - 2 * horizontalInset, 40);
}

// The width given is the message's, so the insets that messageWidth took off are added back. The
// last pixel of the height is the divider's.
QSize rowSize(int width, int messageLines)
{
    const int header = QFontMetrics(levelFont()).height();
    const int message = qCeil(messageLines * QFontMetricsF(messageFont()).lineSpacing());
    return QSize(width + 2 * horizontalInset, verticalInset + header + headerToMessage + message + verticalInset + 1);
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
    // Reached only by a value outside the enumerators; with no default label, the compiler can
    // warn when one is not handled.
    return Theme::color(HierarchicalStyle::primary, palette);
}

// Without a process name its blank goes too, leaving "time LEVEL: message", whereas the export
// puts a "-" in that place.
QString ConsoleLogRow::accessibleText(const SimulatorLogEntry& entry)
{
    QString text = timeText(entry) + u' ' + levelText(entry);
    if (const auto name = entry.processName())
        text += u' ' + *name;
    return text + QStringLiteral(": ") + entry.message;
}

// Finds or makes the cached line count of a row. The reference leads into the hash, so a caller
// can turn an estimate into an exact count in place, but it must not be kept across another call,
// which may insert, clear or replace the hash.
ConsoleLogRow::MessageLines& ConsoleLogRow::messageLines(const ConsoleLogListModel& model, int row, int width) const
{
    // A count holds for one width only, so a new width drops them all, the exact ones included.
    if (width != m_measuredWidth) {
        m_messageLines.clear();
        m_measuredWidth = width;
    }
    const SimulatorLogEntry& entry = model.entry(row);
    auto found = m_messageLines.find(entry.id);
    if (found != m_messageLines.end())
        return *found;
    // The rows the list no longer holds are forgotten once they outnumber those it holds.
    if (m_messageLines.size() > 2 * qsizetype(model.rowCount()) + 1024) {
        // With 1000 rows this runs once more than 3024 counts are held. At most one per row
        // survives, so at an unchanged row count over a thousand insertions pass before the model
        // is walked again.
        QHash<QUuid, MessageLines> kept;
        kept.reserve(model.rowCount());
        for (int i = 0; i < model.rowCount(); ++i)
            if (auto old = m_messageLines.constFind(model.entry(i).id); old != m_messageLines.constEnd())
                kept.insert(old.key(), *old);
        m_messageLines = std::move(kept);
    }
    const QStringView text = shownPart(entry.message);
    const qreal cell = messageCellWidth();
    // Without a common cell width the average character width stands in, which gives an estimate.
    const qreal unit = cell > 0 ? cell : QFontMetricsF(messageFont()).averageCharWidth();
    const CellLines wrapped = wrapCells(text, qsizetype(width / unit));
    // Exact only if the font has one cell width and the text keeps to it; paintRow chooses its way
    // of drawing by the same test.
    return *m_messageLines.insert(entry.id, {int(wrapped.lines.size()), cell > 0 && takesCells(text)});
}

QSize ConsoleLogRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ConsoleLogListModel*>(index.model());
    if (!model)
        return QStyledItemDelegate::sizeHint(option, index);
    const int width = messageWidth(option);
    // The count may still be an estimate here: no text is shaped, which keeps sizing thousands of
    // rows cheap.
    return rowSize(width, messageLines(*model, index.row(), width).lines);
}

bool ConsoleLogRow::measureExactly(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ConsoleLogListModel*>(index.model());
    if (!model || !index.isValid())
        return false;
    const int width = messageWidth(option);
    MessageLines& lines = messageLines(*model, index.row(), width);
    if (lines.exact)
        return false;
    QTextLayout layout(layoutText(model->entry(index.row()).message), messageFont());
    const int exact = layOutMessage(layout, width).first;
    // Set even if the count turns out the same, so that the entry is not shaped again for this
    // width while its count stays cached.
    lines.exact = true;
    return std::exchange(lines.lines, exact) != exact;
}

void ConsoleLogRow::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const ConsoleLogListModel*>(index.model());
    if (!model)
        return RowDelegate::paintRow(painter, option, index);
    const SimulatorLogEntry& entry = model->entry(index.row());
    const QPalette& palette = option.palette;
    // Saved only after the early return above, so the single restore at the end balances it.
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor selectedTint = Theme::withOpacity(palette.color(QPalette::Highlight), 0.25);
    if (selected)
        RowSelectionMark::paint(*painter, QRectF(option.rect), 0, palette, selectedTint);

    // Mirrors rowSize: the insets on all sides and one more pixel at the bottom for the divider.
    const QRect area = option.rect.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset - 1);
    const int headerHeight = QFontMetrics(levelFont()).height();
    int x = area.left();
    // Draws at x and moves x past the text, so the calls must run in the order the fields appear.
    // Each field is elided to the room that the ones before it left.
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

    // The width the row was measured with, not area.width(), so that the lines break where the
    // height expects them.
    const int width = messageWidth(option);
    const QPointF origin(area.left(), area.top() + headerHeight + headerToMessage);
    painter->setPen(Theme::color(HierarchicalStyle::primary, palette));
    painter->setFont(messageFont());
    const QFontMetrics metrics(messageFont());
    // The last line shown says that more follows.
    const auto drawElided = [&](QString rest, qreal baseline) {
        // The rest of the message goes on one baseline, so its breaks become blanks. rest is a
        // copy; the entry stays as it is.
        for (QChar& c : rest)
            if (isLineBreak(c) || c == QChar::LineSeparator)
                c = u' ';
        painter->drawText(QPointF(origin.x(), baseline), metrics.elidedText(rest, Qt::ElideRight, width));
    };
    const QStringView text = shownPart(entry.message);
    if (const qreal cell = messageCellWidth(); cell > 0 && takesCells(text)) {
        const CellLines wrapped = wrapCells(text, qsizetype(width / cell));
        // Characters beyond the first 4096 never reach wrapCells, so they are counted as cut text
        // here.
        const bool cut = wrapped.cut || text.size() < entry.message.size();
        const qreal lineSpacing = QFontMetricsF(messageFont()).lineSpacing();
        for (qsizetype i = 0; i < wrapped.lines.size(); ++i) {
            const CellLine& line = wrapped.lines[i];
            const qreal baseline = origin.y() + qreal(i) * lineSpacing + metrics.ascent();
            // The last line gets everything from its start on, not just its own range, so that the
            // text overruns the width and is elided.
            if (cut && i == wrapped.lines.size() - 1)
                drawElided(text.mid(line.start).toString(), baseline);
            else
                painter->drawText(QPointF(origin.x(), baseline), text.mid(line.start, line.length).toString());
        }
    } else {
        // Line positions refer to this text and not to entry.message, where each carriage return
        // and line feed pair is one character longer.
        const QString laidOut = layoutText(entry.message);
        QTextLayout layout(laidOut, messageFont());
        const auto [lines, cut] = layOutMessage(layout, width);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (cut && i == layout.lineCount() - 1)
                drawElided(laidOut.mid(line.textStart()), origin.y() + line.y() + line.ascent());
            else
                line.draw(painter, origin);
        }
        // Drawn before it was measured (a view that does not measure what it shows): the list
        // lays itself out again with the height it really takes.
        MessageLines& known = messageLines(*model, index.row(), width);
        // The flag and the count are stored before the signal goes out, so a repaint it causes
        // finds an exact count and does not signal again. The cast is needed because painting is
        // const and the signal is not.
        if (!known.exact) {
            known.exact = true;
            if (std::exchange(known.lines, lines) != lines)
                emit const_cast<ConsoleLogRow*>(this)->sizeHintChanged(index);
        }
    }

    QColor divider = palette.color(QPalette::Mid);
    divider.setAlphaF(0.3f);
    painter->setPen(divider);
    painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(), option.rect.bottom());
    // The keyboard's row, over its divider.
    if (option.state & QStyle::State_HasFocus)
        RowFocusMark::paint(*painter, QRectF(option.rect), 4, palette, selected ? selectedTint : QColor());
    painter->restore();
}

} // namespace quorvel

#include "moc_ConsoleLogRow.cpp"
