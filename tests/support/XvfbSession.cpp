#include "XvfbSession.h"

#include "RunEventsUntil.h"

#include "platform/X11WindowList.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <memory>

namespace quorvel::test {

bool spinUntil(const std::function<bool()>& condition, int milliseconds)
{
    // Each look may ask the server; a longer pause spares it.
    return runEventsUntil(condition, milliseconds, 10);
}

bool XvfbSession::isXvfbInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

void XvfbSession::start(const QMap<QByteArray, QByteArray>& variables)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) << "openbox is not installed";

    // Nothing of the session touches the real home folder.
    const QString root = m_temp.path();
    for (const char* folder : {"home", "config", "cache", "data", "runtime"})
        ASSERT_TRUE(QDir().mkpath(root + "/" + folder));
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment = {
        {"HOME", QFile::encodeName(root + "/home")},
        {"XDG_CONFIG_HOME", QFile::encodeName(root + "/config")},
        {"XDG_CACHE_HOME", QFile::encodeName(root + "/cache")},
        {"XDG_DATA_HOME", QFile::encodeName(root + "/data")},
        {"XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime")},
    };
    environment.insert(variables);

    startXServer();
    if (testing::Test::HasFatalFailure())
        return;
    environment["DISPLAY"] = m_display;

    auto openbox = ChildProcess::start({"openbox", "--sm-disable"}, environment);
    ASSERT_TRUE(openbox) << "openbox did not start";
    m_openbox = std::move(*openbox);
    std::unique_ptr<X11WindowList> windowList;
    ASSERT_TRUE(spinUntil([&] {
        if (!windowList || !windowList->isConnected())
            windowList = std::make_unique<X11WindowList>(m_display);
        return windowList->isConnected() && windowList->allWindows().has_value();
    })) << "openbox did not publish a client list on "
        << m_display.toStdString();
}

void XvfbSession::startXServer()
{
    // Xvfb picks a free display itself and writes its number to fd 3. -noreset: a client that
    // leaves before the window manager comes must not reset the server under the next one.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    auto xvfb = ChildProcess::start({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
                                    environment, fds[1]);
    close(fds[1]);
    ASSERT_TRUE(xvfb) << "Xvfb did not start";
    m_xvfb = std::move(*xvfb);

    QByteArray number;
    QDeadlineTimer deadline(windowWaitLimit);
    while (!number.endsWith('\n') && !deadline.hasExpired()) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, n);
    }
    close(fds[0]);
    ASSERT_TRUE(number.endsWith('\n')) << "Xvfb did not report its display";
    m_display = ':' + number.trimmed();
}

void XvfbSession::stop()
{
    m_openbox.reset();
    m_xvfb.reset();
}

void XvfbSession::runToEnd(const QList<QByteArray>& arguments) const
{
    auto child = ChildProcess::start(arguments, environment);
    ASSERT_TRUE(child) << arguments.join(' ').toStdString();
    EXPECT_EQ(child->wait(windowWaitLimit), 0) << arguments.join(' ').toStdString();
}

} // namespace quorvel::test
