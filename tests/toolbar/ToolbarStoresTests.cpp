/*
 * Checks how the toolbar's saved settings are read back from the defaults file: the tool layout,
 * the toolbar style and the Quick Action tools. Tests put a raw value under a key, load it through
 * the store and compare the result and the recorded writes. The rule they share is that a usable
 * value is cleaned and written back, a clean one is left untouched and a missing one yields the
 * default without a write. A layout that cannot be read at all is treated differently: it stays in
 * place and a copy goes under a second key.
 */
#include "Printers.h"

#include "platform/UserDefaults.h"
#include "toolbar/QuickActionTools.h"
#include "toolbar/ToolbarLayoutStore.h"
#include "toolbar/ToolbarStyleStore.h"

#include "TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using enum EdgeTool;

// Raw values of the full tool list in its default order, which is also what a freshly written
// document holds as its known ids.
QStringList allIds()
{
    return rawValues(allEdgeToolsList());
}

// The version is passed through unchecked, so a test can also build a document with a schema the
// store does not accept.
QByteArray document(std::int64_t version, const QStringList& visible, const QStringList& known)
{
    return ToolbarLayoutStore::encode({version, visible, known});
}

// A fresh defaults file per test, with a count of the writes to each key.
class StoreFixture : public ::testing::Test {
protected:
    // Declared before `defaults`, whose file lies inside it, so the directory is created first and
    // removed after the defaults object is gone.
    TempDir dir;
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    QStringList writes;

    void SetUp() override
    {
        QObject::connect(&defaults, &UserDefaults::valueChanged, [this](const QString& key) { writes << key; });
    }
    // Puts a test value in place and then clears the record, so that `writes` holds just what the
    // store under test does afterwards. Without a value the key is left as it is.
    void store(const QString& key, const std::optional<PlistValue>& value)
    {
        if (value) {
            ASSERT_TRUE(defaults.setObject(key, *value));
        }
        writes.clear();
    }
};

TEST_F(StoreFixture, LayoutUnreadableValuesFallBackAndAreCopiedOnce)
{
    const QStringList fullKnown = allIds();
    struct Case {
        const char* name;
        PlistValue stored;
    };
    // Nothing is salvaged from a damaged document: in "id not a string" the valid "files" next to
    // the 3 is given up too, and the full default list is loaded.
    const std::vector<Case> cases{
        {"string", PlistValue("files")},
        {"number", PlistValue(5)},
        {"dictionary", PlistValue(PlistDictionary())},
        {"not JSON", PlistValue(QByteArray("nope"))},
        {"JSON array", PlistValue(QByteArray("[1,2]"))},
        {"schema 2", PlistValue(document(2, {"files"}, fullKnown))},
        {"no known", PlistValue(QByteArray(R"({"schemaVersion":1,"visible":["files"]})"))},
        {"visible not an array", PlistValue(QByteArray(R"({"schemaVersion":1,"visible":"files","known":[]})"))},
        {"id not a string", PlistValue(QByteArray(R"({"schemaVersion":1,"visible":["files",3],"known":[]})"))},
        {"version as text", PlistValue(QByteArray(R"({"schemaVersion":"1","visible":[],"known":[]})"))},
    };
    for (const auto& c : cases) {
        // Each case needs its own file, because the copy is made once: a copy left by an earlier
        // case would keep the next one from being stored.
        TempDir caseDir;
        UserDefaults caseDefaults(caseDir.filePath("d.plist"));
        ASSERT_TRUE(caseDefaults.setObject(ToolbarLayoutStore::key, c.stored));
        const ToolbarLayoutStore layout(caseDefaults);

        EXPECT_EQ(layout.load(), allEdgeToolsList()) << c.name;
        EXPECT_EQ(caseDefaults.object(ToolbarLayoutStore::unreadableKey), c.stored) << c.name;
        EXPECT_EQ(caseDefaults.object(ToolbarLayoutStore::key), c.stored) << c.name << ": the bad value stays";

        // A later unreadable value does not replace the first copy.
        ASSERT_TRUE(caseDefaults.setObject(ToolbarLayoutStore::key, PlistValue("second")));
        // "second" is unreadable as well, so the default list comes back, yet the copy must still
        // be the first value.
        EXPECT_EQ(layout.load(), allEdgeToolsList());
        EXPECT_EQ(caseDefaults.object(ToolbarLayoutStore::unreadableKey), c.stored) << c.name;
    }
}

TEST_F(StoreFixture, LayoutMergesCleansAndWritesBack)
{
    QStringList withoutWorkspaces = allIds();
    withoutWorkspaces.removeAll("workspaces");
    struct Case {
        const char* name;
        QStringList visible;
        QStringList known;
        QList<EdgeTool> expected;
    };
    // A tool missing from both lists is new and gets shown; one that is known but not visible was
    // hidden and stays so. Settings is the exception and is put back when hidden. An added tool
    // goes behind its nearest predecessor in the default order that is present: {push, apps}
    // becomes {push, settings, apps}, since push comes closer before settings than apps does.
    const std::vector<Case> cases{
        {"repeats and unknown ids", {"files", "files", "nope", "console"}, allIds(), {files, console, settings}},
        {"a tool newer than the document", withoutWorkspaces, withoutWorkspaces, allEdgeToolsList()},
        {"nothing known", {"console"}, {}, allEdgeToolsList()},
        {"everything hidden", {}, allIds(), {settings}},
        {"hidden tools stay hidden", {"push", "apps"}, allIds(), {push, settings, apps}},
        {"other capitals name no tool", {"Files", "console", "settings"}, allIds(), {console, settings}},
    };
    for (const auto& c : cases) {
        store(ToolbarLayoutStore::key, PlistValue(document(1, c.visible, c.known)));
        const ToolbarLayoutStore layout(defaults);
        EXPECT_EQ(layout.load(), c.expected) << c.name;
        // Exactly one write: load() stores the cleaned document once and does not touch another
        // key.
        EXPECT_EQ(writes, QStringList{ToolbarLayoutStore::key}) << c.name;
        const auto written = ToolbarLayoutStore::decode(**defaults.data(ToolbarLayoutStore::key));
        ASSERT_TRUE(written) << c.name;
        // The written document lists the full set as known, so on the next load no tool counts as
        // new and hidden ones stay hidden.
        EXPECT_EQ(*written, (ToolbarLayoutStore::Document{1, rawValues(c.expected), allIds()})) << c.name;
        EXPECT_FALSE(defaults.contains(ToolbarLayoutStore::unreadableKey));
    }
}

TEST_F(StoreFixture, LayoutLeavesACleanDocumentAndAMissingKeyAlone)
{
    const ToolbarLayoutStore layout(defaults);
    EXPECT_EQ(layout.load(), allEdgeToolsList());
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_FALSE(defaults.contains(ToolbarLayoutStore::key));

    // Keys in another order and with blanks: any rewrite would change the bytes.
    const QByteArray clean = R"({ "known": [)"
        + allIds().join(",").replace(QRegularExpression("(\\w+)"), "\"\\1\"").toUtf8()
        + R"(], "visible": ["console", "apps", "settings"], "schemaVersion": 1 })";
    store(ToolbarLayoutStore::key, PlistValue(clean));
    EXPECT_EQ(layout.load(), (QList<EdgeTool>{console, apps, settings}));
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(**defaults.data(ToolbarLayoutStore::key), clean);

    // A clean document that misses a known id is rewritten with the full list.
    QStringList known = allIds();
    // The list still holds each id, but the first two have changed places. The order alone makes
    // it differ from the full list and causes the write.
    known.swapItemsAt(0, 1);
    store(ToolbarLayoutStore::key, PlistValue(document(1, {"settings"}, known)));
    EXPECT_EQ(layout.load(), QList<EdgeTool>{settings});
    EXPECT_EQ(writes, QStringList{ToolbarLayoutStore::key});
}

TEST_F(StoreFixture, LayoutSaveWritesCompactNormalizedData)
{
    const ToolbarLayoutStore layout(defaults);
    // The second apps is dropped and the missing settings is added behind console.
    layout.save({files, apps, console, apps});
    const auto stored = defaults.data(ToolbarLayoutStore::key);
    ASSERT_TRUE(stored && *stored) << "stored as a data value";
    // Compared byte by byte, so the order of the keys and the absence of blanks are part of what
    // save() promises.
    EXPECT_EQ(**stored,
              R"({"schemaVersion":1,"visible":["files","apps","console","settings"],"known":[")"
                  + allIds().join(R"(",")").toUtf8() + R"("]})");
    EXPECT_EQ(layout.load(), (QList<EdgeTool>{files, apps, console, settings}));
}

TEST(ToolbarLayoutStore, NormalizedAndInserting)
{
    struct Case {
        QList<EdgeTool> input;
        QList<EdgeTool> expected;
    };
    for (const auto& c : {
             Case{{workspaces}, {settings, workspaces}}, // workspaces follows settings: no anchor
             Case{{console, files, console}, {console, settings, files}},
             Case{{}, {settings}},
             Case{{settings, files}, {settings, files}},
         })
        EXPECT_EQ(ToolbarLayoutStore::normalized(c.input), c.expected);

    // Without a predecessor in the list the tool goes to the front, as files does here. Location
    // goes behind push although apps follows, and a tool already present leaves the list
    // unchanged.
    EXPECT_EQ(ToolbarLayoutStore::inserting(files, {apps, push}), (QList<EdgeTool>{files, apps, push}));
    EXPECT_EQ(ToolbarLayoutStore::inserting(location, {push, apps}), (QList<EdgeTool>{push, location, apps}));
    EXPECT_EQ(ToolbarLayoutStore::inserting(apps, {push, apps}), (QList<EdgeTool>{push, apps}));
}

TEST_F(StoreFixture, StyleStoreCleansWhatItReads)
{
    struct Case {
        const char* name;
        std::optional<PlistValue> stored;
        EdgeToolbarPresentation expected;
        bool writes;
    };
    // Names are matched exactly, so "DynamicIsland" counts as unknown. A present but unusable
    // value is replaced by "splitIsland" on reading, while an absent key gives the same default
    // and stays absent.
    const std::vector<Case> cases{
        {"absent", std::nullopt, EdgeToolbarPresentation::splitIsland, false},
        {"dynamic", PlistValue("dynamicIsland"), EdgeToolbarPresentation::dynamicIsland, false},
        {"split", PlistValue("splitIsland"), EdgeToolbarPresentation::splitIsland, false},
        {"unknown", PlistValue("sidebar"), EdgeToolbarPresentation::splitIsland, true},
        {"empty", PlistValue(""), EdgeToolbarPresentation::splitIsland, true},
        {"capitals", PlistValue("DynamicIsland"), EdgeToolbarPresentation::splitIsland, true},
        {"number", PlistValue(1), EdgeToolbarPresentation::splitIsland, true},
    };
    for (const auto& c : cases) {
        (void)defaults.remove(ToolbarStyleStore::key);
        // Runs after the removal and clears the record, so neither the removal nor the test's own
        // value counts as a write.
        store(ToolbarStyleStore::key, c.stored);
        EXPECT_EQ(ToolbarStyleStore(defaults).load(), c.expected) << c.name;
        EXPECT_EQ(!writes.isEmpty(), c.writes) << c.name;
        if (c.writes) {
            EXPECT_EQ(**defaults.string(ToolbarStyleStore::key), QStringLiteral("splitIsland")) << c.name;
        }
    }
}

TEST_F(StoreFixture, QuickActionsCleanWhatTheyRead)
{
    // Two more than the six that are kept: console and settings fall off the end.
    const QStringList eight{"files", "sandbox", "apps", "appData", "push", "location", "console", "settings"};
    struct Case {
        const char* name;
        std::optional<PlistValue> stored;
        QList<EdgeTool> expected;
        bool writes;
    };
    auto ids = [](const QStringList& list) {
        PlistArray array(std::size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i)
            array[std::size_t(i)] = PlistValue(list[i]);
        return PlistValue(std::move(array));
    };
    // A single number spoils the array as a whole: apps and console are not picked out, and the
    // result is empty.
    PlistArray mixed{PlistValue("apps"), PlistValue(3), PlistValue("console")};
    const std::vector<Case> cases{
        {"absent", std::nullopt, {}, false},
        {"repeats", ids({"apps", "apps", "console"}), {apps, console}, true},
        {"eight ids", ids(eight), {files, sandbox, apps, appData, push, location}, true},
        {"unknown id", ids({"nope"}), {}, true},
        {"a string", PlistValue("apps"), {}, true},
        {"a number among strings", PlistValue(mixed), {}, true},
        {"clean, user's order", ids({"console", "files"}), {console, files}, false},
        {"clean and empty", ids({}), {}, false},
    };
    // An empty result is written back too when the stored value was not clean, whereas a clean
    // empty list is left alone.
    for (const auto& c : cases) {
        (void)defaults.remove(quickActionToolsKey);
        store(quickActionToolsKey, c.stored);
        EXPECT_EQ(loadQuickActionTools(defaults), c.expected) << c.name;
        EXPECT_EQ(!writes.isEmpty(), c.writes) << c.name;
        if (c.writes) {
            EXPECT_EQ(**defaults.stringArray(quickActionToolsKey), rawValues(c.expected)) << c.name;
        }
    }
    // Repeats are removed before the list is cut to six: without the second push seven tools
    // remain, and privacy, the seventh, is dropped. Cutting first would have lost location.
    EXPECT_EQ(sanitizedQuickActionTools({push, push, files, apps, sandbox, console, location, privacy}),
              (QList<EdgeTool>{push, files, apps, sandbox, console, location}));
}

} // namespace
} // namespace quorvel
