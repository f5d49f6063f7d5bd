// The screenshot studio: capture states over the shared selection, saving and the clipboard bytes.
#include "CaptureTestSupport.h"

#include "tools/capture/ScreenshotStudioViewModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

namespace quorvel {
namespace {

using namespace test;
using StudioState = ScreenshotStudioState;

// Builds the whole state a test expects. States compare with the capture they carry, so a check
// against this also proves that the previous capture was kept or, with `std::nullopt`, that there
// was none.
StudioState failed(ScreenshotError error, std::optional<ScreenshotCapture> previous)
{
    return StudioState{StudioState::Failure{std::move(error), std::move(previous)}};
}
StudioState capturing(std::optional<ScreenshotCapture> previous)
{
    return StudioState{StudioState::Capturing{std::move(previous)}};
}

struct StudioFixture : SelectionFixture, ::testing::Test {
    CaptureSimulator captures;
    std::unique_ptr<ScreenshotStudioViewModel> model;

    StudioFixture()
    {
        // The selection runs over `captures`, which answers the device list as well.
        simulator.devices.clear();
    }

    void SetUp() override
    {
        // One booted and one shut-down device, so that a test can reach both a working capture and
        // the refusal just by changing the selection.
        captures.devices = {{"A", "iPhone 15", "Booted"}, {"B", "iPad", "Shutdown"}};
        buildSelection(folder.filePath("Quorvel.plist"), captures.closure());
        // The device list is loaded here, before any test selects "A" or "B" by its identifier.
        await(discovery->refresh());
        ScreenshotCaptureService service(captures.closure(), folder.filePath("shots"));
        // Read anew at each capture, and fixed to `taken`, so file names are known in advance:
        // 14:05:09 on 2 March 2025 gives "iPhone 15 - 2025-03-02 14.05.09.png".
        service.now = [this] {
            return taken;
        };
        // Points saving at the test's own folder, so that no test writes to the user's real
        // destination.
        defaults->setString("Quorvel.Screenshot.destinationPath", folder.filePath("saved"));
        model = std::make_unique<ScreenshotStudioViewModel>(*selection, service, ScreenshotExportService{},
                                                            ScreenshotDestinationStore{defaults.get()});
    }
    // The model goes first, while the selection and the defaults it was built on still exist.
    void TearDown() override { model.reset(); }

    QDateTime taken = QDateTime(QDate(2025, 3, 2), QTime(14, 5, 9));
    // Counts only the `io` commands. Device list requests go through the same simulator and would
    // otherwise be included.
    int captureCalls() const { return captures.count("io"); }
    QString savedFolder() const { return folder.filePath("saved"); }
    std::optional<ScreenshotCapture> current() const { return model->state().currentCapture(); }
};

TEST_F(StudioFixture, WithoutABootedTargetTheFailureKeepsThePreviousCaptureAndRunsNothing)
{
    await(model->capture());
    EXPECT_EQ(model->state(), failed(ScreenshotError::NoSimulatorSelected{}, std::nullopt));
    EXPECT_EQ(model->state().as<StudioState::Failure>()->error.message(), "Select a simulator first.");

    selection->selectSimulator(QStringLiteral("A"));
    await(model->capture());
    const auto good = current();
    ASSERT_TRUE(good && model->state().is<StudioState::Captured>());

    selection->selectSimulator(QStringLiteral("B")); // shut down
    await(model->capture());
    EXPECT_EQ(model->state(), failed(ScreenshotError::SimulatorNotBooted{}, good));
    // Still the one call from "A": neither the missing selection nor the shut-down "B" reached
    // simctl.
    EXPECT_EQ(captureCalls(), 1);
    EXPECT_TRUE(QFile::exists(good->temporaryURL.toLocalFile()));
}

TEST_F(StudioFixture, ASecondCaptureWhileOneRunsIsIgnoredAndTheDimmedPreviousStaysOnShow)
{
    selection->selectSimulator(QStringLiteral("A"));
    await(model->capture());
    const auto first = current();
    ASSERT_TRUE(first);

    // From here a screenshot command stays unanswered until `completeNext`, which keeps the model
    // in its capturing state for as long as the checks need.
    captures.holdCaptures = true;
    auto running = model->capture();
    // The state has changed by the time `capture()` returns, before the task is awaited. That is
    // what lets the second call see that one is running.
    EXPECT_EQ(model->state(), capturing(first));
    await(model->capture()); // returns at once
    // One finished capture and the held one. Had the second request not been ignored, this would
    // be 3.
    EXPECT_EQ(captureCalls(), 2);
    EXPECT_EQ(model->state(), capturing(first));
    EXPECT_EQ(model->suggestedFileName(), "iPhone 15 - 2025-03-02 14.05.09.png") << "saving acts on the previous";

    // The picture has to be on disk before the exit is delivered, because the service looks for it
    // as soon as the child has ended with 0.
    writePNG(captures.heldFiles.first());
    captures.completeNext("io", exitWith(0));
    await(std::move(running));
    ASSERT_TRUE(model->state().is<StudioState::Captured>());
    EXPECT_NE(current()->id, first->id);
    EXPECT_FALSE(QFile::exists(first->temporaryURL.toLocalFile())) << "a superseded capture loses its file";
}

TEST_F(StudioFixture, ANewCaptureClearsTheSavedURLAndASavedCopyOutlivesItsTemporaryFile)
{
    selection->selectSimulator(QStringLiteral("A"));
    await(model->capture());
    const auto first = current();
    const auto saved = await(model->save());
    ASSERT_TRUE(saved);
    EXPECT_EQ(model->savedURL(), saved);
    EXPECT_EQ(saved->toLocalFile(), savedFolder() + "/iPhone 15 - 2025-03-02 14.05.09.png");

    await(model->capture());
    EXPECT_EQ(model->savedURL(), std::nullopt);
    EXPECT_FALSE(QFile::exists(first->temporaryURL.toLocalFile()));
    // The save made a copy, so deleting the superseded temporary file does not touch it.
    EXPECT_TRUE(QFile::exists(saved->toLocalFile()));
}

TEST_F(StudioFixture, AFailedCaptureKeepsThePreviousOneUsableAndItsSavedURL)
{
    selection->selectSimulator(QStringLiteral("A"));
    await(model->capture());
    const auto good = current();
    ASSERT_TRUE(await(model->save()));
    const auto savedURL = model->savedURL();

    captures.failure = exitWith(1, {}, "Invalid device");
    await(model->capture());
    EXPECT_EQ(model->state(), failed(ScreenshotError::SimctlFailed{"Invalid device"}, good));
    // Only a successful capture clears the saved URL. After a failure the picture on show is still
    // the one that was saved.
    EXPECT_EQ(model->savedURL(), savedURL);
    EXPECT_TRUE(QFile::exists(good->temporaryURL.toLocalFile()));

    const auto again = await(model->save());
    ASSERT_TRUE(again);
    // The same capture keeps its timestamp and so its name, which the first save has taken. The
    // second copy gets " 2" before the extension.
    EXPECT_EQ(QFileInfo(again->toLocalFile()).fileName(), "iPhone 15 - 2025-03-02 14.05.09 2.png");
    EXPECT_EQ(model->clipboardPNGData(), readFile(good->temporaryURL.toLocalFile()));
}

TEST_F(StudioFixture, SaveFailuresGoToTheOperationErrorAndNothingClearsIt)
{
    QSignalSpy errors(model.get(), &ScreenshotStudioViewModel::operationErrorChanged);
    EXPECT_EQ(await(model->save()), std::nullopt) << "idle";
    EXPECT_EQ(model->suggestedFileName(), std::nullopt);
    EXPECT_EQ(model->clipboardPNGData(), std::nullopt);
    // With nothing captured, saving and copying just return empty and raise no error.
    EXPECT_EQ(errors.count(), 0);

    selection->selectSimulator(QStringLiteral("A"));
    await(model->capture());
    writeFile(savedFolder(), "a file in the way");
    EXPECT_EQ(await(model->save()), std::nullopt);
    EXPECT_EQ(model->operationError(), ScreenshotError(ScreenshotError::DestinationUnavailable{}));

    const QUrl chosen = QUrl::fromLocalFile(folder.filePath("elsewhere/chosen.png"));
    // The folder "elsewhere" does not exist yet, and `saveAs` does not create it. Once it is made
    // below, the same URL works.
    EXPECT_EQ(await(model->saveAs(chosen)), std::nullopt);
    ASSERT_TRUE(model->operationError());
    EXPECT_TRUE(model->operationError()->message().startsWith("Save failed: "));

    QDir().mkpath(folder.filePath("elsewhere"));
    EXPECT_EQ(await(model->saveAs(chosen)), chosen);
    EXPECT_EQ(model->savedURL(), chosen);
    EXPECT_TRUE(model->operationError()) << "a success leaves the error for the panel to clear";

    QFile::remove(current()->temporaryURL.toLocalFile());
    EXPECT_EQ(model->clipboardPNGData(), std::nullopt);
    EXPECT_EQ(model->operationError(), ScreenshotError(ScreenshotError::ClipboardFailed{}));
    // One signal each for the blocked destination, the failed `saveAs` and the clipboard. The idle
    // calls and the successful save add none.
    EXPECT_EQ(errors.count(), 3);
}

TEST_F(StudioFixture, CleanUpRemovesOnlyAFolderTheServiceOwns)
{
    selection->selectSimulator(QStringLiteral("A"));
    await(model->capture());
    model->cleanUpForTermination();
    EXPECT_TRUE(QFileInfo(folder.filePath("shots")).isDir()) << "a folder handed in stays";
}

} // namespace
} // namespace quorvel
