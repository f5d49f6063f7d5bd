// The Files panel and its status area, offscreen: what a person would see and press.
#include "FilesTestSupport.h"

#include "platform/FileManagerReveal.h"
#include "tools/files/FileBridgeView.h"
#include "ui-kit/PanelPieces.h"
#include "tools/files/TransferStatusView.h"

#include "ui-kit/AppNotifier.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/WordWrapLabel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>

using namespace quorvel;
using namespace quorvel::test;

namespace {

QAbstractButton* button(QWidget* root, const QString& name)
{
    for (QAbstractButton* candidate : root->findChildren<QAbstractButton*>())
        if ((candidate->accessibleName() == name || candidate->text() == name) && candidate->isVisibleTo(root))
            return candidate;
    return nullptr;
}

QStringList labels(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->text().isEmpty() && label->property("symbolName").isNull())
            texts << label->text();
    return texts;
}

QStringList symbols(QWidget* root)
{
    QStringList names;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && !label->property("symbolName").isNull())
            names << label->property("symbolName").toString();
    return names;
}

struct Panel : FilesFixture {
    std::unique_ptr<FileBridgeView> view;
    QStringList revealed;
    QStringList opened;

    Panel()
    {
        model->setSelectedAction(FileBridgeAction::copyToDocuments);
        model->setDroppedFiles({});
        FileBridgeView::Options options;
        options.makeAppPicker = [](QWidget* parent) {
            auto* picker = new QLabel(QStringLiteral("App picker"), parent);
            return picker;
        };
        options.openFolder = [this](const QString& folder) {
            opened << folder;
        };
        options.statusActions.reveal = [this](const QString& path) {
            revealed << path;
        };
        view = std::make_unique<FileBridgeView>(*model, options);
        view->resize(320, 700);
        view->show();
        processEvents();
    }

    QWidget* root() const { return view->widget(); }
    QMimeData* drag(const QList<QUrl>& urls)
    {
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }
};

} // namespace

TEST(FilesPanel, TakesDropsOfFileURLsAndListsThem)
{
    Panel p;
    EXPECT_FALSE(p.view->fileList());
    EXPECT_FALSE(p.view->transferButton()->isEnabled());
    EXPECT_EQ(p.view->transferButton()->text(), "Transfer");

    writeFile(p.folder.filePath("drop/a.txt"), "12345");
    writeFile(p.folder.filePath("drop/Photos/1.png"), "1");
    writeFile(p.folder.filePath("drop/Photos/2.png"), "22");
    writeFile(p.folder.filePath("drop/Photos/sub/3.png"), "333");
    const QUrl text = QUrl::fromLocalFile(p.folder.filePath("drop/a.txt"));
    const QUrl folder = QUrl::fromLocalFile(p.folder.filePath("drop/Photos"));
    int notices = 0;
    QObject::connect(&AppNotifier::shared(), &AppNotifier::receivedExternalDrop, p.view.get(), [&] { ++notices; });

    FileDropZone* zone = p.view->dropZone();
    EXPECT_EQ(zone->accessibleName(), "Drop files or folders here");
    std::unique_ptr<QMimeData> onlyText(new QMimeData);
    onlyText->setText("just words");
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, onlyText.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_FALSE(zone->isDropTargeted());

    std::unique_ptr<QMimeData> data(p.drag({text, QUrl("https://example.com/page")}));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(zone->isDropTargeted());
    EXPECT_DOUBLE_EQ(zone->fillOpacity(), 0.18);
    QDragLeaveEvent leave;
    QApplication::sendEvent(zone, &leave);
    EXPECT_DOUBLE_EQ(zone->fillOpacity(), 0.08);

    QApplication::sendEvent(zone, &enter); // a drop reaches the target of an accepted enter
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(zone->isDropTargeted());
    EXPECT_EQ(notices, 1) << "one notice per file URL received";
    ASSERT_TRUE(runEventsUntil([&] { return p.view->fileList(); }));
    EXPECT_EQ(labels(p.view->fileList()), QStringList({"5 bytes", "a.txt", labels(p.view->fileList()).last()}));
    EXPECT_TRUE(labels(p.view->fileList()).last().endsWith(QStringLiteral(" \u00B7 5 bytes")));
    EXPECT_TRUE(p.view->transferButton()->isEnabled());

    std::unique_ptr<QMimeData> second(p.drag({folder}));
    QDragEnterEvent enterFolder(QPoint(10, 10), Qt::CopyAction, second.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &enterFolder);
    QDropEvent dropFolder(QPointF(10, 10), Qt::CopyAction, second.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zone, &dropFolder);
    ASSERT_TRUE(runEventsUntil([&] { return p.model->droppedFiles().size() == 2; }));
    processEvents();
    const QStringList shown = labels(p.view->fileList());
    EXPECT_EQ(shown.mid(0, 3),
              QStringList({QStringLiteral("2 items \u00B7 11 bytes"), "Photos",
                           QStringLiteral("Folder \u00B7 3 files \u00B7 6 bytes")}))
        << "the newest drop comes first";
    EXPECT_EQ(symbols(p.view->fileList()).count("folder"), 1);
    EXPECT_EQ(p.view->transferButton()->text(), "Transfer 2 Files");

    QAbstractButton* remove = button(p.root(), "Remove Photos");
    ASSERT_TRUE(remove);
    remove->click();
    processEvents();
    EXPECT_EQ(p.model->droppedFiles().size(), 1);
    EXPECT_FALSE(button(p.root(), "Remove Photos"));
    button(p.root(), "Clear")->click();
    processEvents();
    EXPECT_FALSE(p.view->fileList());
    EXPECT_FALSE(p.view->transferButton()->isEnabled());
}

TEST(FilesPanel, DescribesItemsAndSizes)
{
    // A folder holding one small file, read from the disk as a drop reads it.
    test::TempDir dropped;
    QDir(dropped.path()).mkdir(QStringLiteral("Folder"));
    QFile small(dropped.filePath(QStringLiteral("Folder/data.bin")));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write(QByteArray(276, 'x'));
    small.close();
    const auto read = DroppedFile::read(QUrl::fromLocalFile(dropped.filePath(QStringLiteral("Folder"))));
    ASSERT_TRUE(read);
    EXPECT_EQ(FileBridgeView::detailText(*read), QStringLiteral("Folder \u00B7 1 file \u00B7 276 bytes"));
    EXPECT_EQ(FileBridgeView::droppedFilesSummary({*read}), QStringLiteral("276 bytes"));

    DroppedFile file = droppedFile("a.pdf", 2000);
    file.typeDescription = "PDF document";
    DroppedFile folder = droppedFile("F", 1500);
    folder.typeDescription = "Folder";
    folder.folderFileCount = 3;
    DroppedFile single = folder;
    single.folderFileCount = 1;
    DroppedFile empty = folder;
    empty.byteSize = 0;
    empty.folderFileCount = 0;
    empty.typeDescription = "Folder with links or special items";
    EXPECT_EQ(FileBridgeView::detailText(file), QStringLiteral("PDF document \u00B7 2 KB"));
    EXPECT_EQ(FileBridgeView::detailText(folder), QStringLiteral("Folder \u00B7 3 files \u00B7 2 KB"));
    EXPECT_EQ(FileBridgeView::detailText(single), QStringLiteral("Folder \u00B7 1 file \u00B7 2 KB"));
    EXPECT_EQ(FileBridgeView::detailText(empty), "Folder with links or special items");
    EXPECT_EQ(FileBridgeView::droppedFilesSummary({file}), "2 KB");
    EXPECT_EQ(FileBridgeView::droppedFilesSummary({file, folder}), QStringLiteral("2 items \u00B7 4 KB"));
}

TEST(FilesPanel, FollowsTheChosenAction)
{
    Panel p;
    FileActionPicker* picker = p.view->actionPicker();
    QStringList menu;
    for (QAction* action : picker->menu()->actions())
        menu << (action->isSeparator() ? "[" + action->text() + "]"
                                       : action->text() + (action->isEnabled() ? "" : " (off)"));
    EXPECT_EQ(menu,
              QStringList({"[App Sandbox]", "Copy to Documents", "Copy to Inbox", "Copy to tmp", "[Photos]",
                           "Import to Photos", "[Simulator]", "Deliver to Simulator", "[Device]",
                           QStringLiteral("Local Files \u2014 unavailable (off)")}));
    const auto entry = [&](FileBridgeAction action) {
        for (QAction* candidate : picker->menu()->actions())
            if (candidate->property("rawValue") == FileBridgeActions::rawValue(action))
                return candidate;
        return static_cast<QAction*>(nullptr);
    };
    EXPECT_EQ(entry(FileBridgeAction::importToPhotos)->toolTip(),
              FileBridgeActions::explanation(FileBridgeAction::importToPhotos));
    EXPECT_EQ(picker->labelTitle(), "Copy to Documents");
    EXPECT_TRUE(p.view->appPickerSection()->isVisibleTo(p.root()));
    EXPECT_TRUE(picker->revealButton()->isVisibleTo(p.root()));
    EXPECT_TRUE(picker->revealButton()->isEnabled()) << "A and X are chosen";

    int changes = 0;
    QObject::connect(p.model.get(), &FileBridgeViewModel::selectedActionChanged, [&] { ++changes; });
    entry(FileBridgeAction::copyToDocuments)->trigger();
    EXPECT_EQ(changes, 0) << "the action already chosen";
    entry(FileBridgeAction::importToPhotos)->trigger();
    EXPECT_EQ(p.model->selectedAction(), FileBridgeAction::importToPhotos);
    EXPECT_FALSE(p.view->appPickerSection()->isVisibleTo(p.root()));
    EXPECT_FALSE(picker->revealButton()->isVisibleTo(p.root()));
    EXPECT_EQ(picker->explanationLabel()->text(), FileBridgeActions::explanation(FileBridgeAction::importToPhotos));

    entry(FileBridgeAction::openDocument)->trigger();
    p.model->setDroppedFiles({droppedFile("a.pdf")});
    EXPECT_FALSE(p.view->openDocumentNote()->isVisibleTo(p.root()));
    EXPECT_EQ(p.view->transferButton()->text(), "Deliver");
    p.model->setDroppedFiles({droppedFile("a.pdf"), droppedFile("b.pdf")});
    EXPECT_TRUE(p.view->openDocumentNote()->isVisibleTo(p.root()));
    EXPECT_EQ(p.view->transferButton()->text(), "Deliver 2 Items");

    entry(FileBridgeAction::copyToInbox)->trigger();
    EXPECT_TRUE(p.view->appPickerSection()->isVisibleTo(p.root()));
    p.selection->selectApp(std::nullopt);
    EXPECT_FALSE(picker->revealButton()->isEnabled());
    EXPECT_FALSE(p.view->transferButton()->isEnabled()) << "a copy needs an app";
    p.selection->selectApp("X");
    picker->revealButton()->click();
    ASSERT_TRUE(runEventsUntil([&] { return !p.opened.isEmpty(); }));
    EXPECT_EQ(p.opened, QStringList({p.simulator.containerRoot + "/A/X/Documents/Inbox"}));

    p.model->setSelectedAction(FileBridgeAction::localFiles);
    EXPECT_EQ(picker->labelTitle(), "Local Files");
    EXPECT_FALSE(p.view->transferButton()->isEnabled());
}

TEST(FilesPanel, ShowsWhereTheTransferStands)
{
    Panel p;
    TransferStatusView* status = p.view->statusView();
    EXPECT_FALSE(status->isVisibleTo(p.root())) << "idle takes no space";

    p.model->setSelectedAction(FileBridgeAction::importToPhotos);
    p.model->setDroppedFiles({droppedFile("a.png"), droppedFile("b.png")});
    p.model->startTransfer();
    EXPECT_EQ(labels(status), QStringList({QStringLiteral("Preparing\u2026")}));
    EXPECT_FALSE(p.view->transferButton()->isEnabled());
    processEvents();
    EXPECT_EQ(labels(status), QStringList({"Processing 1 of 2: a.png"}));
    ASSERT_TRUE(button(status, "Cancel"));
    button(status, "Cancel")->click();
    // The copy being staged for the import stops at its next step.
    ASSERT_TRUE(runEventsUntil([&] { return !p.model->activeTransfer(); }));
    processEvents();
    EXPECT_EQ(labels(status).mid(0, 1), QStringList({"All 2 files failed"}));
    EXPECT_EQ(symbols(status).first(), "xmark.circle.fill");
    EXPECT_TRUE(p.view->transferButton()->isEnabled()) << "the same files can be sent again";

    // Progress drawn from the state alone: no running task, no Cancel.
    p.model->setTransferState(FileTransferState{
        FileTransferState::Transferring{FileTransferProgress{FileTransferProgress::Processing{2, 5, "a.png"}}}});
    EXPECT_EQ(labels(status), QStringList({"Processing 2 of 5: a.png"}));
    EXPECT_FALSE(button(status, "Cancel"));
    p.model->setTransferState(FileTransferState{
        FileTransferState::Transferring{FileTransferProgress{FileTransferProgress::ResolvingContainer{}}}});
    EXPECT_EQ(labels(status), QStringList({QStringLiteral("Resolving app container\u2026")}));

    p.model->setTransferState(FileTransferState{FileTransferState::Failure{FileBridgeError::AppNotSelected{}}});
    EXPECT_EQ(labels(status), QStringList({"Choose an app first."}));
    EXPECT_EQ(symbols(status), QStringList({"xmark.circle.fill"}));
    button(status, "Dismiss")->click();
    processEvents();
    EXPECT_TRUE(p.model->transferState().is<FileTransferState::Idle>());
    EXPECT_FALSE(status->isVisibleTo(p.root()));
}

TEST(FilesPanel, ShowsOneLinePerItemWithItsOutcome)
{
    Panel p;
    TransferStatusView* status = p.view->statusView();
    using Outcome = FileTransferResult::Outcome;
    const Outcome ok = Outcome::success();
    const Outcome failed = Outcome::failure(FileBridgeError::VerificationFailed{});
    const struct {
        const char* name;
        FileBridgeAction action;
        QList<Outcome> outcomes;
        QString symbol;
        QString summary;
    } cases[] = {
        {"all succeeded",
         FileBridgeAction::importToPhotos,
         {ok, ok, ok},
         "checkmark.circle.fill",
         "Imported 3 files to Photos"},
        {"one of three",
         FileBridgeAction::importToPhotos,
         {ok, failed, failed},
         "exclamationmark.circle.fill",
         "1 of 3 succeeded"},
        {"none",
         FileBridgeAction::openDocument,
         {failed, failed, failed},
         "xmark.circle.fill",
         "Couldn't deliver 3 items"},
        {"no entries", FileBridgeAction::copyToDocuments, {}, "exclamationmark.circle.fill", "0 of 0 succeeded"},
    };
    for (const auto& c : cases) {
        FileTransferResult result{c.action, {}};
        for (int i = 0; i < c.outcomes.size(); ++i)
            result.perFile.append({droppedFile(QStringLiteral("f%1.png").arg(i)), c.outcomes[i]});
        p.model->setTransferState(FileTransferState{FileTransferState::Success{result}});
        EXPECT_EQ(symbols(status).value(0), c.symbol) << c.name;
        EXPECT_EQ(labels(status).value(0), c.summary) << c.name;
    }

    const QString copied = p.folder.filePath("container/Documents/f.txt");
    const FileTransferResult mixed{FileBridgeAction::copyToDocuments,
                                   {{droppedFile("f.txt"), Outcome::success(copied)}, {droppedFile("g.txt"), failed}}};
    p.model->setTransferState(FileTransferState{FileTransferState::Success{mixed}});
    EXPECT_EQ(labels(status),
              QStringList({"1 of 2 succeeded", "f.txt", copied, "g.txt",
                           "The copy didn't match the original file and was discarded."}));
    EXPECT_EQ(symbols(status), QStringList({"exclamationmark.circle.fill", "checkmark", "xmark"}));
    button(status, "Copy Path")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
    button(status, "Reveal in File Manager")->click();
    EXPECT_EQ(p.revealed, QStringList({copied}));

    const QString guidance = "iOS accepted it. If a Save to Files sheet appears in the simulator, choose a location "
                             "and tap Save. Otherwise the app iOS chose decides whether to import it.";
    p.model->setTransferState(
        FileTransferState{FileTransferState::Success{{FileBridgeAction::openDocument, {{droppedFile("a.pdf"), ok}}}}});
    EXPECT_EQ(labels(status), QStringList({"Handed to iOS", "a.pdf", guidance}));
    p.model->setTransferState(FileTransferState{
        FileTransferState::Success{{FileBridgeAction::importToPhotos, {{droppedFile("a.png"), ok}}}}});
    EXPECT_EQ(labels(status), QStringList({"Imported to Photos", "a.png"}));
    EXPECT_FALSE(button(status, "Copy Path"));
}

// "Reveal Container" and a copy's "Reveal in File Manager": when nothing could show what was asked
// for, the panel says where it is, under the status; another panel's reveal is not told here.
TEST(FilesPanel, ARevealThatShowsNothingIsSaidInThePanel)
{
    struct Case {
        const char* name;
        // Presses the button and answers the path handed to the file manager.
        std::function<QString(Panel&)> reveal;
    };
    const Case cases[] = {
        {"Reveal Container",
         [](Panel& p) {
             p.view->actionPicker()->revealButton()->click();
             EXPECT_TRUE(runEventsUntil([&] { return !p.opened.isEmpty(); }));
             return p.opened.value(0);
         }},
        {"Reveal in File Manager",
         [](Panel& p) {
             const QString copied = p.folder.filePath("container/Documents/f.txt");
             p.model->setTransferState(FileTransferState{FileTransferState::Success{
                 {FileBridgeAction::copyToDocuments,
                  {{droppedFile("f.txt"), FileTransferResult::Outcome::success(copied)}}}}});
             QAbstractButton* reveal = button(p.view->statusView(), "Reveal in File Manager");
             EXPECT_TRUE(reveal);
             if (reveal)
                 reveal->click();
             processEvents();
             return p.revealed.value(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel p;
        TransferStatusView* status = p.view->statusView();
        const QString path = c.reveal(p);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_FALSE(status->revealNote()->isVisibleTo(p.root()));
        emit RevealProblems::shared().failed(QStringLiteral("/elsewhere/Other"), RevealProblems::message("/elsewhere/Other"));
        processEvents();
        EXPECT_FALSE(status->revealNote()->isVisibleTo(p.root())) << "another panel's reveal";
        emit RevealProblems::shared().failed(path, RevealProblems::message(path));
        processEvents();
        EXPECT_TRUE(status->revealNote()->isVisibleTo(p.root()));
        EXPECT_EQ(status->revealNote()->fullText(), RevealProblems::message(path));
        EXPECT_TRUE(RevealProblems::message(path).startsWith("No file manager could show it; it is in "));

        // The next step of the panel is told in its place.
        p.model->setTransferState(FileTransferState{FileTransferState::Failure{FileBridgeError::AppNotSelected{}}});
        EXPECT_FALSE(status->revealNote()->isVisibleTo(p.root()));
    }
}

TEST(FilesPanel, ALongDestinationIsElidedInTheMiddle)
{
    Panel p;
    const QString path = QStringLiteral("/home/someone/.local/share/simctl-standin/devices/"
                                        "D3A0C1E5-15F0-4C2B-9E61-0000000000A1/data/Containers/Data/Application/"
                                        "0F0E0D0C-0B0A-0908-0706-050403020100/Documents/quarterly-report.pdf");
    using Outcome = FileTransferResult::Outcome;
    p.model->setTransferState(FileTransferState{FileTransferState::Success{
        {FileBridgeAction::copyToDocuments, {{droppedFile("quarterly-report.pdf"), Outcome::success(path)}}}}});
    processEvents();
    const auto* label = p.view->statusView()->findChild<ElidedLabel*>(QStringLiteral("destination"));
    ASSERT_NE(label, nullptr);
    // The whole path is the label's text, help text and accessible name; what shows fits the card.
    EXPECT_EQ(label->text(), path);
    EXPECT_EQ(label->toolTip(), path);
    EXPECT_EQ(label->accessibleName(), path);
    const QWidget* card = p.view->statusView()->findChild<QWidget*>(QStringLiteral("resultCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_LE(label->mapTo(card, QPoint(label->width(), 0)).x(), card->width());
    const QString shown = label->shownText();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("quarterly-report.pdf"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
}

TEST(FilesPanel, ClearDuringATransferHidesItForGood)
{
    Panel p;
    p.model->setSelectedAction(FileBridgeAction::importToPhotos);
    p.model->setDroppedFiles({droppedFile("a.png")});
    p.view->transferButton()->click();
    processEvents();
    EXPECT_TRUE(p.view->statusView()->isVisibleTo(p.root()));
    button(p.root(), "Clear")->click();
    processEvents();
    EXPECT_FALSE(p.view->statusView()->isVisibleTo(p.root()));
    // The import runs simctl once its copy of the photo is staged on a worker thread.
    ASSERT_TRUE(runEventsUntil([&] { return p.simulator.completeNext(QStringLiteral("addmedia")); }));
    processEvents();
    EXPECT_FALSE(p.view->statusView()->isVisibleTo(p.root()));
    EXPECT_TRUE(p.model->transferState().is<FileTransferState::Idle>());
}

TEST(FilesPanel, ReconcilesWhenShownAndWhenTheBootedDevicesChange)
{
    FilesModelFixture f;
    f.boot("A");
    f.boot("B");
    f.launch();
    f.refreshDevices();
    FileBridgeView view(*f.model, {});
    // Only the panel reconciles now.
    QObject::disconnect(f.discovery.get(), &SimulatorDiscoveryService::refreshed, nullptr, nullptr);
    f.shutDown("B");
    f.refreshDevices();
    EXPECT_FALSE(f.selection->selectedSimulatorUDID()) << "a hidden panel does nothing";
    view.show();
    processEvents();
    EXPECT_EQ(f.selection->selectedSimulatorUDID(), "A") << "coming on screen reconciles";
    f.selection->selectSimulator(std::nullopt);
    f.boot("B");
    f.refreshDevices();
    f.shutDown("A");
    f.refreshDevices();
    EXPECT_EQ(f.selection->selectedSimulatorUDID(), "B") << "a change of booted devices reconciles";
}
