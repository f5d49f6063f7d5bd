// Every place that shows the target, while the device list cannot be read and a simulator is chosen:
// each tool's panel, a workspace's dashboard and the palette name why the list cannot be read, and
// none of them says the chosen simulator is not booted, which nobody can tell then.
#include "AppFakes.h"
#include "QuietWait.h"
#include "RunEventsUntil.h"
#include "StandinSupport.h"

#include "app/AppEnvironment.h"
#include "palette/CommandCatalog.h"
#include "palette/CommandContext.h"
#include "selection/SimulatorPicker.h"
#include "simulator/SimctlRunner.h"
#include "simulator/SimulatorSelectionStore.h"
#include "toolbar/ToolPanelContentView.h"
#include "tools/workspaces/WorkspaceStore.h"
#include "ui-kit/EmptyStateView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel {
namespace {

using namespace test;

// Why `simctl list devices` failed, and what the program says of it.
struct ListingCause {
    std::string name;
    std::function<ProcessRunner::Result()> failure;
    QString shown;
};

const std::vector<ListingCause>& listingCauses()
{
    static const std::vector<ListingCause> causes{
        {"outOfDescriptors",
         [] {
             return ProcessRunner::Result(std::unexpected(ProcessRunnerError(
                 ProcessRunnerError::LaunchFailed{QString::fromLocal8Bit(std::strerror(EMFILE)), EMFILE})));
         },
         QStringLiteral("Too many files are open; close some panels and try again.")},
        {"notAnswering",
         [] { return ProcessRunner::Result(std::unexpected(ProcessRunnerError(ProcessRunnerError::TimedOut{15}))); },
         QStringLiteral("simctl is not answering: no answer within 15 s.")},
        {"badExit",
         [] {
             return ProcessRunner::Result(ProcessRunner::Output{{}, "Unable to locate the device set.\n", 1, false});
         },
         QStringLiteral("simctl's device list could not be read: Process exited with status 1: Unable to locate the "
                        "device set.")},
    };
    return causes;
}

// A sentence that says a simulator is not booted, in any of the ways the program says it.
const QRegularExpression notBooted(QStringLiteral("not booted|no booted|no longer booted"),
                                   QRegularExpression::CaseInsensitiveOption);

// The stand-in's demo set with its phone and the Notes app chosen, as a person left them, and an
// open workspace with Quick Actions that need them; and a device list that fails until it is mended.
class FailingDeviceList {
public:
    explicit FailingDeviceList(const ListingCause& cause) : m_home(m_dir.filePath("standin"))
    {
        EXPECT_TRUE(m_home.layOutDemo());
        const SimulatorSelectionStore chosen{m_defaults.defaults.get()};
        chosen.storeSimulatorUDID(demo::phone);
        chosen.storeBundleIdentifier(demo::notes, demo::phone);
        WorkspaceStore workspaces =
            WorkspaceStore::load(WorkspaceStore::filePath(m_defaults.persistence().supportDirectory));
        const Workspace pinned = Workspace::make({.name = QStringLiteral("Checkout"),
                                                  .quickActionIDs = {{QStringLiteral("simulator.screenshot")},
                                                                     {QStringLiteral("app.launch:") + demo::notes}}});
        EXPECT_TRUE(workspaces.create(pinned));
        EXPECT_TRUE(workspaces.markOpened(pinned.id));
        const SimctlRunner standin = makeSimctlRunner();
        AppEnvironment::Options options;
        options.run = SimctlRunner(
            [standin, failure = cause.failure, failing = m_failing](ProcessRequest request, std::stop_token stop) {
                if (*failing
                    && request.arguments.mid(0, 2) == QStringList{QStringLiteral("simctl"), QStringLiteral("list")})
                    return [](ProcessRunner::Result result) -> QCoro::Task<ProcessRunner::Result> {
                        co_return result;
                    }(failure());
                return standin(std::move(request), std::move(stop));
            });
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        m_environment = std::make_unique<AppEnvironment>(m_defaults.persistence(), std::move(options));
        if (!display.isEmpty())
            qputenv("DISPLAY", display);
        await(m_environment->simulatorDiscovery().refresh());
        EXPECT_TRUE(quiet());
    }

    AppEnvironment& environment() { return *m_environment; }

    // The device list answers again, and is read.
    void mend()
    {
        *m_failing = false;
        await(m_environment->simulatorDiscovery().refresh());
    }

private:
    std::shared_ptr<bool> m_failing = std::make_shared<bool>(true);
    TempDir m_dir;
    StandinHome m_home;
    TestDefaults m_defaults;
    std::unique_ptr<AppEnvironment> m_environment;
};

// What a person sees of a widget or hears a screen reader say of it.
QStringList textsOf(const QWidget& widget)
{
    QStringList texts{widget.toolTip(), widget.accessibleName(), widget.accessibleDescription()};
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        texts << label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget))
        texts << button->text();
    texts.removeAll(QString());
    return texts;
}

bool insidePicker(const QWidget* widget, const QWidget* root)
{
    for (; widget && widget != root; widget = widget->parentWidget())
        if (qobject_cast<const SimulatorPicker*>(widget))
            return true;
    return false;
}

// What the shown root says, the simulator picker's apart.
struct Shown {
    QStringList picker;
    QStringList body;
};

Shown shownIn(QWidget& root)
{
    Shown shown;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root))
            continue;
        (insidePicker(widget, &root) ? shown.picker : shown.body) << textsOf(*widget);
    }
    return shown;
}

QString lines(const QStringList& texts)
{
    return texts.join(QStringLiteral("\n  "));
}

struct PlaceCase {
    std::string name;
    const ListingCause* cause;
    EdgeTool tool;
    QList<EdgeTool> dashboard; // the Workspaces panel: the dashboard it shows
};

void PrintTo(const PlaceCase& c, std::ostream* out)
{
    *out << c.name;
}

// Every tool's panel, and a dashboard of every tool that has a card, under every cause.
std::vector<PlaceCase> placeCases()
{
    QList<EdgeTool> withCards;
    for (const EdgeTool tool : allEdgeTools)
        if (hasDashboardCard(tool))
            withCards << tool;
    std::vector<PlaceCase> cases;
    for (const ListingCause& cause : listingCauses()) {
        for (const EdgeTool tool : allEdgeTools)
            cases.push_back({cause.name + "_" + rawValue(tool).toStdString(), &cause, tool, {}});
        cases.push_back({cause.name + "_dashboard", &cause, EdgeTool::workspaces, withCards});
    }
    return cases;
}

class TargetPlaceTest : public ::testing::TestWithParam<PlaceCase> { };

TEST_P(TargetPlaceTest, namesWhyTheDeviceListCannotBeReadAndNeverSaysNotBooted)
{
    const PlaceCase& c = GetParam();
    FailingDeviceList failing(*c.cause);
    AppEnvironment& environment = failing.environment();
    QWidget panel;
    auto* content = new ToolPanelContentView(c.tool, environment, &panel);
    panel.resize(520, 900);
    content->resize(panel.size());
    panel.show();
    if (!c.dashboard.isEmpty()) {
        environment.showWorkspaceDashboard({QUuid::createUuid(), QStringLiteral("Everything"), c.dashboard});
        ASSERT_TRUE(eventually([&] { return content->showsDashboard(); }, "the dashboard"));
    }
    ASSERT_TRUE(quiet());

    const Shown shown = shownIn(panel);
    const QStringList all = shown.picker + shown.body;
    EXPECT_EQ(all.filter(notBooted), QStringList()) << "shown:\n  " << lines(all).toStdString();
    // The target's line (the picker, the Simulators pane, the line over the workspace's Quick Actions
    // or its dashboard) says it alone, or after the target's name.
    const bool namesTheCause = std::ranges::any_of(all, [&](const QString& text) {
        return text == c.cause->shown || text.endsWith(QStringLiteral(" \u2014 ") + c.cause->shown);
    });
    if (content->findChild<SimulatorPicker*>()) {
        EXPECT_TRUE(shown.picker.contains(c.cause->shown))
            << "the picker shows:\n  " << lines(shown.picker).toStdString();
    }
    // Where the body says why the tool cannot act, it gives that cause.
    for (const EmptyStateView* empty : panel.findChildren<EmptyStateView*>()) {
        if (empty->isVisibleTo(&panel) && empty->kind() != EmptyStateKind::empty) {
            EXPECT_EQ(empty->title(), c.cause->shown);
        }
    }

    // Read again, the list puts every place back as it was, the cause gone.
    failing.mend();
    ASSERT_TRUE(quiet());
    const Shown mended = shownIn(panel);
    const QStringList mendedAll = mended.picker + mended.body;
    EXPECT_EQ(mendedAll.filter(c.cause->shown), QStringList());
    // A place that shows the target once it is known showed the cause while it was not.
    if (!mendedAll.filter(QStringLiteral("iPhone 15 Pro")).isEmpty() || c.tool == EdgeTool::settings) {
        EXPECT_TRUE(namesTheCause) << "shown:\n  " << lines(all).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, TargetPlaceTest, ::testing::ValuesIn(placeCases()),
                         [](const auto& info) { return info.param.name; });

class TargetPaletteTest : public ::testing::TestWithParam<ListingCause> { };

void PrintTo(const ListingCause& c, std::ostream* out)
{
    *out << c.name;
}

// Each command the palette lists as unavailable for want of the target gives the cause as its
// reason, and so does running one (Take Screenshot) nonetheless.
TEST_P(TargetPaletteTest, givesTheCauseAsTheReasonOfEveryCommandThatNeedsTheTarget)
{
    const ListingCause& cause = GetParam();
    FailingDeviceList failing(cause);
    AppEnvironment& environment = failing.environment();
    const QList<CommandEntry> entries = CommandCatalog::entries(CommandContext::make(environment, std::nullopt));
    QStringList reasons;
    int causeGiven = 0;
    std::optional<CommandEntry> screenshot;
    for (const CommandEntry& entry : entries) {
        if (entry.action.title == QStringLiteral("Take Screenshot"))
            screenshot = entry;
        const std::optional<QString> reason = entry.action.availability.reason();
        if (!reason)
            continue;
        reasons << entry.action.title + QStringLiteral(": ") + *reason;
        causeGiven += *reason == cause.shown;
    }
    EXPECT_EQ(reasons.filter(notBooted), QStringList()) << "reasons:\n  " << lines(reasons).toStdString();
    EXPECT_GE(causeGiven, 1) << "reasons:\n  " << lines(reasons).toStdString();
    ASSERT_TRUE(screenshot);
    EXPECT_EQ(screenshot->action.availability.reason(), cause.shown);
    const CommandExecutionResult result = await(screenshot->run(environment));
    EXPECT_EQ(result, CommandExecutionResult::unavailable(cause.shown));
}

INSTANTIATE_TEST_SUITE_P(EveryCause, TargetPaletteTest, ::testing::ValuesIn(listingCauses()),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quorvel

#endif
