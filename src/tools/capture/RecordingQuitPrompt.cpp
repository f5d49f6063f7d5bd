#include "tools/capture/RecordingQuitPrompt.h"

#include "platform/ShownName.h"
#include "tools/capture/ScreenRecordingViewModel.h"
#include "ui-kit/CapturePanelPieces.h"
#include "ui-kit/FocusReturn.h"
#include "ui-kit/WindowPlacement.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <QCoroSignal>

#include <memory>

namespace quorvel {
namespace {

// Shown in front of every window of ours, which wait for its answer; deleted once answered.
std::unique_ptr<QMessageBox, void (*)(QMessageBox*)> makeBox(const QString& text, const QString& informative,
                                                             const ToolRegistry::OpenedWindow& opened)
{
    std::unique_ptr<QMessageBox, void (*)(QMessageBox*)> box(new QMessageBox,
                                                             [](QMessageBox* shown) { shown->deleteLater(); });
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Quorvel"));
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setInformativeText(informative);
    box->setWindowModality(Qt::ApplicationModal);
    if (opened)
        opened(box.get());
    return box;
}

QCoro::Task<void> showAndWait(QMessageBox& box)
{
    box.show();
    // Sized once shown; then placed where the toolbar does not cover it.
    WindowPlacement::place(&box);
    box.raise();
    box.activateWindow();
    // A named awaiter: it must outlive the suspension, and g++ 12 may end temporaries early there.
    auto answered = qCoro(&box, &QDialog::finished);
    co_await answered;
}

// Why the recording could not be saved: its own failure, the save's, or that it ended with nothing.
QString saveFailure(const ScreenRecordingViewModel& model)
{
    if (const std::optional<RecordingError> failure = model.sessionFailure())
        return failure->message();
    if (const std::optional<RecordingError>& failure = model.operationError())
        return failure->message();
    return QStringLiteral("The recording ended without a movie.");
}

} // namespace

QCoro::Task<bool> askBeforeQuitting(ScreenRecordingViewModel& model, ToolRegistry::OpenedWindow opened)
{
    const bool running = model.isRecordingActive();
    const bool unsaved = !running && model.artifact() && !model.savedURL();
    if (!running && !unsaved)
        co_return true;
    const QPointer<ScreenRecordingViewModel> self(&model);
    const QString device = shownName(model.session()->target().simulatorName);
    const QString folder =
        CapturePanel::abbreviatingHomeDirectory(model.destinationStore().destinationURL().toLocalFile());
    const QString saveTitle = running ? QStringLiteral("Stop and Save\u2026") : QStringLiteral("Save\u2026");
    auto box = makeBox(running ? QStringLiteral("A screen recording of %1 is running.").arg(device)
                               : QStringLiteral("The screen recording of %1 has not been saved.").arg(device),
                       QStringLiteral("%1 saves the movie in %2 before Quorvel quits. Discard quits without it.")
                           .arg(saveTitle, folder),
                       opened);
    box->setObjectName(QStringLiteral("recordingQuitPrompt"));
    QPushButton* save = box->addButton(saveTitle, QMessageBox::AcceptRole);
    QPushButton* discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return as it opens saves; the destructive answer is never the default, nor where the
    // keyboard falls by itself.
    box->setDefaultButton(save);
    box->setEscapeButton(cancel);
    discard->setAutoDefault(false);
    FocusReturn::markDestructive(discard);
    auto asking = showAndWait(*box);
    co_await asking;
    const QAbstractButton* answer = box->clickedButton();
    if (answer == discard)
        co_return true;
    if (answer != save || !self)
        co_return false;

    auto saving = model.stopAndSave();
    const std::optional<QUrl> saved = co_await saving;
    if (saved)
        co_return true;
    if (!self)
        co_return false;
    const QString reason = saveFailure(model);
    // Told here, where the quit was asked for; the panel's own alert would tell it twice.
    model.setOperationError(std::nullopt);
    auto failed =
        makeBox(QStringLiteral("The screen recording could not be saved, so Quorvel did not quit."), reason, opened);
    failed->setObjectName(QStringLiteral("recordingQuitFailure"));
    failed->addButton(QMessageBox::Ok);
    auto telling = showAndWait(*failed);
    co_await telling;
    co_return false;
}

} // namespace quorvel
