// Random input for every tool panel, against the simulator stand-in's demo set. Each tool runs in a
// copy of this program of its own, in a home of its own, so that a crash, a sanitizer report or a
// hang there fails the tool's test here with its seed and its last actions. A hang is a log that
// stops growing: the monkey writes a line before every action, from the event loop. Time in which
// the run's event loop waited for a processor does not count, so a busy machine alone is no hang.
//
// QUORVEL_MONKEY_ACTIONS sets the number of actions a tool (300 unless set), QUORVEL_MONKEY_SEED
// the seed ("random" for a new one each tool); a failure prints the line that replays it.

#include "ChildProcess.h"
#include "Monkey.h"
#include "RunEventsUntil.h"
#include "StandinSupport.h"
#include "TestSupport.h"

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "panels/ToolPanelPlacementGeometry.h"
#include "toolbar/EdgeTool.h"
#include "toolbar/ToolPanelContentView.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <execinfo.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {
namespace {

using test::ChildProcess;

const char toolVariable[] = "QUORVEL_MONKEY_TOOL";

int toolIndex(EdgeTool tool)
{
    return int(std::find(allEdgeTools.begin(), allEdgeTools.end(), tool) - allEdgeTools.begin());
}

int environmentNumber(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// What the open dialogs are answered with: a file of each kind the tools read, and some they don't.
void writeFixtures(const QString& folder)
{
    test::writeFile(folder + QStringLiteral("/route.gpx"),
                    "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\"><trk><trkseg>"
                    "<trkpt lat=\"37.33\" lon=\"-122.03\"><time>2024-01-01T00:00:00Z</time></trkpt>"
                    "<trkpt lat=\"37.34\" lon=\"-122.04\"><time>2024-01-01T00:01:00Z</time></trkpt>"
                    "</trkseg></trk></gpx>");
    test::writeFile(folder + QStringLiteral("/broken.gpx"), "<gpx><trk><trkpt lat=\"x\"");
    test::writeFile(folder + QStringLiteral("/data.json"), "{\"name\":\"Notes\",\"items\":[1,2.5,true,null,\"x\"]}");
    test::writeFile(folder + QStringLiteral("/settings.plist"),
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>Count</key>"
                    "<integer>3</integer><key>Name</key><string>Notes</string></dict></plist>");
    test::writeFile(folder + QStringLiteral("/notes.txt"), "plain text\n");
    test::writeFile(folder + QStringLiteral("/empty.sqlite"), "");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(folder + QStringLiteral("/picture.png"));
}

QStringList lastLines(const QString& path, int count)
{
    QStringList lines = QString::fromUtf8(test::readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

// Where a hung run's threads stand, when gdb is at hand.
QString stacksOf(pid_t pid)
{
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                                      QStringLiteral("-ex"), QStringLiteral("thread apply all bt 40")});
    if (!gdb.waitForFinished(120'000))
        gdb.kill();
    QStringList frames;
    for (const QString& line : QString::fromUtf8(gdb.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')) || line.startsWith(QStringLiteral("Thread ")))
            frames << line.left(240);
    }
    return frames.join(QLatin1Char('\n'));
}

// How long the main thread of a process has waited for a processor, in milliseconds (the kernel's
// scheduler statistics); 0 where the kernel does not say, and then the wall clock alone counts.
qint64 waitedForProcessorMs(pid_t pid)
{
    QFile statistics(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!statistics.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statistics.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() / 1'000'000 : 0;
}

class MonkeyTest : public testing::TestWithParam<EdgeTool> { };

TEST_P(MonkeyTest, RandomInputNeitherCrashesNorHangs)
{
#if !defined(QUORVEL_STANDIN_XCRUN)
    FAIL() << "the simulator stand-in is not built";
#else
    const EdgeTool tool = GetParam();
    test::TempDir dir;
    const QString root = dir.path();
    for (const char* folder : {"home", "config", "data", "cache", "runtime", "state", "fixtures", "output"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(folder));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFixtures(root + QStringLiteral("/fixtures"));

    const QByteArray seedSetting = qgetenv("QUORVEL_MONKEY_SEED");
    quint64 seed = 7919 + quint64(toolIndex(tool));
    if (seedSetting == "random")
        seed = std::random_device()();
    else if (!seedSetting.isEmpty())
        seed = seedSetting.toULongLong();
    const int actions = environmentNumber("QUORVEL_MONKEY_ACTIONS", 300);
    const int hangSeconds = environmentNumber("QUORVEL_MONKEY_HANG_SECONDS", 60);
    const QString logPath = root + QStringLiteral("/actions.log");

    const auto folder = [&](const char* name) { return QFile::encodeName(root + QLatin1Char('/') + QLatin1String(name)); };
    const QMap<QByteArray, QByteArray> environment = {
        {"HOME", folder("home")},
        {"XDG_CONFIG_HOME", folder("config")},
        {"XDG_DATA_HOME", folder("data")},
        {"XDG_CACHE_HOME", folder("cache")},
        {"XDG_RUNTIME_DIR", folder("runtime")},
        {"SIMCTL_STANDIN_HOME", folder("state")},
        {"QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN},
        {"QT_QPA_PLATFORM", "offscreen"},
        {toolVariable, rawValue(tool).toUtf8()},
        {"QUORVEL_MONKEY_RUN_SEED", QByteArray::number(seed)},
        {"QUORVEL_MONKEY_RUN_ACTIONS", QByteArray::number(actions)},
        {"QUORVEL_MONKEY_LOG", QFile::encodeName(logPath)},
        {"QUORVEL_MONKEY_FIXTURES", folder("fixtures")},
        {"QUORVEL_MONKEY_OUTPUT", folder("output")},
    };
    ASSERT_TRUE(test::layOutStandinDemo(root + QStringLiteral("/state"))) << "the stand-in's demo set was not laid out";

    auto run = ChildProcess::start({QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()),
                                    "--gtest_filter=MonkeyRun.OneTool"},
                                   environment);
    ASSERT_TRUE(run) << "the monkey's run did not start";
    std::optional<int> status;
    QString stacks;
    qint64 logSize = -1;
    QElapsedTimer sinceGrowth;
    sinceGrowth.start();
    qint64 waitedAtGrowth = 0;
    bool hung = false;
    while (!(status = run->wait(500))) {
        const qint64 size = QFileInfo(logPath).size();
        const qint64 waited = waitedForProcessorMs(run->pid());
        if (size != logSize) {
            logSize = size;
            sinceGrowth.restart();
            waitedAtGrowth = waited;
        } else if (sinceGrowth.elapsed() - (waited - waitedAtGrowth) > hangSeconds * 1000) {
            hung = true;
            stacks = stacksOf(run->pid());
            run->terminate();
            break;
        }
    }
    const QStringList last = lastLines(logPath, 25);
    const bool finished = !last.isEmpty() && last.last() == QStringLiteral("done");
    if (!hung && status == 0 && finished)
        return;
    ADD_FAILURE() << "the monkey in " << rawValue(tool).toStdString() << " "
                  << (hung ? "found a hang (no action for " + std::to_string(hangSeconds) + " s it could run)"
                           : "ended with status " + std::to_string(status.value_or(-1)) +
                                 (finished ? "" : " before its last action"))
                  << "\nreplay: QUORVEL_MONKEY_SEED=" << seed << " QUORVEL_MONKEY_ACTIONS=" << actions
                  << " ctest -R 'RandomInput.*/" << rawValue(tool).toStdString() << "$' --output-on-failure"
                  << "\nits last actions (the whole list: " << logPath.toStdString() << "):\n"
                  << last.join(QLatin1Char('\n')).toStdString() << (stacks.isEmpty() ? "" : "\nwhere it hung:\n")
                  << stacks.toStdString();
    // Kept for reading after a failure.
    dir.keep();
#endif
}

INSTANTIATE_TEST_SUITE_P(EveryTool, MonkeyTest, testing::ValuesIn(allEdgeTools),
                         [](const testing::TestParamInfo<EdgeTool>& info) { return rawValue(info.param).toStdString(); });

// MARK: the run, in the copy of this program that the test starts

// A crash leaves its stack on standard error for the failure report.
void printStackAndDie(int signal)
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Whether this program still has a child, running or not yet reaped.
bool hasChildren()
{
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

// Runs the event loop until the work that quitting stopped has answered: every child it killed is
// gone and reaped, the worker threads are idle, and what they handed back has run.
void drainStoppedWork()
{
    test::runEventsUntil([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !hasChildren() && QThreadPool::globalInstance()->activeThreadCount() == 0;
    });
    test::finishBackgroundWork();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MonkeyRun : public testing::Test {
public:
    void TestBody() override
    {
        for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(signal, printStackAndDie);
        const auto tool = edgeToolFromRawValue(qEnvironmentVariable(toolVariable));
        ASSERT_TRUE(tool) << "no such tool";

        // Links and folders opened "elsewhere" go nowhere.
        test::UrlSink sink;
        for (const char* scheme : {"file", "http", "https", "mailto", "ftp"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");

        AppDelegate::Dependencies dependencies = AppDelegate::Dependencies::standard();
        dependencies.telemetry = nullptr;
        dependencies.openURL = [](const QUrl&) {};
        dependencies.terminate = [] {};
        dependencies.showsTrayIcon = false;
        dependencies.removeLeftovers = nullptr; // the machine's temporary folder is not this run's
        auto delegate = std::make_unique<AppDelegate>(dependencies);
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(delegate->environment());
        AppEnvironment& environment = *delegate->environment();
        environment.showTool(*tool);

        // The tool panel's content at the panel's own width.
        auto host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ToolPanelContentView(*tool, environment));
        host->resize(int(ToolPanelPlacementGeometry::preferredWidth(*tool, {})), 720);
        host->show();
        host->activateWindow();

        // Its Close button or an opened workspace closes the tool; a person would open it again.
        QTimer reopen;
        QObject::connect(&reopen, &QTimer::timeout, [&] {
            if (environment.expandedTool() != *tool)
                environment.showTool(*tool);
        });
        reopen.start(200);

        QEventLoop loop;
        test::Monkey monkey(
            {.seed = qEnvironmentVariable("QUORVEL_MONKEY_RUN_SEED").toULongLong(),
             .actions = qEnvironmentVariableIntValue("QUORVEL_MONKEY_RUN_ACTIONS"),
             .logPath = qEnvironmentVariable("QUORVEL_MONKEY_LOG"),
             .fixtureFolder = qEnvironmentVariable("QUORVEL_MONKEY_FIXTURES"),
             .outputFolder = qEnvironmentVariable("QUORVEL_MONKEY_OUTPUT"),
             .host = host.get()},
            [&] { loop.quit(); });
        monkey.start();
        loop.exec();

        // Quit as the program does; the work that quitting stopped then answers through the event
        // loop, as it would for as long as the program still ran.
        reopen.stop();
        host.reset();
        delegate->applicationWillTerminate();
        drainStoppedWork();
        delegate.reset();
        drainStoppedWork();
        for (const char* scheme : {"file", "http", "https", "mailto", "ftp"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
};

// Registered only in the copy that runs the monkey, so a plain run never lists it.
[[maybe_unused]] const bool monkeyRunRegistered = [] {
    if (qEnvironmentVariableIsSet(toolVariable))
        testing::RegisterTest("MonkeyRun", "OneTool", nullptr, nullptr, __FILE__, __LINE__,
                              []() -> testing::Test* { return new MonkeyRun; });
    return true;
}();

} // namespace
} // namespace quorvel
