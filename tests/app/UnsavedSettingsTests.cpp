// A change the settings cannot write is told in the panel where it was made, stays in use, and is
// written by Try Again once the disk takes it.
#include "AppFakes.h"

#include "app/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "toolbar/EdgeToolbarState.h"
#include "toolbar/ToolContentView.h"
#include "toolbar/ToolbarStyleSettings.h"
#include "toolbar/ToolbarStyleStore.h"
#include "tools/location/LocationPresetStore.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/quick-input/QuickInputStore.h"
#include "tools/quick-input/QuickInputViewModel.h"
#include "tools/scenarios/ScenarioLibrary.h"
#include "tools/scenarios/ScenariosView.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "tools/workspaces/WorkspaceStore.h"
#include "tools/workspaces/WorkspacesViewModel.h"
#include "ui-kit/UnsavedSettingsNotice.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace quorvel::test {
namespace {

// Each case runs the same sequence on fresh settings: block the settings file's path, make the
// change, press Try Again while the path is still blocked, unblock it, press again, then read the
// file back. The text that the change returned while it could not be written must equal the text
// read from the file at the end, so a retry that stored an older or partial value fails.
TEST(UnsavedSettingsTest, AFailedWriteIsToldInItsPanelAndTryAgainStoresWhatIsShown)
{
    // `change` and `stored` must build their text the same way, in the same order and with the
    // same separator, because the two strings are compared directly.
    struct Case {
        const char* name;
        EdgeTool tool;
        // Makes the change through the panel's own model or view; answers what the panel shows.
        std::function<QString(AppEnvironment&, ToolContentView&)> change;
        // The same, read from the stored settings.
        std::function<QString(UserDefaults&)> stored;
    };
    // The returned function outlives this call, so it captures its own copy of the key. A key
    // missing from the file reads as an empty string, which cannot pass for a match because the
    // shown text is asserted to be non-empty.
    const auto storedString = [](const QString& key) {
        return [key](UserDefaults& defaults) { return defaults.string(key).value().value_or(QString()); };
    };
    const Case cases[] = {
        {"the toolbar style", EdgeTool::settings,
         [](AppEnvironment& environment, ToolContentView& content) {
             // Clicking the segment takes the same path as a person's choice, and the result is
             // read from the toolbar state rather than from the button.
             auto* settings = content.view()->findChild<ToolbarStyleSettings*>();
             settings->segment(EdgeToolbarPresentation::dynamicIsland)->click();
             return rawValue(environment.toolbarState().preferredStyle());
         },
         storedString(ToolbarStyleStore::key)},
        {"a location preset", EdgeTool::location,
         [](AppEnvironment& environment, ToolContentView&) {
             // The path is already blocked when this runs, so a true result means that the preset
             // was accepted although it could not be written.
             auto saved = environment.locationSimulator().savePreset(std::nullopt, "Work", "52.5", "13.4");
             EXPECT_TRUE(saved) << "the edit is kept while it waits to be written";
             QStringList labels;
             for (const LocationPreset& preset : environment.locationSimulator().presets())
                 labels << preset.label;
             return labels.join(',');
         },
         [](UserDefaults& defaults) {
             // The presets are decoded by a second store over the reread settings, so the stored
             // form has to be readable as well as present.
             QStringList labels;
             LocationPresetStore store(LocationPersistence(&defaults, LocationPresetStore::key));
             for (const LocationPreset& preset : store.presets())
                 labels << preset.label;
             return labels.join(',');
         }},
        {"a quick action", EdgeTool::settings,
         [](AppEnvironment& environment, ToolContentView&) {
             // The whole list is compared, not just the added tool, so a write that dropped or
             // reordered the other quick actions would also fail.
             environment.toolbarState().addQuickAction(EdgeTool::push);
             QStringList tools;
             for (const EdgeTool tool : environment.toolbarState().quickActions())
                 tools << rawValue(tool);
             return tools.join(',');
         },
         [](UserDefaults& defaults) {
             return defaults.stringArray("Quorvel.Toolbar.quickActions").value().value_or(QStringList()).join(',');
         }},
        {"a quick input profile", EdgeTool::quickInput,
         [](AppEnvironment& environment, ToolContentView&) {
             environment.quickInput().createProfile();
             QStringList names;
             for (const QuickInputProfile& profile : environment.quickInput().profiles())
                 names << profile.name;
             return names.join(',');
         },
         [](UserDefaults& defaults) {
             // A new store loads the profiles, so the names come from the reread settings and not
             // from the view model that made the change.
             QStringList names;
             for (const QuickInputProfile& profile : QuickInputStore(&defaults).load().profiles)
                 names << profile.name;
             return names.join(',');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDefaults defaults;
        AppEnvironment::Options options;
        options.run = FakeRunner().closure();
        AppEnvironment environment(defaults.persistence(), std::move(options));
        // The content view is declared after the environment it refers to, so it is destroyed
        // first.
        ToolContentView content(c.tool, environment);
        UnsavedSettingsNotice* notice = content.unsavedSettingsNotice();
        ASSERT_NE(notice, nullptr);
        // The panel is never shown in this test, so `isVisible()` would be false whatever the
        // notice did. `isHidden()` tells whether the notice itself has been hidden, and this first
        // check makes its later appearance the result of the failed write.
        EXPECT_TRUE(notice->isHidden());

        // A folder where the settings file goes: no save can replace it.
        const QString file = defaults.defaults->filePath();
        // `mkpath` cannot make a folder where a file stands, so the file goes first. The result is
        // not checked because there may be no file yet; the assertion on `mkpath` is what proves
        // the path is blocked.
        QFile::remove(file);
        ASSERT_TRUE(QDir().mkpath(file));
        const QString shown = c.change(environment, content);
        // An empty text would equal an empty stored value at the end and prove nothing, so the
        // case stops here.
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_FALSE(notice->isHidden());
        // Only the start of the message, up to the quoted path, is fixed here; whatever follows it
        // is left open.
        EXPECT_TRUE(notice->message().startsWith("The settings could not be saved: “" + file + "”"))
            << notice->message().toStdString();
        EXPECT_FALSE(notice->retryButton()->isHidden());

        // Still not stored: trying again says so again.
        notice->retryButton()->click();
        EXPECT_FALSE(notice->isHidden());

        // No further change is made after the folder goes, so the retry below can only store the
        // edit that was kept since the failure.
        ASSERT_TRUE(QDir(file).removeRecursively());
        notice->retryButton()->click();
        EXPECT_TRUE(notice->isHidden());
        // A separate object opened on the same path keeps the comparison from resting on values
        // the environment still holds in memory.
        UserDefaults reread(file);
        EXPECT_EQ(c.stored(reread), shown);
    }
}

// The texts a person sees in the panel.
QStringList shownTexts(QWidget& panel)
{
    QStringList texts;
    // `isVisibleTo` asks whether a label would show if the panel did, so labels inside a hidden
    // section are left out even though they are still children of the panel.
    for (QLabel* label : panel.findChildren<QLabel*>())
        if (label->isVisibleTo(&panel) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// A panel that tells of a failed write of the settings stops telling of it once a write succeeds:
// the next change, or Try Again.
TEST(UnsavedSettingsTest, ASuccessfulWriteClearsTheFailureItAnswers)
{
    // Both ways of succeeding get the same arguments and each uses one: the first makes another
    // profile through the model, the second writes what is already waiting.
    const struct {
        const char* name;
        std::function<void(AppEnvironment&, UnsavedSettingsNotice&)> succeed;
    } cases[] = {
        {"a later change", [](AppEnvironment& environment, UnsavedSettingsNotice&) { environment.quickInput().createProfile(); }},
        {"try again", [](AppEnvironment&, UnsavedSettingsNotice& notice) { notice.retryButton()->click(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDefaults defaults;
        AppEnvironment::Options options;
        options.run = FakeRunner().closure();
        AppEnvironment environment(defaults.persistence(), std::move(options));
        ToolContentView content(EdgeTool::quickInput, environment);
        content.show();
        // This counts matching labels instead of asking whether there is one, so a failure told
        // twice in the panel is caught too.
        const auto failureShown = [&content] {
            return shownTexts(content).filter(QStringLiteral("Couldn't save the profile")).size();
        };

        const QString file = defaults.defaults->filePath();
        QFile::remove(file);
        ASSERT_TRUE(QDir().mkpath(file));
        environment.quickInput().createProfile();
        // Pending events are delivered before the labels are read, so an update of the view that
        // was queued does not count as missing.
        QApplication::processEvents();
        ASSERT_EQ(failureShown(), 1) << shownTexts(content).join(" | ").toStdString();

        ASSERT_TRUE(QDir(file).removeRecursively());
        c.succeed(environment, *content.unsavedSettingsNotice());
        QApplication::processEvents();
        // The failure is told in two places, the shared notice and the panel's own label, and one
        // successful write has to clear both.
        EXPECT_TRUE(content.unsavedSettingsNotice()->isHidden());
        EXPECT_EQ(failureShown(), 0) << shownTexts(content).join(" | ").toStdString();
    }
}

// Workspaces and scenarios are kept in library files of their own, and a failed write there leaves
// the list as it was instead of keeping the edit. The count runs 1 after the add, still 1 after
// the blocked duplicate, and 2 after the one that succeeds.
TEST(UnsavedSettingsTest, AFailedLibraryWriteIsToldInItsPanelAndTheListKeepsWhatIsStored)
{
    // `shownCount` asks the live model while `storedCount` loads the file into a new library, so
    // the two can disagree if the list gets ahead of the disk.
    struct Case {
        const char* name;
        EdgeTool tool;
        std::function<QString(AppEnvironment&)> file;
        std::function<bool(AppEnvironment&)> add;
        std::function<void(AppEnvironment&)> duplicateFirst;
        std::function<qsizetype(AppEnvironment&)> shownCount;
        std::function<qsizetype(const QString& file)> storedCount;
        // The failure as the panel shows it; empty when it shows none.
        std::function<QString(ToolContentView&)> shownFailure;
    };
    const Case cases[] = {
        {"workspaces", EdgeTool::workspaces,
         [](AppEnvironment& environment) { return environment.workspaces().store().fileURL(); },
         [](AppEnvironment& environment) {
             // The draft must be started before it is dereferenced. It is edited as a copy, so the
             // new name reaches the model only through `setDraft`, before the save.
             WorkspacesViewModel& model = environment.workspaces();
             model.startNewDraft();
             Workspace draft = *model.draft();
             draft.name = "Checkout";
             model.setDraft(draft);
             return model.saveDraft();
         },
         [](AppEnvironment& environment) {
             // `first()` needs a non-empty list, which the asserted add and count of 1 guarantee
             // before this is called.
             WorkspacesViewModel& model = environment.workspaces();
             (void)model.duplicate(model.store().workspaces().first().id);
         },
         [](AppEnvironment& environment) { return environment.workspaces().store().workspaces().size(); },
         [](const QString& file) { return WorkspaceStore::load(file).workspaces().size(); },
         [](ToolContentView& content) {
             // The message box can still exist after it is closed, so only a visible one counts as
             // a failure being shown.
             auto* alert = content.view()->findChild<QMessageBox*>();
             return alert && alert->isVisible() ? alert->informativeText() : QString();
         }},
        {"scenarios", EdgeTool::scenarios,
         [](AppEnvironment& environment) { return environment.scenarios().library().filePath(); },
         [](AppEnvironment& environment) {
             ScenariosViewModel& model = environment.scenarios();
             model.newDraft();
             ScenarioDefinition draft = *model.draft();
             draft.name = "Smoke";
             model.setDraft(draft);
             return model.saveDraft();
         },
         [](AppEnvironment& environment) {
             ScenariosViewModel& model = environment.scenarios();
             model.duplicateScenario(model.library().scenarios().first().id);
         },
         [](AppEnvironment& environment) { return environment.scenarios().library().scenarios().size(); },
         [](const QString& file) { return ScenarioLibrary(file).scenarios().size(); },
         [](ToolContentView& content) {
             // A view of another type or a missing label gives an empty text, which the checks
             // read as no failure.
             auto* view = qobject_cast<ScenariosView*>(content.view());
             return view && view->saveFailureLabel() ? view->saveFailureLabel()->text() : QString();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDefaults defaults;
        AppEnvironment::Options options;
        options.run = FakeRunner().closure();
        AppEnvironment environment(defaults.persistence(), std::move(options));
        ToolContentView content(c.tool, environment);
        content.show();
        ASSERT_TRUE(c.add(environment));
        ASSERT_EQ(c.shownCount(environment), 1);
        EXPECT_TRUE(c.shownFailure(content).isEmpty());

        // A folder where the library's file goes: no save can replace it.
        const QString file = c.file(environment);
        // The file is moved aside rather than deleted, because its one entry is needed again for
        // the counts after the path is freed.
        ASSERT_TRUE(QFile::rename(file, file + ".aside"));
        ASSERT_TRUE(QDir().mkpath(file));
        c.duplicateFirst(environment);
        QApplication::processEvents();
        EXPECT_FALSE(c.shownFailure(content).isEmpty()) << "the panel says the change was not kept";
        EXPECT_EQ(c.shownCount(environment), 1) << "the list shows only what is stored";

        ASSERT_TRUE(QDir(file).removeRecursively());
        // `QFile::rename` does not replace something that already exists, so the folder has to be
        // gone before the file can return to its place.
        ASSERT_TRUE(QFile::rename(file + ".aside", file));
        EXPECT_EQ(c.storedCount(file), 1);

        // A later change that is kept answers the failure: it goes.
        c.duplicateFirst(environment);
        QApplication::processEvents();
        EXPECT_TRUE(c.shownFailure(content).isEmpty()) << c.shownFailure(content).toStdString();
        // The two entries are the original and this duplicate. Had the refused duplicate been held
        // back and written now as well, there would be three.
        EXPECT_EQ(c.storedCount(file), 2);
    }
}

} // namespace
} // namespace quorvel::test
