// The simulator-window stand-in: shows a window per booted device of the simctl stand-in's state
// folder, as the Simulator application does (WM_CLASS "com.apple.iphonesimulator", "Simulator"),
// or with --device-hub Xcode's Device Hub window (WM_CLASS "com.apple.dt.Xcode", "Xcode").

#include "DeviceHubWindow.h"
#include "SimulatorWindows.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

namespace {

QString stateFolder()
{
    const QByteArray home = qgetenv("SIMCTL_STANDIN_HOME");
    if (!home.isEmpty())
        return QDir(QString::fromLocal8Bit(home)).absolutePath();
    return QDir::homePath() + QStringLiteral("/.local/share/simctl-standin");
}

} // namespace

int main(int argc, char** argv)
{
    bool deviceHub = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--device-hub") == 0) {
            deviceHub = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::puts("usage: simulator-window [--device-hub]\n"
                      "Shows the booted devices of $SIMCTL_STANDIN_HOME as the Simulator's windows,\n"
                      "or with --device-hub Xcode's Device Hub window.");
            return 0;
        } else {
            std::fprintf(stderr, "simulator-window: unknown argument %s\n", argv[i]);
            return 64;
        }
    }

    // The X11 platform takes the instance part of WM_CLASS from RESOURCE_NAME and the class part from
    // the application name; both must be set before the first window exists.
    qputenv("RESOURCE_NAME", deviceHub ? "com.apple.dt.Xcode" : "com.apple.iphonesimulator");
    QApplication::setApplicationName(deviceHub ? QStringLiteral("Xcode") : QStringLiteral("Simulator"));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString folder = stateFolder();
    if (deviceHub) {
        quorvel::standin::DeviceHubWindow window(folder);
        window.move(200, 120);
        window.show();
        return app.exec();
    }
    quorvel::standin::SimulatorWindows windows(folder);
    return app.exec();
}
