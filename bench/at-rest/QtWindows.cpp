// Shows plain, idle top-level Qt windows: the other windows of a desktop, or, alone, the bare Qt
// window that the program at rest is measured against.
//
//   bench-qt-windows [--count N] [--label TEXT] [--moving M] [--drag] [--tool] [--quit-on-sigterm] [--ready FILE]
//
// The windows are small and tiled over the screen, so that each is viewable. --moving moves the first
// M windows each second and gives them new titles, as a busy desktop's other programs do. With --drag
// they are dragged instead, as a person drags windows with the pointer: one after another, each for its
// share of the second, a few pixels at a time at the pointer's rate; the window manager moves the frame
// and tells the window at every step. --tool makes them frameless tool windows, as the toolbar is.
// --quit-on-sigterm
// quits the event loop on SIGTERM, as the program does; --ready creates the file once the event
// loop runs.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

int quitPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("How many windows."), QStringLiteral("N"),
                                   QStringLiteral("1"));
    const QCommandLineOption label(QStringLiteral("label"), QStringLiteral("Their title (Qt itself takes --title)."),
                                   QStringLiteral("TEXT"), QStringLiteral("Bare Qt window"));
    const QCommandLineOption quitOnTerminate(QStringLiteral("quit-on-sigterm"),
                                             QStringLiteral("Quit the event loop on SIGTERM."));
    const QCommandLineOption ready(QStringLiteral("ready"), QStringLiteral("Created once the event loop runs."),
                                   QStringLiteral("FILE"));
    const QCommandLineOption moving(QStringLiteral("moving"), QStringLiteral("Windows moved and retitled each second."),
                                    QStringLiteral("M"), QStringLiteral("0"));
    const QCommandLineOption drag(QStringLiteral("drag"), QStringLiteral("Drag the moving windows instead."));
    const QCommandLineOption tool(QStringLiteral("tool"), QStringLiteral("Frameless tool windows."));
    parser.addOptions({count, label, moving, drag, tool, quitOnTerminate, ready});
    parser.process(application);

    if (parser.isSet(quitOnTerminate) && ::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
        std::signal(SIGTERM, onTerminate);
    }

    const int windows = std::max(1, parser.value(count).toInt());
    const QRect screen =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1280, 800);
    std::vector<std::unique_ptr<QWidget>> shown;
    for (int i = 0; i < windows; ++i) {
        auto window = std::make_unique<QWidget>(
            nullptr, parser.isSet(tool) ? Qt::Tool | Qt::FramelessWindowHint : Qt::WindowFlags());
        window->setWindowTitle(parser.value(label) + (windows > 1 ? QStringLiteral(" %1").arg(i + 1) : QString()));
        window->resize(160, 100);
        const int columns = std::max(1, screen.width() / 40);
        window->move(screen.x() + (i % columns) * 40,
                     screen.y() + ((i / columns) * 30) % std::max(1, screen.height() - 120));
        window->show();
        shown.push_back(std::move(window));
    }
    const int moved = std::min(windows, std::max(0, parser.value(moving).toInt()));
    if (moved > 0 && parser.isSet(drag)) {
        // A pointer reports its motion about 60 times a second; each window is dragged for its share
        // of the second, there and back so that it stays where it was.
        constexpr int pointerInterval = 16;
        const int stepsEach = std::max(2, 1000 / pointerInterval / moved / 2 * 2);
        auto* ticks = new QTimer(&application);
        ticks->setTimerType(Qt::PreciseTimer);
        QObject::connect(ticks, &QTimer::timeout, &application, [&shown, moved, stepsEach, step = 0]() mutable {
            const int window = (step / stepsEach) % moved;
            const int inDrag = step % stepsEach;
            QWidget& dragged = *shown[std::size_t(window)];
            dragged.move(dragged.pos() + QPoint(inDrag < stepsEach / 2 ? 4 : -4, 0));
            ++step;
        });
        ticks->start(pointerInterval);
    } else if (moved > 0) {
        auto* ticks = new QTimer(&application);
        QObject::connect(ticks, &QTimer::timeout, &application, [&shown, moved, step = 0]() mutable {
            ++step;
            for (int i = 0; i < moved; ++i) {
                QWidget& window = *shown[std::size_t(i)];
                window.move(window.pos() + QPoint(step % 2 ? 10 : -10, 0));
                window.setWindowTitle(QStringLiteral("Moving %1, step %2").arg(i + 1).arg(step));
            }
        });
        ticks->start(1000);
    }
    if (parser.isSet(ready))
        QTimer::singleShot(0, &application, [path = parser.value(ready)] {
            QFile file(path);
            [[maybe_unused]] const bool created = file.open(QIODevice::WriteOnly);
        });
    return application.exec();
}
