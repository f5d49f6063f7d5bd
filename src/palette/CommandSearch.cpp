/*
 * A query is folded and split into tokens once, then every action is tested against it and the
 * matches are sorted. The tests run from strongest to weakest and the first that passes decides
 * the tier, so their order is the ranking. The comparisons themselves are exact, so both sides
 * must have gone through the same folding first. No state is kept between calls.
 */
#include "palette/CommandSearch.h"

#include "platform/GraphemeText.h"

#include <QLocale>

#include <algorithm>

namespace quorvel::CommandSearch {
namespace {

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

} // namespace

QString fold(const QString& text)
{
    // Diacritics are the combining marks of the canonical decomposition.
    const QList<uint> decomposed = text.normalized(QString::NormalizationForm_D).toUcs4();
    // "É" arrives here as E followed by a combining accent; only the E is kept, which then becomes
    // "e".
    QList<char32_t> kept;
    kept.reserve(decomposed.size());
    for (const uint c : decomposed)
        if (!isMark(c))
            kept.push_back(c);
    const QString stripped = QString::fromUcs4(kept.constData(), kept.size());
    return QLocale().toLower(stripped).normalized(QString::NormalizationForm_C).trimmed();
}

QStringList tokens(const QString& foldedText)
{
    QStringList result;
    QList<char32_t> current;
    auto flush = [&] {
        if (!current.isEmpty())
            result << QString::fromUcs4(current.constData(), current.size());
        current.clear();
    };
    for (const uint c : foldedText.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || isMark(c))
            current.push_back(c);
        else
            flush();
    }
    // No separator follows the last piece: without this flush "open file" would yield only "open".
    flush();
    return result;
}

bool tokensPrefixTitle(const QStringList& queryTokens, const QStringList& titleTokens)
{
    // all_of holds for an empty list, so a query of punctuation alone, such as "++", would
    // otherwise match every title.
    if (queryTokens.isEmpty())
        return false;
    return std::ranges::all_of(queryTokens, [&](const QString& queryToken) {
        return std::ranges::any_of(titleTokens,
                                   [&](const QString& titleToken) { return titleToken.startsWith(queryToken); });
    });
}

bool isFuzzySubsequence(const QString& foldedQuery, const QString& foldedTitle)
{
    const QStringList title = GraphemeText::split(foldedTitle);
    qsizetype position = 0;
    for (const QString& character : GraphemeText::split(foldedQuery)) {
        // Taking the earliest match leaves the most title for the rest: "ofl" finds "open file" at
        // 0, 5 and 7.
        while (position < title.size() && title[position] != character)
            ++position;
        if (position == title.size())
            return false;
        // A matched character is used up, so "oo" does not match "open".
        ++position;
    }
    return true;
}

// The folded query must not be empty, since every title starts with an empty string; search
// returns before that case.
std::optional<Tier> tier(const CommandAction& action, const QString& q, const QStringList& queryTokens)
{
    const QString title = fold(action.title);
    if (title == q)
        return Tier::exactTitle;
    if (title.startsWith(q))
        return Tier::titlePrefix;
    if (tokensPrefixTitle(queryTokens, tokens(title)))
        return Tier::tokenPrefix;
    if (title.contains(q))
        return Tier::titleContains;
    QStringList aliases;
    for (const QString& alias : action.aliases)
        aliases << fold(alias);
    if (std::ranges::any_of(aliases, [&](const QString& alias) { return alias.startsWith(q); }))
        return Tier::aliasPrefix;
    if (std::ranges::any_of(aliases, [&](const QString& alias) { return alias.contains(q); }))
        return Tier::aliasContains;
    if (fold(action.subtitle.value_or(QString())).contains(q))
        return Tier::subtitleOrEntity;
    if (fold(rawValue(action.category)).contains(q))
        return Tier::category;
    if (isFuzzySubsequence(q, title))
        return Tier::fuzzySubsequence;
    return std::nullopt;
}

QList<CommandAction> search(const QList<CommandAction>& actions, const QString& query)
{
    const QString q = fold(query);
    if (q.isEmpty())
        return actions;
    const QStringList queryTokens = tokens(q);
    std::vector<std::pair<Tier, qsizetype>> ranked;
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (const auto found = tier(actions[i], q, queryTokens))
            ranked.emplace_back(*found, i);
    // Sorts by tier alone and keeps ties in index order: tiers 3, 0, 3 for actions 0, 1, 2 give 1,
    // 0, 2.
    std::ranges::stable_sort(ranked, {}, &std::pair<Tier, qsizetype>::first);
    QList<CommandAction> result;
    result.reserve(qsizetype(ranked.size()));
    for (const auto& [found, index] : ranked)
        result << actions[index];
    return result;
}

} // namespace quorvel::CommandSearch
