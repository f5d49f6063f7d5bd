#pragma once

#include "tools/CommandAction.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel {

// Filters and orders commands for a typed query: each action gets the best of nine tiers, actions
// without one are dropped, the rest ordered by tier and, within a tier, as they came. Matching
// ignores case and diacritics. Pure.
namespace CommandSearch {

// Lower is better.
enum class Tier {
    exactTitle = 0,
    titlePrefix = 1,
    tokenPrefix = 2,
    titleContains = 3,
    aliasPrefix = 4,
    aliasContains = 5,
    subtitleOrEntity = 6,
    category = 7,
    fuzzySubsequence = 8,
};

// Lower case without diacritics (in the current locale), trimmed of white space at both ends.
QString fold(const QString& text);
// The pieces between characters that are not letters, marks or digits; no empty pieces.
QStringList tokens(const QString& foldedText);
// Every query token begins some title token; false without query tokens.
bool tokensPrefixTitle(const QStringList& queryTokens, const QStringList& titleTokens);
// The query's characters (as the user sees them) occur in the title in order.
bool isFuzzySubsequence(const QString& foldedQuery, const QString& foldedTitle);
std::optional<Tier> tier(const CommandAction& action, const QString& foldedQuery, const QStringList& queryTokens);
// Best tier first; a query that folds to nothing returns the actions unchanged.
QList<CommandAction> search(const QList<CommandAction>& actions, const QString& query);

} // namespace CommandSearch
} // namespace quorvel
