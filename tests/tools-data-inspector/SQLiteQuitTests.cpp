// Quitting while a database read runs: the read stops instead of running to its time limit.
#include "DataInspectorTestSupport.h"
#include "QuitScenario.h"

#include "platform/BackgroundWork.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>

using namespace quorvel;
using namespace quorvel::test;

namespace {

class QuittingDuringADatabaseRead : public ::testing::Test, public InspectorFixture {
public:
    void TestBody() override
    {
        {
            // Counting the view's rows never ends by itself.
            SQLiteWriter db(pathOf("Documents/endless.sqlite"));
            db.exec("CREATE VIEW endless AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                    "SELECT n FROM c WHERE n < 0;");
        }
        auto model = make("Documents/endless.sqlite");
        auto loading = model->load();
        ASSERT_TRUE(runEventsUntil([&] { return QThreadPool::globalInstance()->activeThreadCount() > 0; }));
        QThread::msleep(300);
        ASSERT_EQ(describe(model->state()), "loading");

        // As the program quits; its end waits for this read.
        announceQuitting();
        BackgroundWork::beginQuitting();
        BackgroundWork::endQuitting(0);
    }
};

[[maybe_unused]] const bool quitScenarioRegistered =
    registerQuitScenario<QuittingDuringADatabaseRead>("SQLiteQuitScenario", "DuringARead");

} // namespace

TEST(SQLiteQuit, QuittingDuringALongDatabaseReadEndsWithinTwoSeconds)
{
    bool succeeded = false;
    const std::optional<qint64> quit = millisecondsFromQuitToEnd("SQLiteQuitScenario.*", 60000, &succeeded);
    ASSERT_TRUE(quit);
    EXPECT_TRUE(succeeded) << "the scenario failed";
    EXPECT_LT(*quit, 2000);
    std::printf("quitting during a database read took %lld ms\n", static_cast<long long>(*quit));
}
