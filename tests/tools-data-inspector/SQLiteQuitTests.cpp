// Quitting while a database read runs: the read stops instead of running to its time limit.
#include "DataInspectorTestSupport.h"
#include "QuitScenario.h"

#include "platform/BackgroundWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Set by reading(), a SQL function the endless view calls for each row it looks at: the inspector's
// statement is running.
std::atomic<bool> statementRuns = false;

void reading(sqlite3_context* context, int, sqlite3_value**)
{
    statementRuns = true;
    sqlite3_result_int(context, 1);
}

// For every connection the process opens from here on, the inspector's included.
int addReadingFunction(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_function(db, "reading", 0, SQLITE_UTF8, nullptr, &reading, nullptr, nullptr);
}

class QuittingDuringADatabaseRead : public ::testing::Test, public InspectorFixture {
public:
    void TestBody() override
    {
        ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<void (*)()>(&addReadingFunction)), SQLITE_OK);
        {
            // Counting the view's rows never ends by itself.
            SQLiteWriter db(pathOf("Documents/endless.sqlite"));
            db.exec("CREATE VIEW endless AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) "
                    "SELECT n FROM c WHERE reading() AND n < 0;");
        }
        // A time limit no run reaches: only quitting can end the read. The rows are counted once
        // the database shows.
        auto model = make("Documents/endless.sqlite", std::chrono::hours(1));
        auto loading = model->load();
        WAIT_UNTIL(statementRuns);
        ASSERT_EQ(describe(model->state()), "loaded SQLite Database read only");

        // As the program quits; its end waits for this read.
        announceQuitting();
        BackgroundWork::beginQuitting();
        BackgroundWork::endQuitting(0);
    }
};

[[maybe_unused]] const bool quitScenarioRegistered =
    registerQuitScenario<QuittingDuringADatabaseRead>("SQLiteQuitScenario", "DuringARead");

} // namespace

// The copy's read has no time limit that could end it, so the copy's end shows that quitting
// stopped it. It ends 30 to 50 ms after it begins to quit; the bound only catches a slow stop.
TEST(SQLiteQuit, QuittingDuringALongDatabaseReadEndsWithinTwoSeconds)
{
    bool succeeded = false;
    const std::optional<qint64> quit = millisecondsFromQuitToEnd("SQLiteQuitScenario.*", hangDeadlineMs(), &succeeded);
    ASSERT_TRUE(quit);
    EXPECT_TRUE(succeeded) << "the scenario failed";
    EXPECT_LT(*quit, 2000);
    std::printf("quitting during a database read took %lld ms\n", static_cast<long long>(*quit));
}
