// The Sandbox browser entering a folder of many files, against a bare QListView over the same
// folder read with QDir, and `ls -l` of it.
#include "Measure.h"

#include "SandboxModelTestSupport.h"

#include "tools/sandbox/SandboxBrowserView.h"
#include "tools/sandbox/SandboxListingView.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QProcess>
#include <QStandardItemModel>

namespace quorvel::bench {
namespace {

using test::BrowserFixture;

// The browser over a container whose Documents holds `big` with `count` files.
struct BigFolder : BrowserFixture {
    std::unique_ptr<SandboxBrowserView> view;

    explicit BigFolder(int count)
    {
        const QString folder = at(QStringLiteral("Documents/big"));
        test::makeFolder(folder);
        for (int i = 0; i < count; ++i)
            test::writeFile(folder + QStringLiteral("/file-%1.txt").arg(i, 5, 10, QLatin1Char('0')),
                            QByteArray(i % 200, 'x'));
        SandboxBrowserView::Options options;
        options.makeAppPicker = [](QWidget* parent) { return new QLabel(QStringLiteral("App picker"), parent); };
        view = std::make_unique<SandboxBrowserView>(*model, options);
        view->resize(340, 640);
        view->show();
        openSession();
        settle();
        enter({QStringLiteral("Documents")});
    }
    ~BigFolder() override { view.reset(); }
};

Shown showBare(const QString& folder)
{
    auto model = std::make_unique<QStandardItemModel>();
    auto view = std::make_unique<QListView>();
    view->resize(340, 640);
    bool done = false;
    const Shown shown = measureShow(
        [&] {
            const QFileInfoList entries =
                QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                           QDir::Name);
            const QLocale locale;
            QList<QStandardItem*> items;
            items.reserve(entries.size());
            for (const QFileInfo& entry : entries)
                items << new QStandardItem(entry.fileName() + u'\n' + locale.formattedDataSize(entry.size())
                                           + QStringLiteral(" · ")
                                           + locale.toString(entry.lastModified(), QLocale::ShortFormat));
            model->invisibleRootItem()->appendRows(items);
            view->setModel(model.get());
            view->show();
            done = true;
        },
        [&] { return done; });
    view.reset();
    return shown;
}

double listLong(const QString& folder)
{
    QProcess ls;
    ls.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    ls.start(QStringLiteral("ls"), {QStringLiteral("-l"), folder});
    ls.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e6;
}

void SandboxFolder(benchmark::State& state)
{
    const int count = int(state.range(0));
    BigFolder page(count);
    const QString folder = page.at(QStringLiteral("Documents/big"));
    Pair pair;
    std::vector<double> ls;
    for (auto _ : state) {
        const std::optional<SandboxItem> big = page.listed(QStringLiteral("big"));
        if (!big) {
            state.SkipWithError("no folder to enter");
            return;
        }
        settleFor(100);
        const Shown ours = measureShow([&] { page.model->openFolder(*big); },
                                       [&] { return page.view->listingView()->model()->rowCount() == count; });
        settleFor(100);
        const Shown bare = showBare(folder);
        pair.add(ours, bare);
        ls.push_back(listLong(folder));
        page.model->navigateUp();
        page.settle();
    }
    pair.report(state);
    state.counters["ls_ms"] = median(ls);
}
BENCHMARK(SandboxFolder)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel::bench
