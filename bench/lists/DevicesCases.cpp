// A panel's target picker with many booted simulators: the picker shown and its menu opened,
// against a bare QListView over the same rows in a QStandardItemModel.
#include "Measure.h"

#include "SelectionTestSupport.h"

#include "selection/SimulatorPicker.h"

#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QToolButton>

namespace quorvel::bench {
namespace {

// Boots every simulator before launching and refreshing. Ids stay unique while names repeat every
// 50: devices 12 and 62 are both "iPhone 12", told apart by the zero-padded number that ends the
// id.
struct ManyDevices : test::SelectionFixture {
    explicit ManyDevices(int count)
    {
        for (int i = 0; i < count; ++i)
            boot(QStringLiteral("D0000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0')),
                 QStringLiteral("iPhone %1").arg(i % 50));
        launch();
        refreshDevices();
    }
};

void PickerWithManyDevices(benchmark::State& state)
{
    const int count = int(state.range(0));
    Pair shown;
    for (auto _ : state) {
        ManyDevices devices(count);
        settleFor(100);
        // Empty until the posted start runs. measureShow tests its condition once before turning
        // the loop, so that condition has to check for null first.
        std::unique_ptr<SimulatorPicker> picker;
        const Shown ours = measureShow(
            [&] {
                picker = std::make_unique<SimulatorPicker>(*devices.selection);
                picker->show();
                picker->menu()->popup(picker->mapToGlobal(QPoint(0, picker->height())));
            },
            [&] { return picker && picker->menu() && picker->menu()->isVisible(); });
        // The menu is hidden and the picker destroyed before the bare list is timed, so that their
        // teardown does not land in its measurement.
        picker->menu()->hide();
        picker.reset();
        settleFor(100);

        // Read before the clock starts: the bare list pays for making its items, not for this
        // lookup.
        const QList<SimulatorDevice> booted = devices.discovery->bootedDevices();
        // Declared before the view, so the model outlives the view that shows it.
        QStandardItemModel model;
        QListView view;
        bool filled = false;
        const Shown bare = measureShow(
            [&] {
                for (const SimulatorDevice& device : booted)
                    model.appendRow(new QStandardItem(device.name + QStringLiteral(" \u2014 ") + device.runtimeDisplayName));
                view.setModel(&model);
                view.resize(300, 240);
                view.show();
                filled = true;
            },
            [&] { return filled; });
        shown.add(ours, bare);
    }
    shown.report(state);
}
BENCHMARK(PickerWithManyDevices)->Arg(10'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel::bench
