/*
 * Checks how CommandSearch matches and ranks palette commands. A table of queries, each tried on a
 * single command, covers the tiers and the cases without a match; the tests after it cover a whole
 * list's order, blank queries, token splitting and the fuzzy walk. Text is folded before it is
 * split into tokens, and tier takes both the folded query and its tokens.
 */
#include "palette/CommandSearch.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

CommandAction action(QString id, QString title, std::optional<QString> subtitle = std::nullopt,
                     CommandCategory category = CommandCategory::navigation, QStringList aliases = {})
{
    // Designated initializers must follow the order in which CommandAction declares its fields.
    // The inner braces build the id struct whose raw string ids() reads back.
    return CommandAction{.id = {std::move(id)},
                         .title = std::move(title),
                         .subtitle = std::move(subtitle),
                         .category = category,
                         .symbolName = QStringLiteral("link"),
                         .aliases = std::move(aliases),
                         .isDestructive = false,
                         .availability = CommandAvailability::available()};
}

struct TierCase {
    // Becomes part of the gtest name, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    QString query;
    CommandAction action;
    // Empty when the query must not match the command at all.
    std::optional<CommandSearch::Tier> expected;
};

class CommandSearchTierTest : public ::testing::TestWithParam<TierCase> { };

TEST_P(CommandSearchTierTest, GivesTheBestTier)
{
    const TierCase& c = GetParam();
    // Folded once, so that the query and its tokens are compared in the same form.
    const QString q = CommandSearch::fold(c.query);
    EXPECT_EQ(CommandSearch::tier(c.action, q, CommandSearch::tokens(q)), c.expected);
}

const CommandAction screenshot =
    action("simulator.screenshot", "Take Screenshot", "iPhone 15", CommandCategory::simulator, {"capture", "shot"});
// With neither subtitle nor aliases, "shot" can only be found in the title and "iphone" nowhere.
const CommandAction noAliases =
    action("simulator.screenshot", "Take Screenshot", std::nullopt, CommandCategory::simulator);
// The title does not contain "shot", so a match has to come from the alias.
const CommandAction shotAlias = action("x", "Capture Screen", std::nullopt, CommandCategory::navigation, {"shot"});

// A query can satisfy several tiers and the best one counts: "take" begins the title and also one
// of its words, and gives titlePrefix. "sc ta" splits into "sc" and "ta", which begin "Screenshot"
// and "Take" whatever their order. "afe" begins no word of "Open Café Menu" but lies inside the
// folded "cafe". A lone dash leaves no tokens, yet still matches a title that contains it.
INSTANTIATE_TEST_SUITE_P(
    Tiers, CommandSearchTierTest,
    ::testing::Values(
        TierCase{"prefix", "take", noAliases, CommandSearch::Tier::titlePrefix},
        TierCase{"exactUpperCaseTrailingSpace", "TAKE SCREENSHOT ", noAliases, CommandSearch::Tier::exactTitle},
        TierCase{"tokensInOtherOrder", "sc ta", noAliases, CommandSearch::Tier::tokenPrefix},
        TierCase{"titleContains", "shot", noAliases, CommandSearch::Tier::titleContains},
        TierCase{"aliasPrefix", "shot", shotAlias, CommandSearch::Tier::aliasPrefix},
        TierCase{"aliasContains", "ptu", action("x", "Other", std::nullopt, CommandCategory::navigation, {"capture"}),
                 CommandSearch::Tier::aliasContains},
        TierCase{"subtitle", "iphone", screenshot, CommandSearch::Tier::subtitleOrEntity},
        TierCase{"category", "simulator", noAliases, CommandSearch::Tier::category},
        TierCase{"fuzzy", "tkscr", noAliases, CommandSearch::Tier::fuzzySubsequence},
        TierCase{"noMatch", "zz", noAliases, std::nullopt},
        TierCase{"punctuationContained", "—", action("x", "Set Location — Home"), CommandSearch::Tier::titleContains},
        TierCase{"punctuationAbsent", "!?", noAliases, std::nullopt},
        TierCase{"accentedQuery", "café", action("x", "Open Cafe Menu"), CommandSearch::Tier::tokenPrefix},
        TierCase{"accentedTitle", "afe", action("x", "Open Café Menu"), CommandSearch::Tier::titleContains},
        TierCase{"accentedUpperCase", "ÉTÉ", action("x", "été"), CommandSearch::Tier::exactTitle},
        TierCase{"noSubtitleNeverTier6", "iphone", noAliases, std::nullopt},
        TierCase{"tokensWithInnerSpaces", "ta  sc", noAliases, CommandSearch::Tier::tokenPrefix}),
    [](const ::testing::TestParamInfo<TierCase>& info) { return std::string(info.param.name); });

QStringList ids(const QList<CommandAction>& actions)
{
    QStringList list;
    for (const CommandAction& a : actions)
        list << a.id.raw;
    return list;
}

TEST(CommandSearchTest, OrdersByTierAndKeepsInputOrderWithinOne)
{
    // The tiers are interleaved on purpose: "Retake Photo" comes before both titles that start
    // with "take" and must end up behind them, while each pair keeps its input order. The last
    // title has no match and is dropped.
    const QList<CommandAction> actions{
        action("contains1", "Retake Photo"),
        action("prefix1", "Take Screenshot"),
        action("category", "Files Thing", {}, CommandCategory::files),
        action("contains2", "Mistake"),
        action("prefix2", "Take Break"),
        action("none", "Zebra"),
    };
    EXPECT_EQ(ids(CommandSearch::search(actions, "take")),
              (QStringList{"prefix1", "prefix2", "contains1", "contains2"}));
}

TEST(CommandSearchTest, BlankQueryReturnsEverythingInOrder)
{
    // Beta stands first to show that a blank query does not sort by title.
    const QList<CommandAction> actions{action("b", "Beta"), action("a", "Alpha")};
    EXPECT_EQ(ids(CommandSearch::search(actions, " \n\t ")), (QStringList{"b", "a"}));
}

TEST(CommandSearchTest, TokensSplitAtEveryNonAlphanumeric)
{
    EXPECT_EQ(CommandSearch::tokens(CommandSearch::fold("Set Location — Home.Office 2")),
              (QStringList{"set", "location", "home", "office", "2"}));
    // Text made only of separators gives an empty list, not a list of empty strings.
    EXPECT_TRUE(CommandSearch::tokens(CommandSearch::fold("—.!")).isEmpty());
    // An empty list must count as no match; a plain check that all its entries match would hold
    // for nothing.
    EXPECT_FALSE(CommandSearch::tokensPrefixTitle({}, {"take"}));
}

TEST(CommandSearchTest, FuzzySubsequenceWalksUserPerceivedCharacters)
{
    EXPECT_TRUE(CommandSearch::isFuzzySubsequence("", "anything"));
    EXPECT_TRUE(CommandSearch::isFuzzySubsequence("tks", "take screenshot"));
    EXPECT_FALSE(CommandSearch::isFuzzySubsequence("st", "take"));
    // An emoji made of several code points is one character.
    EXPECT_TRUE(CommandSearch::isFuzzySubsequence(QString::fromUtf8("👍🏽"), QString::fromUtf8("a 👍🏽 b")));
    // The skin tone belongs to the character, so the plain thumb is a different one.
    EXPECT_FALSE(CommandSearch::isFuzzySubsequence(QString::fromUtf8("👍🏽"), QString::fromUtf8("a 👍 b")));
}

} // namespace
} // namespace quorvel
