// The window list's start on a distant X server, against a bare xcb connection to the same server.
//
// A private Xvfb session with openbox holds twenty windows of other programs, one of them active.
// A DistantXServer in front of it holds what clients send for a delay, as a remote desktop's server
// tens of milliseconds away does, so each round trip a client waits for costs that delay.
//
// ListReady/D   with a delay of D ms, alternately in each iteration: a bare xcb_connect (one round
//               trip, the connection's setup) and the tracker's start on a new X11WindowList: the
//               connection, the active window, every window and following one of them.
//   bare_ms, list_ms  medians;
//   ratio             list_ms / bare_ms: the list's start in round trips of a bare client;
//   list_delays       list_ms / D, which stayed under 4.75 while the start took four round trips;
//   round_trips       the round trips the distant server counted for the list's start.
#include "DistantXServer.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "platform/X11WindowList.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace quorvel;
using Clock = std::chrono::steady_clock;

test::XvfbSession* session = nullptr;
std::uint32_t activeWindow = 0;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool bareConnection(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const bool ok = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return ok;
}

bool listReady(const QByteArray& display)
{
    X11WindowList list(display);
    if (!list.isConnected())
        return false;
    const auto active = list.activeWindow();
    const auto windows = list.allWindows();
    return active && windows && windows->size() >= 20 && list.watchWindow(activeWindow);
}

void ListReady(benchmark::State& state)
{
    const std::chrono::milliseconds delay(state.range(0));
    test::DistantXServer distant(session->display(), delay);
    if (!distant.isListening()) {
        state.SkipWithError("the distant server does not listen");
        return;
    }
    const auto timed = [&](bool (*step)(const QByteArray&), bool& ok) {
        const auto start = Clock::now();
        ok = step(distant.display());
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> bareTimes;
    std::vector<double> listTimes;
    std::vector<double> roundTrips;
    bool listFirst = false;
    for (auto _ : state) {
        // Alternate the order so that neither side always inherits the other's aftermath.
        bool bareOk = false;
        bool listOk = false;
        if (listFirst) {
            const int before = distant.roundTrips();
            listTimes.push_back(timed(listReady, listOk));
            roundTrips.push_back(distant.roundTrips() - before);
            bareTimes.push_back(timed(bareConnection, bareOk));
        } else {
            bareTimes.push_back(timed(bareConnection, bareOk));
            const int before = distant.roundTrips();
            listTimes.push_back(timed(listReady, listOk));
            roundTrips.push_back(distant.roundTrips() - before);
        }
        listFirst = !listFirst;
        if (!bareOk || !listOk)
            state.SkipWithError("a client failed");
    }
    state.counters["bare_ms"] = median(bareTimes);
    state.counters["list_ms"] = median(listTimes);
    state.counters["ratio"] = median(listTimes) / median(bareTimes);
    state.counters["list_delays"] = median(listTimes) / double(delay.count());
    state.counters["round_trips"] = median(roundTrips);
}

BENCHMARK(ListReady)->Arg(20)->Arg(60)->Iterations(12)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    test::XvfbSession desktop;
    if (const std::optional<QString> failed = desktop.startOrExplain()) {
        std::fprintf(stderr, "no desktop: %s\n", qPrintable(*failed));
        return 1;
    }
    session = &desktop;
    test::XTestClient client(desktop.display());
    X11WindowList direct(desktop.display());
    if (!client.isConnected() || !direct.isConnected()) {
        std::fprintf(stderr, "no connection to %s\n", desktop.display().constData());
        return 1;
    }
    for (int i = 0; i < 20; ++i)
        activeWindow = client.createWindow("org.example.other" + QByteArray::number(i), "Other", 20 + i * 40,
                                           20 + (i % 5) * 60, 200, 150);
    client.activate(activeWindow);
    if (!test::spinUntil([&] {
            return direct.allWindows().value_or(std::vector<WindowListEntry>{}).size() >= 20
                && client.activeWindow() == activeWindow;
        })) {
        std::fprintf(stderr, "openbox did not take the windows: %d listed, %u active\n",
                     int(direct.allWindows().value_or(std::vector<WindowListEntry>{}).size()),
                     client.activeWindow().value_or(0));
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
