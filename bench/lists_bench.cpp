// Lists that grow, on the offscreen platform: the Sandbox browser entering a big folder, the
// UserDefaults editor listing a big domain, the Apps list with many apps and a search typed
// into it, and a panel's target picker with many booted simulators. Each case pairs the panel with a bare Qt view of the same data in one run and reports
// both times to show (from the action to the rows painted), the longest event-loop gap meanwhile
// (a 2 ms probe) and the ratio of the times. The cases live in lists/.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <csignal>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
