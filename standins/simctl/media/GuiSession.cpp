#include "GuiSession.h"

#include <xcb/xcb.h>

#include <cstdio>

namespace quorvel::standin {

namespace {

// Callers read the tool's standard error (the recorder's handshake, first error lines), so Qt's own
// notes there (such as a missing XDG_RUNTIME_DIR) would be taken for the tool's.
void dropQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

std::unique_ptr<QGuiApplication> make(const char* platform)
{
    qInstallMessageHandler(dropQtNotes);
    // QGuiApplication keeps references to argc and argv for its whole life.
    static int argc = 3;
    static char name[] = "xcrun";
    static char option[] = "-platform";
    static char platformName[32] = {};
    static char* argv[] = {name, option, platformName, nullptr};
    argc = 3;
    qstrncpy(platformName, platform, sizeof platformName);
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

std::unique_ptr<QGuiApplication> GuiSession::offscreen()
{
    return make("offscreen");
}

std::unique_ptr<QGuiApplication> GuiSession::x11()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable ? make("xcb") : nullptr;
}

} // namespace quorvel::standin
