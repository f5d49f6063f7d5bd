/*
 * Takes screenshots of the selected simulator and saves or copies the current one. capture() moves
 * the state through Capturing to Captured or Failure, and the earlier picture travels along in the
 * state until a new one replaces it. Saving, copying and naming all start from currentCapture(),
 * so they also work on that earlier picture. A failed capture is part of the state, while a failed
 * save or copy goes to the separate operation error and leaves the state alone.
 */
#include "tools/capture/ScreenshotStudioViewModel.h"

#include "platform/FileHelpers.h"
#include "platform/Observed.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

namespace quorvel {

// The picture to show and export in any state. If A is on screen and a new capture starts or
// fails, the answer is still A; it is empty when idle or when there was no earlier picture.
std::optional<ScreenshotCapture> ScreenshotStudioState::currentCapture() const
{
    if (const auto* capturing = as<Capturing>())
        return capturing->previous;
    if (const auto* captured = as<Captured>())
        return captured->capture;
    if (const auto* failure = as<Failure>())
        return failure->previous;
    return std::nullopt;
}

// selection is kept as a reference and must outlive this object.
ScreenshotStudioViewModel::ScreenshotStudioViewModel(SharedTargetSelection& selection,
                                                     ScreenshotCaptureService captureService,
                                                     ScreenshotExportService exportService,
                                                     ScreenshotDestinationStore destinationStore, QObject* parent)
    : QObject(parent), m_selection(selection), m_captureService(std::move(captureService)),
      m_exportService(exportService), m_destinationStore(destinationStore)
{ }

void ScreenshotStudioViewModel::setState(ScreenshotStudioState state)
{
    // Changes to the state, the saved URL and the error go through these setters, which pair each
    // field with its signal. A direct assignment would leave the panel undrawn.
    setObserved(this, m_state, std::move(state), &ScreenshotStudioViewModel::stateChanged);
}

void ScreenshotStudioViewModel::setSavedURL(std::optional<QUrl> url)
{
    setObserved(this, m_savedURL, std::move(url), &ScreenshotStudioViewModel::savedURLChanged);
}

void ScreenshotStudioViewModel::setOperationError(std::optional<ScreenshotError> error)
{
    setObserved(this, m_operationError, std::move(error), &ScreenshotStudioViewModel::operationErrorChanged);
}

QCoro::Task<void> ScreenshotStudioViewModel::capture()
{
    // One capture at a time: a second call during the first ends without touching the state.
    if (m_state.is<ScreenshotStudioState::Capturing>())
        co_return;
    const std::optional<ScreenshotCapture> previous = m_state.currentCapture();
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    // Tested first, because with a target problem neither the selection nor the booted list can be
    // relied on to explain the failure.
    if (const std::optional<QString> problem = m_selection.targetProblem()) {
        setState({ScreenshotStudioState::Failure{ScreenshotError::SimulatorStateUnknown{*problem}, previous}});
        co_return;
    }
    if (!udid) {
        setState({ScreenshotStudioState::Failure{ScreenshotError::NoSimulatorSelected{}, previous}});
        co_return;
    }
    std::optional<SimulatorDevice> target;
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices()) {
        if (device.udid == *udid) {
            target = device;
            break;
        }
    }
    if (!target) {
        setState({ScreenshotStudioState::Failure{ScreenshotError::SimulatorNotBooted{}, previous}});
        co_return;
    }
    setState({ScreenshotStudioState::Capturing{previous}});

    // The object may be destroyed while the capture runs. The service is therefore a local copy
    // that lives in the coroutine, and self is tested before any member is used again.
    const QPointer<ScreenshotStudioViewModel> self(this);
    const ScreenshotCaptureService service = m_captureService;
    auto capturing = service.capture(target->udid, target->name, true);
    const auto result = co_await capturing;
    if (!self)
        co_return;
    if (!result) {
        setState({ScreenshotStudioState::Failure{result.error(), previous}});
        co_return;
    }
    setState({ScreenshotStudioState::Captured{*result}});
    // The saved file belonged to the earlier picture, so "Saved as" and Reveal must not carry over
    // to the new one.
    setSavedURL(std::nullopt);
    // The old file is removed last, once the state no longer refers to it. After a failure it is
    // kept, since the state still shows it: with A, a failed try and then B, A's file goes only
    // when B arrives.
    if (previous && previous->id != result->id)
        m_captureService.removeTemporaryFile(previous->temporaryURL);
}

void ScreenshotStudioViewModel::reportSaveFailure(const ScreenshotError& error)
{
    setOperationError(error);
}

QCoro::Task<std::optional<QUrl>> ScreenshotStudioViewModel::save()
{
    const std::optional<ScreenshotCapture> capture = m_state.currentCapture();
    if (!capture)
        co_return std::nullopt;
    const auto folder = m_destinationStore.ensureDestination();
    if (!folder) {
        reportSaveFailure(folder.error());
        co_return std::nullopt;
    }
    // The name comes from the time of the capture, not of the save, so saving one picture twice
    // asks for the same name.
    const auto saved =
        m_exportService.save(capture->temporaryURL, *folder,
                             ScreenshotExportService::savedName(capture->simulatorName, capture->capturedAt));
    if (!saved) {
        reportSaveFailure(saved.error());
        co_return std::nullopt;
    }
    setSavedURL(*saved);
    co_return *saved;
}

QCoro::Task<std::optional<QUrl>> ScreenshotStudioViewModel::saveAs(QUrl destination)
{
    const std::optional<ScreenshotCapture> capture = m_state.currentCapture();
    if (!capture)
        co_return std::nullopt;
    // The person has chosen the full path, so the destination store is not consulted.
    const auto saved = m_exportService.saveAs(capture->temporaryURL, destination);
    if (!saved) {
        reportSaveFailure(saved.error());
        co_return std::nullopt;
    }
    setSavedURL(*saved);
    co_return *saved;
}

std::optional<QString> ScreenshotStudioViewModel::suggestedFileName() const
{
    const std::optional<ScreenshotCapture> capture = m_state.currentCapture();
    if (!capture)
        return std::nullopt;
    return ScreenshotExportService::savedName(capture->simulatorName, capture->capturedAt);
}

std::optional<QByteArray> ScreenshotStudioViewModel::clipboardPNGData()
{
    const std::optional<ScreenshotCapture> capture = m_state.currentCapture();
    if (!capture)
        return std::nullopt;
    const auto bytes = FileHelpers::readStoreFile(capture->temporaryURL.toLocalFile());
    // There are two ways to have no bytes, a failed read and a read that yields no content, and
    // both count as a failed copy.
    if (!bytes || !*bytes) {
        setOperationError(ScreenshotError::ClipboardFailed{});
        return std::nullopt;
    }
    return **bytes;
}

void ScreenshotStudioViewModel::cleanUpForTermination()
{
    // The state is not reset, so a current capture still names its temporary file afterwards; call
    // this only when the program ends.
    m_captureService.removeTemporaryDirectory();
}

} // namespace quorvel

#include "moc_ScreenshotStudioViewModel.cpp"
