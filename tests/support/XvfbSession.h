#pragma once

#include "ChildProcess.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel::test {

// How long a window test waits for one thing to happen on the server.
inline constexpr int windowWaitLimit = 20000;

// Runs the event loop until the condition holds or the time is up; for waits on a window server.
bool spinUntil(const std::function<bool()>& condition, int milliseconds = windowWaitLimit);

// A private X session for the window tests: Xvfb on a display it picks itself, openbox as the window
// manager, and home and XDG folders of its own below a temporary folder, so that nothing a test starts
// touches the real home folder or display.
class XvfbSession {
public:
    static bool isXvfbInstalled();

    XvfbSession() = default;
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;
    ~XvfbSession() { stop(); }

    // Starts the server and the window manager and waits until openbox publishes its client list. The
    // session's children get the session's folders, `variables` and DISPLAY. A step that fails is a
    // fatal failure of the test.
    void start(const QMap<QByteArray, QByteArray>& variables = {});
    // Ends the window manager, then the server; the test's own clients and children go first.
    void stop();

    // Runs a program in the session to its end and expects status 0.
    void runToEnd(const QList<QByteArray>& arguments) const;

    // A path below the session's temporary folder.
    QString filePath(const QString& name) const { return m_temp.filePath(name); }
    const QByteArray& display() const { return m_display; }
    // What the session's children get; a test may add to it.
    QMap<QByteArray, QByteArray> environment;

private:
    void startXServer();

    TempDir m_temp;
    QByteArray m_display;
    std::optional<ChildProcess> m_xvfb;
    std::optional<ChildProcess> m_openbox;
};

} // namespace quorvel::test
