#pragma once

#include "ChildProcess.h"
#include "RunEventsUntil.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quorvel::test {

// Some window tests still scale their copies' deadlines by this; waits take hangDeadlineMs().
inline constexpr int windowWaitLimit = 20000;

// Runs the event loop until the condition holds or the shared deadline passes; for waits on a
// window server, which it spares with a longer pause between looks.
bool spinUntil(const std::function<bool()>& condition, int milliseconds = hangDeadlineMs());

// How long a copy of this program may run on the server: each of its waits ends at the shared
// deadline, so only a copy that hangs between them runs this long.
inline int copyDeadlineMs()
{
    return 4 * hangDeadlineMs();
}

// A private X session for the window tests: Xvfb on a display it picks itself, openbox as the window
// manager, and home and XDG folders of its own below a temporary folder, so that nothing a test starts
// touches the real home folder or display.
class XvfbSession {
public:
    static constexpr const char* defaultScreen = "1280x800x24";

    static bool isXvfbInstalled();

    XvfbSession() = default;
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;
    ~XvfbSession() { stop(); }

    // Starts the server and the window manager and waits until openbox publishes its client list. The
    // session's children get the session's folders, `variables` and DISPLAY. A step that fails is a
    // fatal failure of the test. `screen` is Xvfb's WIDTHxHEIGHTxDEPTH.
    void start(const QMap<QByteArray, QByteArray>& variables = {}, const QByteArray& screen = defaultScreen);
    // The same for a program that is no test (the benchmarks), on a screen of the given size:
    // what failed, or nothing when the session runs.
    std::optional<QString> startOrExplain(const QMap<QByteArray, QByteArray>& variables = {},
                                          const QByteArray& screen = defaultScreen);
    // Ends the window manager, then the server; the test's own clients and children go first.
    void stop();

    // start(), with the simulator stand-in: its state below the session's folder with the demo set
    // laid out, and the session's children pointed at it and drawing on the server.
    void startWithStandin(const QMap<QByteArray, QByteArray>& variables = {}, const QByteArray& screen = defaultScreen);
    // `xcrun simctl <arguments>` on the stand-in, run to its end; status 0 expected.
    void simctl(const QList<QByteArray>& arguments) const;
    // The simulator-window stand-in on the server: one window per booted device.
    std::optional<ChildProcess> startSimulatorWindow() const;

    // Runs a program in the session to its end and expects status 0.
    void runToEnd(const QList<QByteArray>& arguments) const;

    // Runs the tests `filter` names in a copy of this program on the server, with `variable` set,
    // behind `launcher` (a program that runs the rest of its arguments); its report is part of this
    // one's. Expects status 0 within `milliseconds`.
    void runCopyOfThisProgram(const QByteArray& variable, const QByteArray& filter, int milliseconds = copyDeadlineMs(),
                              const QList<QByteArray>& launcher = {}) const;

    // A path below the session's temporary folder.
    QString filePath(const QString& name) const { return m_temp.filePath(name); }
    const QByteArray& display() const { return m_display; }
    // What the session's children get; a test may add to it.
    QMap<QByteArray, QByteArray> environment;

private:
    std::optional<QString> startXServer(const QByteArray& screen);

    // Its runtime folder, and the buses tests start in the session, hold local sockets.
    SocketTempDir m_temp;
    QByteArray m_display;
    std::optional<ChildProcess> m_xvfb;
    std::optional<ChildProcess> m_openbox;
};

// A window test on a session with the stand-in's demo set, only its iPhone booted, and the
// simulator-window stand-in showing that one device window. Skipped where Xvfb is not installed.
class PhoneWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    XvfbSession m_session;
    std::optional<ChildProcess> m_standin;
};

} // namespace quorvel::test
