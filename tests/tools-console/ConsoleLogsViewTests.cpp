// The Console panel offscreen, over the real selection and scripted log children: what Start, Stop
// and Pause offer in each state, the streamed device's line, the chip and the alert, the device
// leaving the booted list, the app filter's menu, the footer's actions and the rows' texts; and the
// list under load: a search through huge lines, Clear giving memory back, a burst, rows measured
// before they are drawn.
#include "ApplicationFont.h"
#include "ConsoleTestSupport.h"
#include "FocusMarkSupport.h"
#include "SelectionMarkSupport.h"

#include "tools/console/ConsoleLogListModel.h"
#include "tools/console/ConsoleLogRow.h"
#include "tools/console/ConsoleLogsView.h"

#include "selection/SimulatorPicker.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace quorvel {
namespace {

using namespace test;

using quorvel::test::demo::phone;
const QString twin = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000B7");
using quorvel::test::demo::notes;
using quorvel::test::demo::shop;

// The clipboard in memory; refuses every text while `refuses` is set.
class FakePasteboard : public MacPasteboardAccessing {
public:
    std::optional<QString> text;
    bool refuses = false;

    bool writeString(const QString& value) override
    {
        text.reset();
        if (refuses)
            return false;
        text = value;
        return true;
    }
    std::optional<QString> readString() const override { return text; }
    void clear() override { text.reset(); }
};

class ConsolePanel : public ::testing::Test, public SelectionFixture {
protected:
    ScopedVariable xcrun{"QUORVEL_XCRUN", "/opt/test/xcrun"};
    FakeLogProcesses processes;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::optional<QString> chosenFile; // what the save panel answers
    QStringList suggestedNames;
    std::unique_ptr<SimulatorLogStreamService> service;
    std::unique_ptr<ConsoleLogsViewModel> model;
    std::unique_ptr<ConsoleLogsView> view;

    void SetUp() override
    {
        boot(phone, "iPhone 15");
        boot(twin, "iPhone 15");
        simulator.answers["listapps"].push_back(appListing({
            {notes, "Notes", "/data/Bundle/1A2B/Notes.app"},
            {shop, "", "/data/Bundle/3C4D/Shop.app"},
        }));
        launch();
        refreshDevices();
        service = std::make_unique<SimulatorLogStreamService>(processes.runner(), std::chrono::milliseconds(20));
        model = std::make_unique<ConsoleLogsViewModel>(*selection, *appDiscovery, *service);
        view = std::make_unique<ConsoleLogsView>(*model,
                                                 ConsoleLogsView::Options{
                                                     .pasteboard = pasteboard,
                                                     .chooseSaveFile = [this](QWidget*, const QString& name) {
                                                         suggestedNames << name;
                                                         return chosenFile;
                                                     },
                                                 });
        view->resize(420, 640);
        view->show();
        selection->selectSimulator(phone);
        ASSERT_TRUE(runEventsUntil([&] { return appDiscovery->loadedForUDID() == phone; }));
    }
    void TearDown() override
    {
        view.reset();
        model.reset();
        service.reset();
    }

    QString chip() const { return view->stateChip()->isVisible() ? view->stateChipText()->text() : QString(); }
    QString alertMessage() const { return view->alert() ? view->alert()->informativeText() : QString(); }
    void pressAlertOK() const
    {
        ASSERT_TRUE(view->alert());
        view->alert()->buttons().first()->click();
        processEvents();
    }
    void deliver(const QList<SimulatorLogEntry>& entries)
    {
        model->handleStreamEvent(SimulatorLogStreamService::Entries{entries});
    }
    void startStreaming()
    {
        view->startButton()->click();
        ASSERT_EQ(model->state(), ConsoleStreamState(ConsoleStreamState::Streaming{}));
    }
};

TEST_F(ConsolePanel, startIsOfferedForABootedSelectedSimulatorWhileTheStreamIsInactive)
{
    EXPECT_EQ(chip(), "");
    EXPECT_TRUE(view->startButton()->isEnabled());
    EXPECT_FALSE(view->stopButton()->isEnabled());
    EXPECT_FALSE(view->pauseButton()->isEnabled());
    selection->selectSimulator(std::nullopt);
    EXPECT_FALSE(view->startButton()->isEnabled());
    selection->selectSimulator(phone);
    for (const ConsoleStreamState& state :
         {ConsoleStreamState(ConsoleStreamState::Stopped{}),
          ConsoleStreamState(ConsoleStreamState::Failed{ConsoleError(ConsoleError::ProcessExited{1, false})})}) {
        model->setState(state);
        EXPECT_TRUE(view->startButton()->isEnabled()) << state.name().toStdString();
    }
}

TEST_F(ConsolePanel, theLevelChipsGrowWithTheText)
{
    // The room a chip leaves around its title, across and up.
    const auto room = [](const QPushButton* chip) {
        return QSize(chip->sizeHint().width() - chip->fontMetrics().horizontalAdvance(chip->text()),
                     chip->sizeHint().height() - chip->fontMetrics().height());
    };
    const QSize atDefault = room(view->levelButton(SimulatorLogLevel::debug));
    ScopedApplicationFont large(18);
    ConsoleLogsView larger(*model, ConsoleLogsView::Options{.pasteboard = pasteboard});
    const QSize atLarge = room(larger.levelButton(SimulatorLogLevel::debug));
    EXPECT_GE(atLarge.width(), atDefault.width() * 3 / 2) << atDefault.width() << " px at the default text";
    EXPECT_GE(atLarge.height(), atDefault.height() * 3 / 2) << atDefault.height() << " px at the default text";
}

TEST_F(ConsolePanel, startPauseResumeAndStopAsAPersonUsesThem)
{
    startStreaming();
    EXPECT_EQ(chip(), "LIVE");
    EXPECT_FALSE(view->picker()->isEnabled());
    EXPECT_TRUE(view->appFilterButton()->isEnabled());
    EXPECT_TRUE(view->levelButton(SimulatorLogLevel::debug)->isEnabled());
    EXPECT_FALSE(view->startButton()->isEnabled());
    EXPECT_TRUE(view->stopButton()->isEnabled());
    EXPECT_TRUE(view->streamingLabel()->isVisible());
    // Two booted devices share the name and runtime: the streamed one is told apart.
    EXPECT_EQ(view->streamingLabel()->text(), "Streaming from iPhone 15 \u00B7 \u202600A1 \u00B7 iOS 17.5");

    view->pauseButton()->click();
    EXPECT_EQ(view->pauseButton()->text(), "Resume");
    EXPECT_EQ(chip(), "PAUSED");
    deliver(makeEntries(2));
    EXPECT_EQ(view->countLabel()->text(), "0 entries");
    view->pauseButton()->click();
    EXPECT_EQ(view->pauseButton()->text(), "Pause");
    EXPECT_EQ(chip(), "LIVE");

    view->stopButton()->click();
    EXPECT_EQ(processes.last().stops, 1);
    EXPECT_EQ(chip(), "STOPPED");
    EXPECT_FALSE(view->stopButton()->isEnabled());
    EXPECT_FALSE(view->pauseButton()->isEnabled());
    EXPECT_TRUE(view->startButton()->isEnabled());
    EXPECT_TRUE(view->picker()->isEnabled());
    EXPECT_FALSE(view->streamingLabel()->isVisible());
}

TEST_F(ConsolePanel, theStreamedDeviceLeavingTheBootedListStopsTheStream)
{
    startStreaming();
    shutDown(phone);
    refreshDevices();
    EXPECT_EQ(processes.last().stops, 1);
    EXPECT_FALSE(model->hasRunningStream());
    EXPECT_EQ(chip(), "STOPPED");
    EXPECT_FALSE(view->alert());
}

TEST_F(ConsolePanel, aChildEndingByItselfShowsTheErrorUntilOK)
{
    startStreaming();
    processes.last().end(exited(0));
    ASSERT_TRUE(runEventsUntil([&] { return view->alert() != nullptr; }));
    EXPECT_EQ(chip(), "ERROR");
    EXPECT_EQ(view->alert()->windowTitle(), "Console Error");
    EXPECT_EQ(alertMessage(), "The log stream stopped unexpectedly.");
    // Gone from the booted list afterwards: nothing more to stop.
    shutDown(phone);
    refreshDevices();
    EXPECT_EQ(processes.last().stops, 0);
    pressAlertOK();
    EXPECT_EQ(chip(), "STOPPED");
    EXPECT_FALSE(view->alert());
}

TEST_F(ConsolePanel, aFailedExportOrCopyShowsTheAlertAndLeavesTheStreamRunning)
{
    startStreaming();
    chosenFile = folder.filePath("missing/Quorvel-Console.txt");
    view->exportButton()->click();
    EXPECT_EQ(suggestedNames, QStringList{"Quorvel-Console.txt"});
    ASSERT_TRUE(view->alert());
    EXPECT_EQ(alertMessage(), "Export failed.");
    EXPECT_EQ(chip(), "LIVE");
    EXPECT_TRUE(view->stopButton()->isEnabled());
    deliver(makeEntries(1));
    EXPECT_EQ(model->entries().size(), 1); // still streaming
    pressAlertOK();
    EXPECT_EQ(chip(), "LIVE");

    pasteboard->refuses = true;
    view->copyButton()->click();
    ASSERT_TRUE(view->alert());
    EXPECT_EQ(alertMessage(), "Couldn't copy logs to the clipboard.");
    pressAlertOK();
    EXPECT_EQ(chip(), "LIVE");
    EXPECT_TRUE(model->hasRunningStream());
}

TEST_F(ConsolePanel, theExportPanelOpensInTheHomeFolderNotTheWorkingFolder)
{
    TempDir home;
    TempDir working;
    ScopedVariable homeVariable("HOME", QFile::encodeName(home.path()));
    const QString before = QDir::currentPath();
    QDir::setCurrent(working.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    ConsoleLogsView plain(*model, ConsoleLogsView::Options{.pasteboard = pasteboard});
    plain.show();

    QString opened;
    QTimer::singleShot(0, &plain, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        opened = dialog->directory().absolutePath();
        dialog->reject();
    });
    plain.exportButton()->click();
    EXPECT_EQ(opened, QDir(home.path()).absolutePath());
}

TEST_F(ConsolePanel, copyAndExportHoldWhatIsShownAndCountTheVisibleEntries)
{
    startStreaming();
    deliver({makeEntry({.message = "kept", .level = SimulatorLogLevel::error}),
             makeEntry({.message = "hidden", .level = SimulatorLogLevel::debug})});
    EXPECT_EQ(view->countLabel()->text(), "2 entries");
    view->levelButton(SimulatorLogLevel::debug)->click();
    EXPECT_EQ(view->countLabel()->text(), "1 entries");
    EXPECT_EQ(view->listModel()->rowCount(), 1);

    view->copyButton()->click();
    EXPECT_EQ(pasteboard->text, "--:--:--.--- ERROR testd: kept");
    chosenFile = folder.filePath("out.txt");
    view->exportButton()->click();
    EXPECT_EQ(readFile(*chosenFile), "--:--:--.--- ERROR testd: kept");

    // Cancelled: nothing happens.
    chosenFile.reset();
    view->exportButton()->click();
    EXPECT_FALSE(view->alert());

    // An empty view copies and exports an empty text.
    view->searchField()->setText("nothing");
    emit view->searchField()->textEdited("nothing");
    EXPECT_EQ(view->countLabel()->text(), "0 entries");
    view->copyButton()->click();
    EXPECT_EQ(pasteboard->text, "");
    chosenFile = folder.filePath("out.txt");
    view->exportButton()->click();
    EXPECT_EQ(readFile(*chosenFile), "");

    view->clearButton()->click();
    EXPECT_TRUE(model->entries().isEmpty());
    EXPECT_EQ(chip(), "LIVE");
}

TEST_F(ConsolePanel, theAppFilterMenuListsTheAppsAndNeverTouchesTheStream)
{
    EXPECT_EQ(view->appFilterLabel()->text(), "App: All Simulator Logs");
    const auto titles = [this] {
        QStringList texts;
        for (QAction* action : view->appFilterMenu()->actions())
            texts << (action->isSeparator() ? "---" : action->text() + (action->icon().isNull() ? "" : " [x]"));
        return texts;
    };
    // In the order of the visible apps, by title.
    EXPECT_EQ(titles(), (QStringList{"All Simulator Logs [x]", "---", "com.example.Shop", "Notes"}));
    view->appFilterMenu()->actions().at(2)->trigger();
    EXPECT_EQ(model->selectedAppFilterBundleID(), shop);
    EXPECT_EQ(view->appFilterLabel()->text(), "App: com.example.Shop");
    EXPECT_EQ(titles(), (QStringList{"All Simulator Logs", "---", "com.example.Shop [x]", "Notes"}));
    EXPECT_TRUE(processes.made.empty());

    startStreaming();
    view->appFilterMenu()->actions().at(0)->trigger();
    EXPECT_FALSE(model->selectedAppFilterBundleID());
    EXPECT_EQ(processes.made.size(), 1u);
    EXPECT_EQ(processes.last().stops, 0);
}

TEST_F(ConsolePanel, autoScrollFollowsTheNewestRowOnlyWhileOn)
{
    startStreaming();
    deliver(makeEntries(200));
    processEvents();
    QScrollBar* bar = view->logList()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_GT(bar->maximum(), 0);

    view->autoScrollBox()->click();
    EXPECT_FALSE(model->autoScroll());
    bar->setValue(0);
    deliver(makeEntries(50, "more "));
    processEvents();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ConsolePanel, searchingAStoreOfHugeLinesNeverStallsThePanel)
{
    startStreaming();
    // One text for all, so that before a cut only the search, not the memory, shows the cost.
    const SimulatorLogEntry huge = cutLine(u'x');
    QList<SimulatorLogEntry> lines;
    for (int i = 0; i < 600; ++i) {
        SimulatorLogEntry line = huge;
        line.id = QUuid::createUuid();
        lines << line;
    }
    deliver(lines);
    processEvents();
    // What a search looks through is bounded by the kept text.
    EXPECT_LE(textBytes(model->entries()), ConsoleLogsViewModel::byteBudget);

    // The main thread's work for each typed character, as CPU time, which a busy machine does not
    // stretch: about 50 ms on a quiet one; a search through more than the kept text would take
    // many times that. console_view_bench's HugeLines measures the stall itself.
    double longestSearch = 0;
    for (const QString& typed : {QStringLiteral("q"), QStringLiteral("qz")}) {
        const double before = threadCpuMilliseconds();
        QTimer::singleShot(0, view.get(), [this, typed] {
            view->searchField()->setText(typed);
            emit view->searchField()->textEdited(typed);
        });
        WAIT_UNTIL(model->searchText() == typed);
        processEvents(); // laid out and drawn
        longestSearch = std::max(longestSearch, threadCpuMilliseconds() - before);
    }
    EXPECT_LT(longestSearch, 600) << "ms of main-thread work for one typed character";
    EXPECT_EQ(view->countLabel()->text(), "0 entries");
}

TEST_F(ConsolePanel, clearGivesTheMemoryOfLongLinesBack)
{
    QUORVEL_SKIP_WITHOUT_RESIDENT_MEMORY();
    startStreaming();
    processEvents();
    const qint64 before = residentBytes();
    // Lines of 120 KB each: below the size the allocator maps apart, so their memory lies among
    // the panel's own and is not handed back when it is freed.
    for (int i = 0; i < 50; ++i) {
        QList<SimulatorLogEntry> batch;
        for (int j = 0; j < 20; ++j)
            batch << makeEntry({.message = QString(60'000, QChar(u'a' + (i + j) % 26))});
        deliver(batch);
        processEvents();
    }
    view->clearButton()->click();
    processEvents();
    EXPECT_EQ(view->countLabel()->text(), "0 entries");
    EXPECT_EQ(view->listModel()->rowCount(), 0);
    EXPECT_LT(residentBytes() - before, 4 * 1024 * 1024);
}

// Lines shaped like a busy device's: messages of 8 to 288 characters.
QList<SimulatorLogEntry> burstLines(int count)
{
    static const QString words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit sed do ");
    QList<SimulatorLogEntry> lines;
    for (int i = 0; i < count; ++i) {
        QString message = QString::number(i) + u' ';
        while (message.size() < 8 + (i * 97) % 280)
            message += words;
        message.truncate(8 + (i * 97) % 280);
        lines << makeEntry({.message = message, .level = SimulatorLogLevel::info, .subsystem = "com.example.burst"});
    }
    return lines;
}

TEST_F(ConsolePanel, aBurstCostsEachBatchLittleWorkAndLeavesNoMemoryBehind)
{
    startStreaming();
    // 50,000 lines a second, as the stream service hands them over: 10,000 every 0.2 s.
    QList<SimulatorLogEntry> batch = burstLines(10'000);
    std::vector<double> work;
    std::size_t heapEarly = 0;
    for (int i = 0; i < 40; ++i) {
        for (SimulatorLogEntry& line : batch)
            line.id = QUuid::createUuid();
        const double start = threadCpuMilliseconds();
        deliver(batch);
        processEvents(); // laid out and drawn
        work.push_back(threadCpuMilliseconds() - start);
        if (i == 4)
            heapEarly = mallinfo2().uordblks;
    }
    EXPECT_EQ(view->listModel()->rowCount(), 4000);
    EXPECT_EQ(view->countLabel()->text(), "4000 entries");
    QScrollBar* bar = view->logList()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    std::sort(work.begin(), work.end());
    // About 8 ms on a quiet machine, within a frame: console_view_bench's Burst/50000 measures that
    // beside a bare list. This only catches work grown by an order of magnitude, such as every
    // kept row laid out again.
    EXPECT_LT(work[work.size() / 2], 100.0) << "median ms of main-thread work per batch";
    EXPECT_LT(qint64(mallinfo2().uordblks) - qint64(heapEarly), 1024 * 1024);
}

TEST_F(ConsolePanel, rowsOnScreenAreLaidOutAsTallAsTheirMessageBeforeTheyAreDrawn)
{
    startStreaming();
    // Tabs go to tab stops: a count of characters takes this message for two lines, but it
    // wraps to more than the four a row shows, like the plain one beside it.
    const QString tabbed = QStringLiteral("a\t").repeated(60);
    const QString plain = QString(400, u'p');
    QList<SimulatorLogEntry> lines{makeEntry({.message = tabbed}), makeEntry({.message = plain})};
    lines += burstLines(300);
    lines += QList<SimulatorLogEntry>{makeEntry({.message = tabbed}), makeEntry({.message = plain})};
    QListView* list = view->logList();
    const auto height = [&](int row) {
        return list->visualRect(view->listModel()->index(row)).height();
    };

    // No event is let through: what a paint would find.
    deliver(lines);
    const int last = view->listModel()->rowCount() - 1;
    EXPECT_EQ(height(last - 1), height(last)); // at the bottom, where the list follows
    list->verticalScrollBar()->setValue(0);
    EXPECT_EQ(height(0), height(1)); // scrolled to
}

// The tool panel lets a view that grows take its height and hangs any other from the top.
TEST_F(ConsolePanel, theLogListTakesTheHeightOfATallPanel)
{
    QWidget panel;
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    view->setParent(&panel);
    const bool grows = view->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    column->addWidget(view.get(), grows ? 1 : 0);
    if (!grows)
        column->addStretch(1);
    panel.resize(420, 900);
    panel.show();
    processEvents();
    const int belowList = panel.height() - view->logList()->mapTo(&panel, QPoint(0, view->logList()->height())).y();
    EXPECT_EQ(view->height(), panel.height());
    EXPECT_LT(belowList, 120) << "only the footer is under the list";
    view->setParent(nullptr);
}

TEST_F(ConsolePanel, theSelectedRowStandsOutFromTheList)
{
    startStreaming();
    deliver({makeEntry({.message = QStringLiteral("first")}), makeEntry({.message = QStringLiteral("second")})});
    Theme::usePanelPalette(view.get());
    QListView* list = view->logList();
    const QModelIndex first = view->listModel()->index(0);
    const QImage plain = list->viewport()->grab().toImage();
    list->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect);
    EXPECT_GE(selectionContrast(plain, list->viewport()->grab().toImage(), list->visualRect(first)), 3.0);
}

TEST_F(ConsolePanel, theListShowsWhereTheKeyboardIsWithRowsAndWithout)
{
    // The panel's colours as the program gives them, to the list's style sheet too.
    const QPalette old = QApplication::palette();
    QApplication::setPalette(Theme::panelPalette());
    const auto restore = qScopeGuard([&] { QApplication::setPalette(old); });
    QListView* list = view->logList();
    const auto grabWindow = [](QWidget& window) { return window.grab().toImage(); };
    // None yet: the list itself is ringed.
    ASSERT_EQ(list->model()->rowCount(), 0);
    EXPECT_GE(ringContrast(*list, Qt::TabFocusReason, grabWindow), 3.0) << "an empty list";

    // Rows: the keyboard comes to the first one in view, and it is marked.
    startStreaming();
    deliver({makeEntry({.message = QStringLiteral("first")}), makeEntry({.message = QStringLiteral("second")})});
    processEvents();
    list->selectionModel()->clear();
    const QModelIndex first = view->listModel()->index(0);
    EXPECT_GE(focusMarkContrast(*list, first), 3.0) << "a list with rows";
    EXPECT_EQ(list->currentIndex(), first);
    EXPECT_FALSE(list->selectionModel()->hasSelection()) << "the keyboard's row is not chosen by coming to it";
}

TEST(ConsoleLogRowTexts, placeholdersForWhatAnEntryLacks)
{
    const SimulatorLogEntry bare = makeEntry({.message = "m", .level = std::nullopt, .path = std::nullopt});
    EXPECT_EQ(ConsoleLogRow::timeText(bare), "--:--:--.---");
    EXPECT_EQ(ConsoleLogRow::levelText(bare), "\u2014");
    EXPECT_FALSE(bare.processName());
    EXPECT_EQ(ConsoleLogRow::levelText(makeEntry({.message = "m", .level = SimulatorLogLevel::notice})), "NOTICE");
}

} // namespace
} // namespace quorvel
