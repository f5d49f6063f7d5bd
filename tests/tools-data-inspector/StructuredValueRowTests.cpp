// The value tree's rows: what each shows, the search that hides them, the disclosure and the
// pencil.
#include "DataInspectorTestSupport.h"

#include "tools/data-inspector/ElidedTextLabel.h"
#include "tools/data-inspector/StructuredValueRow.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using V = StructuredValue;
using P = StructuredValuePathComponent;
using Row = StructuredValueRow;

struct Edit {
    StructuredValue::Path path;
    V value;
};

// A root row in a shown window, as the inspector places it.
struct Tree {
    explicit Tree(V value, QString search = {}, bool editable = true)
    {
        root = new Row(Row::Options{.key = "(root)",
                                    .value = std::move(value),
                                    .depth = 0,
                                    .path = {},
                                    .searchText = std::move(search),
                                    .editable = editable,
                                    .onEdit =
                                        [this](const StructuredValue::Path& path, const V& v) {
                                            edits.push_back({path, v});
                                        },
                                    .collapsed = collapsed},
                       &window);
        window.show();
    }

    // Every row a person sees, depth first, as "key: type value".
    QStringList seen() const
    {
        QStringList lines;
        std::function<void(const Row*)> walk = [&](const Row* row) {
            if (!row->isVisibleTo(&window))
                return;
            lines << QString(row->depth() * 2, u' ') + row->key() + ": " + Row::typeName(row->value()) + " "
                    + row->findChildren<ElidedTextLabel*>(QString(), Qt::FindDirectChildrenOnly).value(0)->fullText();
            for (const Row* child : row->childRows())
                walk(child);
        };
        walk(root);
        return lines;
    }

    QToolButton* button(const QString& accessibleName) const
    {
        for (QToolButton* button : window.findChildren<QToolButton*>())
            if (button->accessibleName() == accessibleName && button->isVisibleTo(&window))
                return button;
        return nullptr;
    }

    QWidget window;
    Row::CollapsedPlaces collapsed = std::make_shared<QSet<QString>>();
    Row* root = nullptr;
    std::vector<Edit> edits;
};

TEST(StructuredValueRow, ShowsEachKindWithItsTypeAndUnsingularisedCounts)
{
    const Tree tree(pairs({{"list", V::array({V::integer(-3)})},
                           {"none", pairs({})},
                           {"bytes", V::data("x")},
                           {"real", V::real(2)},
                           {"flag", V::boolean(true)},
                           {"nothing", V::null()},
                           {"text", V::string("line one\nline two")}}));
    EXPECT_EQ(tree.seen(),
              (QStringList{"(root): Dictionary 7 keys", "  list: Array 1 items", "    [0]: Number -3",
                           "  none: Dictionary 0 keys", "  bytes: Data 1 bytes", "  real: Number 2.0",
                           "  flag: Boolean true", "  nothing: Null null", "  text: String line one\nline two"}));
    // The empty dictionary still has its disclosure button.
    EXPECT_NE(tree.button("Collapse none"), nullptr);
}

TEST(StructuredValueRow, PathsAndDepthsFollowThePlaceInTheTree)
{
    const Tree tree(V::array({pairs({{"k", V::array({V::string("deep")})}})}));
    const Row* inner = tree.root->childRows()[0]->childRows()[0]->childRows()[0];
    EXPECT_EQ(inner->key(), "[0]");
    EXPECT_EQ(inner->depth(), 3);
    EXPECT_EQ(inner->path(), (StructuredValue::Path{P::index(0), P::key("k"), P::index(0)}));
}

struct SearchCase {
    const char* name;
    V tree;
    QString search;
    QStringList seen;
};

class RowSearch : public ::testing::TestWithParam<SearchCase> { };

TEST_P(RowSearch, HidesRowsThatNeitherMatchNorHoldAMatchingKey)
{
    const SearchCase& c = GetParam();
    const Tree tree(c.tree, c.search);
    EXPECT_EQ(tree.seen(), c.seen);
}

const V account =
    pairs({{"profile", pairs({{"name", V::string("Ada")}, {"tags", V::array({V::string("hidden gem")})}})},
           {"version", V::integer(2)}});

INSTANTIATE_TEST_SUITE_P(
    Searches, RowSearch,
    ::testing::Values(
        SearchCase{"emptyShowsAll",
                   account,
                   "",
                   {"(root): Dictionary 2 keys", "  profile: Dictionary 2 keys", "    name: String Ada",
                    "    tags: Array 1 items", "      [0]: String hidden gem", "  version: Number 2"}},
        // The containers on the way to a matching key stay; rows that do not match go.
        SearchCase{"keyInAnyCase",
                   account,
                   "NAME",
                   {"(root): Dictionary 2 keys", "  profile: Dictionary 2 keys", "    name: String Ada"}},
        // A value below a dictionary matches only in its own row, which is never drawn here.
        SearchCase{"valueOnlyBelowTheRoot", account, "gem", {}},
        SearchCase{
            "valueTextOfAContainer", account, "2 keys", {"(root): Dictionary 2 keys", "  profile: Dictionary 2 keys"}},
        SearchCase{"indexLabelsDoNotKeepContainers", account, "[0]", {}},
        SearchCase{"fragmentByItsOwnText", V::string("whole document"), "DOCUMENT", {"(root): String whole document"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StructuredValueRow, TheDisclosureHidesChildrenAndItsPlaceSurvivesARebuild)
{
    Tree tree(account);
    QToolButton* collapse = tree.button("Collapse profile");
    ASSERT_NE(collapse, nullptr);
    collapse->click();
    EXPECT_EQ(tree.seen(),
              (QStringList{"(root): Dictionary 2 keys", "  profile: Dictionary 2 keys", "  version: Number 2"}));
    EXPECT_NE(tree.button("Expand profile"), nullptr);

    // A search keeps the collapsed container (a key below matches) with its children hidden.
    tree.root->setSearchText("name");
    EXPECT_EQ(tree.seen(), (QStringList{"(root): Dictionary 2 keys", "  profile: Dictionary 2 keys"}));

    // Built again for a new value, the place is still folded.
    QWidget window;
    const Row again(Row::Options{.key = "(root)", .value = account, .collapsed = tree.collapsed}, &window);
    EXPECT_FALSE(again.childRows()[0]->isExpanded());
    EXPECT_TRUE(again.isExpanded());
}

TEST(StructuredValueRow, OnlyScalarsOfAnEditableDocumentOfferThePencil)
{
    Tree tree(pairs({{"text", V::string("a")},
                     {"count", V::integer(1)},
                     {"ratio", V::real(0.5)},
                     {"on", V::boolean(false)},
                     {"when", V::date(QDateTime::fromSecsSinceEpoch(0, Qt::UTC))},
                     {"blob", V::data("x")},
                     {"nothing", V::null()},
                     {"list", V::array({})}}));
    for (const char* key : {"text", "count", "ratio", "on"})
        EXPECT_NE(tree.button(QStringLiteral("Edit ") + key), nullptr) << key;
    for (const char* key : {"when", "blob", "nothing", "list", "(root)"})
        EXPECT_EQ(tree.button(QStringLiteral("Edit ") + key), nullptr) << key;

    QToolButton* pencil = tree.button("Edit ratio");
    EXPECT_EQ(pencil->toolTip(), "Edit Value");
    pencil->click();
    ASSERT_EQ(tree.edits.size(), 1u);
    EXPECT_EQ(tree.edits[0].path, (StructuredValue::Path{P::key("ratio")}));
    EXPECT_EQ(tree.edits[0].value, V::real(0.5));

    const Tree readOnly(pairs({{"text", V::string("a")}}), {}, /*editable=*/false);
    EXPECT_EQ(readOnly.button("Edit text"), nullptr);
}

} // namespace
