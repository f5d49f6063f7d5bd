#pragma once

#include "SelectionTestSupport.h"

#include "tools/files/FileBridgeViewModel.h"

#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <vector>

namespace quorvel::test {

// A record of a real file, as a drop reads it, with the given name and size and the plain kind
// text "File". Each call makes a file of its own, so records never share one.
inline DroppedFile droppedFile(const QString& name, std::int64_t size = 10)
{
    static TempDir folder;
    static int made = 0;
    const QString path = folder.filePath(QStringLiteral("%1/%2").arg(++made).arg(name));
    writeFile(path, QByteArray(qsizetype(size), 'x'));
    auto file = DroppedFile::read(QUrl::fromLocalFile(path));
    if (!file)
        return DroppedFile{};
    file->typeDescription = QStringLiteral("File");
    return *file;
}

// An app's container as a transfer holds it for its copies, made when it is missing.
inline ContainerRoot heldContainer(const QString& path)
{
    return FileBridgeService::openContainer(path).value();
}

// The Files tool's model over the shared selection, rebuilt with it.
struct FilesModelFixture : SelectionFixture {
    std::unique_ptr<FileBridgeViewModel> model;

    void didBuildSelection() override
    {
        FileBridgeService service(simulator.closure());
        service.documentDeliveryService.stagingRoot = folder.filePath(QStringLiteral("tmp/QuorvelDelivery"));
        service.mediaImportService.stagingRoot = folder.filePath(QStringLiteral("tmp/QuorvelMedia"));
        model = std::make_unique<FileBridgeViewModel>(*selection, std::move(service));
    }
    void willQuit() override { model.reset(); }
    ~FilesModelFixture() override { model.reset(); }
};

// A, B and C booted; A chosen with its app X listed; Photos imports wait for the test.
struct FilesFixture : FilesModelFixture {
    std::vector<std::weak_ptr<FileTransferTask>> tasksSeen; // numbered by first sight

    FilesFixture()
    {
        boot(QStringLiteral("A"));
        boot(QStringLiteral("B"));
        simulator.appsByUDID = {{QStringLiteral("A"), {QStringLiteral("X")}}, {QStringLiteral("B"), {}}};
        launch();
        refreshDevices();
        selection->selectSimulator(QStringLiteral("A"));
        processEvents();
        selection->selectApp(QStringLiteral("X"));
        model->setSelectedAction(FileBridgeAction::importToPhotos);
        model->setDroppedFiles({droppedFile(QStringLiteral("a.png"))});
        simulator.deferred = {QStringLiteral("addmedia")};
        baseline = model->transferGeneration();
    }

    int baseline = 0; // generations are shown counted from here

    QString describe()
    {
        const FileTransferState& state = model->transferState();
        QString text;
        if (state.is<FileTransferState::Idle>())
            text = QStringLiteral("idle");
        else if (state.is<FileTransferState::Validating>())
            text = QStringLiteral("validating");
        else if (const auto* transferring = state.as<FileTransferState::Transferring>())
            text = QStringLiteral("transferring(%1)").arg(transferring->progress.text());
        else if (const auto* success = state.as<FileTransferState::Success>())
            text = QStringLiteral("success(%1)").arg(success->result.summary());
        else if (const auto* failure = state.as<FileTransferState::Failure>())
            text = QStringLiteral("failure(%1)").arg(failure->error.message());
        QString active = QStringLiteral("-");
        if (const auto& task = model->activeTransfer()) {
            std::size_t number = 0;
            while (number < tasksSeen.size() && tasksSeen[number].lock() != task)
                ++number;
            if (number == tasksSeen.size())
                tasksSeen.push_back(task);
            active = QStringLiteral("T%1").arg(number + 1);
        }
        const auto inFlight = model->inFlightGeneration();
        return QStringLiteral("%1 gen=%2 inflight=%3 active=%4")
            .arg(text)
            .arg(model->transferGeneration() - baseline)
            .arg(inFlight ? QString::number(*inFlight - baseline) : QStringLiteral("-"), active);
    }
};

} // namespace quorvel::test
