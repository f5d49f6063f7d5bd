#include "app/SingleInstance.h"

#include "RunEventsUntil.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <limits>
#include <memory>

#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Asks from a thread of its own, as a second program would: the first copy answers from this
// thread's event loop.
bool askFromAnotherThread(SingleInstance& later, int timeoutMs = 3000)
{
    auto asking = std::async(std::launch::async, [&later, timeoutMs] { return later.askRunningCopyToShow(timeoutMs); });
    EXPECT_TRUE(runEventsUntil([&] { return asking.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                               timeoutMs + 5000));
    return asking.get();
}

} // namespace

TEST(SingleInstance, TheSecondCopyFindsTheFirstAndAsksItToShowItself)
{
    TempDir runtime;
    const QString key = SingleInstance::keyFor("/home/someone/.config/Quorvel/Quorvel.plist");
    auto first = std::make_unique<SingleInstance>(key, runtime.path());
    ASSERT_TRUE(first->claim());
    int shown = 0;
    QObject::connect(first.get(), &SingleInstance::showRequested, [&] { ++shown; });

    SingleInstance second(key, runtime.path());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(askFromAnotherThread(second));
    EXPECT_TRUE(runEventsUntil([&] { return shown == 1; }));

    // Another settings file is another program.
    SingleInstance elsewhere(SingleInstance::keyFor("/home/other/.config/Quorvel/Quorvel.plist"), runtime.path());
    EXPECT_TRUE(elsewhere.claim());

    // Once the first is gone, the next copy is the first.
    first.reset();
    SingleInstance next(key, runtime.path());
    EXPECT_TRUE(next.claim());
}

TEST(SingleInstance, ASocketLeftByACopyThatDiedIsReplaced)
{
    TempDir runtime;
    const QString key = SingleInstance::keyFor("/settings.plist");
    SingleInstance first(key, runtime.path());
    {
        // A copy that died leaves its socket file behind; its lock went with its process.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(first.socketPath());
        ASSERT_LT(path.size(), qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        ASSERT_TRUE(QFileInfo::exists(first.socketPath()));
    }
    ASSERT_TRUE(first.claim());
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });
    SingleInstance second(key, runtime.path());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(askFromAnotherThread(second));
    EXPECT_TRUE(runEventsUntil([&] { return shown == 1; }));
}

TEST(SingleInstance, AskingWhenNoCopyAnswersGivesUp)
{
    TempDir runtime;
    SingleInstance lonely(SingleInstance::keyFor("/nobody.plist"), runtime.path());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(lonely.askRunningCopyToShow(300));
    EXPECT_LT(clock.elapsed(), 3000);
}

#ifdef QUORVEL_EXECUTABLE

namespace {

// The program itself against the simulator stand-in, in a home of its own.
class ProgramRun {
public:
    explicit ProgramRun(const QString& home, const QMap<QString, QString>& extraEnvironment = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
            environment.insert(it.key(), it.value());
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/config");
        environment.insert("XDG_DATA_HOME", home + "/data");
        environment.insert("XDG_RUNTIME_DIR", home + "/run");
        environment.insert("TMPDIR", home + "/tmp");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
        environment.insert("SIMCTL_STANDIN_HOME", home + "/standin");
        QDir().mkpath(home + "/run");
        QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(home + "/tmp");
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QUORVEL_EXECUTABLE, {});
    }
    ~ProgramRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// Up and answering: its socket is in the runtime folder.
bool isUp(const QString& home)
{
    return runEventsUntil(
        [&] {
            const QDir run(home + "/run");
            return !run.entryList({"quorvel-*.socket"}, QDir::System | QDir::AllEntries).isEmpty();
        },
        20000, 20);
}

} // namespace

TEST(SingleInstanceProgram, ASecondCopyWithTheSameHomeEndsAndTheFirstRunsOn)
{
    TempDir home;
    ProgramRun first(home.path());
    ASSERT_TRUE(first.process().waitForStarted());
    ASSERT_TRUE(isUp(home.path()));

    ProgramRun second(home.path());
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_EQ(first.process().state(), QProcess::Running);

    TempDir otherHome;
    ProgramRun other(otherHome.path());
    // The socket can appear before QProcess has taken in that the child started.
    ASSERT_TRUE(other.process().waitForStarted());
    ASSERT_TRUE(isUp(otherHome.path())) << "another home is another program";
    EXPECT_EQ(other.process().state(), QProcess::Running);
}

TEST(SingleInstanceProgram, QuitsWithin300MillisecondsWhenNothingRuns)
{
    // The fastest of three quits, so that a busy test machine does not decide the result.
    qint64 fastest = std::numeric_limits<qint64>::max();
    QMap<QString, QString> environment;
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer's scan at exit is not part of quitting; the other runs of the program keep it.
    environment.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0");
#endif
    for (int run = 0; run < 3; ++run) {
        TempDir home;
        ProgramRun program(home.path(), environment);
        ASSERT_TRUE(program.process().waitForStarted());
        ASSERT_TRUE(isUp(home.path()));
        // Let the launch settle: the first device list has been read.
        QThread::msleep(1500);

        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.process().processId()), SIGTERM);
        ASSERT_TRUE(program.process().waitForFinished(10000));
        fastest = std::min(fastest, clock.elapsed());
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
    }
    EXPECT_LT(fastest, 300) << "quitting took " << fastest << " ms";
    std::printf("quitting took %lld ms\n", static_cast<long long>(fastest));
}

#endif
