// The browser against the simulator stand-in, run as a real child process: the demo set's
// containers, and a reinstalled app whose container moved.
#include "ReadsCutShort.h"
#include "SandboxTestSupport.h"
#include "SelectionParts.h"
#include "SelectionTestSupport.h"
#include "StandinSupport.h"

#include "tools/files/FolderCopier.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

using quorvel::test::demo::phone;
using quorvel::test::demo::notes;

class StandinSandbox : public ::testing::Test, protected SelectionParts {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    std::unique_ptr<SandboxBrowserViewModel> model;
    // While set, every read's time-out is cut to half a second: a read that never answers ends
    // within the test.
    std::shared_ptr<bool> cutReads = std::make_shared<bool>(false);

    void SetUp() override
    {
        ASSERT_TRUE(standin.layOutDemo());
        const SimctlRunner run = readsCutShort(makeSimctlRunner(), cutReads);
        buildSelection(dir.filePath("Quorvel.plist"), run);
        model = std::make_unique<SandboxBrowserViewModel>(*selection, SimulatorContainerService(run),
                                                          SandboxFileSystemService{});
        await(discovery->refresh());
        selection->selectSimulator(phone);
        WAIT_UNTIL(appDiscovery->loadedForUDID() == phone);
        selection->selectApp(notes);
    }

    void TearDown() override
    {
        model.reset();
        selection.reset();
    }

    QString container()
    {
        return QString::fromUtf8(simctl({"get_app_container", phone, notes, "data"}).stdoutData).trimmed();
    }

    QStringList listed() const
    {
        const auto* loaded = model->currentListing().as<SandboxLoadState::Loaded>();
        return loaded ? names(loaded->items) : QStringList{"not loaded"};
    }

    void enter(const QString& name)
    {
        const auto* loaded = model->currentListing().as<SandboxLoadState::Loaded>();
        ASSERT_TRUE(loaded);
        for (const SandboxItem& item : loaded->items)
            if (item.name == name)
                model->openFolder(item);
        WAIT_UNTIL(!model->currentListing().is<SandboxLoadState::Loading>());
    }
};

} // namespace

TEST_F(StandinSandbox, BrowsesTheDemoAppsContainer)
{
    await(model->openSession());
    ASSERT_TRUE(model->session()) << "no session";
    EXPECT_EQ(model->session()->containerURL, container());
    EXPECT_EQ(listed(), QStringList({"Documents/", "Library/", "tmp/"}));
    enter("Documents");
    EXPECT_EQ(listed(), QStringList({"Ideas.md", "Welcome.txt"}));
    model->navigateUp();
    enter("Library");
    EXPECT_TRUE(listed().contains("Preferences/"));
}

TEST_F(StandinSandbox, AReinstalledAppSendsTheNextActionBackToTheNewContainersRoot)
{
    await(model->openSession());
    enter("Documents");
    const QString before = container();
    const SandboxItem welcome = *std::find_if(model->currentListing().as<SandboxLoadState::Loaded>()->items.begin(),
                                              model->currentListing().as<SandboxLoadState::Loaded>()->items.end(),
                                              [](const SandboxItem& item) { return item.name == "Welcome.txt"; });

    // Installed again from a copy of its own bundle: the data moves to a new container path.
    const QString bundle = QString::fromUtf8(simctl({"get_app_container", phone, notes, "app"}).stdoutData).trimmed();
    const QString copy = dir.filePath("build/" + QFileInfo(bundle).fileName());
    makeFolder(dir.filePath("build"));
    ASSERT_TRUE(FolderCopier::copy(bundle, copy));
    ASSERT_EQ(simctl({"install", phone, copy}).terminationStatus, 0);
    const QString after = container();
    ASSERT_NE(after, before);

    await(model->rename(welcome, "Hello.txt"));
    ASSERT_TRUE(model->operationError());
    EXPECT_EQ(model->operationError()->message(),
              "The simulator, app, or container changed \u2014 refresh and try again.");
    ASSERT_TRUE(model->session());
    EXPECT_EQ(model->session()->containerURL, after);
    EXPECT_TRUE(model->pathStack().isEmpty());
    EXPECT_EQ(listed(), QStringList({"Documents/", "Library/", "tmp/"}));
    EXPECT_FALSE(QFile::exists(after + "/Documents/Hello.txt"));
    EXPECT_FALSE(QFile::exists(before + "/Documents/Hello.txt"));

    // The next try goes through in the new container.
    enter("Documents");
    const auto moved = model->currentListing().as<SandboxLoadState::Loaded>();
    ASSERT_TRUE(moved);
    model->setOperationError(std::nullopt);
    await(model->rename(moved->items.last(), "Hello.txt"));
    EXPECT_FALSE(model->operationError());
    EXPECT_TRUE(QFile::exists(after + "/Documents/Hello.txt"));
}

// The reads the panel waits on while it says "Loading Sandbox…": one that never answers is ended
// at its time-out and told as simctl not answering, not as an app or container that is not there.
TEST_F(StandinSandbox, AReadThatNeverAnswersSaysSimctlIsNotAnswering)
{
    const struct {
        const char* name;
        const char* variable;
        const char* fault;
    } cases[] = {
        {"a hung container lookup", "SIMCTL_STANDIN_FAULT_GET_APP_CONTAINER", "hang"},
        {"a stopped app list", "SIMCTL_STANDIN_FAULT_LISTAPPS", "signal:19"}, // SIGSTOP
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the read that hangs runs while reads are cut short: the app list is read again only
        // when it is the one.
        if (QByteArray(c.variable).endsWith("LISTAPPS"))
            appDiscovery->clear();
        *cutReads = true;
        {
            ScopedVariable fault{c.variable, c.fault};
            await(model->openSession());
        }
        *cutReads = false;
        const auto* failure = model->currentListing().as<SandboxLoadState::Failure>();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->error, SandboxError(SandboxError::NotAnswering{0.5}));
        EXPECT_EQ(failure->error.message(), "simctl is not answering: no answer within 0.5 s.");
        await(model->openSession());
        EXPECT_EQ(listed(), QStringList({"Documents/", "Library/", "tmp/"})) << "read again";
    }
}

TEST_F(StandinSandbox, AFailingLookupShowsTheContainerAsUnavailable)
{
    ScopedVariable fault{"SIMCTL_STANDIN_FAULT_GET_APP_CONTAINER", "exit:2:not installed"};
    await(model->openSession());
    const auto* failure = model->currentListing().as<SandboxLoadState::Failure>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error.message(), "Couldn't resolve a data container for com.example.Notes.");
}

#endif
