// The stand-in's server: the program's `xcrun` hands each call to it when one runs for this build.
// A call answers exactly as the full stand-in run by itself does, and ends with its caller.

#include "RunEventsUntil.h"
#include "ServerProtocol.h"
#include "StandinFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <string>
#include <sys/wait.h>

namespace quorvel::test {
namespace {

QString clientPath()
{
    return QStringLiteral(QUORVEL_STANDIN_XCRUN);
}

QString fullPath()
{
    return QFileInfo(clientPath()).absolutePath() + QStringLiteral("/" STANDIN_FULL_NAME);
}

// The processes whose parent is `parent`.
QList<pid_t> childrenOf(pid_t parent)
{
    // Gives a snapshot taken from /proc. A child that has ended is still listed until its parent
    // has reaped it.
    QList<pid_t> children;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(name.toInt(&number));
        // Only the folders named by a number are processes; others, such as "self", are passed
        // over.
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray stat = file.readAll();
        // pid (comm) state ppid …: the command may hold spaces and brackets.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // After the cut, field 0 is the state and field 1 the parent: "42 (a b) S 7" yields "S"
        // and "7".
        if (fields.size() > 1 && fields[1].toInt() == parent)
            children << pid;
    }
    return children;
}

bool gone(pid_t pid)
{
    // Signal 0 only asks whether the process exists. EPERM would mean that it does, and a zombie
    // still counts as present, so true means it has been reaped as well.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Gives each test a running server under a token of its own and ways to make the same call with
// and without it. The server is told only the token; call sets the state folder in each caller's
// environment.
class StandinServer : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        if (IsSkipped())
            return;
        // The stand-in serves when started under the server's name.
        QDir().mkpath(home() + "/bin");
        const QString named = home() + "/bin/" STANDIN_SERVER_NAME;
        ASSERT_TRUE(QFile::link(fullPath(), named));
        // The process id separates test programs running at the same time and the counter
        // separates tests within one, so no call reaches another test's server. Tokens look like
        // test-4711-1 and test-4711-2.
        m_token = QStringLiteral("test-%1-%2").arg(::getpid()).arg(++s_servers);
        m_server.start(named, {m_token});
        ASSERT_TRUE(m_server.waitForStarted(hangDeadlineMs()));
        // A call made before the server listens could be answered without it, since the client
        // also works alone, and the test would then prove nothing about the server.
        ASSERT_TRUE(runEventsUntil([&] {
            m_server.waitForReadyRead(10);
            return m_server.readAllStandardOutput().contains("ready");
        })) << m_server.readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown after a skip or a failed SetUp too, when no server may be
        // running. Waiting after the kill makes sure it is over before the state folder is
        // removed.
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(hangDeadlineMs());
        }
    }

    pid_t server() const { return pid_t(m_server.processId()); }
    const QString& token() const { return m_token; }

    // The stand-in's call in `folder`: the full stand-in itself, or the client with or without a server.
    enum class Way { itself, client, server };
    std::unique_ptr<QProcess> call(Way way, const QString& folder, const QStringList& arguments,
                                   Environment extra = {}) const
    {
        // The extra variables are applied last by environment(), so this folder wins over home().
        extra.insert("SIMCTL_STANDIN_HOME", folder);
        QProcessEnvironment environment = this->environment(extra);
        // Inherited values are already stripped; this covers one handed over in extra.
        environment.remove("SIMCTL_STANDIN_SERVER");
        // The client without a server gets a token nobody listens on, such as test-4711-1-none,
        // and so has to do the work by other means.
        if (way != Way::itself)
            environment.insert("SIMCTL_STANDIN_SERVER", way == Way::server ? m_token : m_token + "-none");
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder);
        // Runs in the child only, so the test keeps its own umask. With 027 a file created with
        // mode 0666 ends up as 0640, and stateOf compares permissions, so a server that used its
        // own umask instead of the caller's would show.
        process->setChildProcessModifier([] { ::umask(027); });
        process->start(way == Way::itself ? fullPath() : clientPath(), QStringList {"simctl"} + arguments);
        process->waitForStarted(hangDeadlineMs());
        return process;
    }

    // The server's one call in progress once it has logged itself, with the caller's pid.
    pid_t callInProgress(const QString& folder, qint64 caller) const
    {
        pid_t running = 0;
        // Both conditions must hold in the same check: the server has exactly one child, and the
        // log names the caller. The result is the server's child, not the caller, or 0 when that
        // did not happen in time.
        const bool logged = runEventsUntil([&] {
            const QList<pid_t> children = childrenOf(server());
            running = children.size() == 1 ? children[0] : 0;
            return running && readFile(folder + "/invocations.log").contains("\"pid\":" + QByteArray::number(caller));
        });
        return logged ? running : 0;
    }

private:
    // A new fixture object is made for each test, so the count has to live outside it.
    static inline int s_servers = 0;
    QString m_token;
    QProcess m_server;
};

// Bytes with the state folder's own path, the random container names and the times made alike.
std::string alike(QByteArray bytes, const QString& folder)
{
    // The demo devices' names are fixed; those of the containers are not.
    static const QRegularExpression uuid(
        QStringLiteral("(?!D3A0C1E5-)[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    static const QRegularExpression time(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?Z"));
    // The argument is a copy, so the caller's bytes stay as they are. Each way works in a
    // different folder, and without this step any printed path would make equal answers look
    // different.
    QString text = QString::fromUtf8(bytes.replace(QFile::encodeName(folder), "<home>"));
    return text.replace(uuid, QStringLiteral("<uuid>")).replace(time, QStringLiteral("<time>")).toStdString();
}

// Everything the calls left in the state folder but their log.
std::map<std::string, std::string> stateOf(const QString& folder)
{
    // Maps each relative file name to its permissions followed by its content. Names go through
    // alike as well, so a file in a randomly named container has the same key in every folder.
    std::map<std::string, std::string> state;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo file(it.next());
        const std::string name = alike(QDir(folder).relativeFilePath(file.filePath()).toUtf8(), folder);
        // The log is left out because it records process ids, which differ from run to run.
        if (name != "invocations.log")
            state[name] = std::to_string(int(file.permissions())) + ' ' + alike(readFile(file.filePath()), folder);
    }
    return state;
}

TEST_F(StandinServer, ACallAnswersAsTheStandinItselfDoesWithOrWithoutTheServer)
{
    struct Case {
        const char* name;
        QStringList arguments;
        Environment environment;
        // Given with an explicit length where it holds a zero byte, which would otherwise end it
        // early: 5 + 1 + 11 + 1 makes the 18 in the table.
        QByteArray input;
    };
    // The rows run in this order on the same three folders, so changes add up: the screenshot at
    // the end is taken after the appearance was set to dark.
    const QList<Case> cases {
        {"device list", {"list", "devices", "--json"}, {}, {}},
        {"app list", {"listapps", "booted"}, {}, {}},
        {"failing", {"appinfo", "booted", "com.example.Missing"}, {}, {}},
        {"usage", {"frobnicate"}, {}, {}},
        {"forced exit", {"list"}, {{"SIMCTL_STANDIN_FAULT", "exit:7:forced"}}, {}},
        {"forced signal", {"listapps", "booted"}, {{"SIMCTL_STANDIN_FAULT_LISTAPPS", "signal:15"}}, {}},
        {"setting", {"ui", "booted", "appearance", "dark"}, {}, {}},
        {"standard input", {"pbcopy", "booted"}, {}, QByteArray("bytes\0as they are\n", 18)},
        {"working folder and umask", {"io", "booted", "screenshot", "shot.png"}, {}, {}},
    };
    const QList<Way> ways {Way::itself, Way::client, Way::server};
    QStringList folders;
    for (const Way way : ways) {
        folders << home() + "/way" + QString::number(int(way));
        QDir().mkpath(folders.last());
        // Each way lays out its own demo, so even the first comparison of the folders tests the
        // way that filled them.
        const StandinRun demo = finish(*call(way, folders.last(), {"standin-demo"}));
        ASSERT_EQ(demo.exitCode, 0) << describe(demo);
    }
    for (const Case& tested : cases) {
        QList<StandinRun> runs;
        for (const Way way : ways) {
            const QString& folder = folders[int(way)];
            auto process = call(way, folder, tested.arguments, tested.environment);
            // Has to be read now, because QProcess reports 0 once the process has ended.
            const qint64 caller = process->processId();
            process->write(tested.input);
            // Rows without input get an immediate end of input, the same for each way.
            process->closeWriteChannel();
            StandinRun run = finish(*process);
            run.out = QByteArray::fromStdString(alike(run.out, folder));
            run.err = QByteArray::fromStdString(alike(run.err, folder));
            runs << run;
            // The log names the process that was started, whichever process did the work.
            const QList<QByteArray> log = readFile(folder + "/invocations.log").trimmed().split('\n');
            // The calls run one after another, so the last line belongs to this one, also when a
            // fault ended it.
            EXPECT_TRUE(log.last().contains("\"pid\":" + QByteArray::number(caller))) << tested.name;
        }
        for (const Way way : {Way::client, Way::server}) {
            const StandinRun& run = runs[int(way)];
            EXPECT_TRUE(run.finished) << tested.name;
            EXPECT_EQ(run.crashed, runs[0].crashed) << tested.name << int(way);
            EXPECT_EQ(run.exitCode, runs[0].exitCode) << tested.name << int(way) << describe(run);
            EXPECT_EQ(run.out.toStdString(), runs[0].out.toStdString()) << tested.name << int(way);
            EXPECT_EQ(run.err.toStdString(), runs[0].err.toStdString()) << tested.name << int(way);
            // Not const, because operator[] below inserts an empty string for a missing file. That
            // never equals the expected content, which starts with the permissions.
            auto state = stateOf(folders[int(way)]);
            const auto expected = stateOf(folders[0]);
            // Compared before the loop, since the loop may add entries. This finds files that only
            // the tested way left behind.
            EXPECT_EQ(state.size(), expected.size()) << tested.name << int(way);
            for (const auto& [file, content] : expected)
                EXPECT_EQ(state[file], content) << tested.name << int(way) << ' ' << file;
        }
    }
    // Three equal failures would pass the comparisons above. The file's presence shows that the
    // relative path was resolved in the caller's folder.
    EXPECT_TRUE(QFileInfo::exists(folders[int(Way::server)] + "/shot.png"));
}

TEST_F(StandinServer, ACallEndsWithItsCallerAndWritesNothingAfter)
{
    layOutDemo();
    // SIGTERM can be caught and passed on, while SIGKILL gives the caller no chance to do
    // anything, so the server has to notice by itself that the caller is gone.
    for (const int signal : {SIGTERM, SIGKILL}) {
        // The setting would be written after the delay.
        auto process = call(Way::server, home(), {"ui", "booted", "appearance", "dark"},
                            {{"SIMCTL_STANDIN_FAULT_UI", "delay:600"}});
        // The signal must not be sent before the server has taken the call, or the test would only
        // show that a client can be killed.
        const pid_t running = callInProgress(home(), process->processId());
        ASSERT_NE(running, 0) << "the call runs in the server's process " << signal;
        ::kill(pid_t(process->processId()), signal);
        const StandinRun ended = finish(*process);
        EXPECT_TRUE(ended.crashed);
        // For a process ended by a signal, QProcess gives the signal's number as the exit code.
        EXPECT_EQ(ended.exitCode, signal);
        if (signal == SIGTERM) {
            EXPECT_TRUE(gone(running)) << "passed on, and over before the caller ends";
        }
        // After SIGKILL the call may outlive its caller for a moment, so its end is waited for.
        EXPECT_TRUE(runEventsUntil([&] { return gone(running); }));
        // Asked once the call is gone and nothing can write the setting any more. This run names
        // no server, so it reads what is really in the state folder. "light" also means that the
        // next round starts from the same state.
        const StandinRun appearance = run({"ui", "booted", "appearance"});
        EXPECT_EQ(appearance.out, "light\n") << signal;
    }
    // Ended calls have been reaped too, as zombies would still be listed here.
    EXPECT_TRUE(childrenOf(server()).isEmpty());
}

TEST_F(StandinServer, RefusesAnotherUser)
{
    // Only root can take on another user's id.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to become another user";
    struct stat full {};
    // The address is derived from the token and the full program's file status, so both must
    // describe the running server.
    ASSERT_EQ(::stat(QFile::encodeName(fullPath()).constData(), &full), 0);
    sockaddr_un address {};
    const socklen_t length = standin_server_address(&address, token().toUtf8().constData(), &full);
    ASSERT_NE(length, 0u);
    // The child leaves through _exit on each path. A normal return would run the test's teardown
    // and destructors in a second process, against the parent's server and state folder.
    const pid_t other = ::fork();
    if (other == 0) {
        // Exits 0 when the server closes without a word, 1 when a call runs, 2 when it cannot ask.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The order matters: once the user id is changed, the process may no longer change its
        // groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0
            || ::connect(socket, reinterpret_cast<sockaddr*>(&address), length) != 0)
            ::_exit(2);
        // Three strings, each with its own end: 6 + 7 + 5 = 18 bytes. sizeof also counts the zero
        // the compiler adds, hence the - 1 wherever the length is used.
        static char strings[] = "xcrun\0simctl\0list\0";
        standin_request request {STANDIN_REQUEST_MAGIC, 022, 3, 0, 0, 0, sizeof strings - 1};
        // Standard input, output and error plus a folder are handed over as open descriptors;
        // O_PATH is enough to name the folder without reading it.
        int fds[STANDIN_REQUEST_FDS] = {0, 1, 2, ::open("/", O_PATH)};
        // The buffer must be aligned for cmsghdr and includes the padding from CMSG_SPACE, while
        // cmsg_len further down takes CMSG_LEN, which leaves the trailing padding out.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] {};
        iovec head {&request, sizeof request};
        msghdr message {};
        message.msg_iov = &head;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof fds);
        std::memcpy(CMSG_DATA(rights), fds, sizeof fds);
        // MSG_NOSIGNAL turns a connection the server has closed into an error. SIGPIPE would end
        // the child instead, and the parent's WIFEXITED check would fail.
        if (::sendmsg(socket, &message, MSG_NOSIGNAL) != ssize_t(sizeof request))
            ::_exit(0); // closed already
        if (::send(socket, strings, sizeof strings - 1, MSG_NOSIGNAL) < 0)
            ::_exit(0);
        // An end of the connection or an error counts as a refusal; any bytes of an answer mean
        // the server took the request.
        standin_answer answer {};
        ::_exit(::recv(socket, &answer, sizeof answer, MSG_WAITALL) <= 0 ? 0 : 1);
    }
    ASSERT_GT(other, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 2 fails here as well, so a child that could not change user or connect is not
    // mistaken for one that was refused.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(QFile::exists(home() + "/invocations.log"));
}

} // namespace
} // namespace quorvel::test
