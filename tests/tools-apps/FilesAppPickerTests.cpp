// The app picker inside the Files panel: the app chosen there is the one the files go to.
#include "AppsTestSupport.h"

#include "selection/AppListModel.h"
#include "selection/AppPicker.h"

#include "tools/files/FileBridgeView.h"
#include "tools/files/FileBridgeViewModel.h"

#include "ui-kit/QuorvelActionButton.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QListView>
#include <QMenu>

using namespace quorvel;
using namespace quorvel::test;

// Checks that picking another app inside the Files panel redirects the transfer. The fake lists
// two apps on simulator A; the first is selected through the model and the second is then chosen
// in the picker's list. Picker and panel work on the same selection model, which carries the
// choice over to the transfer, and the container folders on disk show where the dropped file went.
TEST(FilesAppPicker, TheAppChosenInThePickerReceivesTheDroppedFiles)
{
    SelectionFixture f;
    f.simctl.listings["A"] =
        exitWith(0, listing({{"com.example.first", QString("First")}, {"com.example.second", QString("Second")}}));
    f.choose("A");
    f.model->selectApp(QString("com.example.first"));

    FileBridgeService service(f.simctl.closure());
    // Set before the service is moved into the view model, and kept inside the test's own folder.
    service.documentDeliveryService.stagingRoot = f.folder.filePath("tmp/QuorvelDelivery");
    FileBridgeViewModel files(*f.model, std::move(service));
    FileBridgeView::Options options;
    options.makeAppPicker = [&](QWidget* parent) {
        return new AppPicker(*f.model, parent);
    };
    FileBridgeView view(files, options);
    view.resize(320, 700);
    view.show();
    processEvents();

    auto* picker = view.appPickerSection()->findChild<AppPicker*>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->isVisibleTo(&view));
    ASSERT_EQ(picker->shown(), AppPicker::Shown::menu);
    const QAbstractItemModel* apps = picker->list()->model();
    // Finds the row by identifier, so the test does not depend on how the list is ordered.
    for (int row = 0; row < apps->rowCount(); ++row)
        if (apps->index(row, 0).data(AppListModel::bundleIdentifierRole) == "com.example.second")
            emit picker->list()->clicked(apps->index(row, 0));
    processEvents();
    EXPECT_EQ(picker->titleLabel()->text(), "Second");

    writeFile(f.folder.filePath("drop/note.txt"), "hello");
    await(files.addDroppedFiles({QUrl::fromLocalFile(f.folder.filePath("drop/note.txt"))}));
    processEvents();
    ASSERT_TRUE(view.transferButton()->isEnabled());
    view.transferButton()->click();
    // The copy runs on a worker thread; the transfer ends with its outcome.
    WAIT_UNTIL(files.transferState().is<FileTransferState::Success>()
               || files.transferState().is<FileTransferState::Failure>());
    ASSERT_TRUE(files.transferState().is<FileTransferState::Success>());
    const QString delivered = f.simctl.containerRoot + "/A/com.example.second/Documents/note.txt";
    ASSERT_TRUE(QFileInfo::exists(delivered));
    EXPECT_EQ(readFile(delivered), "hello");
    // The fake creates a container folder as soon as it is asked for one, so a missing folder
    // shows that the first app's container was not even requested.
    EXPECT_FALSE(QFileInfo::exists(f.simctl.containerRoot + "/A/com.example.first"));

    // Photos takes no app: the picker goes with the app actions.
    files.setSelectedAction(FileBridgeAction::importToPhotos);
    processEvents();
    EXPECT_FALSE(picker->isVisibleTo(&view));
}
