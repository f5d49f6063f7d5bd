// One scenario run as a person does it, on its own Xvfb server with openbox and the simulator
// stand-in's demo set in a state folder of its own. The test starts the server and runs the
// scenario in a second copy of this program on the server's display, since this one draws off
// screen. There Run on a library row asks for confirmation, the run shows its progress, and its
// result is shown below the list; the stand-in's state shows what the steps changed.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "SelectionParts.h"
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
    test::XvfbSession session;
    session.startWithStandin();
    if (testing::Test::HasFatalFailure())
        return;
    session.runCopyOfThisProgram(scenarioVariable, "ScenariosWindowScenario.*", 6 * waitLimit);
}

// MARK: the scenario, on the server's display

#if defined(QUORVEL_STANDIN_XCRUN)

class ScenariosOnADisplay : public testing::Test, protected test::SelectionParts {
public:
    void TestBody() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        buildSelection(m_dir.filePath("Quorvel.plist"), makeSimctlRunner());
        test::await(discovery->refresh());
        selection->selectSimulator(phone);
        test::await(selection->refreshApps(phone));
        selection->selectApp(QStringLiteral("com.example.Shop"));
        ASSERT_TRUE(selection->selectedApp());

        // A stored scenario: dark appearance, then a deep link, which asks first.
        const QString file = m_dir.filePath("support/Scenarios/scenarios.json");
        ScenarioDefinition checkout = ScenarioDefinition::makeNew();
        checkout.name = QStringLiteral("Dark checkout");
        checkout.steps = {ScenarioStep{QUuid::createUuid(), ScenarioStepKind::SetAppearance{SimulatorAppearance::dark}},
                          ScenarioStep{QUuid::createUuid(), ScenarioStepKind::OpenDeepLink{"shop://cart"}}};
        ASSERT_TRUE(ScenarioLibrary(file).add(checkout));

        LocationRouteLibrary routes(LocationPersistence(defaults.get(), LocationRouteLibrary::key),
                                    m_dir.filePath("support/Routes"));
        m_model = std::make_unique<ScenariosViewModel>(
            *selection, ScenarioLibrary(file),
            ScenarioPreflight(makeSimctlRunner(), SimulatorAppService(makeSimctlRunner()), routes),
            ScenarioExecutor(makeSimctlRunner(), AppDataFileOperations::inRoot(m_dir.filePath("staging"))),
            m_runGate, m_sharedGate);
        m_view = std::make_unique<ScenariosView>(*m_model, *selection);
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

        ASSERT_TRUE(spinUntil([&] { return m_model->lastResult().has_value(); }, test::hangDeadlineMs()))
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
    SimulatorMutationGate m_runGate;
    SimulatorMutationGate m_sharedGate;
    std::unique_ptr<ScenariosViewModel> m_model;
    std::unique_ptr<ScenariosView> m_view;
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool scenarioRegistered =
    test::registerCopyScenario<ScenariosOnADisplay>(scenarioVariable, "ScenariosWindowScenario", "RunFromTheList");

#endif

} // namespace
} // namespace quorvel
