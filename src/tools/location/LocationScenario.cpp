/*
 * Turns the text of a scenario listing into pairs of name and summary. parseList cuts the text
 * into lines, finds the header, measures where its description starts and hands that column to
 * splitRow with the rows below. Header and rows are both measured in graphemes, not UTF-16 units,
 * so names with combining marks still line up.
 */
#include "tools/location/LocationScenario.h"

#include "platform/GraphemeText.h"

#include <QRegularExpression>
#include <QSet>

namespace quorvel {

namespace {

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}

// The text after the last break is appended even when empty, and "\r\n" yields an extra empty
// line; parseList skips such blanks.
QStringList lines(const QString& text)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text[i])) {
            result.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    result.append(text.mid(start));
    return result;
}

} // namespace

std::pair<QString, QString> LocationScenario::splitRow(const QString& row, qsizetype descriptionColumn)
{
    const QStringList characters = GraphemeText::split(row);
    // With column 6, "Run   City run" has a space at index 5 and is cut there. "City Bicycle
    // Loop" has "B" there, so its name overruns the column and the gap search below decides.
    if (descriptionColumn >= 1 && descriptionColumn < characters.size() && characters[descriptionColumn - 1] == u" ") {
        const QString name = trimmedHorizontally(characters.mid(0, descriptionColumn).join(QString()));
        if (!name.isEmpty())
            return {name, trimmedHorizontally(characters.mid(descriptionColumn).join(QString()))};
    }
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"), QRegularExpression::UseUnicodePropertiesOption);
    if (const QRegularExpressionMatch match = gap.match(row); match.hasMatch()) {
        const QString name = trimmedHorizontally(row.left(match.capturedStart()));
        if (!name.isEmpty())
            return {name, trimmedHorizontally(row.mid(match.capturedEnd()))};
    }
    // An indented "  Loop" can land here too: its gap is at the start, which leaves no name, so
    // both parts become "Loop".
    const QString whole = trimmedHorizontally(row);
    return {whole, whole};
}

std::expected<QList<LocationScenario>, LocationSimulationError> LocationScenario::parseList(const QString& text)
{
    const QStringList all = lines(text);
    qsizetype header = -1;
    for (qsizetype i = 0; i < all.size() && header < 0; ++i) {
        const QString trimmed = trimmedHorizontally(all[i]);
        if (trimmed.startsWith(QStringLiteral("Name")) && trimmed.contains(QStringLiteral("Description")))
            header = i;
    }
    if (header < 0)
        return std::unexpected(LocationSimulationError::ScenariosUnavailable{
            QStringLiteral("the list output was not in the expected format")});
    const QString& headerLine = all[header];
    // Measured on the untrimmed header because rows are split untrimmed too: "Name  Description"
    // gives 6.
    const qsizetype column = GraphemeText::count(headerLine.left(headerLine.indexOf(QStringLiteral("Description"))));

    QList<LocationScenario> scenarios;
    QSet<QString> names;
    for (qsizetype i = header + 1; i < all.size(); ++i) {
        const QString trimmed = trimmedHorizontally(all[i]);
        if (trimmed.isEmpty() || trimmed.count(QLatin1Char('=')) == trimmed.size())
            continue;
        auto [name, summary] = splitRow(all[i], column);
        // The first row with a given name wins, so names are unique in the result.
        if (names.contains(name))
            continue;
        names.insert(name);
        scenarios.append(LocationScenario{name, summary.isEmpty() ? name : summary});
    }
    return scenarios;
}

} // namespace quorvel
