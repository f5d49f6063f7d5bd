#include "app/SingleInstance.h"

#include "RunEventsUntil.h"
#include "StandinInvocations.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMap>
#include <QProcess>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <csignal>
#include <cstring>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Asks from a thread of its own, as a second program would: the first copy answers from this
// thread's event loop. `limitMs` is the ask's own time-out.
bool askFromAnotherThread(SingleInstance& later, int limitMs = hangDeadlineMs())
{
    auto asking = std::async(std::launch::async, [&later, limitMs] { return later.askRunningCopyToShow(limitMs); });
    // It ends by its own time-out at the latest.
    EXPECT_TRUE(eventually([&] { return asking.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                           "the ask to end", limitMs + hangDeadlineMs()));
    return asking.get();
}

} // namespace

TEST(SingleInstance, TheSecondCopyFindsTheFirstAndAsksItToShowItself)
{
    SocketTempDir runtime;
    const QString key = SingleInstance::keyFor("/home/someone/.config/Quorvel/Quorvel.plist");
    auto first = std::make_unique<SingleInstance>(key, runtime.path());
    ASSERT_TRUE(first->claim());
    int shown = 0;
    QObject::connect(first.get(), &SingleInstance::showRequested, [&] { ++shown; });

    SingleInstance second(key, runtime.path());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(askFromAnotherThread(second));
    EXPECT_EVENTUALLY(shown == 1);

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
    SocketTempDir runtime;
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
    EXPECT_EVENTUALLY(shown == 1);
}

// With no copy to answer, the ask goes on trying for its time-out and then gives up.
TEST(SingleInstance, AskingWhenNoCopyAnswersGivesUp)
{
    SocketTempDir runtime;
    SingleInstance lonely(SingleInstance::keyFor("/nobody.plist"), runtime.path());
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(askFromAnotherThread(lonely, 300));
    EXPECT_GE(clock.elapsed(), 300) << "gave up before its time-out";
}

namespace {

// A client of the first copy's socket that behaves as told, not as a later copy would.
class RawInstanceClient {
public:
    explicit RawInstanceClient(const QString& path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(path);
        std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawInstanceClient() { hangUp(); }
    bool connected() const { return m_connected; }
    void send(const QByteArray& bytes) { ASSERT_EQ(::send(m_fd, bytes.constData(), bytes.size(), MSG_NOSIGNAL), bytes.size()); }
    void hangUp()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // The bytes sent that the other end has not read yet.
    int unread() const
    {
        int queued = 0;
        return ::ioctl(m_fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
    }
    // Whatever came back before the other end closed, or nullopt while it stays open.
    std::optional<QByteArray> replyOnceClosed()
    {
        QByteArray reply;
        for (;;) {
            pollfd entry{m_fd, POLLIN, 0};
            if (::poll(&entry, 1, 0) <= 0)
                return std::nullopt;
            char chunk[16];
            const ssize_t count = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (count <= 0)
                return reply;
            reply.append(chunk, count);
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
};

// The connections the first copy takes in and lets go: each is a child of it while it is held.
class HeldClients : public QObject {
public:
    explicit HeldClients(QObject& first) { first.installEventFilter(this); }
    int takenIn() const { return int(m_clients.size()); }
    bool isLetGo(int client) const { return client < takenIn() && m_clients[std::size_t(client)].letGo; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ChildAdded && event->type() != QEvent::ChildRemoved)
            return false;
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (event->type() == QEvent::ChildAdded) {
            m_clients.push_back({child, false});
        } else {
            for (Client& client : m_clients)
                if (client.object == child)
                    client.letGo = true;
        }
        return false;
    }

private:
    struct Client {
        QObject* object;
        bool letGo;
    };
    std::vector<Client> m_clients;
};

// The app library's warnings while it lives.
class InstanceWarnings {
public:
    InstanceWarnings() { s_previous = qInstallMessageHandler(&InstanceWarnings::handle); }
    ~InstanceWarnings()
    {
        qInstallMessageHandler(s_previous);
        s_messages.clear();
    }
    QString all() const { return s_messages.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("quorvel.app"))
            s_messages.append(message);
    }
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

// Clients that are not later copies get no answer, and none of them keeps the first copy from
// answering the next real one, even while they stay connected.
TEST(SingleInstance, ClientsThatAreNotLaterCopiesDoNotStopTheNextOneBeingAnswered)
{
    struct Case {
        const char* name;
        QByteArray sent;
        bool hangUp;
        bool closedUnanswered; // the first copy lets it go at once
    };
    const Case cases[] = {
        {"silent", {}, false, false},
        {"half a line", "sho", false, false},
        {"another request", "hide\n", false, true},
        {"no line end", QByteArray(200, 'x'), false, true},
        {"hangs up", "show", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketTempDir runtime;
        const QString key = SingleInstance::keyFor("/misbehaving.plist");
        SingleInstance first(key, runtime.path());
        ASSERT_TRUE(first.claim());
        int shown = 0;
        QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });
        HeldClients held(first);

        RawInstanceClient stranger(first.socketPath());
        ASSERT_TRUE(stranger.connected());
        if (!c.sent.isEmpty())
            stranger.send(c.sent);
        if (c.hangUp)
            stranger.hangUp();
        // The first copy has dealt with all the stranger did before the next copy asks.
        const bool strangerLetGo = c.closedUnanswered || c.hangUp;
        if (c.closedUnanswered) {
            EXPECT_EVENTUALLY(stranger.replyOnceClosed() == QByteArray());
        }
        if (strangerLetGo) {
            EXPECT_EVENTUALLY(held.isLetGo(0));
        } else {
            EXPECT_EVENTUALLY(held.takenIn() == 1 && stranger.unread() == 0);
        }

        SingleInstance second(key, runtime.path());
        EXPECT_FALSE(second.claim());
        EXPECT_TRUE(askFromAnotherThread(second));
        EXPECT_EVENTUALLY(shown == 1);
        // Once the first copy has let the next copy go, nothing more can be shown.
        EXPECT_EVENTUALLY(held.isLetGo(1));
        EXPECT_EQ(shown, 1);
    }
}

namespace {

// Takes every descriptor this process may still open, as a descriptor limit reached while
// running would; gives them back when it goes.
class DescriptorShortage {
public:
    DescriptorShortage()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        for (const QString& entry : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System))
            highest = std::max(highest, entry.toInt());
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(highest) + 1;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
    }
    ~DescriptorShortage()
    {
        for (const int fd : m_taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

} // namespace

TEST(SingleInstance, OutOfDescriptorsListeningPausesAndTheWaitingCopyIsAnsweredOnceThereAreSome)
{
    if (const char* why = test::descriptorShortageUnderSanitizers())
        GTEST_SKIP() << why;
    SocketTempDir runtime;
    SingleInstance first(SingleInstance::keyFor("/short-of-descriptors.plist"), runtime.path());
    ASSERT_TRUE(first.claim());
    int shown = 0;
    QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });
    InstanceWarnings warnings;

    RawInstanceClient later(first.socketPath());
    ASSERT_TRUE(later.connected());
    later.send("show\n");
    {
        DescriptorShortage shortage;
        // The waiting connection cannot be taken: listening pauses rather than being told of it
        // again and again.
        EXPECT_EVENTUALLY(!first.isListening());
        EXPECT_EQ(shown, 0);
    }
    EXPECT_EVENTUALLY(shown == 1);
    EXPECT_EVENTUALLY(later.replyOnceClosed() == QByteArray("ok\n"));
    EXPECT_TRUE(first.isListening());
    EXPECT_EQ(warnings.all().count("cannot be answered for now"), 1) << warnings.all().toStdString();
}

TEST(SingleInstance, TheSocketIsTheUsersAloneAndGoesWithTheFirstCopy)
{
    SocketTempDir runtime;
    auto first = std::make_unique<SingleInstance>(SingleInstance::keyFor("/mode.plist"), runtime.path());
    const mode_t previousMask = ::umask(0);
    const bool claimed = first->claim();
    ::umask(previousMask);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(modeOf(first->socketPath()) & 0777, 0600u);

    const QString socket = first->socketPath();
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(socket));
}

// A local socket's path holds at most 107 bytes; one byte more is refused with a warning that says
// why, never bound under a shortened name.
TEST(SingleInstance, ASocketPathTooLongIsRefusedClearly)
{
    const QString key = SingleInstance::keyFor("/deep.plist");
    for (const int length : {107, 108}) {
        SCOPED_TRACE(length);
        SocketTempDir root;
        const int padding = length - int(QFile::encodeName(root.path() + "//" + key + ".socket").size());
        ASSERT_GT(padding, 0);
        const QString runtime = root.path() + '/' + QString(padding, QLatin1Char('d'));
        ASSERT_TRUE(QDir().mkpath(runtime));

        InstanceWarnings warnings;
        SingleInstance first(key, runtime);
        ASSERT_EQ(QFile::encodeName(first.socketPath()).size(), length);
        int shown = 0;
        QObject::connect(&first, &SingleInstance::showRequested, [&] { ++shown; });
        EXPECT_TRUE(first.claim()) << "the lock still makes it the first copy";
        SingleInstance second(key, runtime);
        EXPECT_FALSE(second.claim());

        if (length == 107) {
            EXPECT_TRUE(askFromAnotherThread(second));
            EXPECT_EVENTUALLY(shown == 1);
            EXPECT_EQ(warnings.all(), QString());
        } else {
            EXPECT_FALSE(askFromAnotherThread(second, 500)); // refused at once, long before its time-out
            EXPECT_EQ(QDir(runtime).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{key + ".lock"});
            EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(), 1);
            EXPECT_TRUE(warnings.all().contains("Later copies cannot reach this one")) << warnings.all().toStdString();
            EXPECT_TRUE(warnings.all().contains(first.socketPath())) << warnings.all().toStdString();
            EXPECT_TRUE(warnings.all().contains("longer than")) << warnings.all().toStdString();
        }
    }
}

#ifdef QUORVEL_EXECUTABLE

namespace {

// A home for the program, and its runtime folder, which holds its socket: a local socket's path
// is short, a home may not be.
struct ProgramHome {
    TempDir home;
    SocketTempDir runtime;

    QString path() const { return home.path(); }
    QString filePath(const QString& name) const { return home.filePath(name); }
};

// The program itself against the simulator stand-in, in a home of its own.
class ProgramRun {
public:
    explicit ProgramRun(const ProgramHome& programHome, const QMap<QString, QString>& extraEnvironment = {},
                        QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        const QString home = programHome.path();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
            environment.insert(it.key(), it.value());
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/config");
        environment.insert("XDG_DATA_HOME", home + "/data");
        environment.insert("XDG_RUNTIME_DIR", programHome.runtime.path());
        environment.insert("TMPDIR", home + "/tmp");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
        environment.insert("SIMCTL_STANDIN_HOME", home + "/standin");
        QDir().mkpath(home + "/tmp");
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(channels);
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
bool isUp(const ProgramHome& home)
{
    return runEventsUntil(
        [&] {
            const QDir run(home.runtime.path());
            return !run.entryList({"quorvel-*.socket"}, QDir::System | QDir::AllEntries).isEmpty();
        },
        hangDeadlineMs(), 20);
}

} // namespace

TEST(SingleInstanceProgram, ASecondCopyWithTheSameHomeEndsAndTheFirstRunsOn)
{
    ProgramHome home;
    ProgramRun first(home);
    ASSERT_TRUE(first.process().waitForStarted());
    ASSERT_TRUE(isUp(home));

    ProgramRun second(home);
    ASSERT_TRUE(second.process().waitForFinished(hangDeadlineMs()));
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_EQ(first.process().state(), QProcess::Running);

    ProgramHome otherHome;
    ProgramRun other(otherHome);
    // The socket can appear before QProcess has taken in that the child started.
    ASSERT_TRUE(other.process().waitForStarted());
    ASSERT_TRUE(isUp(otherHome)) << "another home is another program";
    EXPECT_EQ(other.process().state(), QProcess::Running);
}

TEST(SingleInstanceProgram, ASecondCopySaysWhenTheFirstIsRunningButNotAnswering)
{
    ProgramHome home;
    ProgramRun first(home);
    ASSERT_TRUE(first.process().waitForStarted());
    ASSERT_TRUE(isUp(home));
    const pid_t stopped = pid_t(first.process().processId());
    ::kill(stopped, SIGSTOP);

    ProgramRun second(home, {}, QProcess::SeparateChannels);
    const bool ended = second.process().waitForFinished(hangDeadlineMs());
    ::kill(stopped, SIGCONT);
    ASSERT_TRUE(ended);
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 1);
    EXPECT_TRUE(second.process().readAllStandardError().contains(
        "Another copy of Quorvel is running but not answering."));
}

// How long quitting takes, against a bare Qt program, is bench/quit_bench's figure (under 300 ms);
// here it only has to be far from a hang.
TEST(SingleInstanceProgram, QuitsPromptlyWhenNothingRuns)
{
    // The fastest of three quits, so that a busy test machine does not decide the result.
    qint64 fastest = std::numeric_limits<qint64>::max();
    QMap<QString, QString> environment;
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer's scan at exit is not part of quitting; the other runs of the program keep it.
    environment.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":detect_leaks=0");
#endif
    for (int run = 0; run < 3; ++run) {
        ProgramHome home;
        ProgramRun program(home, environment);
        ASSERT_TRUE(program.process().waitForStarted());
        ASSERT_TRUE(isUp(home));
        // The launch has settled: the first device list has been read.
        ASSERT_TRUE(eventually([&] { return standinIsIdleAfterADeviceList(home.filePath("standin")); },
                               "the launch's device list to be read"));

        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.process().processId()), SIGTERM);
        ASSERT_TRUE(program.process().waitForFinished(hangDeadlineMs()));
        fastest = std::min(fastest, clock.elapsed());
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
    }
    EXPECT_LT(fastest, 3000) << "quitting took " << fastest << " ms";
    std::printf("quitting took %lld ms\n", static_cast<long long>(fastest));
}

#endif
