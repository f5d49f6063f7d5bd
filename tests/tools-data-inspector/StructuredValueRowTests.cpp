// The value tree's rows: what each shows, the search that hides them, the disclosure and the
// pencil.
#include "AccessibleRowReading.h"
#include "DataInspectorTestSupport.h"

#include "tools/data-inspector/StructuredValueRow.h"
#include "tools/data-inspector/StructuredValueRowDelegate.h"
#include "tools/data-inspector/StructuredValueTreeModel.h"
#include "tools/data-inspector/StructuredValueTreeView.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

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

// The tree in a shown window, as the inspector places it, tall enough for every row.
struct Tree {
    explicit Tree(V value, QString search = {}, bool editable = true, Row::CollapsedPlaces places = nullptr)
        : tree(std::move(value)), collapsed(places ? places : std::make_shared<QSet<QString>>()), view(collapsed)
    {
        QObject::connect(&view, &StructuredValueTreeView::editRequested,
                         [this](const StructuredValue::Path& path, const V& v) {
                             edits.push_back({path, v});
                         });
        view.setSearchText(search);
        view.setTree(&tree, editable);
        view.resize(480, 600);
        view.show();
        processEvents();
    }

    // Every row a person sees, top to bottom, as "key: type value".
    QStringList seen() const
    {
        QStringList lines;
        for (QModelIndex row = view.treeModel().index(0, 0); row.isValid(); row = view.indexBelow(row)) {
            int depth = 0;
            for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
                ++depth;
            lines << QString(depth * 2, u' ') + row.data().toString() + ": "
                    + row.data(StructuredValueTreeModel::typeNameRole).toString() + " "
                    + row.data(StructuredValueTreeModel::valueTextRole).toString();
        }
        return lines;
    }

    // The row a person sees with this key.
    QModelIndex row(const QString& key) const
    {
        for (QModelIndex row = view.treeModel().index(0, 0); row.isValid(); row = view.indexBelow(row))
            if (row.data().toString() == key)
                return row;
        return {};
    }
    QRect pencil(const QString& key) const { return view.pencilRect(row(key)); }
    void click(const QRect& area) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, area.center()); }
    // The tooltip shown for the mouse resting at a point of the tree.
    QString tooltipAt(const QPoint& point)
    {
        QHelpEvent event(QEvent::ToolTip, point, view.viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(view.viewport(), &event);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    }

    V tree;
    Row::CollapsedPlaces collapsed;
    StructuredValueTreeView view;
    std::vector<Edit> edits;
};

TEST(StructuredValueRow, ShowsEachKindWithItsTypeAndUnsingularisedCounts)
{
    Tree tree(pairs({{"list", V::array({V::integer(-3)})},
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
    // The empty dictionary still has its disclosure, and it flips; a leaf has none.
    ASSERT_FALSE(tree.view.disclosureRect(tree.row("none")).isEmpty());
    EXPECT_TRUE(tree.view.isRowExpanded(tree.row("none")));
    tree.click(tree.view.disclosureRect(tree.row("none")));
    EXPECT_FALSE(tree.view.isRowExpanded(tree.row("none")));
    EXPECT_TRUE(tree.view.disclosureRect(tree.row("flag")).isEmpty());
}

TEST(StructuredValueRow, ALongValueIsCutOnOneLineAndShownWholeInItsTooltip)
{
    const QString text = QString("word ").repeated(60) + "\nend";
    Tree tree(pairs({{"text", V::string(text)}, {"short", V::string("brief")}}));
    const QModelIndex row = tree.row("text");
    const QRect area = tree.view.rowDelegate().valueTextRect(tree.view.visualRect(row), row);
    const QString shown = tree.view.rowDelegate().shownValueText(row, area.width());
    EXPECT_TRUE(shown.endsWith(u'\u2026')) << shown.toStdString();
    EXPECT_FALSE(shown.contains(u'\n'));
    EXPECT_EQ(tree.tooltipAt(area.center()), text);
    const QModelIndex brief = tree.row("short");
    EXPECT_EQ(tree.view.rowDelegate().shownValueText(
                  brief, tree.view.rowDelegate().valueTextRect(tree.view.visualRect(brief), brief).width()),
              "brief");
}

// A key in one word wider than the row: cut, with its type and a short value still whole beside it,
// clear of the pencil, and the whole key in its tooltip.
TEST(StructuredValueRow, ALongKeyIsCutAndLeavesItsTypeAndValueInTheRow)
{
    const QString key = QStringLiteral("CheckoutRegressionQuickInputProfile").repeated(3).left(100);
    Tree tree(pairs({{key.toUtf8().constData(), V::string("a value")}, {"Enabled", V::boolean(true)}}));
    const QModelIndex row = tree.row(key);
    ASSERT_TRUE(row.isValid());
    const StructuredValueRowDelegate& rows = tree.view.rowDelegate();
    const QRect rowRect = tree.view.visualRect(row);
    const QRect keyArea = rows.keyTextRect(rowRect, row);
    const QRect valueArea = rows.valueTextRect(rowRect, row);
    const QRect pencil = rows.pencilRect(rowRect, row);
    ASSERT_FALSE(pencil.isEmpty());
    EXPECT_TRUE(rows.shownKeyText(row, keyArea.width()).endsWith(u'\u2026'));
    EXPECT_EQ(rows.shownValueText(row, valueArea.width()), "a value");
    EXPECT_LT(keyArea.right(), valueArea.left());
    EXPECT_LT(valueArea.right(), pencil.left());
    EXPECT_LE(pencil.right(), rowRect.right());
    EXPECT_EQ(tree.tooltipAt(keyArea.center()), key);
    // A key that fits shows whole.
    const QModelIndex shortRow = tree.row("Enabled");
    EXPECT_EQ(rows.shownKeyText(shortRow, rows.keyTextRect(tree.view.visualRect(shortRow), shortRow).width()), "Enabled");
}

TEST(StructuredValueRow, PathsAndDepthsFollowThePlaceInTheTree)
{
    const Tree tree(V::array({pairs({{"k", V::array({V::string("deep")})}})}));
    const QModelIndex root = tree.view.treeModel().index(0, 0);
    const QModelIndex inner = tree.view.indexBelow(tree.view.indexBelow(tree.view.indexBelow(root)));
    EXPECT_EQ(tree.seen().value(3), "      [0]: String deep");
    EXPECT_EQ(inner.data().toString(), "[0]");
    EXPECT_EQ(tree.view.treeModel().path(inner), (StructuredValue::Path{P::index(0), P::key("k"), P::index(0)}));
    // Each level indents 14 points.
    EXPECT_EQ(tree.view.visualRect(inner).left() - tree.view.visualRect(root).left(), 3 * Row::indentPerLevel);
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
    ASSERT_TRUE(tree.view.isRowExpanded(tree.row("profile")));
    tree.click(tree.view.disclosureRect(tree.row("profile")));
    EXPECT_EQ(tree.seen(),
              (QStringList{"(root): Dictionary 2 keys", "  profile: Dictionary 2 keys", "  version: Number 2"}));
    EXPECT_FALSE(tree.view.isRowExpanded(tree.row("profile")));

    // A search keeps the collapsed container (a key below matches) with its children hidden.
    tree.view.setSearchText("name");
    EXPECT_EQ(tree.seen(), (QStringList{"(root): Dictionary 2 keys", "  profile: Dictionary 2 keys"}));

    // Built again for a new value, the place is still folded.
    const Tree again(pairs({{"profile", pairs({{"name", V::string("Grace")}})}}), {}, true, tree.collapsed);
    EXPECT_EQ(again.seen(), (QStringList{"(root): Dictionary 1 keys", "  profile: Dictionary 1 keys"}));
    EXPECT_TRUE(again.view.isRowExpanded(again.row("(root)")));

    // Unfolded, its children come back.
    tree.view.setSearchText("");
    tree.click(tree.view.disclosureRect(tree.row("profile")));
    EXPECT_EQ(tree.seen().size(), 6);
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
        EXPECT_FALSE(tree.pencil(key).isEmpty()) << key;
    for (const char* key : {"when", "blob", "nothing", "list", "(root)"})
        EXPECT_TRUE(tree.pencil(key).isEmpty()) << key;

    EXPECT_EQ(tree.tooltipAt(tree.pencil("ratio").center()), "Edit Value");
    tree.click(tree.pencil("ratio"));
    ASSERT_EQ(tree.edits.size(), 1u);
    EXPECT_EQ(tree.edits[0].path, (StructuredValue::Path{P::key("ratio")}));
    EXPECT_EQ(tree.edits[0].value, V::real(0.5));
    // Beside the pencil nothing edits.
    tree.click(tree.view.visualRect(tree.row("ratio")).adjusted(0, 0, -40, 0));
    EXPECT_EQ(tree.edits.size(), 1u);

    const Tree readOnly(pairs({{"text", V::string("a")}}), {}, /*editable=*/false);
    EXPECT_TRUE(readOnly.pencil("text").isEmpty());
}

// A screen reader reads each shown row as one item of the tree (a list item: Qt's AT-SPI bridge
// hands a tree item over as a table cell): its key, its type and value, whether it is folded, the
// keyboard's row as the chosen one, and the disclosure and the pencil as actions under their labels.
// Each action does what a click on its control does.
TEST(StructuredValueRow, AssistiveTechnologyReadsEachRowAndActsOnIt)
{
    Tree tree(
        pairs({{"profile", pairs({{"name", V::string("Ada")}})}, {"empty", V::array({})}, {"blob", V::data("xy")}}));
    QApplication::setActiveWindow(&tree.view);
    tree.view.setFocus(Qt::OtherFocusReason);
    tree.view.setCurrentIndex(tree.row("name"));
    const auto item = QAccessible::ListItem;
    const QStringList open{"selectable", "expandable", "expanded"};
    EXPECT_EQ(readAccessibleRows(&tree.view),
              (QList<AccessibleRowReading>{{item, "(root)", "Dictionary, 3 keys", open, {"Collapse (root)"}},
                                           {item, "profile", "Dictionary, 1 keys", open, {"Collapse profile"}},
                                           {item, "name", "String, Ada", {"selectable", "selected", "focused"},
                                            {"Edit name"}},
                                           {item, "empty", "Array, 0 items", open, {"Collapse empty"}},
                                           {item, "blob", "Data, 2 bytes", {"selectable"}, {}}}));
    EXPECT_EQ(accessibleRowNamed(&tree.view, "name")->actionInterface()->localizedActionDescription("Edit name"),
              "Edit Value");

    ASSERT_TRUE(doAccessibleAction(&tree.view, "profile", "Collapse profile"));
    EXPECT_FALSE(tree.view.isRowExpanded(tree.row("profile")));
    EXPECT_EQ(accessibleRowNamed(&tree.view, "name"), nullptr);
    EXPECT_EQ(
        readAccessibleRow(accessibleRowNamed(&tree.view, "profile")),
        (AccessibleRowReading{
            item, "profile", "Dictionary, 1 keys", {"selectable", "expandable", "collapsed"}, {"Expand profile"}}));
    ASSERT_TRUE(doAccessibleAction(&tree.view, "profile", "Expand profile"));
    EXPECT_TRUE(tree.view.isRowExpanded(tree.row("profile")));
    // An empty container folds as its chevron does.
    ASSERT_TRUE(doAccessibleAction(&tree.view, "empty", "Collapse empty"));
    EXPECT_EQ(readAccessibleRow(accessibleRowNamed(&tree.view, "empty")).states,
              (QStringList{"selectable", "expandable", "collapsed"}));

    ASSERT_TRUE(doAccessibleAction(&tree.view, "name", "Edit name"));
    ASSERT_EQ(tree.edits.size(), 1u);
    EXPECT_EQ(tree.edits[0].path, (StructuredValue::Path{P::key("profile"), P::key("name")}));
    EXPECT_EQ(tree.edits[0].value, V::string("Ada"));

    // A read-only document offers no edit.
    Tree readOnly(pairs({{"text", V::string("a")}}), {}, /*editable=*/false);
    EXPECT_EQ(readAccessibleRows(&readOnly.view).value(1).actions, QStringList{});
}

// An array of small dictionaries, all of it expanded. A container is laid out expanded only once
// it comes on screen (expanding them all at once stalled a 50 MB document for most of a second); one
// far below reads as expanded all the same, and shows its children when scrolled to. A reload keeps
// what the user folded, on screen or not. How the time grows with the tree is
// data_inspector_growth_bench's TreeView.
TEST(StructuredValueTree, ShowsEveryRowOfABigTreeExpandedAsItComesOnScreen)
{
    const auto document = [](int count) {
        V::Array elements;
        for (int i = 0; i < count; ++i)
            elements.push_back(pairs({{"id", V::integer(i)}, {"name", V::string("item")}, {"on", V::boolean(true)}}));
        return V::array(std::move(elements));
    };
    const V small = document(2500);
    const V large = document(40000);
    auto collapsed = std::make_shared<QSet<QString>>();
    StructuredValueTreeView view(collapsed);
    view.resize(480, 300);
    view.show();
    for (const auto& [tree, rows] : {std::pair{&small, 2500}, std::pair{&large, 40000}}) {
        const QString folded = "[" + QString::number(rows - 2) + "]";
        collapsed->insert(folded);
        view.setTree(tree, true);
        const QModelIndex root = view.treeModel().index(0, 0);
        ASSERT_EQ(view.treeModel().rowCount(root), rows);
        const QModelIndex first = view.treeModel().index(0, 0, root);
        WAIT_UNTIL(view.isExpanded(first));
        EXPECT_EQ(view.indexBelow(first), view.treeModel().index(0, 0, first));

        const QModelIndex last = view.treeModel().index(rows - 1, 0, root);
        EXPECT_FALSE(view.isExpanded(last)) << "laid out before it was seen";
        EXPECT_TRUE(view.isRowExpanded(last));
        EXPECT_FALSE(view.isRowExpanded(view.treeModel().index(rows - 2, 0, root)));
        view.scrollToBottom();
        WAIT_UNTIL(view.isExpanded(last));
        EXPECT_EQ(view.indexBelow(last), view.treeModel().index(0, 0, last));
        EXPECT_EQ(view.indexBelow(view.treeModel().index(rows - 2, 0, root)), last);

        // Folded by the user, then read again: it stays folded and the rest comes back expanded.
        view.toggleExpanded(last);
        EXPECT_FALSE(view.isRowExpanded(last));
        view.setTree(nullptr, true);
        view.setTree(tree, true);
        const QModelIndex again = view.treeModel().index(rows - 1, 0, view.treeModel().index(0, 0));
        view.scrollToBottom();
        WAIT_UNTIL(view.isExpanded(view.treeModel().index(rows - 3, 0, view.treeModel().index(0, 0))));
        EXPECT_FALSE(view.isRowExpanded(again));
        EXPECT_FALSE(view.isExpanded(again));
        view.toggleExpanded(again);
        collapsed->clear();
        view.setTree(nullptr, true);
    }
}

// After every reset the view asks which containers the collapsed places name: an answer in time
// linear in the containers, however deep they are.
TEST(StructuredValueTree, FindingTheCollapsedPlacesTakesNoLongerInADeepTree)
{
    // 32,768 arrays in chains `depth` long.
    const auto chains = [](int depth) {
        V::Array all;
        for (int chain = 0; chain < 32768 / depth; ++chain) {
            V value = V::array({});
            for (int level = 1; level < depth; ++level) {
                V::Array around;
                around.push_back(std::move(value));
                value = V::array(std::move(around));
            }
            all.push_back(std::move(value));
        }
        return V::array(std::move(all));
    };
    const V shallow = chains(4);
    const V deep = chains(512);
    StructuredValueTreeModel shallowModel;
    StructuredValueTreeModel deepModel;
    shallowModel.setTree(&shallow, true);
    deepModel.setTree(&deep, true);
    const QSet<QString> places{"[0][0][0]", "[3]", "[9][0]"};
    // The same containers, 128 times as deep: how little longer it takes is
    // data_inspector_growth_bench's CollapsedPlaces.
    for (const StructuredValueTreeModel* model : {&shallowModel, &deepModel}) {
        const QModelIndexList found = model->containersAt(places);
        ASSERT_EQ(found.size(), 3);
        for (const QModelIndex& index : found)
            EXPECT_TRUE(places.contains(model->place(index)));
    }
}

} // namespace
