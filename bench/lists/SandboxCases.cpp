// The Sandbox browser entering a folder of many files, against a bare QListView over the same
// folder read with QDir, and `ls -l` of it.
#include "Measure.h"

#include "SandboxModelTestSupport.h"

#include "tools/sandbox/SandboxBrowserView.h"
#include "tools/sandbox/SandboxListingView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QProcess>
#include <QStandardItemModel>

#include "platform/BackgroundWork.h"

#include <QStringListModel>
#include <QThreadPool>

#include <cmath>

#include <malloc.h>

namespace quorvel::bench {
namespace {

using test::BrowserFixture;

// The browser over a container whose Documents holds `big` with `count` files.
struct BigFolder : BrowserFixture {
    std::unique_ptr<SandboxBrowserView> view;

    // Writes the files first, then shows the view, opens the session and stops in Documents, one
    // level above `big`. Each case can then time the entering alone.
    explicit BigFolder(int count)
    {
        const QString folder = at(QStringLiteral("Documents/big"));
        test::makeFolder(folder);
        // Sizes run from 0 to 199 bytes, so the size column varies and some files are empty: file
        // 205 is file-00205.txt with 5 bytes. Numbers from 100,000 on simply take a sixth digit,
        // so names stay unique.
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
    // The view was built on the base fixture's model, so it goes first, while the base is still
    // whole.
    ~BigFolder() override { view.reset(); }
};

// Times the plain Qt way of showing the folder. Reading it, formatting each row and filling the
// model all happen inside the one posted start, so they block the loop together and the stall
// comes close to the whole time.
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
            // The rows go in with one call and before the view has the model, so the view does no
            // work per row. The model takes ownership of the items.
            model->invisibleRootItem()->appendRows(items);
            view->setModel(model.get());
            view->show();
            done = true;
        },
        [&] { return done; });
    // The time is already taken, so the teardown is not counted. The view goes before the model it
    // points to.
    view.reset();
    return shown;
}

// Times a whole `ls -l` process, its start included, in milliseconds. The output goes to the null
// device so that no reader slows it, and the wait has no time limit.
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
    // Built once outside the loop: writing the files is slow and is no part of what the counters
    // report.
    BigFolder page(count);
    const QString folder = page.at(QStringLiteral("Documents/big"));
    Pair pair;
    std::vector<double> ls;
    for (auto _ : state) {
        // Looked up anew in each round, which works only while the browser stands in Documents;
        // navigateUp at the end of the round brings it back there.
        const std::optional<SandboxItem> big = page.listed(QStringLiteral("big"));
        if (!big) {
            state.SkipWithError("no folder to enter");
            return;
        }
        settleFor(100);
        // `big` holds nothing but the generated files, so the listing is complete when its row
        // count equals `count`.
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
// The benchmark's own time covers the whole loop body, with the pauses and the bare view; the
// comparison is in the counters. With three rounds each median is the middle value.
BENCHMARK(SandboxFolder)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Arg(200'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Going back up from a big folder: the time until the parent shows and the longest stall meanwhile,
// against a bare list view of the folder's names given the parent's three.
Shown leaveBare(const QString& folder)
{
    // The names are read and the full list is painted before the clock starts, so only the swap to
    // three rows is timed. The condition waits for exactly three rows, so the folder must not
    // itself hold three entries, or it would be true before the swap.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    QStringListModel model(std::move(names));
    QListView view;
    view.resize(340, 640);
    view.setModel(&model);
    view.show();
    settleFor(100);
    return measureShow([&] { model.setStringList({QStringLiteral("Documents"), QStringLiteral("Library"),
                                                  QStringLiteral("tmp")}); },
                       [&] { return model.rowCount() == 3; });
}

// The reverse of SandboxFolder: entering is the untimed preparation and going up is measured. The
// parent counts as shown once `big` itself is listed again, which cannot be true inside it, where
// only the numbered files are.
void SandboxFolderLeave(benchmark::State& state)
{
    const int count = int(state.range(0));
    BigFolder page(count);
    const QString folder = page.at(QStringLiteral("Documents/big"));
    Pair pair;
    for (auto _ : state) {
        const std::optional<SandboxItem> big = page.listed(QStringLiteral("big"));
        if (!big)
            return state.SkipWithError("no folder to enter");
        page.model->openFolder(*big);
        page.settle();
        // Leaving has to start from the full list, so every row must be in the model before the
        // clock runs.
        while (page.view->listingView()->model()->rowCount() != count)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        settleFor(200);
        const Shown ours = measureShow([&] { page.model->navigateUp(); },
                                       [&] { return page.listed(QStringLiteral("big")).has_value(); });
        // Work still running on this pool after the leave would compete with the bare view for the
        // processor, so it is finished first.
        BackgroundWork::discardablePool().waitForDone();
        pair.add(ours, leaveBare(folder));
    }
    pair.report(state);
}
BENCHMARK(SandboxFolderLeave)->Arg(200'000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Reads the resident size from the kernel's status text, which gives it in kB: "VmRSS:   12345 kB"
// loses its six-character label, is cut at the space to 12345 and returns 12,641,280 bytes.
// Returns 0 when the file cannot be opened or has no such line.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// How the time to show grows from `range(0)` files to four times as many, against `ls -l` over the
// same two folders in the same run: the exponents (1 is linear) and their ratio. Also the memory
// still held once the browser has gone back up from the bigger folder, over what it held before
// entering it.
void SandboxFolderGrowth(benchmark::State& state)
{
    const int small = int(state.range(0));
    const int large = small * 4;
    BigFolder smallPage(small);
    BigFolder largePage(large);
    std::vector<double> oursSmall, oursLarge, lsSmall, lsLarge, stalls, held;
    // A negative time stands for a folder that was not found. The loop checks for it before
    // storing anything, so it never reaches the medians or the logarithms.
    const auto show = [](BigFolder& page, int count) {
        const std::optional<SandboxItem> big = page.listed(QStringLiteral("big"));
        if (!big)
            return Shown{-1, 0};
        settleFor(100);
        const Shown shown = measureShow([&] { page.model->openFolder(*big); },
                                        [&] { return page.view->listingView()->model()->rowCount() == count; });
        return shown;
    };
    for (auto _ : state) {
        const Shown a = show(smallPage, small);
        smallPage.model->navigateUp();
        smallPage.settle();
        // Taken after the small folder has been left, so the difference below covers only the
        // visit to the large one. It can be negative if the process shrinks meanwhile.
        const qint64 before = residentBytes();
        const Shown b = show(largePage, large);
        largePage.model->navigateUp();
        largePage.settle();
        settleFor(200); // the memory goes back on a worker
        if (a.ms < 0 || b.ms < 0)
            return state.SkipWithError("no folder to enter");
        held.push_back(double(residentBytes() - before) / 1e6);
        oursSmall.push_back(a.ms);
        oursLarge.push_back(b.ms);
        stalls.push_back(b.stallMs);
        lsSmall.push_back(listLong(smallPage.at(QStringLiteral("Documents/big"))));
        lsLarge.push_back(listLong(largePage.at(QStringLiteral("Documents/big"))));
    }
    // Four times the files taking 4^e times as long gives the exponent e: from 100 ms to 400 ms is
    // 1, to 800 ms is 1.5, to 1,600 ms is 2. An exponent ratio above 1 means the browser's time
    // grows faster than that of `ls`.
    const double ours = std::log(median(oursLarge) / median(oursSmall)) / std::log(4.0);
    const double ls = std::log(median(lsLarge) / median(lsSmall)) / std::log(4.0);
    state.counters["ours_exponent"] = ours;
    state.counters["ls_exponent"] = ls;
    state.counters["exponent_ratio"] = ours / ls;
    state.counters["ours_large_ms"] = median(oursLarge);
    state.counters["ls_large_ms"] = median(lsLarge);
    state.counters["ours_large_stall_ms"] = median(stalls);
    state.counters["held_after_leaving_mb"] = median(held);
}
BENCHMARK(SandboxFolderGrowth)->Arg(50'000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Like residentBytes, but reads the highest resident size since the mark was last reset.
// SandboxFolderLetGo resets it in each round; without that, the mark would keep the peak of
// earlier rounds and cases.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The memory a big folder takes and what is handed back once it is let go: RSS before entering it,
// at the peak while it shows, after going back up, and after the panel closed (its view gone, the
// browser's model kept, as when the tool's panel is closed), in MB. The baseline is the RSS before:
// `held_after_close_mb` is what stays over it.
void SandboxFolderLetGo(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<double> before, peak, afterLeaving, afterClosing;
    BigFolder page(count);
    for (auto _ : state) {
        // Each round ends with the view destroyed, so from the second round on a new one is built
        // over the kept model. The session is opened again only if `big` is not listed by then.
        if (!page.view) {
            SandboxBrowserView::Options options;
            options.makeAppPicker = [](QWidget* parent) { return new QLabel(QStringLiteral("App picker"), parent); };
            page.view = std::make_unique<SandboxBrowserView>(*page.model, options);
            page.view->resize(340, 640);
            page.view->show();
            page.settle();
            if (!page.listed(QStringLiteral("big"))) {
                page.openSession();
                page.settle();
                page.enter({QStringLiteral("Documents")});
            }
        }
        const std::optional<SandboxItem> big = page.listed(QStringLiteral("big"));
        if (!big)
            return state.SkipWithError("no folder to enter");
        settleFor(200);
        // The baseline must not include leftovers of the previous round: both pools finish their
        // work first, then malloc_trim gives free heap pages back to the system.
        QThreadPool::globalInstance()->waitForDone();
        BackgroundWork::discardablePool().waitForDone();
        malloc_trim(0);
        {
            // The inner scope closes the file, which pushes the buffered write to the kernel
            // before the baseline is read.
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5"); // the peak starts over from here
        }
        const qint64 start = residentBytes();
        // The timing is thrown away; measureShow serves here only to run the loop until every row
        // is listed.
        measureShow([&] { page.model->openFolder(*big); },
                    [&] { return page.view->listingView()->model()->rowCount() == count; });
        page.model->navigateUp();
        page.settle();
        settleFor(200);
        BackgroundWork::discardablePool().waitForDone(); // the memory goes back on a worker
        const qint64 left = residentBytes();
        // Enters a second time so that the view can be destroyed while the big folder is open.
        // Going up then happens in the model alone, and the last reading shows what stays without
        // a view.
        page.model->openFolder(*big);
        page.settle();
        page.view.reset();
        page.model->navigateUp();
        page.settle();
        settleFor(200);
        BackgroundWork::discardablePool().waitForDone();
        const qint64 closed = residentBytes();
        before.push_back(double(start) / 1e6);
        // The mark is read at the end of the round, so it covers both visits to the folder.
        peak.push_back(double(peakResidentBytes()) / 1e6);
        afterLeaving.push_back(double(left) / 1e6);
        afterClosing.push_back(double(closed) / 1e6);
    }
    state.counters["rss_before_mb"] = median(before);
    state.counters["rss_peak_mb"] = median(peak);
    state.counters["rss_after_leaving_mb"] = median(afterLeaving);
    state.counters["rss_after_close_mb"] = median(afterClosing);
    // A difference of medians, not the median of each round's difference as in
    // SandboxFolderGrowth. With 100, 110, 120 before and 130, 115, 150 after, this gives 130 - 110
    // = 20, where the per-round differences 30, 5, 30 would give 30.
    state.counters["held_after_leaving_mb"] = median(afterLeaving) - median(before);
    state.counters["held_after_close_mb"] = median(afterClosing) - median(before);
}
BENCHMARK(SandboxFolderLetGo)->Arg(200'000)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quorvel::bench
