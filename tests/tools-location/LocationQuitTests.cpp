// Quitting while a GPX file is still being parsed: the program does not wait for the parse.
#include "LocationTestSupport.h"
#include "QuitScenario.h"

#include "platform/BackgroundWork.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

using namespace quorvel;
using namespace quorvel::test;

namespace {

class QuittingDuringAnImport : public ::testing::Test, public LocationFixture {
public:
    void TestBody() override
    {
        start();
        const QString path = folder.filePath("slow.gpx");
        writeFile(path, slowGPX());
        QSemaphore reading;
        std::atomic<bool> readWhole = false;
        loadFile = [&](const QUrl& url, std::stop_token stop) {
            reading.release();
            auto parsed = GPXRouteParser::parse(url, stop);
            readWhole = parsed.has_value();
            return parsed;
        };
        auto importing = routes->importRoute(QUrl::fromLocalFile(path));
        ASSERT_TRUE(routes->importState().is<LocationRouteImportState::Reading>());
        ASSERT_TRUE(reading.tryAcquire(1, hangDeadlineMs())) << "the reading never began";

        // As the program quits: quitting stops the reading. One still reading after the grace
        // period would not be waited for: the copy would end at once with status 0 and never come
        // back here.
        announceQuitting();
        BackgroundWork::beginQuitting();
        BackgroundWork::endQuitting(0);
        EXPECT_FALSE(readWhole) << "the whole file was read: before the quit, or quitting waited for it";
    }
};

[[maybe_unused]] const bool quitScenarioRegistered =
    registerQuitScenario<QuittingDuringAnImport>("LocationQuitScenario", "DuringAnImport");

} // namespace

// Quitting does not wait for the parse: the copy ends at the end of the grace period (or once the
// parse stops), not when the file has been read.
TEST(LocationQuit, QuittingDuringAGPXImportDoesNotWaitForTheParse)
{
    bool succeeded = false;
    const std::optional<qint64> quit =
        millisecondsFromQuitToEnd("LocationQuitScenario.*", 4 * hangDeadlineMs(), &succeeded);
    ASSERT_TRUE(quit);
    EXPECT_TRUE(succeeded) << "the scenario failed";
    std::printf("quitting during a GPX import took %lld ms\n", static_cast<long long>(*quit));
}
