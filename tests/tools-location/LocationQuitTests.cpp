// Quitting while a GPX file is still being parsed: the program does not wait for the parse.
#include "LocationTestSupport.h"
#include "QuitScenario.h"

#include "platform/BackgroundWork.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// One point with tens of thousands of attributes: its one start tag takes Qt's reader many seconds.
QByteArray slowGPX()
{
    QByteArray point = R"(<trkpt lat="48.1" lon="11.5")";
    for (int i = 0; i < 60000; ++i)
        point += " a" + QByteArray::number(i) + "=\"\"";
    return R"(<?xml version="1.0"?><gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>)" + point
        + "/></trkseg></trk></gpx>";
}

class QuittingDuringAnImport : public ::testing::Test, public LocationFixture {
public:
    void TestBody() override
    {
        start();
        const QString path = folder.filePath("slow.gpx");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(slowGPX());
        file.close();
        auto importing = routes->importRoute(QUrl::fromLocalFile(path));
        ASSERT_TRUE(routes->importState().is<LocationRouteImportState::Reading>());
        QThread::msleep(300);
        ASSERT_TRUE(routes->importState().is<LocationRouteImportState::Reading>()) << "the file parsed too fast";

        // As the program quits.
        announceQuitting();
        BackgroundWork::beginQuitting();
        BackgroundWork::endQuitting(0);
    }
};

[[maybe_unused]] const bool quitScenarioRegistered =
    registerQuitScenario<QuittingDuringAnImport>("LocationQuitScenario", "DuringAnImport");

} // namespace

TEST(LocationQuit, QuittingDuringAGPXImportEndsWithinTwoSeconds)
{
    bool succeeded = false;
    const std::optional<qint64> quit = millisecondsFromQuitToEnd("LocationQuitScenario.*", 120000, &succeeded);
    ASSERT_TRUE(quit);
    EXPECT_TRUE(succeeded) << "the scenario failed";
    EXPECT_LT(*quit, 2000);
    std::printf("quitting during a GPX import took %lld ms\n", static_cast<long long>(*quit));
}
