// Delivery, import and copies against the simulator stand-in, run as a real child process.
#include "FilesTestSupport.h"
#include "SelectionParts.h"
#include "StandinSupport.h"

#include "tools/files/DocumentDeliveryService.h"
#include "tools/files/FileBridgeViewModel.h"
#include "tools/files/MediaImportService.h"

#include "simulator/Simctl.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace quorvel;
using namespace quorvel::test;

#ifdef QUORVEL_STANDIN_XCRUN

namespace {

using quorvel::test::demo::phone;
const QString tablet = demo::pad;
const QString shutDownPhone = demo::shutDownPhone;
using quorvel::test::demo::notes;

class StandinDelivery : public ::testing::Test, protected SelectionParts {
protected:
    TempDir dir;
    StandinHome standin{dir.filePath("standin")};
    std::unique_ptr<FileBridgeViewModel> model;

    void SetUp() override
    {
        ASSERT_TRUE(standin.layOutDemo());
        buildSelection(dir.filePath("Quorvel.plist"), makeSimctlRunner());
        FileBridgeService service(makeSimctlRunner());
        service.documentDeliveryService.stagingRoot = stagingRoot();
        service.mediaImportService.stagingRoot = dir.filePath("tmp/QuorvelMedia");
        model = std::make_unique<FileBridgeViewModel>(*selection, std::move(service));
        reconcileOnRefresh();
        selection->reconcileSimulatorSelection();
        await(discovery->refresh());
    }

    QString stagingRoot() const { return dir.filePath("tmp/QuorvelDelivery"); }

    QString container(const QString& udid, const QString& bundle)
    {
        return QString::fromUtf8(simctl({"get_app_container", udid, bundle, "data"}).stdoutData).trimmed();
    }

    void choose(const QString& udid, const std::optional<QString>& bundle)
    {
        selection->selectSimulator(udid);
        ASSERT_TRUE(runEventsUntil([&] { return appDiscovery->loadedForUDID() == udid; }));
        selection->selectApp(bundle);
    }

    QUrl file(const QString& name, const QByteArray& bytes)
    {
        writeFile(dir.filePath("drop/" + name), bytes);
        return QUrl::fromLocalFile(dir.filePath("drop/" + name));
    }

    // Drops the URLs on a cleared list, runs the action and lists what each item became.
    QStringList deliver(FileBridgeAction action, const QList<QUrl>& urls)
    {
        model->clearDroppedFiles();
        await(model->addDroppedFiles(urls));
        model->setSelectedAction(action);
        await(model->startTransfer());
        QStringList outcomes;
        if (const auto* failure = model->transferState().as<FileTransferState::Failure>())
            return {"refused: " + failure->error.message()};
        const auto* success = model->transferState().as<FileTransferState::Success>();
        if (!success)
            return {"no result"};
        for (const auto& entry : success->result.perFile) {
            const auto* ok = entry.outcome.succeeded();
            outcomes << entry.file.filename + ": "
                    + (ok ? (ok->destination ? "copied to " + QFileInfo(*ok->destination).fileName()
                                             : QStringLiteral("ok"))
                          : entry.outcome.error()->message());
        }
        return outcomes;
    }
};

} // namespace

TEST_F(StandinDelivery, CopiesIntoTheSelectedAppsFolders)
{
    EXPECT_TRUE(selection->targetStatus().is<SimulatorTargetStatus::NeedsChoice>()) << "two demo devices are booted";
    choose(phone, notes);
    const QString data = container(phone, notes);
    const QUrl report = file("report.txt", "quarterly");
    const QUrl folder = [&] {
        writeFile(dir.filePath("drop/Shots/one.png"), "png");
        return QUrl::fromLocalFile(dir.filePath("drop/Shots"));
    }();

    EXPECT_EQ(deliver(FileBridgeAction::copyToDocuments, {report, folder}),
              QStringList({"report.txt: copied to report.txt", "Shots: copied to Shots"}));
    EXPECT_EQ(deliver(FileBridgeAction::copyToDocuments, {report}),
              QStringList({"report.txt: copied to report 2.txt"}));
    EXPECT_EQ(deliver(FileBridgeAction::copyToInbox, {report}), QStringList({"report.txt: copied to report.txt"}));
    EXPECT_EQ(deliver(FileBridgeAction::copyToTemporary, {report}), QStringList({"report.txt: copied to report.txt"}));
    EXPECT_EQ(readFile(data + "/Documents/report 2.txt"), "quarterly");
    EXPECT_EQ(readFile(data + "/Documents/Shots/one.png"), "png");
    EXPECT_EQ(readFile(data + "/Documents/Inbox/report.txt"), "quarterly");
    EXPECT_EQ(readFile(data + "/tmp/report.txt"), "quarterly");
    EXPECT_TRUE(QFileInfo::exists(data + "/Documents/Welcome.txt")) << "the app's own files stay";

    ScopedVariable fault("SIMCTL_STANDIN_FAULT_GET_APP_CONTAINER", "exit:2:No such container");
    EXPECT_EQ(deliver(FileBridgeAction::copyToDocuments, {report}),
              QStringList({"report.txt: Couldn't resolve a data container for com.example.Notes."}));
}

TEST_F(StandinDelivery, HandsDocumentsToTheAppThatOpensThem)
{
    choose(phone, std::nullopt);
    const QUrl text = file("shopping list.txt", "milk");
    const QUrl unknown = file("data.xyz", "?");
    EXPECT_EQ(deliver(FileBridgeAction::openDocument, {text, unknown}),
              QStringList(
                  {"shopping list.txt: ok", "data.xyz: No app installed on this simulator can open this file type."}));
    EXPECT_EQ(readFile(container(phone, notes) + "/Documents/Inbox/shopping list.txt"), "milk");
    EXPECT_EQ(QDir(stagingRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1)
        << "the opened copy's session stays; the failed one is removed";

    const QByteArray domain = "An error was encountered processing the command (domain=NSPOSIXErrorDomain, code=";
    const struct {
        const char* fault;
        QString expected;
        int sessionsKept;
    } faults[] = {
        {"60", FileBridgeError(FileBridgeError::DeliveryUnconfirmed{}).message(), 1},
        {"1", "The simulator couldn't read the file. The system blocked access to its location.", 0},
        {"2", "The source file is no longer available.", 0},
        {"13", "simctl failed: openurl failed (exit 13)", 0},
        {"signal", "simctl failed: simctl was terminated by signal 9", 0},
    };
    for (const auto& f : faults) {
        QDir(stagingRoot()).removeRecursively();
        const QByteArray code(f.fault);
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_OPENURL",
                             code == "signal" ? QByteArray("signal:9") : "exit:" + code + ":" + domain + code + "):");
        EXPECT_EQ(deliver(FileBridgeAction::openDocument, {text}), QStringList({"shopping list.txt: " + f.expected}))
            << f.fault;
        EXPECT_EQ(QDir(stagingRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), f.sessionsKept) << f.fault;
    }
}

TEST_F(StandinDelivery, ImportsPhotosAndSaysWhyOneWasNot)
{
    choose(phone, std::nullopt);
    const QUrl photo = file("beach.jpg", "jpeg bytes");
    const QUrl drawing = file("logo.svg", "<svg/>");
    const QUrl pdf = file("manual.pdf", "%PDF");
    EXPECT_EQ(deliver(FileBridgeAction::importToPhotos, {photo, drawing, pdf}),
              QStringList({"beach.jpg: ok", "logo.svg: logo.svg isn't a supported photo or video type.",
                           "manual.pdf: manual.pdf isn't a supported photo or video type."}));
    const QString media = dir.filePath("standin/devices/" + phone + "/data/Media/DCIM/100APPLE");
    EXPECT_EQ(QDir(media).entryList(QDir::Files), QStringList({"IMG_0001.JPG"}));
    EXPECT_EQ(deliver(FileBridgeAction::importToPhotos, {pdf}),
              QStringList({"refused: manual.pdf isn't a supported photo or video type."}));

    {
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_ADDMEDIA", "exit:1:The photo library is busy.");
        EXPECT_EQ(deliver(FileBridgeAction::importToPhotos, {photo}),
                  QStringList({"beach.jpg: simctl failed: The photo library is busy."}));
    }
    // A device that is not booted: simctl's own words, not a type complaint.
    MediaImportService service(makeSimctlRunner());
    service.stagingRoot = dir.filePath("tmp/QuorvelMedia");
    const auto imported = await(service.importMedia(*DroppedFile::read(photo), shutDownPhone));
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().message(), "simctl failed: Unable to lookup in current state: Shutdown");
}

#endif
