// One scenario run as a person does it, on its own Xvfb server with openbox and the simulator
// stand-in's demo set in a state folder of its own. The test starts the server and runs the
// scenario in a second copy of this program on the server's display, since this one draws off
// screen. There Run on a library row asks for confirmation, the run shows its progress, and its
// result is shown below the list; the stand-in's state shows what the steps changed.

#include "ChildProcess.h"
#include "SelectionTestSupport.h"
#include "XvfbSession.h"

#include "tools/scenarios/ScenarioLibraryRowView.h"
#include "tools/scenarios/ScenariosView.h"
#include "tools/scenarios/ScenariosViewModel.h"

#include "simulator/SimulatorSelectionStore.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;

constexpr int waitLimit = test::windowWaitLimit;
const char scenarioVariable[] = "QUORVEL_SCENARIOS_WINDOW_SCENARIO";
using quorvel::test::demo::phone;

TEST(ScenariosWindowTest, AScenarioRunsFromTheListThroughItsConfirmationToItsResult)
{
    if (!test::XvfbSession::isXvfbInstalled())
        GTEST_SKIP() << "Xvfb is not installed";
#if !defined(QUORVEL_STANDIN_XCRUN)
    FAIL() << "the stand-in is not built";
#else
    test::XvfbSession session;
    session.start({
        {"SIMCTL_STANDIN_HOME", QFile::encodeName(session.filePath("state"))},
        {"QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN},
    });
    if (testing::Test::HasFatalFailure())
        return;
    session.environment["QT_QPA_PLATFORM"] = "xcb";
    session.runToEnd({QUORVEL_STANDIN_XCRUN, "simctl", "standin-demo"});

    auto environment = session.environment;
    environment[scenarioVariable] = "1";
    auto scenario = ChildProcess::start({QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()),
                                         "--gtest_filter=ScenariosWindowScenario.*"},
                                        environment);
    ASSERT_TRUE(scenario) << "the scenario did not start";
    const auto status = scenario->wait(6 * waitLimit);
    ASSERT_TRUE(status) << "the scenario did not end in time";
    EXPECT_EQ(*status, 0) << "the scenario failed; its report is above";
#endif
}

// MARK: the scenario, on the server's display

#if defined(QUORVEL_STANDIN_XCRUN)

class ScenariosOnADisplay : public testing::Test {
public:
    void TestBody() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath("Quorvel.plist"));
        m_discovery = std::make_unique<SimulatorDiscoveryService>(SimctlClient{makeSimctlRunner()});
        m_apps = std::make_unique<SimulatorAppDiscoveryService>(makeSimctlRunner());
        m_selection =
            std::make_unique<TargetSelection>(*m_discovery, *m_apps, SimulatorSelectionStore{m_defaults.get()});
        test::await(m_discovery->refresh());
        m_selection->selectSimulator(phone);
        test::await(m_selection->refreshApps(phone));
        m_selection->selectApp(QStringLiteral("com.example.Shop"));
        ASSERT_TRUE(m_selection->selectedApp());

        // A stored scenario: dark appearance, then a deep link, which asks first.
        const QString file = m_dir.filePath("support/Scenarios/scenarios.json");
        ScenarioDefinition checkout = ScenarioDefinition::makeNew();
        checkout.name = QStringLiteral("Dark checkout");
        checkout.steps = {ScenarioStep{QUuid::createUuid(), ScenarioStepKind::SetAppearance{SimulatorAppearance::dark}},
                          ScenarioStep{QUuid::createUuid(), ScenarioStepKind::OpenDeepLink{"shop://cart"}}};
        ASSERT_TRUE(ScenarioLibrary(file).add(checkout));

        LocationRouteLibrary routes(LocationPersistence(m_defaults.get(), LocationRouteLibrary::key),
                                    m_dir.filePath("support/Routes"));
        m_model = std::make_unique<ScenariosViewModel>(
            *m_selection, ScenarioLibrary(file),
            ScenarioPreflight(makeSimctlRunner(), SimulatorAppService(makeSimctlRunner()), routes),
            ScenarioExecutor(makeSimctlRunner(), AppDataFileOperations::inRoot(m_dir.filePath("staging"))),
            m_runGate, m_sharedGate);
        m_view = std::make_unique<ScenariosView>(*m_model, *m_selection);
        m_view->resize(320, 640);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));

        ASSERT_EQ(m_view->rows().size(), 1);
        ScenarioLibraryRowView* row = m_view->rows()[0];
        EXPECT_NE(row->warningLabel(), nullptr) << "a deep link cannot be verified";
        QTest::mouseClick(row->runButton(), Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return m_view->runConfirmation() && m_view->runConfirmation()->isVisible(); }))
            << "no confirmation";
        QMessageBox* box = m_view->runConfirmation();
        const ScenarioConfirmation confirmation = ScenarioConfirmation::make(*m_model->pendingPlan());
        EXPECT_EQ(box->text(), confirmation.title);
        EXPECT_EQ(box->informativeText(), confirmation.destructiveSummary());
        QAbstractButton* confirm = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == confirmation.confirmButtonTitle)
                confirm = button;
        ASSERT_NE(confirm, nullptr);
        EXPECT_FALSE(row->runButton()->isEnabled());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QTest::mouseClick(confirm, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return !m_model->pendingPlan(); })) << "the confirmation did not close";

        ASSERT_TRUE(spinUntil([&] { return m_model->lastResult().has_value(); }, 2 * waitLimit))
            << "the run did not end: " << runState().toStdString();
        ASSERT_TRUE(spinUntil([&] { return m_view->resultSummary() != nullptr; }));
        EXPECT_EQ(m_view->resultSummary()->headerLabel()->text(),
                  QStringLiteral("\u201CDark checkout\u201D: 2 succeeded."));
        EXPECT_EQ(m_view->resultSummary()->symbolName(), "checkmark.circle.fill");
        EXPECT_EQ(m_view->runView(), nullptr);
        EXPECT_TRUE(m_view->rows()[0]->runButton()->isEnabled());
        EXPECT_TRUE(m_runGate.holders().isEmpty());

        const nlohmann::json interface =
            nlohmann::json::parse(test::readFile(stateFile("interface.json")).toStdString());
        EXPECT_EQ(interface["appearance"], "dark");
        EXPECT_TRUE(test::readFile(stateFile("urls.ndjson")).contains("shop://cart"));
    }

private:
    // Where the run stands, for a report.
    QString runState() const
    {
        if (m_model->runRefusedMessage())
            return *m_model->runRefusedMessage();
        if (!m_model->activeRun())
            return QStringLiteral("no run");
        QStringList steps;
        for (const ScenarioStepResult& step : m_model->activeRun()->stepResults)
            steps << step.title + ": " + QString::number(int(step.outcome.kind));
        return steps.join(", ");
    }

    static QString stateFile(const QString& name)
    {
        return qEnvironmentVariable("SIMCTL_STANDIN_HOME") + "/devices/" + phone + "/services/" + name;
    }

    test::TempDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SimulatorDiscoveryService> m_discovery;
    std::unique_ptr<SimulatorAppDiscoveryService> m_apps;
    std::unique_ptr<TargetSelection> m_selection;
    SimulatorMutationGate m_runGate;
    SimulatorMutationGate m_sharedGate;
    std::unique_ptr<ScenariosViewModel> m_model;
    std::unique_ptr<ScenariosView> m_view;
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool scenarioRegistered = [] {
    if (qEnvironmentVariableIsSet(scenarioVariable))
        testing::RegisterTest("ScenariosWindowScenario", "RunFromTheList", nullptr, nullptr, __FILE__, __LINE__,
                              []() -> testing::Test* { return new ScenariosOnADisplay; });
    return true;
}();

#endif

} // namespace
} // namespace quorvel
