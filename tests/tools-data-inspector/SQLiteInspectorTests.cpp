// The read-only database reader against small databases built here.
#include "DataInspectorTestSupport.h"
#include "TestSupport.h"

#include "tools/data-inspector/SQLiteInspector.h"
#include "tools/data-inspector/SQLiteTableView.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <ctime>
#include <optional>
#include <vector>

#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

using Cell = SQLiteInspector::CellValue;

// A writable connection of the test's own.
class Writer {
public:
    explicit Writer(const QString& path)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    ~Writer() { sqlite3_close(m_db); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void exec(const char* sql)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
        sqlite3_free(error);
    }
    // One row of (id, value) with a blob or a text given byte for byte.
    void insert(const char* table, int id, const QByteArray& bytes, bool asText)
    {
        sqlite3_stmt* statement = nullptr;
        const QByteArray sql = QByteArray("INSERT INTO ") + table + " VALUES (?, ?);";
        ASSERT_EQ(sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr), SQLITE_OK);
        sqlite3_bind_int(statement, 1, id);
        if (asText)
            sqlite3_bind_text(statement, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_blob(statement, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }

private:
    sqlite3* m_db = nullptr;
};

const SQLiteInspector::TableInfo* table(const SQLiteInspector::Database& database, const QString& name)
{
    for (const auto& info : database.tables)
        if (info.name == name)
            return &info;
    return nullptr;
}

// The bytes a page keeps of its cells' texts and blobs.
qsizetype bytesKept(const SQLiteInspector::Page& page)
{
    qsizetype bytes = 0;
    for (const auto& row : page)
        for (const auto& cell : row) {
            if (const auto* text = std::get_if<QString>(&cell.value))
                bytes += text->size() * qsizetype(sizeof(QChar));
            else if (const auto* blob = std::get_if<Cell::Blob>(&cell.value))
                bytes += blob->preview.size();
        }
    return bytes;
}

QStringList names(const QList<SQLiteInspector::TableInfo>& tables)
{
    QStringList list;
    for (const auto& info : tables)
        list << info.name;
    return list;
}

// MARK: describing

TEST(SQLiteInspectorDescription, ListsTablesAndViewsByNameWithColumnsAndCounts)
{
    TempDir dir;
    const QString path = dir.filePath("shop.sqlite");
    {
        Writer db(path);
        db.exec(R"sql(
            CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, price REAL, notes);
            INSERT INTO products (name, price) VALUES ('mug', 9.95), ('kettle', 39.0);
            CREATE TABLE "odd ""quoted"" name" (value INTEGER);
            INSERT INTO "odd ""quoted"" name" VALUES (1), (2), (3);
            CREATE TABLE sqlitex (a);
            CREATE TABLE SQLITEY (a);
            CREATE VIEW cheap AS SELECT name FROM products WHERE price < 10;
            CREATE VIEW failing AS SELECT 1 AS x WHERE abs(-9223372036854775808) > 0;
        )sql");
    }
    const auto database = SQLiteInspector::inspect(fileAt(path));
    ASSERT_TRUE(database.has_value()) << database.error().message().toStdString();
    EXPECT_EQ(database->journalMode, "delete");
    // sqlite_sequence, sqlitex and SQLITEY all match the pattern that leaves the library's own out.
    EXPECT_EQ(names(database->tables), (QStringList{"cheap", "failing", "odd \"quoted\" name", "products"}));

    const auto* products = table(*database, "products");
    ASSERT_NE(products, nullptr);
    EXPECT_FALSE(products->isView);
    EXPECT_EQ(products->rowCount, 2);
    ASSERT_EQ(products->columns.size(), 4);
    EXPECT_EQ(products->columns[0], (SQLiteInspector::ColumnInfo{"id", "INTEGER", true}));
    EXPECT_EQ(products->columns[2], (SQLiteInspector::ColumnInfo{"price", "REAL", false}));
    EXPECT_EQ(products->columns[3], (SQLiteInspector::ColumnInfo{"notes", "", false}));

    EXPECT_EQ(table(*database, "odd \"quoted\" name")->rowCount, 3);
    EXPECT_TRUE(table(*database, "cheap")->isView);
    EXPECT_EQ(table(*database, "cheap")->rowCount, 1);
    // Its count fails at run time: 0, and the description still succeeds.
    EXPECT_EQ(table(*database, "failing")->rowCount, 0);
}

TEST(SQLiteInspectorDescription, ReadsAWriteAheadLogDatabaseWhileItsWriterIsOpen)
{
    TempDir dir;
    const QString path = dir.filePath("log.sqlite");
    Writer db(path);
    db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (a); INSERT INTO t VALUES (1), (2);");
    const auto database = SQLiteInspector::inspect(fileAt(path));
    ASSERT_TRUE(database.has_value()) << database.error().message().toStdString();
    EXPECT_EQ(database->journalMode, "wal");
    EXPECT_EQ(table(*database, "t")->rowCount, 2);
}

TEST(SQLiteInspectorDescription, AWriteAheadLogDatabaseIsReadWithoutLeavingFilesBesideIt)
{
    TempDir dir;
    TempDir temporary;
    ScopedVariable tmpdir("TMPDIR", QFile::encodeName(temporary.path()));
    const auto entries = [](const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    {
        // Closed by its writer: the log is folded in and both side files are gone.
        Writer closed(dir.filePath("closed.sqlite"));
        closed.exec("PRAGMA journal_mode=WAL; CREATE TABLE t (a); INSERT INTO t VALUES (1), (2);");
    }
    {
        // Its writer died: the log holds the last rows and nothing else is there.
        Writer dying(dir.filePath("log.sqlite"));
        dying.exec(
            "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (a); INSERT INTO t VALUES (1);");
        dying.exec("INSERT INTO t VALUES (2), (3);");
        ASSERT_TRUE(QFile::copy(dir.filePath("log.sqlite"), dir.filePath("crashed.sqlite")));
        ASSERT_TRUE(QFile::copy(dir.filePath("log.sqlite-wal"), dir.filePath("crashed.sqlite-wal")));
    }
    const QStringList before = entries(dir.path());
    ASSERT_EQ(before, (QStringList{"closed.sqlite", "crashed.sqlite", "crashed.sqlite-wal", "log.sqlite"}));

    for (const auto& [name, rows] : {std::pair{"closed.sqlite", 2}, std::pair{"crashed.sqlite", 3}}) {
        const auto database = SQLiteInspector::inspect(fileAt(dir.filePath(name)));
        ASSERT_TRUE(database.has_value()) << name << ": " << database.error().message().toStdString();
        EXPECT_EQ(database->journalMode, "wal") << name;
        EXPECT_EQ(table(*database, "t")->rowCount, rows) << name;
        const auto page = SQLiteInspector::rows(fileAt(dir.filePath(name)), "t", 0, 200);
        ASSERT_TRUE(page.has_value()) << name;
        EXPECT_EQ(page->size(), rows) << name;
        EXPECT_EQ(entries(dir.path()), before) << name;
    }
    // Nor anywhere else.
    EXPECT_EQ(entries(temporary.path() + "/quorvel-" + QString::number(::getuid())), QStringList{});
}

// MARK: opening

TEST(SQLiteInspectorOpening, TheConnectionIsReadOnlyAndTheNameIsNeverAURI)
{
    TempDir dir;
    {
        Writer decoy(dir.filePath("data.sqlite"));
        decoy.exec("CREATE TABLE decoy (a);");
    }
    // As URIs these would name data.sqlite: a fragment is dropped, %64 is "d".
    for (const char* name : {"data.sqlite#x", "%64ata.sqlite", "data.sqlite?mode=rw"}) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        {
            Writer real(path);
            real.exec("CREATE TABLE real (a);");
        }
        const QByteArray before = readFile(path);
        const auto database = SQLiteInspector::inspect(fileAt(path));
        ASSERT_TRUE(database.has_value()) << name << ": " << database.error().message().toStdString();
        EXPECT_EQ(names(database->tables), QStringList{"real"}) << name;

        auto connection = SQLiteInspector::open(fileAt(path));
        ASSERT_TRUE(connection.has_value());
        EXPECT_EQ(sqlite3_exec((*connection)->handle(), "CREATE TABLE written (a);", nullptr, nullptr, nullptr),
                  SQLITE_READONLY);
        EXPECT_EQ(readFile(path), before) << name;
    }
}

TEST(SQLiteInspectorOpening, AMissingFileOrALinkIsAnOpenFailure)
{
    TempDir dir;
    {
        Writer db(dir.filePath("real.sqlite"));
        db.exec("CREATE TABLE t (a);");
    }
    ASSERT_TRUE(QFile::link(dir.filePath("real.sqlite"), dir.filePath("link.sqlite")));
    for (const char* name : {"missing.sqlite", "link.sqlite"}) {
        const auto database = SQLiteInspector::inspect(fileAt(dir.filePath(QString::fromUtf8(name))));
        ASSERT_FALSE(database.has_value()) << name;
        EXPECT_TRUE(database.error().is<DataInspectorError::SQLiteOpenFailed>())
            << database.error().message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.sqlite")));
}

// MARK: pages

class SQLiteInspectorPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        Writer db(path);
        db.exec(R"sql(
            CREATE TABLE cells (id INTEGER, value);
            CREATE TABLE numbers (n INTEGER);
            WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 450) INSERT INTO numbers SELECT n FROM c;
        )sql");
        db.insert("cells", 1, QByteArray(4096, '\x01'), false);
        db.insert("cells", 2, QByteArray(4097, '\x02'), false);
        db.insert("cells", 3, QByteArray(), false);
        db.insert("cells", 4, QByteArray("before\0after", 12), true);
        db.exec("INSERT INTO cells VALUES (5, NULL), (6, 2.5), (-7, ''), (8, 10000000000);");
        db.insert("cells", 9, QByteArray(4096, 'a'), true);
        db.insert("cells", 10, QByteArray(4097, 'b'), true);
        db.insert("cells", 11, "cut" + QByteArray(1, '\0') + QByteArray(9000, 'c'), true);
    }

    TempDir dir;
    QString path = dir.filePath("cells.sqlite");
};

TEST_F(SQLiteInspectorPages, CellsKeepTheirTypesBlobsTheirFirst4096BytesAndTextEndsAtNul)
{
    const auto page = SQLiteInspector::rows(fileAt(path), "cells", 0, 200);
    ASSERT_TRUE(page.has_value()) << page.error().message().toStdString();
    ASSERT_EQ(page->size(), 11);
    EXPECT_EQ(page->at(0),
              (SQLiteInspector::Row{Cell{std::int64_t(1)}, Cell{Cell::Blob{QByteArray(4096, '\x01'), 4096}}}));
    EXPECT_EQ(page->at(1)[1], (Cell{Cell::Blob{QByteArray(4096, '\x02'), 4097}}));
    EXPECT_EQ(page->at(2)[1], (Cell{Cell::Blob{QByteArray(), 0}}));
    EXPECT_EQ(page->at(3)[1], Cell{QStringLiteral("before")});
    EXPECT_EQ(page->at(4)[1], Cell{Cell::Null{}});
    EXPECT_EQ(page->at(5)[1], Cell{2.5});
    EXPECT_EQ(page->at(6), (SQLiteInspector::Row{Cell{std::int64_t(-7)}, Cell{QString()}}));
    EXPECT_EQ(page->at(7)[1], Cell{std::int64_t(10000000000)});
    // A text keeps up to 4096 bytes; a longer one only its size, unless it ends at a NUL before.
    EXPECT_EQ(page->at(8)[1], Cell{QString(4096, u'a')});
    EXPECT_EQ(page->at(9)[1], Cell{Cell::LongText{4097}});
    EXPECT_EQ(page->at(10)[1], Cell{QStringLiteral("cut")});
}

TEST_F(SQLiteInspectorPages, PagesFollowTheOffsetAndTheLimitIsKeptWithinOneTo200)
{
    const auto n = [](const SQLiteInspector::Row& row) {
        return std::get<std::int64_t>(row[0].value);
    };
    auto page = SQLiteInspector::rows(fileAt(path), "numbers", 400, 200);
    ASSERT_TRUE(page.has_value());
    ASSERT_EQ(page->size(), 50);
    EXPECT_EQ(n(page->front()), 401);
    EXPECT_EQ(n(page->back()), 450);

    page = SQLiteInspector::rows(fileAt(path), "numbers", 0, 0);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->size(), 1);
    page = SQLiteInspector::rows(fileAt(path), "numbers", 0, -5);
    EXPECT_EQ(page->size(), 1);
    page = SQLiteInspector::rows(fileAt(path), "numbers", 10, 500);
    ASSERT_EQ(page->size(), 200);
    EXPECT_EQ(n(page->front()), 11);
    // Past 32 bits an offset stays what it is: no rows, not another page.
    page = SQLiteInspector::rows(fileAt(path), "numbers", (std::int64_t(1) << 32) + 1, 200);
    ASSERT_TRUE(page.has_value());
    EXPECT_TRUE(page->isEmpty());

    const auto missing = SQLiteInspector::rows(fileAt(path), "absent", 0, 200);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), DataInspectorError(DataInspectorError::SQLiteQueryFailed{"no such table: absent"}));
}

TEST(SQLiteInspectorLimits, AViewThatNeverEndsIsStoppedAtTheTimeLimit)
{
    TempDir dir;
    const QString path = dir.filePath("endless.sqlite");
    {
        Writer db(path);
        db.exec(R"sql(
            CREATE TABLE t (a); INSERT INTO t VALUES (1);
            CREATE VIEW endless AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c WHERE n < 0;
        )sql");
    }
    QElapsedTimer timer;
    timer.start();
    const auto database = SQLiteInspector::inspect(fileAt(path), 200ms);
    ASSERT_TRUE(database.has_value()) << database.error().message().toStdString();
    EXPECT_EQ(table(*database, "endless")->rowCount, 0);
    EXPECT_EQ(table(*database, "t")->rowCount, 1);

    const auto page = SQLiteInspector::rows(fileAt(path), "endless", 0, 200, 200ms);
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().message(), "Query failed: It was stopped after running for 0.2 seconds.");
    // Two stops at the limit take about 0.4 s: this only catches a read that goes on.
    EXPECT_LT(timer.elapsed(), 5000);
}

// Views whose rows are huge, slow or endless, beside a table listed after them: describing the
// database and reading a page end whatever the rows cost. Slow and endless views stop at the time
// limit with the counts and the message of a stop, huge rows give a page that keeps only the size
// of their texts, and nothing is left that holds the database. Without the limit the views would
// run far past the bound, which only catches a read that goes on: 4,000 rows of about 50 ms each,
// and thirty endless views, each of which would take the whole limit for itself if they did not
// share it. How far past the limit a read ends is measured in bench/data_inspector_limits_bench.
TEST(SQLiteInspectorLimits, DescribingAndPagingEndAtTheTimeLimitWhateverTheRowsCost)
{
    constexpr auto limit = 400ms;
    // Ten times the limit, counted in this thread's processor time: a read that ignored the limit
    // would run for minutes, while a busy machine only stretches the wall clock.
    constexpr double latest = 4000; // ms
    const auto threadCpuMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    };
    const QString stopped = "Query failed: It was stopped after running for 0.4 seconds.";
    const QByteArray endlessViews = [] {
        QByteArray views;
        for (int i = 1; i <= 30; ++i)
            views += "CREATE VIEW endless" + QByteArray::number(i)
                + " AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c WHERE n < 0;";
        return views;
    }();
    struct Case {
        const char* name;
        QByteArray views;
        const char* paged;
        std::chrono::milliseconds limit;
        std::int64_t count; // of the paged view
        std::optional<QString> firstCell; // of the page; none when the page runs out of time
    };
    const std::vector<Case> cases{
        // Read to the end, under the program's own limit, which a busy machine does not reach.
        {"20 rows of 4 MB text",
         "CREATE VIEW huge AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 20) "
         "SELECT n, printf('%.*c', 4000000, 'x') AS body FROM c;",
         "huge", SQLiteInspector::defaultStatementTimeLimit, 20, "<4000000 bytes>"},
        // About 50 ms a row, in a few instructions each.
        {"rows slow to compute",
         "CREATE VIEW slow AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 4000) "
         "SELECT n FROM c WHERE length(hex(randomblob(10000000))) > 0;",
         "slow", limit, 0, std::nullopt},
        {"thirty endless views", endlessViews, "endless15", limit, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString path = dir.filePath("views.sqlite");
        {
            Writer db(path);
            db.exec("CREATE TABLE t (a); INSERT INTO t VALUES (1), (2);");
            db.exec(c.views.constData());
        }
        double started = threadCpuMs();
        const auto database = SQLiteInspector::inspect(fileAt(path), c.limit);
        EXPECT_LT(threadCpuMs() - started, latest) << "describing";
        ASSERT_TRUE(database.has_value()) << database.error().message().toStdString();
        EXPECT_EQ(table(*database, "t")->rowCount, 2);
        EXPECT_EQ(table(*database, c.paged)->rowCount, c.count);

        started = threadCpuMs();
        const auto page = SQLiteInspector::rows(fileAt(path), c.paged, 0, 200, c.limit);
        EXPECT_LT(threadCpuMs() - started, latest) << "paging";
        if (!c.firstCell) {
            ASSERT_FALSE(page.has_value());
            EXPECT_EQ(page.error().message(), stopped);
        } else {
            ASSERT_TRUE(page.has_value()) << page.error().message().toStdString();
            ASSERT_EQ(page->size(), c.count);
            EXPECT_EQ(SQLiteTableView::cellText(page->front()[1]).left(40), *c.firstCell);
            EXPECT_LT(bytesKept(*page), 64 * 1024);
        }
        // No statement or connection of the inspector's is left: a writer takes the database at once.
        Writer after(path);
        after.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES (3); COMMIT;");
    }
}

TEST(SQLiteInspectorLimits, ADatabaseLockedByAWriterIsBusy)
{
    TempDir dir;
    const QString path = dir.filePath("locked.sqlite");
    Writer db(path);
    db.exec("CREATE TABLE t (a); INSERT INTO t VALUES (1);");
    db.exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES (2);");

    const auto database = SQLiteInspector::inspect(fileAt(path));
    ASSERT_FALSE(database.has_value());
    EXPECT_EQ(database.error(), DataInspectorError(DataInspectorError::SQLiteBusy{}));
    const auto page = SQLiteInspector::rows(fileAt(path), "t", 0, 200);
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error(), DataInspectorError(DataInspectorError::SQLiteBusy{}));

    db.exec("COMMIT;");
    const auto after = SQLiteInspector::rows(fileAt(path), "t", 0, 200);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->size(), 2);
}

// MARK: the table list

TEST(SQLiteInspectorFilter, MatchesNamesOrColumnNamesInLowerCase)
{
    const auto info = [](const char* name, QStringList columns) {
        SQLiteInspector::TableInfo table{.name = name, .isView = false, .columns = {}, .rowCount = 0};
        for (const QString& column : columns)
            table.columns.append({column, {}, false});
        return table;
    };
    const QList<SQLiteInspector::TableInfo> tables{info("users", {"id", "name"}), info("Orders", {"Id"}),
                                                   info("events", {"userId"}),    info("notes", {"body"}),
                                                   info("my table", {"x"}),       info("misc", {"a b"})};
    EXPECT_EQ(names(SQLiteInspector::filterTables(tables, "")), names(tables));
    EXPECT_EQ(names(SQLiteInspector::filterTables(tables, "ID")), (QStringList{"users", "Orders", "events"}));
    EXPECT_EQ(names(SQLiteInspector::filterTables(tables, "orders")), QStringList{"Orders"});
    EXPECT_EQ(names(SQLiteInspector::filterTables(tables, " ")), (QStringList{"my table", "misc"}));
    EXPECT_TRUE(SQLiteInspector::filterTables(tables, "zzz").isEmpty());
}

TEST(SQLiteInspectorFilter, NamesAreQuotedWithInnerQuotesDoubled)
{
    EXPECT_EQ(SQLiteInspector::quotedIdentifier("plain"), "\"plain\"");
    EXPECT_EQ(SQLiteInspector::quotedIdentifier("a\"b\"\""), "\"a\"\"b\"\"\"\"\"");
}

} // namespace
