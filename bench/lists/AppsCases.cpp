// The Apps list with many installed apps, against a bare QListView over the same apps behind a
// QSortFilterProxyModel.
//
// AppsListing/N  the list shown, then filtered as one types.
// AppsLoading/N  another simulator chosen, whose N apps load into the Apps list and the app picker
//                beside it, from the choice to every row listed: the longest stall meanwhile,
//                beside the bare list filled with the same apps.
#include "Measure.h"

#include "FakeAppsSimctl.h"

#include "tools/apps/AppsView.h"

#include "selection/AppPicker.h"

#include "simulator/SimulatorAppIconCache.h"

#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace quorvel::bench {
namespace {

// Times the app list beside a plain Qt list of the same apps, once for showing and typing and once
// for loading. Every iteration builds both sides afresh: a fixture whose fake simctl holds
// numbered apps, then a bare model, filter and view filled from what the fixture's model loaded.
// Each timed step hands measureShow an action and a condition that tells when its result is there,
// and a Pair gathers ours and the bare figure for the report at the end.
const QStringList typed{QStringLiteral("a"), QStringLiteral("ap"), QStringLiteral("app"), QStringLiteral("app1"),
                        QStringLiteral("app19"), QString()};

// The view is built on the model and the icon cache, so it is declared last and destroyed first.
// The cache's loader returns no image, which keeps icon loading out of the figures.
struct AppsList : test::AppsFixture {
    SimulatorAppIconCache icons{SimulatorAppIconCache::defaultCapacity,
                                [](const QString&) { return std::optional<QImage>(); }};
    std::unique_ptr<AppsView> view;

    explicit AppsList(int count)
    {
        QList<test::FakeApp> apps;
        for (int i = 0; i < count; ++i) {
            // Padded to four digits, so 7 becomes "0007" and text order equals number order up to
            // 9999.
            const QString number = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            apps.append({QStringLiteral("com.example.app") + number, QStringLiteral("App ") + number,
                         i % 10 == 0 ? QStringLiteral("System") : QStringLiteral("User"), QStringLiteral("1.%1").arg(i)});
        }
        simctl.apps[test::phoneUDID] = apps;
        choose(test::phoneUDID);
        view = std::make_unique<AppsView>(*model, icons);
        view->resize(340, 560);
    }
    // Compares counts only, not which apps are listed.
    bool rowsMatch() const { return view->rowCount() == model->visibleApps().size(); }
};

// Members are destroyed in reverse: the view goes before the filter it shows, and the filter
// before its source model.
struct BareApps {
    QStandardItemModel model;
    QSortFilterProxyModel filter;
    QListView view;
};

void AppsListing(benchmark::State& state)
{
    const int count = int(state.range(0));
    Pair shown, typing;
    for (auto _ : state) {
        AppsList ours(count);
        const QList<SimulatorApp> apps = ours.model->apps();
        settleFor(100);
        const Shown oursShown = measureShow([&] { ours.view->show(); },
                                            [&] { return ours.view->rowCount() == apps.size(); });
        settleFor(100);
        BareApps bare;
        bare.view.resize(340, 560);
        bool filled = false;
        const Shown bareShown = measureShow(
            [&] {
                for (const SimulatorApp& app : apps)
                    bare.model.appendRow(new QStandardItem(AppsViewModel::appName(app) + u'\n' + app.bundleIdentifier));
                // Attached only after the rows are in, so the filter maps them once instead of
                // handling an insertion for each app.
                bare.filter.setSourceModel(&bare.model);
                bare.filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
                bare.view.setModel(&bare.filter);
                bare.view.show();
                filled = true;
            },
            [&] { return filled; });
        shown.add(oursShown, bareShown);

        // Typing: every keystroke is a case; the slowest of the word counts.
        Shown oursTyping, bareTyping;
        for (const QString& text : typed) {
            bool done = false;
            const Shown key = measureShow(
                [&] {
                    ours.view->searchField()->setText(text);
                    // QLineEdit::setText emits textChanged but not textEdited, which Qt keeps for
                    // the user's own edits, so the signal is sent by hand.
                    emit ours.view->searchField()->textEdited(text);
                    done = true;
                },
                [&] { return done && ours.rowsMatch(); });
            // Time and stall are maximised separately and may come from different keys: 5 ms with
            // a stall of 2, then 4 ms with a stall of 3, gives 5 and 3.
            oursTyping = {std::max(oursTyping.ms, key.ms), std::max(oursTyping.stallMs, key.stallMs)};
            done = false;
            const Shown bareKey = measureShow(
                [&] {
                    // Of 2,000 apps, "app1" keeps the 1,000 from app1000 on and "app19" keeps 100;
                    // of 500, numbered up to 0499, both keep none. The final empty text brings
                    // every row back.
                    bare.filter.setFilterFixedString(text);
                    done = true;
                },
                [&] { return done; });
            bareTyping = {std::max(bareTyping.ms, bareKey.ms), std::max(bareTyping.stallMs, bareKey.stallMs)};
        }
        typing.add(oursTyping, bareTyping);
    }
    shown.report(state);
    typing.report(state, "keystroke_");
}
BENCHMARK(AppsListing)->Arg(500)->Arg(2'000)->Iterations(3)->Unit(benchmark::kMillisecond);

void AppsLoading(benchmark::State& state)
{
    const int count = int(state.range(0));
    Pair loading;
    for (auto _ : state) {
        AppsList ours(count);
        // The phone holds the apps; the tablet is chosen first.
        ours.simctl.apps[test::tabletUDID] = {{QStringLiteral("com.example.one"), QStringLiteral("One")}};
        ours.choose(test::tabletUDID);
        // simctl answers in a child process, off the GUI thread: the fake answers with the listing
        // written beforehand.
        const QByteArray listing = test::FakeAppsSimctl::listing(ours.simctl.apps[test::phoneUDID]);
        QWidget window;
        window.resize(340, 640);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new AppPicker(*ours.selection, &window));
        ours.view->setParent(&window);
        column->addWidget(ours.view.get());
        window.show();
        settleFor(300);
        // Queued after the tablet's list has settled. There are two copies because the wait below
        // needs both the list's model and the picker's discovery filled.
        ours.simctl.answers[QStringLiteral("listapps")].assign(2, test::exitWith(0, listing));
        const Shown oursLoaded = measureShow(
            [&] {
                ours.selection->selectSimulator(test::phoneUDID);
                ours.model->syncWithSelection();
            },
            [&] {
                // The tablet has one app, so a count of 5,000 cannot be met before the phone's
                // listing arrives in both places.
                return ours.model->apps().size() == count && ours.rowsMatch()
                    && ours.selection->appDiscovery().apps().size() == count;
            });
        // The window would delete its child view, which the fixture's unique_ptr also owns.
        // Detaching it here, before the window is destroyed, prevents a double delete.
        ours.view->setParent(nullptr);

        const QList<SimulatorApp> apps = ours.model->apps();
        BareApps bare;
        bare.view.resize(340, 560);
        bool filled = false;
        const Shown bareLoaded = measureShow(
            [&] {
                for (const SimulatorApp& app : apps)
                    bare.model.appendRow(new QStandardItem(AppsViewModel::appName(app) + u'\n' + app.bundleIdentifier));
                bare.filter.setSourceModel(&bare.model);
                bare.view.setModel(&bare.filter);
                bare.view.show();
                filled = true;
            },
            [&] { return filled; });
        loading.add(oursLoaded, bareLoaded);
    }
    loading.report(state);
}
BENCHMARK(AppsLoading)->Arg(5'000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel::bench
