/*
 * Lays out an item's details once, in the constructor: a header with the kind's symbol and the
 * name, then a row for each labelled line built from the item. The values go into labels that keep
 * their whole text and work out at each resize which part of it fits in two lines. The view has no
 * way to take another item, so a changed one needs a new view.
 */
#include "ui-kit/SandboxMetadataView.h"
#include "ui-kit/ElidedLabel.h"
#include "platform/ShownName.h"

#include "platform/ByteCountText.h"
#include "ui-kit/PanelPieces.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLocale>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace quorvel {

namespace {

constexpr int labelWidth = 52;

QString mediumDatePattern(const QLocale& locale)
{
    // The locale's long date without its weekday, with the month's short name.
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // Takes "dddd, MMMM d, yyyy" to "MMM d, yyyy": the weekday goes with the comma and space after
    // it. The trim at the end drops a space left over where the weekday stood last.
    static const QRegularExpression weekday(QStringLiteral("d{4}[,.]?\\s*"));
    pattern.remove(weekday);
    pattern.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return pattern.trimmed();
}

} // namespace

// MARK: two lines cut in the middle

MiddleTruncatedLabel::MiddleTruncatedLabel(const QString& text, QWidget* parent) : QLabel(parent), m_fullText(text)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The layout alone sets the width; a long path would otherwise widen everything around it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The accessible name and the tool tip keep the whole text, whatever the label shows after a
    // cut.
    setAccessibleName(text);
    setToolTip(text);
    setText(text);
}

// With every character 10 wide and a width of 50, "abcdefghijkl" gives "abcde" on the first line;
// the remaining seven need 70, so the second line is the ellipsis and "ijkl".
QString MiddleTruncatedLabel::shownText(int width) const
{
    const QFontMetrics metrics(font());
    if (width <= 0 || metrics.horizontalAdvance(m_fullText) <= width)
        return m_fullText;
    // The longest start that fits one line.
    qsizetype split = 0;
    while (split < m_fullText.size() && metrics.horizontalAdvance(m_fullText.left(split + 1)) <= width)
        ++split;
    // Even where no character fits, one goes on the first line, so that it is never blank. The
    // text is not empty here, as an empty one has returned above.
    split = std::max<qsizetype>(split, 1);
    const QString rest = m_fullText.mid(split);
    if (metrics.horizontalAdvance(rest) <= width)
        return m_fullText.left(split) + QLatin1Char('\n') + rest;
    // Too long for two lines: the second line ends with the text's end.
    const QString ellipsis = QStringLiteral("\u2026");
    qsizetype tail = 0;
    while (tail < rest.size() && metrics.horizontalAdvance(ellipsis + rest.right(tail + 1)) <= width)
        ++tail;
    return m_fullText.left(split) + QLatin1Char('\n') + ellipsis + rest.right(tail);
}

QSize MiddleTruncatedLabel::minimumSizeHint() const
{
    // A zero width lets the layout make the label narrower than its text; the height is still
    // QLabel's.
    return {0, QLabel::minimumSizeHint().height()};
}

void MiddleTruncatedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const QString shown = shownText(contentsRect().width());
    // New text can change the height the label asks for and so bring another resize. What is shown
    // depends on the width and not the height, so the next pass finds it unchanged and stops.
    if (shown != text())
        setText(shown);
}

// MARK: details

SandboxMetadataView::SandboxMetadataView(const SandboxItem& item, QWidget* parent) : QWidget(parent), m_item(item)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette());

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(SymbolTable::makeLabel(symbolName(), 13, secondary, this), 0, Qt::AlignVCenter);
    auto* name = new ElidedLabel(shownName(item.name), Qt::ElideRight, Theme::systemFont(12, FontWeight::semibold),
                                 palette().color(QPalette::WindowText), this);
    name->setObjectName(QStringLiteral("name"));
    header->addWidget(name, 1, Qt::AlignVCenter);
    column->addLayout(header);

    for (const auto& [label, value] : lines()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        auto* labelText = PanelPieces::text(label, Theme::font(TextStyle::caption2), secondary, false, this);
        labelText->setObjectName(QStringLiteral("label"));
        labelText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        labelText->setFixedWidth(Theme::roomForText(labelWidth));
        row->addWidget(labelText, 0, Qt::AlignTop);
        // The label's full text, tool tip and accessible name are therefore what shownName
        // returns, not the raw value.
        auto* valueText = new MiddleTruncatedLabel(shownName(value), this);
        valueText->setObjectName(QStringLiteral("value"));
        // Set before the row is laid out, since the label measures its text only when it is
        // resized.
        valueText->setFont(Theme::font(TextStyle::caption2));
        row->addWidget(valueText, 1, Qt::AlignTop);
        column->addLayout(row);
    }
    setAccessibleName(QStringLiteral("Details of ") + shownName(item.name));
}

QString SandboxMetadataView::symbolName() const
{
    return symbolName(m_item.kind);
}

QString SandboxMetadataView::symbolName(SandboxItemKind kind)
{
    switch (kind) {
    case SandboxItemKind::directory:
        return QStringLiteral("folder");
    case SandboxItemKind::symbolicLink:
        return QStringLiteral("link");
    case SandboxItemKind::file:
    case SandboxItemKind::other:
        break;
    }
    // Files, other items and a value outside the enumeration share this symbol.
    return QStringLiteral("doc");
}

QString SandboxMetadataView::kindText() const
{
    switch (m_item.kind) {
    case SandboxItemKind::directory:
        return QStringLiteral("Folder");
    case SandboxItemKind::file:
        return QStringLiteral("File");
    case SandboxItemKind::symbolicLink:
        return QStringLiteral("Symbolic Link");
    case SandboxItemKind::other:
        break;
    }
    return QStringLiteral("Item");
}

QList<std::pair<QString, QString>> SandboxMetadataView::lines() const
{
    QList<std::pair<QString, QString>> result{{QStringLiteral("Kind"), kindText()}};
    // An empty file still gets its line: the test asks whether a size is known, not whether it is
    // above zero.
    if (m_item.size)
        result.append({QStringLiteral("Size"), formattedByteCount(*m_item.size)});
    if (m_item.modificationDate)
        result.append({QStringLiteral("Modified"), formattedDate(*m_item.modificationDate)});
    result.append({QStringLiteral("Path"), m_item.relativePath});
    return result;
}

QString SandboxMetadataView::formattedDate(const QDateTime& date)
{
    // Made once and reused; the listing's rows use the short date instead.
    static const QLocale locale = QLocale::system();
    static const QString pattern = mediumDatePattern(locale);
    // Converted before the date and time are taken apart, as the day may change with the zone:
    // 23:30 UTC is 01:30 on the next day at UTC+2.
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), pattern) + QLatin1Char(' ')
        + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace quorvel

#include "moc_SandboxMetadataView.cpp"
