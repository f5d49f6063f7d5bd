// A reset end to end against the simulator stand-in as a real child process: the app's data is
// gone, the app is installed again and relaunched; a failed reinstall is offered for a retry.
#include "AppDataTestSupport.h"
#include "RunEventsUntil.h"

#include "tools/app-data/AppDataResetViewModel.h"

#include "platform/UserDefaults.h"
#include "process/ProcessRunner.h"
#include "selection/TargetSelection.h"
#include "simulator/SimctlClient.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "simulator/SimulatorMutationGate.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace quorvel;
using namespace quorvel::test;

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

const QString phone = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000A1");

ProcessRunner::Output simctl(const QStringList& arguments)
{
    auto result = await(ProcessRunner::run(QStringLiteral(QUORVEL_STANDIN_XCRUN), QStringList{"simctl"} + arguments));
    EXPECT_TRUE(result) << arguments.join(' ').toStdString();
    return result ? *result : ProcessRunner::Output{};
}

QString dataContainer()
{
    return QString::fromUtf8(simctl({"get_app_container", phone, notes, "data"}).stdoutData).trimmed();
}

class AppDataStandin : public ::testing::Test {
protected:
    TempDir dir;
    QList<QByteArray> variables;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SimulatorDiscoveryService> discovery;
    std::unique_ptr<SimulatorAppDiscoveryService> appDiscovery;
    std::unique_ptr<TargetSelection> selection;
    SimulatorMutationGate gate;
    QString stagingRoot = dir.filePath("staging");
    std::unique_ptr<AppDataResetViewModel> model;

    void set(const QByteArray& name, const QByteArray& value)
    {
        qputenv(name.constData(), value);
        variables << name;
    }

    void SetUp() override
    {
        set("SIMCTL_STANDIN_HOME", QFile::encodeName(dir.filePath("standin")));
        set("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
        ASSERT_EQ(simctl({"standin-demo"}).terminationStatus, 0);
        const ProcessRunClosure run = makeProcessRunClosure();
        defaults = std::make_unique<UserDefaults>(dir.filePath("Quorvel.plist"));
        discovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{run});
        appDiscovery = std::make_unique<SimulatorAppDiscoveryService>(run);
        selection =
            std::make_unique<TargetSelection>(*discovery, *appDiscovery, SimulatorSelectionStore{defaults.get()});
        const AppDataFileOperations files = AppDataFileOperations::inRoot(stagingRoot);
        model = std::make_unique<AppDataResetViewModel>(
            *selection, AppDataResetService(SimulatorAppService(run), SimulatorPrivacyService(run), files),
            SimulatorAppService(run), files, gate, AppDataResetViewModel::Callbacks{.onAppsChanged = [this] {
                selection->refreshApps();
            }});
        await(discovery->refresh());
        selection->selectSimulator(phone);
        ASSERT_TRUE(runEventsUntil([&] { return appDiscovery->loadedForUDID() == phone; }));
        selection->selectApp(notes);
        ASSERT_TRUE(model->currentTarget());
    }

    void TearDown() override
    {
        model.reset();
        for (const QByteArray& name : variables)
            qunsetenv(name.constData());
    }

    void resetAndConfirm(bool relaunch)
    {
        model->requestReset(relaunch);
        ASSERT_TRUE(model->pendingPlan()) << model->currentOutcome().has_value();
        const AppDataResetPlan plan = *model->pendingPlan();
        model->setPendingPlan(std::nullopt);
        await(model->confirm(plan));
    }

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
    ASSERT_TRUE(QFileInfo::exists(before + "/Documents/Welcome.txt"));

    resetAndConfirm(true);
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(result()->disposition(), AppDataResetDisposition::succeeded) << result()->summary().toStdString();
    EXPECT_EQ(result()->summary(),
              "Reset app data for Notes and relaunched it. Keychain items and shared App Group data were not reset.");

    EXPECT_EQ(simctl({"appinfo", phone, notes}).terminationStatus, 0);
    const QString after = dataContainer();
    ASSERT_FALSE(after.isEmpty());
    EXPECT_TRUE(QDir(after + "/Documents").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // Launched: terminating finds it running.
    EXPECT_EQ(simctl({"terminate", phone, notes}).terminationStatus, 0);
    EXPECT_TRUE(stagingFolders(stagingRoot).isEmpty());
    EXPECT_TRUE(gate.holders().isEmpty());
    ASSERT_TRUE(runEventsUntil([&] { return selection->selectedApp().has_value(); }));
}

TEST_F(AppDataStandin, AFailedReinstallIsRetriedFromTheStagedCopy)
{
    set("SIMCTL_STANDIN_FAULT_INSTALL", "exit:1:Failed to install the app");
    resetAndConfirm(false);
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(result()->disposition(), AppDataResetDisposition::failedAfterChange);
    EXPECT_EQ(simctl({"appinfo", phone, notes}).terminationStatus, 3);
    const auto recovery = model->currentRecovery();
    ASSERT_TRUE(recovery);
    EXPECT_EQ(stagingFolders(stagingRoot).size(), 1);

    qunsetenv("SIMCTL_STANDIN_FAULT_INSTALL");
    await(model->retryInstall(recovery->plan, recovery->source));
    ASSERT_NE(result(), nullptr);
    EXPECT_EQ(result()->summary(), "Installed Notes again.");
    EXPECT_EQ(simctl({"appinfo", phone, notes}).terminationStatus, 0);
    EXPECT_EQ(model->recovery(), std::nullopt);
    EXPECT_TRUE(stagingFolders(stagingRoot).isEmpty());
}

} // namespace

#endif
