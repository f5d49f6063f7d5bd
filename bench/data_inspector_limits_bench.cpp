// The database reader's time limit: how long describing a database and reading a page take when
// views are slow, endless or huge, beside a bare SQLite connection that runs the same statements
// and stops them at the same deadline from its own progress handler. The test
// (SQLiteInspectorLimits) checks what happens at the limit and only catches a read that goes on;
// these are its figures.
//
// Cases: rows of about 50 ms (4,000 of them, far past the limit), thirty endless views, 20 rows of
// 4 MB text (read to the end). Counters: the inspector's and the bare medians for describing (the
// counts of every table and view) and for reading the first page, how far each ends past the limit
// (ms), and the ratio of the inspector's time to the bare one.
#include "tools/data-inspector/InspectedFile.h"
#include "tools/data-inspector/SQLiteInspector.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
using namespace std::chrono_literals;

constexpr auto limit = 400ms;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string endlessViews()
{
    std::string views;
    for (int i = 1; i <= 30; ++i)
        views += "CREATE VIEW endless" + std::to_string(i)
            + " AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c WHERE n < 0;";
    return views;
}

struct Case {
    std::string views;
    std::string paged;
    std::chrono::milliseconds limit;
};

Case caseFor(int index)
{
    switch (index) {
    case 0:
        return {"CREATE VIEW slow AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 4000) "
                "SELECT n FROM c WHERE length(hex(randomblob(10000000))) > 0;",
                "slow", limit};
    case 1:
        return {endlessViews(), "endless15", limit};
    default:
        return {"CREATE VIEW huge AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 20) "
                "SELECT n, printf('%.*c', 4000000, 'x') AS body FROM c;",
                "huge", SQLiteInspector::defaultStatementTimeLimit};
    }
}

// The bare reader: one read-only connection whose progress handler stops at the deadline.
class Bare {
public:
    Bare(const QString& path, std::chrono::milliseconds limit) : m_deadline(std::chrono::steady_clock::now() + limit)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_progress_handler(m_db, 10, &Bare::pastDeadline, this);
    }
    ~Bare() { sqlite3_close(m_db); }

    // Steps through every row, reading every column as the grid would.
    void run(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                for (int column = 0; column < sqlite3_column_count(statement); ++column)
                    benchmark::DoNotOptimize(sqlite3_column_bytes(statement, column));
        sqlite3_finalize(statement);
    }
    std::vector<std::string> objects()
    {
        std::vector<std::string> names;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY type, name;",
                           -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return names;
    }

private:
    static int pastDeadline(void* self)
    {
        return std::chrono::steady_clock::now() >= static_cast<Bare*>(self)->m_deadline ? 1 : 0;
    }

    sqlite3* m_db = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
};

double milliseconds(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

void Limits(benchmark::State& state)
{
    const Case c = caseFor(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("views.sqlite"));
    {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, ("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2);" + c.views).c_str(), nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    const auto file = InspectedFile::atPath(path);
    if (!file)
        return state.SkipWithError("cannot take the database");
    std::vector<double> describing, paging, bareDescribing, barePaging;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(SQLiteInspector::inspect(*file, c.limit));
        describing.push_back(milliseconds(clock));
        clock.restart();
        benchmark::DoNotOptimize(SQLiteInspector::rows(*file, QString::fromStdString(c.paged), 0, 200, c.limit));
        paging.push_back(milliseconds(clock));

        clock.restart();
        {
            Bare bare(path, c.limit);
            for (const std::string& name : bare.objects())
                bare.run("SELECT count(*) FROM \"" + name + "\";");
        }
        bareDescribing.push_back(milliseconds(clock));
        clock.restart();
        Bare(path, c.limit).run("SELECT * FROM \"" + c.paged + "\" LIMIT 200;");
        barePaging.push_back(milliseconds(clock));
    }
    const double limitMs = double(c.limit.count());
    state.counters["describe_ms"] = median(describing);
    state.counters["bare_describe_ms"] = median(bareDescribing);
    state.counters["describe_ratio"] = median(describing) / median(bareDescribing);
    state.counters["page_ms"] = median(paging);
    state.counters["bare_page_ms"] = median(barePaging);
    state.counters["page_ratio"] = median(paging) / median(barePaging);
    if (c.limit == limit) {
        state.counters["describe_past_limit_ms"] = median(describing) - limitMs;
        state.counters["page_past_limit_ms"] = median(paging) - limitMs;
    }
}
// 0: slow rows, 1: thirty endless views, 2: huge rows.
BENCHMARK(Limits)->ArgName("views")->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
