// A reset end to end against the simulator stand-in as a real child process: the app's data is
// gone, the app is installed again and relaunched; a failed reinstall is offered for a retry. The
// panel does the same as a person uses it.
#include "AppDataTestSupport.h"
#include "RunEventsUntil.h"
#include "SelectionParts.h"
#include "StandinSupport.h"

#include "tools/app-data/AppDataResetView.h"
#include "tools/app-data/AppDataResetViewModel.h"

#include "platform/UserDefaults.h"
#include "process/ProcessRunner.h"
#include "selection/TargetSelection.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorMutationGate.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/StatusBanner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

using namespace quorvel;
using namespace quorvel::test;

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

using quorvel::test::demo::phone;

// Asks simctl afresh on each call, so a test that compares data before and after a reinstall
// doesn't rely on an old container path. The output is trimmed because a trailing newline would
// otherwise end up inside the paths built from it.
QString dataContainer()
{
    return QString::fromUtf8(simctl({"get_app_container", phone, notes, "data"}).stdoutData).trimmed();
}

class AppDataStandin : public ::testing::Test, protected SelectionParts {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    QList<QByteArray> variables;
    SimulatorMutationGate gate;
    QString stagingRoot = dir.filePath("staging");
    std::unique_ptr<AppDataResetViewModel> model;

    // Changes the environment of the test process and notes the name so that TearDown can remove
    // it; a fault left set would reach the next test as well.
    void set(const QByteArray& name, const QByteArray& value)
    {
        qputenv(name.constData(), value);
        variables << name;
    }

    void SetUp() override
    {
        // Nothing below can find the phone or Notes until the demo layout exists, so a failure
        // here ends the set-up.
        ASSERT_TRUE(standin.layOutDemo());
        const SimctlRunner run = makeSimctlRunner();
        buildSelection(dir.filePath("Quorvel.plist"), run);
        const AppDataFileOperations files = AppDataFileOperations::inRoot(stagingRoot);
        // The reset service and the model get the same file operations, so a copy staged by a
        // failed reset lies under the root that a later retry works with.
        model = std::make_unique<AppDataResetViewModel>(
            *selection, AppDataResetService(SimulatorAppService(run), SimulatorPrivacyService(run), files),
            SimulatorAppService(run), files, gate, AppDataResetViewModel::Callbacks{.onAppsChanged = [this] {
                // The selection learns of an uninstall or install through this refresh, which is
                // why tests wait for the selected app or the target to change afterwards.
                selection->refreshApps();
            }});
        await(discovery->refresh());
        selection->selectSimulator(phone);
        // The app list arrives asynchronously after the simulator is selected, so Notes is chosen
        // once the list belongs to this phone.
        WAIT_UNTIL(appDiscovery->loadedForUDID() == phone);
        selection->selectApp(notes);
        ASSERT_TRUE(model->currentTarget());
    }

    void TearDown() override
    {
        // The model goes first, while the selection and the gate it was built with still exist.
        model.reset();
        for (const QByteArray& name : variables)
            qunsetenv(name.constData());
    }

    // Plays the part of the confirmation dialog: request, take the plan, clear it, confirm. A
    // failed assertion leaves just this helper, not the calling test, so callers check result()
    // for null next.
    void resetAndConfirm(bool relaunch)
    {
        model->requestReset(relaunch);
        ASSERT_TRUE(model->pendingPlan()) << model->currentOutcome().has_value();
        // Copied, because clearing the pending plan on the next line would leave a reference to it
        // dangling.
        const AppDataResetPlan plan = *model->pendingPlan();
        model->setPendingPlan(std::nullopt);
        await(model->confirm(plan));
    }

    // Gives null both when there is no outcome yet and when the outcome is of another kind than a
    // result. Tests call it again after each action instead of keeping the pointer, since a new
    // outcome may replace the record.
    const AppDataResetResult* result() const
    {
        const auto& record = model->outcomeRecord();
        return record ? record->outcome.as<AppDataOutcome::Result>()
                ? &record->outcome.as<AppDataOutcome::Result>()->result
                : nullptr
                      : nullptr;
    }
};

TEST_F(AppDataStandin, ResetEmptiesTheDataReinstallsAndRelaunches)
{
    const QString before = dataContainer();
    // Shows that there was data to lose; otherwise the empty folder checked below would prove
    // nothing.
    ASSERT_TRUE(QFileInfo::exists(before + "/Documents/Welcome.txt"));

    resetAndConfirm(true);
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(result()->disposition(), AppDataResetDisposition::succeeded) << result()->summary().toStdString();
    EXPECT_EQ(result()->summary(),
              "Reset app data for Notes and relaunched it. Keychain items and shared App Group data were not reset.");

    EXPECT_EQ(simctl({"appinfo", phone, notes}).terminationStatus, 0);
    const QString after = dataContainer();
    // With an empty path the next check would look at "/Documents" on the host instead of the
    // app's folder.
    ASSERT_FALSE(after.isEmpty());
    EXPECT_TRUE(QDir(after + "/Documents").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // Launched: terminating finds it running.
    EXPECT_EQ(simctl({"terminate", phone, notes}).terminationStatus, 0);
    EXPECT_TRUE(stagingFolders(stagingRoot).isEmpty());
    EXPECT_TRUE(gate.holders().isEmpty());
    WAIT_UNTIL(selection->selectedApp().has_value());
}

TEST_F(AppDataStandin, AFailedReinstallIsRetriedFromTheStagedCopy)
{
    set("SIMCTL_STANDIN_FAULT_INSTALL", "exit:1:Failed to install the app");
    resetAndConfirm(false);
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(result()->disposition(), AppDataResetDisposition::failedAfterChange);
    // Status 3 means the app is not installed: the uninstall went through before the install
    // failed.
    EXPECT_EQ(simctl({"appinfo", phone, notes}).terminationStatus, 3);
    // A copy, so the plan and source passed to the retry don't depend on the model's own recovery,
    // which is gone once the retry succeeds.
    const auto recovery = model->currentRecovery();
    ASSERT_TRUE(recovery);
    // The staged folder has to outlive the failure, as the retry installs from it.
    EXPECT_EQ(stagingFolders(stagingRoot).size(), 1);

    // Lifts the fault so the next install can succeed; TearDown unsets the name once more, which
    // does no harm.
    qunsetenv("SIMCTL_STANDIN_FAULT_INSTALL");
    await(model->retryInstall(recovery->plan, recovery->source));
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(result()->summary(), "Installed Notes again.");
    EXPECT_EQ(simctl({"appinfo", phone, notes}).terminationStatus, 0);
    EXPECT_EQ(model->recovery(), std::nullopt);
    EXPECT_TRUE(stagingFolders(stagingRoot).isEmpty());
}

// The same through the panel, as a person uses it: each change is confirmed first and ends with its
// outcome text; a failed reinstall offers Retry Install.
class AppDataStandinPanel : public AppDataStandin {
protected:
    std::unique_ptr<AppDataResetView> view;
    std::optional<QUrl> nextChoice; // what the .app chooser answers

    void SetUp() override
    {
        AppDataStandin::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so without this
        // check the view could be built on a null model.
        if (HasFatalFailure())
            return;
        view = std::make_unique<AppDataResetView>(
            *model,
            AppDataResetView::Options{
                .makeAppPicker = {},
                .chooseAppBundle = [this](QWidget*, std::function<void(std::optional<QUrl>)> done) {
                    // Answers at once, within the click, so a test must set nextChoice before it
                    // presses the button.
                    done(nextChoice);
                }});
        view->resize(380, 760);
        view->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The view holds a reference to the model, so it must be gone before the base class
        // destroys the model.
        view.reset();
        AppDataStandin::TearDown();
    }

    // Confirms the open confirmation with its confirming button.
    void confirm(const QString& title, const QString& buttonTitle)
    {
        WAIT_UNTIL(view->confirmation() != nullptr);
        QMessageBox* box = view->confirmation();
        EXPECT_EQ(box->text(), title);
        QPushButton* confirming = nullptr;
        // Qt reads a single "&" in a button text as a shortcut marker and "&&" as a literal one,
        // so "Reset App Data && Relaunch" is compared as "Reset App Data & Relaunch".
        for (QAbstractButton* button : box->buttons())
            if (QString(button->text()).replace("&&", "&") == buttonTitle)
                confirming = qobject_cast<QPushButton*>(button);
        ASSERT_NE(confirming, nullptr) << buttonTitle.toStdString();
        confirming->click();
    }
    // The outcome the panel shows once nothing runs any more.
    QString outcomeText()
    {
        EXPECT_EVENTUALLY(!model->isBusy() && view->statusBanner());
        QCoreApplication::processEvents();
        // The banner is fetched again after the events have run, since they may have changed it;
        // without one the text is empty and the caller's comparison fails.
        return view->statusBanner() ? view->statusBanner()->message() : QString();
    }
};

TEST_F(AppDataStandinPanel, ResetAndInstallOverAreConfirmedAndTold)
{
    view->resetAndRelaunchButton()->click();
    confirm("Reset App Data for Notes?", "Reset App Data & Relaunch");
    EXPECT_EQ(outcomeText(),
              "Reset app data for Notes and relaunched it. Keychain items and shared App Group data were not reset.");
    ASSERT_NE(view->statusBanner(), nullptr);
    EXPECT_EQ(view->statusBanner()->kind(), StatusBannerKind::success);
    EXPECT_TRUE(QDir(dataContainer() + "/Documents")
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    // Installing over needs a target, which is back once the refreshed list shows the reinstalled
    // app.
    WAIT_UNTIL(model->currentTarget().has_value());

    // Written after the reset, so its survival below can be credited to the install over alone.
    writeFile(dataContainer() + "/Documents/Draft.txt", "kept");
    nextChoice = QUrl::fromLocalFile(writeAppBundle(dir.filePath("Build/Notes.app"), notes));
    QCoreApplication::processEvents();
    view->installOverButton()->click();
    confirm("Install Over Existing Notes?", "Install Over Existing");
    EXPECT_EQ(outcomeText(), "Installed over Notes. Its data was kept.");
    EXPECT_TRUE(QFileInfo::exists(dataContainer() + "/Documents/Draft.txt"));
    EXPECT_EQ(simctl({"appinfo", phone, notes}).terminationStatus, 0);
}

TEST_F(AppDataStandinPanel, AFailedReinstallOffersRetryInstall)
{
    set("SIMCTL_STANDIN_FAULT_INSTALL", "exit:1:Failed to install the app");
    view->resetButton()->click();
    confirm("Reset App Data for Notes?", "Reset App Data");
    EXPECT_TRUE(outcomeText().startsWith("App data was removed, but Notes is not installed now. "));
    ASSERT_NE(view->statusBanner(), nullptr);
    EXPECT_EQ(view->statusBanner()->kind(), StatusBannerKind::warning);
    ASSERT_NE(view->recoveryBanner(), nullptr);
    EXPECT_EQ(view->recoveryBanner()->message(), "Notes was removed and is not installed.");
    // Once the list shows the app gone, the offer stands in for the empty state.
    WAIT_UNTIL(!model->currentTarget());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->unavailableState(), nullptr);
    ASSERT_NE(view->retryInstallButton(), nullptr);

    qunsetenv("SIMCTL_STANDIN_FAULT_INSTALL");
    view->retryInstallButton()->click();
    // Retrying starts straight from the click, without a second confirmation.
    EXPECT_EQ(view->confirmation(), nullptr);
    EXPECT_EQ(outcomeText(), "Installed Notes again.");
    EXPECT_EQ(view->recoveryBanner(), nullptr);
    EXPECT_EQ(simctl({"appinfo", phone, notes}).terminationStatus, 0);
    // The normal controls return with the refreshed app list, which can come later than the
    // outcome text.
    WAIT_UNTIL(model->currentTarget().has_value());
    QCoreApplication::processEvents();
    EXPECT_NE(view->installOverButton(), nullptr);
    EXPECT_TRUE(view->resetButton()->isEnabled());
    EXPECT_TRUE(stagingFolders(stagingRoot).isEmpty());
}

} // namespace

#endif
