// Shows plain, idle top-level Qt windows: the other windows of a desktop, or, alone, the bare Qt
// window that the program at rest is measured against.
//
//   bench-qt-windows [--count N] [--label TEXT]
//
// The windows are small and tiled over the screen, so that each is viewable.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption count(QStringLiteral("count"), QStringLiteral("How many windows."), QStringLiteral("N"),
                                   QStringLiteral("1"));
    const QCommandLineOption label(QStringLiteral("label"), QStringLiteral("Their title (Qt itself takes --title)."),
                                   QStringLiteral("TEXT"), QStringLiteral("Bare Qt window"));
    parser.addOptions({count, label});
    parser.process(application);

    const int windows = std::max(1, parser.value(count).toInt());
    const QRect screen =
        QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1280, 800);
    std::vector<std::unique_ptr<QWidget>> shown;
    for (int i = 0; i < windows; ++i) {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(parser.value(label) + (windows > 1 ? QStringLiteral(" %1").arg(i + 1) : QString()));
        window->resize(160, 100);
        const int columns = std::max(1, screen.width() / 40);
        window->move(screen.x() + (i % columns) * 40,
                     screen.y() + ((i / columns) * 30) % std::max(1, screen.height() - 120));
        window->show();
        shown.push_back(std::move(window));
    }
    return application.exec();
}
